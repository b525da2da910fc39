// bench-libs: run2d rays2d fields2d geometry2d records3d common
// The two hot loops of tyx2d's run driver on a full table: the reload of
// 1500 segments and the unit charges of 187 voltages from the binary file
// (1 + 25 x 1500 + 1500 x 187 = 318001 records), and the superposition of
// the segment charges for 187 voltages (280500 multiply-adds). Items per
// second are records read, and multiply-adds. And the grid output of the
// potentials-and-fields section: a 300 x 300 grid of potentials and fields
// against 1500 ring segments (two tubes), on 1 and 8 threads (items: grid
// points). And the option lines after the step-length line: a tail of 25
// test planes and a focus iteration of 20 variable voltages with its
// constraints, read by the four stretches of MAINPR (items: tails).
// And a whole batch run of MAINPR (BM_BatchRun2D, argument: threads): four
// tubes of 375 ring segments at 4 voltages, the charges solved afresh (the
// processed data, binary and matrix files removed before every run), 10
// electrons of 100 eV traced through the tubes with electrode hits, two test
// planes and every step written to the ray output file.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "common/session.hpp"
#include "run2d/binary_reload_2d.hpp"
#include "run2d/field_output_2d.hpp"
#include "run2d/mainpr.hpp"
#include "run2d/mainpr_phases_2d.hpp"
#include "run2d/segment_charges_2d.hpp"
#include "bench/ring_segments_2d.hpp"

namespace {

using namespace tyx;

constexpr int segments = 1500;
constexpr int voltages = 187;

void BM_BinaryReload(benchmark::State& bench) {
  Session session;
  const std::string path = (std::filesystem::temp_directory_path() / "tyx-bench-run2d.yxx").string();
  const fio::OpenOptions direct{fio::OpenStatus::replace, fio::Position::asis, fio::Access::direct, 8};
  session.units.open(channel::binary, path, direct);
  const long long records = 1 + 25LL * segments + static_cast<long long>(segments) * voltages;
  // A tube at r = 5 from z = 0 in segments of 0.1 mm at voltage 1, each
  // record as the subdivision writes it, so that every check of a record
  // is made; then the unit charges.
  namespace el = geometry2d::el;
  geometry2d::SegmentTable written;
  session.units.write_real(channel::binary, 1, segments + 0.1);
  long long r = 2;
  for (int i = 1; i <= segments; ++i) {
    bench2d::put_segment(written, i, 5.0, 0.1 * (i - 1), 5.0, 0.1 * i, false);
    written[i](el::first_voltage) = written[i](el::second_voltage) = 1.1;
    written[i](el::position) = 1.1;
    written[i](el::application_direction) = 0.1;
    for (int j = 1; j <= geometry2d::SegmentRecord::size; ++j) session.units.write_real(channel::binary, r++, written[i](j));
  }
  for (; r <= records; ++r) session.units.write_real(channel::binary, r, 1.0e-3 * (r % 97));
  session.units.flush(channel::binary);
  geometry2d::SegmentRecord electrode = written[1];
  geometry2d::SegmentTable table;
  fields2d::UnitChargeSets2d charges;
  for (auto _ : bench) {
    table[1] = electrode;
    const run2d::BinaryReload2d loaded =
        run2d::reload_binary_file_2d(session, channel::binary, voltages, table, charges, {},
                                     {.electrode_count = 1, .rotational = true, .system_size = 2000.0});
    if (!loaded.ok) bench.SkipWithError("the records were refused");
    benchmark::DoNotOptimize(loaded.segment_count);
  }
  bench.SetItemsProcessed(bench.iterations() * records);
  session.units.close(channel::binary, fio::CloseStatus::del);
}
BENCHMARK(BM_BinaryReload)->Unit(benchmark::kMillisecond);

void BM_Superposition(benchmark::State& bench) {
  fields2d::UnitChargeSets2d U;
  for (int v = 1; v <= voltages; ++v)
    for (int i = 1; i <= segments; ++i) U(i, v) = 1.0e-6 * ((i * 31 + v * 7) % 101 - 50);
  AppliedVoltages a;
  for (int v = 1; v <= voltages; ++v) a.voltage(v) = 10.0 * v;
  std::vector<double> q(segments);
  for (auto _ : bench) {
    benchmark::DoNotOptimize(run2d::superpose_unit_charges(U, a, voltages, q));
  }
  bench.SetItemsProcessed(bench.iterations() * static_cast<long long>(segments) * voltages);
}
BENCHMARK(BM_Superposition)->Unit(benchmark::kMicrosecond);

void BM_GridOutput(benchmark::State& bench) {
  Session session;
  auto state = std::make_unique<Run2DState>();
  constexpr int tube = 750;
  int n = 0;
  for (int k = 0; k < tube; ++k)
    bench2d::put_segment(state->electrodes.segments, ++n, 5.0, 30.0 * k / tube, 5.0, 30.0 * (k + 1) / tube, false, 0.0);
  for (int k = 0; k < tube; ++k)
    bench2d::put_segment(state->electrodes.segments, ++n, 5.0, 32.0 + 30.0 * k / tube, 5.0, 32.0 + 30.0 * (k + 1) / tube,
                         false, 0.0);
  state->thresholds = fields2d::accuracy_thresholds(3e-4, 1e-7);
  state->general.potential_inaccuracy = 3e-4;
  state->geometry.segment_count = n;
  for (int i = 1; i <= n; ++i) state->segment_charges[static_cast<std::size_t>(i)] = i <= tube ? 1e-12 : 2e-12;
  state->bind_session(session);
  run2d::FieldValues2d values(session, *state);
  run2d::LineRequest2d letters;
  letters.potential = 'y';
  letters.field = 'y';
  const run2d::GridRequest2d grid{300, 300, 4.9 / 299.0, 62.0 / 299.0, 0.0, 0.0};
  const int threads = static_cast<int>(bench.range(0));
  omp_set_num_threads(threads);
  for (auto _ : bench) run2d::grid_values(session, *state, values, letters, grid);
  omp_set_num_threads(omp_get_num_procs());
  bench.SetItemsProcessed(bench.iterations() * 300LL * 300LL);
}
BENCHMARK(BM_GridOutput)->Arg(1)->Arg(8)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OptionTail(benchmark::State& bench) {
  std::string text = "0.0001 0.0001   inaccuracies\n25   m                test planes\n";
  for (int i = 1; i <= 25; ++i) text += "0 1 " + std::to_string(10 * i) + " 1   plane\n";
  text += "y     iterate to focus\n20   variables\n";
  for (int k = 1; k <= 20; ++k) text += std::to_string(k) + " 10   voltage, excursion\n";
  text += "S 100\n1 50 0 10 range\n51 100 1 20 range\n100   rays\n0.001 100   tolerance, iterations\n"
          "1 2   distance, penalty\n7 1   limits\n";
  for (int k = 1; k <= 7; ++k) text += "upper " + std::to_string(k) + " 500 2\n";
  text += "1 1 2 0.1   angle\nel\nk\n";
  const std::string path = (std::filesystem::temp_directory_path() / "tyx-bench-tail2d.dat").string();
  {
    std::FILE* f = std::fopen(path.c_str(), "w");
    std::fputs(text.c_str(), f);
    std::fclose(f);
  }
  Session session;
  // The reports are formatted as in a run; the information box keeps none.
  session.units.attach_sink(channel::info_box, [](std::string_view) {});
  auto state = std::make_unique<Run2DState>();
  state->general.inaccuracy_factor = 3.0;
  state->general.smallest_inaccuracy = 1.0e-7;
  state->general.potential_inaccuracy = 3.0e-4;
  state->electrodes.charge.zero_total_charge = 'n';
  state->voltages.voltage_count = 20;
  state->voltages.voltage_line_count = 20;
  state->geometry.reference_length = 10.0;
  state->rays.max_step = 1.0;
  for (auto _ : bench) {
    session.units.open(channel::input_data, path, {fio::OpenStatus::old});
    run2d::step_regions_and_inaccuracies(session, *state);
    run2d::test_planes(session, *state);
    run2d::focus_section(session, *state);
    run2d::particle_section(session, *state);
    session.units.close(channel::input_data);
    benchmark::DoNotOptimize(state->focus.voltage_limit_count);
  }
  bench.SetItemsProcessed(bench.iterations());
  std::remove(path.c_str());
}
BENCHMARK(BM_OptionTail)->Unit(benchmark::kMicrosecond);

std::string batch_file() {
  std::string s =
      "Four tubes of 1500 segments\n"
      "cylindrical symmetry\n"
      "tubes.pro  processed data file\n"
      "tubes.out  ray output file\n"
      "n         printing level\n"
      "0         voltage reflection symmetries\n"
      "4         number of different voltages\n"
      "0.001   0   allowed consistency error, allow outside z's\n";
  for (int k = 0; k < 4; ++k) {
    const double z0 = -20.0 + 22.0 * k;
    s += "straight section\nn\n5.0 " + std::to_string(z0) + "\n5.0 " + std::to_string(z0 + 20.0) + "\n" +
         std::to_string(k + 1) + " " + std::to_string(k + 1) + "\n  375   1.0\n";
  }
  s += "no more electrodes\n"
       "   0 1  0.50     final number of segments, number of steps, weight\n"
       "1.00E-05      n  inaccuracy\n"
       "constant applied voltages\n"
       "0.0\n60.0\n20.0\n80.0\n"
       "n      no more magnetic fields\n"
       "n      focal properties\n"
       "n n n  no more potentials and fields\n"
       "y      trace rays\n"
       "d      direct method\n"
       "a      printing level\n"
       "-6 6\n-25 110\n-6 6\n-25 110\n-1e+10 1e+10\n-1e+10 1e+10\n"
       "y      electrode crossing\n"
       "+      direction of time\n"
       "1.0    final time (ms)\n"
       "0.6 0  max step, interpolation points\n"
       "1e-5 1e-5  inaccuracies\n"
       "2      number of test planes\n"
       "0 1 70    a, b, c\n"
       "0 1 90    a, b, c\n"
       "n      no focusing\n"
       "el\nk\nset of single rays\n";
  for (int k = 1; k <= 10; ++k) s += std::to_string(0.2 * k) + " -15 0 1 100 0\n";
  s += "last of this set of rays\nn     no space charge\n0 0     symmetries of rays\n";
  return s;
}

void BM_BatchRun2D(benchmark::State& bench) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "tyx-bench-batch-run2d";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  std::ofstream("tubes.dat") << batch_file();
  const int threads = static_cast<int>(bench.range(0));
  omp_set_num_threads(threads);
  for (auto _ : bench) {
    bench.PauseTiming();
    // The charge phase every time: nothing of an earlier run is reloaded.
    for (const auto& entry : std::filesystem::directory_iterator(dir))
      if (entry.path().filename() != "tubes.dat") std::filesystem::remove(entry.path());
    Session session;
    // A batch run: its rays go side by side on the threads.
    session.flags.batch_mode = 1;
    session.units.attach_sink(channel::info_box, [](std::string_view) {});
    auto state = std::make_unique<Run2DState>();
    bench.ResumeTiming();
    run2d::MAINPR(session, *state, "tubes.dat", "tubes.dat");
    benchmark::DoNotOptimize(session.flags.abort_run);
  }
  omp_set_num_threads(omp_get_num_procs());
  std::filesystem::current_path(before);
}
BENCHMARK(BM_BatchRun2D)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
