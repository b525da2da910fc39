// bench-libs: spacecharge3d rays3d fields3d geometry3d records3d plugin_glue common
//
// The ray space charge of 1000 rays of 45 steps (46000 stored points) along
// a tube of 1000 flat segments (radius 10 mm, z from -50 to 50 mm): the beam
// fills a cylinder of radius 3 mm from z = -45 to 45 mm.
//
//   BM_SpaceChargeDeposit/tubes|cells: the deposit of the pass (45000
//     tubes, or cells of 0.5 mm) with its spatial index.
//   BM_SpaceChargeField/tubes|cells: one field evaluation of the space
//     charge at points inside and beside the beam, grouped (the index) and
//     term by term (counters: grouped_us, plain_us).
//   BM_PassWithSpaceCharge/method/threads: one tracing pass of 192 rays
//     through the tube, without and with the space charge in the field, on
//     8 threads and on 1 (192 rays keep 8 threads busy in both passes, so
//     that the ratio is not flattered by a plain pass that cannot fill
//     them) (counters: plain_s, with_s, ratio = with_s / plain_s, and
//     cpu_ratio, the same by processor time of all threads), and the cost
//     of one field evaluation of the segments and of the space charge at
//     points inside the beam (segments_us, space_charge_us).
#include <benchmark/benchmark.h>
#include <omp.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_records.hpp"
#include "bench/tube_bench.hpp"
#include "rays3d/cathode_sources.hpp"
#include "rays3d/ray_field_source.hpp"
#include "rays3d/step_loop.hpp"
#include "rays3d/tracer_frame.hpp"
#include "rays3d/trajint.hpp"
#include "spacecharge3d/space_charge.hpp"

// The call records are filled by name; the rest keep their defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

using namespace tyx;

constexpr int beam_rays = 1000;
constexpr int beam_steps = 45;

// The point store of the beam: rays parallel to z spread evenly over a disc
// of radius 3 mm, 45 steps of 2 mm, 1 mA in all.
RayStartData beam_points(RayPassState& pass) {
  RayStartData d;
  const double golden = 2.399963229728653;
  const double v = 1.0e7;  // m/s
  for (int i = 0; i < beam_rays; ++i) {
    const double r = 3.0 * std::sqrt((i + 0.5) / beam_rays);
    const double x = r * std::cos(i * golden);
    const double y = r * std::sin(i * golden);
    for (int s = 0; s <= beam_steps; ++s) {
      const double z = -45.0 + 2.0 * s;
      d.add_point({x, y, z, 2.0 * s / v, 0.0, 0.0, v});
    }
    d.end_ray();
    pass.ray_currents(1, i + 1) = -1.0 / beam_rays;
    pass.ray_currents(2, i + 1) = -1.0 / beam_rays;
  }
  pass.set_ray_count = beam_rays;
  return d;
}

struct Deposit {
  SpaceChargeState sc;
  double seconds = 0.0;
};

std::unique_ptr<Deposit> deposit(int tubes) {
  auto out = std::make_unique<Deposit>();
  SpaceChargeState& sc = out->sc;
  sc.run.space_charge_on = 1;
  sc.run.tube_method = tubes;
  sc.field.field_inaccuracy = 3.0e-3;
  Session session;
  session.units.attach_sink(channel::info_box, [](std::string_view) {});
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "tyx_bench_space_charge";
  std::filesystem::create_directories(dir);
  const std::string input = (dir / "options.dat").string();
  {
    std::FILE* f = std::fopen(input.c_str(), "w");
    const std::string text = tubes == 1 ? "0.2   tube diameter\nnext\n" : "0.5   cell size\nnext\n";
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
  }
  session.units.open(channel::input_data, input, {.status = fio::OpenStatus::old});
  auto pass = std::make_unique<RayPassState>();
  RayStartData points = beam_points(*pass);
  auto pieces = std::make_unique<DepositPieces>();
  int pass_count = 0;
  const std::array<int, 4> S{0, 0, 0, 0};
  std::array<int, 4> planes{0, 0, 0, 0};
  double A = 0.0;
  double B = 0.0;
  int finish = 0;
  std::vector<double> charges(3000, 0.0);
  SpaceChargeDepositCall call{.pass_count = pass_count,
                              .ray_symmetries = S,
                              .pass = *pass,
                              .points = points,
                              .segment_count = 0,
                              .segment_charges = charges,
                              .pieces = *pieces,
                              .cathode_total = A,
                              .previous_cathode_total = B,
                              .finish = finish,
                              .reflection_planes = planes,
                              .test_plane_normal = {0.0, 0.0, 1.0}};
  const auto t0 = std::chrono::steady_clock::now();
  ADD_SPACECHARGE(session, sc, call);
  out->seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  session.units.close_all();
  std::filesystem::remove_all(dir);
  return out;
}

void BM_SpaceChargeDeposit(benchmark::State& state) {
  std::unique_ptr<Deposit> d;
  for (auto _ : state) d = deposit(static_cast<int>(state.range(0)));
  state.counters["members"] = d->sc.run.tube_method == 1 ? d->sc.run.tube_count : d->sc.mesh.highest_cell + 1;
  state.counters["deposit_s"] = d->seconds;
}

// Seconds of processor time of this thread (the machine may be shared).
double thread_seconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

Vec3 sample_point(int i) {
  return {4.0 * std::cos(0.37 * i) * (i % 3) / 2.0, 4.0 * std::sin(0.37 * i) * (i % 3) / 2.0, -48.0 + 0.05 * i};
}

void BM_SpaceChargeField(benchmark::State& state) {
  std::unique_ptr<Deposit> d = deposit(static_cast<int>(state.range(0)));
  SpaceChargeState& sc = d->sc;
  const SymmetryIntegers none{0, 0, 0, 0};
  double sink = 0.0;
  int i = 0;
  for (auto _ : state) {
    sink += SPCH_E(sc, sample_point(i % 1900), none, 1).z;
    ++i;
  }
  benchmark::DoNotOptimize(sink);
  // The same points term by term.
  const int samples = 100;
  const double t0 = thread_seconds();
  for (int k = 0; k < samples; ++k) sink += SPCH_E(sc, sample_point(19 * k), none, 1).z;
  const double t1 = thread_seconds();
  sc.field.plain_sum = 1;
  for (int k = 0; k < samples; ++k) sink += SPCH_E(sc, sample_point(19 * k), none, 1).z;
  const double t2 = thread_seconds();
  benchmark::DoNotOptimize(sink);
  state.counters["grouped_us"] = 1e6 * (t1 - t0) / samples;
  state.counters["plain_us"] = 1e6 * (t2 - t1) / samples;
}

// The pass's records, as the run driver leaves them: an electron with
// kinetic energies, two test planes.
struct PassRecords : tyx::bench::PassRecordStore {
  explicit PassRecords(int pass_count) {
    pass.pass_count = pass_count;
    electron_pass(100.0);
    test_planes_along_z(0.0, 45.0);
    limit_box({-9, -9, -49, -1e10, -1e10, -1e10, 0}, {9, 9, 48, 1e10, 1e10, 1e10, 9}, 18.0);
  }
};

// The rays of a pass: from z = -48 mm at 8 distances over 0..5 mm from the
// axis, in 24 directions, 2 keV along z.
constexpr int pass_rays = 192;

std::string ray_set() {
  std::string text = "set\n";
  for (int i = 0; i < pass_rays; ++i) {
    const double r = 5.0 * (i % 8 + 0.5) / 8.0;
    const double a = 6.283185 * (i / 8 + 0.5) / (pass_rays / 8);
    char line[120];
    std::snprintf(line, sizeof line, "%.6f %.6f -48 0 0 1 2000 0.001\n", r * std::cos(a), r * std::sin(a));
    text += line;
  }
  return text + "l   last of this set of rays\n";
}

// Seconds of processor time of all threads of the process.
double process_seconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// One pass through the tube; the space charge is in the field from pass 1 on.
// cpu_seconds: the processor time of the pass, all threads.
double trace_pass(tyx::bench::TubeBench& tube, const UnitChargeSets& unit_charges, int pass_count,
                  const std::string& input, double& cpu_seconds) {
  Session& session = tube.session;
  PassRecords pr(pass_count);
  session.units.close(channel::input_data);
  session.units.open(channel::input_data, input, {.status = fio::OpenStatus::old});
  WindowlessTracerFrame frame;
  NoDrawing drawing;
  ProgramRaySetSources sources;
  TracerEnvironment env{.frame = frame,
                        .drawing = drawing,
                        .segments = tube.segments,
                        .reflection = tube.geometry.reflection,
                        .limits = pr.limits,
                        .secondaries = pr.secondaries,
                        .helix = {},
                        .make_fields = {},
                        .make_worker_fields = {}};
  env.final_time = 1.0;
  env.reference_extent = pr.limits.smallest_extent;
  env.trace_in_parallel = true;
  env.make_worker_fields = [&tube, &unit_charges](Session& worker, int pass) -> std::unique_ptr<RayFieldSource> {
    struct Worker : RayFieldSource {
      Worker(Session& s, tyx::bench::TubeBench& t, const UnitChargeSets& u, int pass)
          : records(t.records),
            geometry(t.geometry),
            source(FieldContext{s, t.segments, geometry, t.solids, records, t.cache, t.services}, 'd', t.n,
                   std::span<double>(t.charges), t.geometry.reflection.plane_codes, pass, u, 0) {}
      double potential(const Vec3& p, double t) override { return source.potential(p, t); }
      Vec3 electric_field(const Vec3& p, double t) override { return source.electric_field(p, t); }
      FieldRecords records;
      GeometryRunState geometry;
      SegmentChargeFieldSource source;
    };
    return std::make_unique<Worker>(worker, tube, unit_charges, pass);
  };
  StepLoopTracer tracer(env);
  TracerRecords r = pr.records(tube.n);
  const auto t0 = std::chrono::steady_clock::now();
  const double c0 = process_seconds();
  TRAJINT(session, r, frame, sources, tracer);
  cpu_seconds = process_seconds() - c0;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void BM_PassWithSpaceCharge(benchmark::State& state) {
  const int threads_before = omp_get_max_threads();
  omp_set_num_threads(static_cast<int>(state.range(1)));
  tyx::bench::TubeBench tube(20, 50, 3.0e-3);
  auto unit_charges = std::make_unique<UnitChargeSets>();
  std::unique_ptr<Deposit> d = deposit(static_cast<int>(state.range(0)));
  bind_space_charge_field(tube.services, d->sc);
  tube.session.units.attach_sink(channel::info_box, [](std::string_view) {});
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "tyx_bench_space_charge_pass";
  std::filesystem::create_directories(dir);
  const std::string input = (dir / "rays.dat").string();
  {
    std::FILE* f = std::fopen(input.c_str(), "w");
    const std::string text = ray_set();
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
  }
  double plain = 0.0;
  double with = 0.0;
  double plain_cpu = 0.0;
  double with_cpu = 0.0;
  for (auto _ : state) {
    plain = trace_pass(tube, *unit_charges, 0, input, plain_cpu);
    with = trace_pass(tube, *unit_charges, 1, input, with_cpu);
  }
  // Unit costs at points inside the beam.
  {
    SegmentChargeFieldSource f(tube.ctx(), 'd', tube.n, std::span<double>(tube.charges),
                               tube.geometry.reflection.plane_codes, 0, *unit_charges, 0);
    const SymmetryIntegers none{0, 0, 0, 0};
    double sink = 0.0;
    const int samples = 200;
    const double t0 = thread_seconds();
    for (int i = 0; i < samples; ++i) sink += f.electric_field(sample_point(9 * i), 0.0).z;
    const double t1 = thread_seconds();
    for (int i = 0; i < samples; ++i) sink += SPCH_E(d->sc, sample_point(9 * i), none, 1).z;
    const double t2 = thread_seconds();
    benchmark::DoNotOptimize(sink);
    state.counters["segments_us"] = 1e6 * (t1 - t0) / samples;
    state.counters["space_charge_us"] = 1e6 * (t2 - t1) / samples;
  }
  state.counters["segments"] = tube.n;
  state.counters["plain_s"] = plain;
  state.counters["with_s"] = with;
  state.counters["ratio"] = with / plain;
  // The same by processor time, which a loaded machine disturbs less.
  state.counters["cpu_ratio"] = with_cpu / plain_cpu;
  state.counters["threads"] = static_cast<double>(state.range(1));
  tube.session.units.close_all();
  std::filesystem::remove_all(dir);
  omp_set_num_threads(threads_before);
}

}  // namespace

BENCHMARK(BM_SpaceChargeDeposit)->Arg(1)->Arg(0)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SpaceChargeField)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PassWithSpaceCharge)
    ->Args({1, 8})
    ->Args({0, 8})
    ->Args({1, 1})
    ->Args({0, 1})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();
