// bench-libs: rays3d fields3d geometry3d records3d plugin_glue common
//
// One tracing pass of 200 individual rays through a three-tube lens of
// 3000 flat segments (a quarter of each tube, with the planes x = 0 and
// y = 0 as planes of reflection: four images of every step in the electrode
// search), two test planes, the crossing test on, ray printing level p.
//
// The pass is traced as a batch run traces it, the rays side by side, with
// 1 and with 8 threads (argument). Counters: steps/s (accepted steps of the
// pass per second), the field evaluations of the pass (electric fields and
// potentials), their unit costs measured at points inside the lens, and the
// tracer's own share of the pass: (pass time - evaluations x unit cost) /
// pass time, the part spent outside the field evaluation (mostly the
// electrode search over segments x images); meaningful with 1 thread.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <atomic>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_records.hpp"
#include "bench/tube_bench.hpp"
#include "common/constants.hpp"
#include "common/session.hpp"
#include "common/whole_numbers.hpp"
#include "fields3d/field_context.hpp"
#include "fields3d/segment_cache.hpp"
#include "geometry3d/geometry_run_state.hpp"
#include "geometry3d/segment_properties.hpp"
#include "geometry3d/segment_tables.hpp"
#include "geometry3d/solid_electrodes.hpp"
#include "rays3d/ray_field_source.hpp"
#include "rays3d/step_loop.hpp"
#include "rays3d/trajint.hpp"
#include "rays3d/cathode_sources.hpp"

namespace {

using namespace tyx;

using tyx::bench::rectangle;

// The pass's totals of the evaluations.
struct Counts {
  std::atomic<long long> potentials{0};
  std::atomic<long long> fields{0};
};

struct Lens {
  Session session;
  std::unique_ptr<SegmentTable> segments = std::make_unique<SegmentTable>();
  GeometryRunState geometry;
  SolidElectrodes solids;
  FieldRecords records;
  SegmentCache cache;
  NeighbourServices services;
  SegmentCharges charges = make_segment_charges();
  UnitChargeSets unit_charges;
  int n = 0;

  // Three tubes of radius 10 mm along z: 0..40 mm (0 V), 42..58 mm (the
  // middle electrode, carrying a charge that makes it a lens), 60..100 mm
  // (0 V); 15 segments around each quarter, 2.5 x as many along.
  Lens() {
    const double R = 10.0;
    const int around = 15;
    struct Tube {
      double z0, z1;
      int along;
      double q;
    };
    const Tube tubes[] = {{0.0, 40.0, 80, -2e-12}, {42.0, 58.0, 40, 6e-12}, {60.0, 100.0, 80, -2e-12}};
    for (const Tube& t : tubes) {
      for (int k = 0; k < t.along; ++k) {
        const double za = t.z0 + (t.z1 - t.z0) * k / t.along;
        const double zb = t.z0 + (t.z1 - t.z0) * (k + 1) / t.along;
        for (int i = 0; i < around; ++i) {
          const double a = 0.5 * pi * i / around;
          const double b = 0.5 * pi * (i + 1) / around;
          ++n;
          (*segments)[n] = rectangle({R * std::cos(a), R * std::sin(a), za}, {R * std::cos(b), R * std::sin(b), za},
                                     {R * std::cos(b), R * std::sin(b), zb});
          charges[static_cast<std::size_t>(n - 1)] = t.q;
        }
      }
    }
    geometry.reflection.set_plane(0, 1);
    geometry.reflection.set_plane(1, 1);
    geometry.near_surface_correction = 1;
    records.number_of_final_segments = n;
    records.conductor_segments = n;
    records.general.potential_inaccuracy = 3.0e-3;
    records.voltages.voltage_count = 1;
    records.voltages.voltage(1) = 1000.0;
    cache.build(*segments, n);
  }
  FieldContext ctx() { return {session, *segments, geometry, solids, records, cache, services}; }
};

// The pass's records, as the run driver leaves them: an electron with
// kinetic energies, two test planes, crossing test on.
struct PassRecords : tyx::bench::PassRecordStore {
  PassRecords() {
    electron_pass(1000.0);
    test_planes_along_z(50.0, 100.0);
    limit_box({-15, -15, -10, -1e10, -1e10, -1e10, 0}, {15, 15, 110, 1e10, 1e10, 1e10, 15}, 30.0);
    secondaries.stop_on_crossing = 1;
    secondaries.crossing_count_initial = 1;
  }
};

// 200 rays from z = -5 mm, spread over 0..6 mm from the axis in the first
// quadrant, at small angles to it, 500 eV.
std::string ray_set() {
  std::string text = "set\n";
  for (int i = 0; i < 200; ++i) {
    const double r = 6.0 * (i % 20 + 0.5) / 20.0;
    const double a = 0.5 * 3.14159 * (i / 20 + 0.5) / 10.0;
    char line[120];
    std::snprintf(line, sizeof line, "%.6f %.6f -5 %.6f %.6f 1 500 0.001\n", r * std::cos(a), r * std::sin(a),
                  -0.01 * r * std::cos(a), -0.01 * r * std::sin(a));
    text += line;
  }
  return text + "l   last of this set of rays\n";
}

void BM_RayTracingPass(benchmark::State& state) {
  const int threads_before = omp_get_max_threads();
  omp_set_num_threads(static_cast<int>(state.range(0)));
  Lens lens;
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "tyx_bench_ray_tracing";
  std::filesystem::create_directories(dir);
  const std::string input = (dir / "rays.dat").string();
  {
    std::FILE* f = std::fopen(input.c_str(), "w");
    const std::string text = ray_set();
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
  }
  Session& session = lens.session;
  session.flags.batch_mode = 1;  // with the guard of a batch run on its rays
  session.units.attach_sink(channel::info_box, [](std::string_view) {});

  double pass_seconds = 0.0;
  long long steps = 0, fields = 0, potentials = 0;
  for (auto _ : state) {
    PassRecords pr;
    session.units.close(channel::input_data);
    session.units.open(channel::input_data, input, {.status = fio::OpenStatus::old});
    WindowlessTracerFrame frame;
    NoDrawing drawing;
    ProgramRaySetSources sources;
    Counts counts;
    TracerEnvironment env{.frame = frame,
                          .drawing = drawing,
                          .segments = *lens.segments,
                          .reflection = lens.geometry.reflection,
                          .limits = pr.limits,
                          .secondaries = pr.secondaries,
                          .helix = {},
                          .make_fields = {},
                          .make_worker_fields = {}};
    env.final_time = 1.0;
    env.reference_extent = pr.limits.smallest_extent;
    env.trace_in_parallel = true;
    // The fields of one worker, with its own copies of the records the
    // field routines write, counting its evaluations.
    env.make_worker_fields = [&lens, &counts](Session& worker, int pass_count) -> std::unique_ptr<RayFieldSource> {
      struct Worker : RayFieldSource {
        Worker(Session& s, Lens& lens, Counts& counts, int pass_count)
            : records(lens.records),
              geometry(lens.geometry),
              counts(counts),
              source(FieldContext{s, *lens.segments, geometry, lens.solids, records, lens.cache, lens.services}, 'd',
                     lens.n, std::span<double>(lens.charges), lens.geometry.reflection.plane_codes, pass_count,
                     lens.unit_charges, 0) {}
        double potential(const Vec3& p, double t) override {
          ++counts.potentials;
          return source.potential(p, t);
        }
        Vec3 electric_field(const Vec3& p, double t) override {
          ++counts.fields;
          return source.electric_field(p, t);
        }
        FieldRecords records;
        GeometryRunState geometry;
        Counts& counts;
        SegmentChargeFieldSource source;
      };
      return std::make_unique<Worker>(worker, lens, counts, pass_count);
    };
    StepLoopTracer tracer(env);
    TracerRecords r = pr.records(lens.n);
    const auto t0 = std::chrono::steady_clock::now();
    TRAJINT(session, r, frame, sources, tracer);
    const auto t1 = std::chrono::steady_clock::now();
    pass_seconds = std::chrono::duration<double>(t1 - t0).count();
    steps = tracer.step_count();
    fields = counts.fields;
    potentials = counts.potentials;
  }

  // Unit costs of the evaluations, at points inside the lens.
  SegmentChargeFieldSource f(lens.ctx(), 'd', lens.n, std::span<double>(lens.charges),
                             lens.geometry.reflection.plane_codes, 0, lens.unit_charges, 0);
  const int samples = 2000;
  double sink = 0.0;
  auto point = [](int i) { return Vec3{3.0 * std::cos(0.1 * i), 3.0 * std::sin(0.1 * i), 0.05 * i}; };
  auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < samples; ++i) sink += f.electric_field(point(i), 0.0).z;
  auto t1 = std::chrono::steady_clock::now();
  for (int i = 0; i < samples; ++i) sink += f.potential(point(i), 0.0);
  auto t2 = std::chrono::steady_clock::now();
  benchmark::DoNotOptimize(sink);
  const double field_cost = std::chrono::duration<double>(t1 - t0).count() / samples;
  const double potential_cost = std::chrono::duration<double>(t2 - t1).count() / samples;
  const double evaluation_seconds = fields * field_cost + potentials * potential_cost;

  state.counters["segments"] = lens.n;
  state.counters["steps"] = static_cast<double>(steps);
  state.counters["steps/s"] = steps / pass_seconds;
  state.counters["pass_s"] = pass_seconds;
  state.counters["fields"] = static_cast<double>(fields);
  state.counters["potentials"] = static_cast<double>(potentials);
  state.counters["field_us"] = 1e6 * field_cost;
  state.counters["potential_us"] = 1e6 * potential_cost;
  state.counters["own_share"] = (pass_seconds - evaluation_seconds) / pass_seconds;
  state.counters["threads"] = static_cast<double>(state.range(0));
  session.units.close_all();
  std::filesystem::remove_all(dir);
  omp_set_num_threads(threads_before);
}

}  // namespace

BENCHMARK(BM_RayTracingPass)->Arg(1)->Arg(8)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
