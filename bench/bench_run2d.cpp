// bench-libs: run2d fields2d geometry2d records3d common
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
#include <benchmark/benchmark.h>
#include <omp.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "common/session.hpp"
#include "run2d/binary_reload_2d.hpp"
#include "run2d/field_output_2d.hpp"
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
  session.units.write_real(channel::binary, 1, segments + 0.1);
  for (long long r = 2; r <= records; ++r) session.units.write_real(channel::binary, r, 1.0e-3 * (r % 97));
  session.units.flush(channel::binary);
  geometry2d::SegmentTable table;
  fields2d::UnitChargeSets2d charges;
  for (auto _ : bench) {
    const run2d::BinaryReload2d loaded =
        run2d::reload_binary_file_2d(session, channel::binary, voltages, table, charges, {});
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

}  // namespace
