// bench-libs: rays3d fields3d geometry3d records3d plugin_glue common
//
// One electron through the spherical deflection analyser, traced at the
// accuracy users choose for accurate optics.
//
// The analyser: concentric spheres of radius 10 mm (100 V) and 20 mm (0 V),
// an octant of each with the planes x = 0, y = 0 and z = 0 as planes of
// reflection. Each octant is cut at its centroid into three spherical
// triangles, and those into 128 (inner) and 256 (outer) segments: 1152
// segments, 9216 segment images, the proportions of
// examples/spherical_analyser.dat with finer subdivision. The charges are
// solved once, at the charge inaccuracy 1e-7.
//
// BM_AnalyserRay: the electron from (15, 0, 0) mm along +y with 73.333 eV
// (1.1 times the energy of the circular orbit), over 1.2e-5 ms, steps of at
// most 0.5 mm, the test plane y = 0, ray and field inaccuracy 1e-7 (working
// 3e-7), one thread. Counters: the tracing time, its steps and field
// evaluations, and the far side of the orbit on the test plane against the
// Kepler ellipse's r1 = 18.333 mm (a check that the traced ray is the
// physics, not a speed figure; without the example's inscribing
// correction the flat segments' centres lie 0.19 % (inner) and 0.09 %
// (outer) inside the spheres, the field between them is 0.24 % weak, the
// potential at 15 mm 0.5 % low, and the ray crosses at 18.43 mm).
//
// BM_FieldPerImage: one electric field between the spheres (r = 11..19 mm)
// at the requested inaccuracies 1e-7, 1e-5 and 1e-3 (argument: the
// exponent); counter ns_per_image = the time of one evaluation over the
// 9216 segment images, in nanoseconds. The second argument: 1 with the
// grouped far expansion (as the program runs), 0 term by term;
// counter grouped_share = the share of the segment images that groups
// stand for at those points.
//
// BM_SixtyFourRays: 64 electrons (energies 70..77 eV, starts spread over
// z = -2..2 mm) at the same accuracy, traced with 1 and with 8 threads;
// counters: both times and the speed-up.
#include <benchmark/benchmark.h>
#include <omp.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "bench/bench_records.hpp"
#include "common/constants.hpp"
#include "common/session.hpp"
#include "common/whole_numbers.hpp"
#include "fields3d/charge_matrix.hpp"
#include "fields3d/field_at_point.hpp"
#include "fields3d/field_context.hpp"
#include "fields3d/grouped_far.hpp"
#include "fields3d/segment_cache.hpp"
#include "geometry3d/final_subdivision.hpp"
#include "geometry3d/geometry_run_state.hpp"
#include "geometry3d/segment_tables.hpp"
#include "geometry3d/solid_electrodes.hpp"
#include "rays3d/cathode_sources.hpp"
#include "rays3d/ray_field_source.hpp"
#include "rays3d/step_loop.hpp"
#include "rays3d/trajint.hpp"

namespace {

using namespace tyx;

constexpr double requested_inaccuracy = 1.0e-7;
constexpr double inaccuracy_factor = 3.0;

// The analyser's segments and charges.
struct Analyser {
  Session session;
  std::unique_ptr<PrimarySegmentTable> primaries = std::make_unique<PrimarySegmentTable>();
  std::unique_ptr<CurvatureTable> curvature = std::make_unique<CurvatureTable>();
  std::unique_ptr<SegmentTable> segments = std::make_unique<SegmentTable>();
  GeometryRunState geometry;
  SolidElectrodes solids;
  SubdivisionMemory subdivision_memory;
  FieldRecords records;
  SegmentCache cache;
  NeighbourServices services;
  ChargeSolution charge;
  ChargeRunSettings run;
  SegmentCharges charges = make_segment_charges();
  UnitChargeSets unit_charges;
  std::array<int, 4> planes{1, 1, 1, 0};
  int n = 0;

  Analyser() {
    session.units.attach_sink(channel::info_box, [](std::string_view) {});
    geometry.near_surface_correction = 0;
    solids.in_use = 0;
    for (int p = 0; p < 4; ++p) geometry.reflection.set_plane(p, planes[static_cast<std::size_t>(p)]);
    records.general.charge_inaccuracy = requested_inaccuracy;
    records.general.potential_inaccuracy = inaccuracy_factor * requested_inaccuracy;
    records.charge_options.zero_total_charge = 'n';
    records.voltages.voltage_count = 2;
    records.voltages.voltage(1) = 100.0;
    records.voltages.voltage(2) = 0.0;
    int k = 0;
    sphere_octant(k, 10.0, 128, 3000, 1);
    sphere_octant(k, 20.0, 256, 2999, 2);
    n = ELEC_DIV(session, *primaries, *curvature, *segments, k, 0);
    ChargeSolutionContext ctx{session, *primaries, *curvature, *segments, geometry, solids,
                              subdivision_memory, records, cache, services, charge, run};
    CALC_CHARGE(ctx, n, planes, 2, 0, 1);
    for (int i = 1; i <= n; ++i) charges[static_cast<std::size_t>(i - 1)] = 100.0 * charge.unit_charges(i, 1);
    unit_charges = charge.unit_charges;
    records.number_of_final_segments = n;
    records.conductor_segments = n;
    cache.build(*segments, n);
  }

  // The octant x, y, z >= 0 of the sphere of radius R about the origin as
  // three spherical triangles meeting at the octant's centre, each cut
  // into `per` segments, at voltage number `voltage`.
  void sphere_octant(int& k, double R, int per, int row, int voltage) {
    (*curvature)[row](curv::radius_or_angle) = -R;
    (*curvature)[row].set_vec(curv::point1, Vec3{});
    const Vec3 X{R, 0, 0}, Y{0, R, 0}, Z{0, 0, R};
    const Vec3 G = (R / std::sqrt(3.0)) * Vec3{1, 1, 1};
    const Vec3 corners[3][3] = {{X, Y, G}, {Y, Z, G}, {Z, X, G}};
    for (const auto& c : corners) {
      PrimarySegmentRecord& p = (*primaries)[++k];
      p(prim::type_code) = stored(segment_type::spherical_triangle);
      p.set_vec(prim::corner1, c[0]);
      p.set_vec(prim::corner2, c[1]);
      p.set_vec(prim::corner3, c[2]);
      p(prim::voltage1) = stored(voltage);
      p(prim::voltage2) = stored(voltage);
      p(prim::subdivision_code) = per + 0.01;
      p(prim::curvature_row) = stored(row);
      p(prim::colour) = stored_count(voltage);
      p(prim::curvature_radius) = R / 2.0;
      p(prim::electrode_number) = stored(voltage);
      p(prim::thinness_sign) = 1.0;
      p(prim::gradient_direction) = 1.1;
    }
  }

  FieldContext ctx() { return {session, *segments, geometry, solids, records, cache, services}; }
};

struct Counts {
  std::atomic<long long> potentials{0};
  std::atomic<long long> fields{0};
};

// The records of the pass, as the run driver leaves them.
struct PassRecords : tyx::bench::PassRecordStore {
  PassRecords() {
    electron_pass(100.0);
    voltages.voltage_count = 2;
    voltages.voltage(2) = 0.0;
    general.ray_inaccuracy = inaccuracy_factor * requested_inaccuracy;
    general.field_inaccuracy = inaccuracy_factor * requested_inaccuracy;
    general.potential_inaccuracy = inaccuracy_factor * requested_inaccuracy;
    ray_options.requested_max_step = 0.5;
    test_planes.test_plane_count = 1;
    test_planes.test_planes(2, 1) = 1.0;
    test_planes.test_planes(4, 1) = 0.0;
    test_planes.test_planes(15, 1) = -0.1;
    limit_box({-25, -25, -25, -1e10, -1e10, -1e10, 0}, {25, 25, 25, 1e10, 1e10, 1e10, 25}, 50.0);
    secondaries.stop_on_crossing = 1;
    secondaries.crossing_count_initial = 1;
  }
};

struct PassResult {
  double seconds = 0.0;
  long long steps = 0;
  long long fields = 0;
  long long potentials = 0;
  std::string output;  // the ray output file
};

// Traces the rays of `ray_lines` (lines "x y z vx vy vz eV I") on `threads`
// threads through the analyser.
PassResult trace(Analyser& a, const std::string& ray_lines, int threads) {
  const int threads_before = omp_get_max_threads();
  omp_set_num_threads(threads);
  // One directory per process, so that two runs of the benchmark side by
  // side do not share their files.
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("tyx_bench_spherical_analyser_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::string input = (dir / "rays.dat").string();
  const std::string output = (dir / "rays.ray").string();
  {
    std::FILE* f = std::fopen(input.c_str(), "w");
    const std::string text = "set\n" + ray_lines + "l   last of this set of rays\n";
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
  }
  Session session;
  session.units.attach_sink(channel::info_box, [](std::string_view) {});
  session.units.open(channel::input_data, input, {.status = fio::OpenStatus::old});
  session.units.open(channel::ray_output, output, {});
  PassRecords pr;
  WindowlessTracerFrame frame;
  NoDrawing drawing;
  ProgramRaySetSources sources;
  Counts counts;
  TracerEnvironment env{.frame = frame,
                        .drawing = drawing,
                        .segments = *a.segments,
                        .reflection = a.geometry.reflection,
                        .limits = pr.limits,
                        .secondaries = pr.secondaries,
                        .helix = {},
                        .make_fields = {},
                        .make_worker_fields = {}};
  env.final_time = 1.2e-5;
  env.reference_extent = pr.limits.smallest_extent;
  env.trace_in_parallel = true;
  env.make_worker_fields = [&a, &counts](Session& worker, int pass_count) -> std::unique_ptr<RayFieldSource> {
    struct Worker : RayFieldSource {
      Worker(Session& s, Analyser& a, Counts& counts, int pass_count)
          : records(a.records),
            geometry(a.geometry),
            counts(counts),
            source(FieldContext{s, *a.segments, geometry, a.solids, records, a.cache, a.services}, 'd', a.n,
                   std::span<double>(a.charges), a.geometry.reflection.plane_codes, pass_count, a.unit_charges, 0) {
        records.general.potential_inaccuracy = inaccuracy_factor * requested_inaccuracy;
      }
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
    return std::make_unique<Worker>(worker, a, counts, pass_count);
  };
  StepLoopTracer tracer(env);
  TracerRecords r = pr.records(a.n);
  const auto t0 = std::chrono::steady_clock::now();
  TRAJINT(session, r, frame, sources, tracer);
  const auto t1 = std::chrono::steady_clock::now();
  session.units.close_all();
  PassResult result;
  result.seconds = std::chrono::duration<double>(t1 - t0).count();
  result.steps = tracer.step_count();
  result.fields = counts.fields;
  result.potentials = counts.potentials;
  if (std::FILE* f = std::fopen(output.c_str(), "r")) {
    char buffer[4096];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0) result.output.append(buffer, got);
    std::fclose(f);
  }
  std::filesystem::remove_all(dir);
  omp_set_num_threads(threads_before);
  return result;
}

// The distance from the centre at which the ray crossed the test plane:
// the first three numbers of the line after the last crossing heading of
// the ray output, or 0 when there is none.
double crossing_radius(const std::string& output) {
  const std::size_t heading = output.rfind("crossing number");
  if (heading == std::string::npos) return 0.0;
  const std::size_t line = output.find('\n', heading);
  if (line == std::string::npos) return 0.0;
  double x = 0, y = 0, z = 0;
  if (std::sscanf(output.c_str() + line + 1, "%lf %lf %lf", &x, &y, &z) != 3) return 0.0;
  return std::sqrt(x * x + y * y + z * z);
}

void BM_AnalyserRay(benchmark::State& state) {
  const auto a = std::make_unique<Analyser>();
  PassResult p;
  for (auto _ : state) p = trace(*a, "15 0 0 0 1 0 73.333333 0.001\n", 1);
  state.counters["trace_s"] = p.seconds;
  state.counters["steps"] = static_cast<double>(p.steps);
  state.counters["fields"] = static_cast<double>(p.fields);
  state.counters["potentials"] = static_cast<double>(p.potentials);
  state.counters["images"] = 8.0 * a->n;
  state.counters["r1_mm"] = crossing_radius(p.output);
}

void BM_FieldPerImage(benchmark::State& state) {
  const auto owner = std::make_unique<Analyser>();
  Analyser& a = *owner;
  const double e = inaccuracy_factor * std::pow(10.0, -static_cast<double>(state.range(0)));
  FieldRecords records = a.records;
  records.general.potential_inaccuracy = e;
  GeometryRunState geometry = a.geometry;
  FieldContext ctx{a.session, *a.segments, geometry, a.solids, records, a.cache, a.services};
  const SymmetryIntegers& s = a.geometry.reflection.plane_codes;
  const int points = 64;
  std::vector<Vec3> P(points);
  for (int i = 0; i < points; ++i) {
    const double r = 11.0 + 8.0 * (i + 0.5) / points;
    const double theta = 0.2 + 1.3 * std::fmod(0.618034 * i, 1.0);
    const double phi = 6.2 * std::fmod(0.414214 * i, 1.0);
    P[static_cast<std::size_t>(i)] = {r * std::sin(theta) * std::cos(phi), r * std::sin(theta) * std::sin(phi),
                                      r * std::cos(theta)};
  }
  // The segment images that groups stand for: the images of the point in
  // the three planes against the octant's groups.
  const MethodSettings ms = method_settings(ctx, e);
  a.cache.ensure(*a.segments, a.n);
  long long grouped = 0;
  for (const Vec3& p : P)
    for (int m = 0; m < 8; ++m) {
      const Vec3 q{(m & 1) ? -p.x : p.x, (m & 2) ? -p.y : p.y, (m & 4) ? -p.z : p.z};
      for (const SegmentCache::SegmentGroup& g : a.cache.groups)
        grouped += field_group_accepted(g, q, ms) ? SegmentCache::group_size : 0;
    }
  a.cache.grouping = state.range(1) != 0;
  std::size_t i = 0;
  long long evaluations = 0;
  const auto t0 = std::chrono::steady_clock::now();
  for (auto _ : state) {
    const Vec3 E = ELECFIELD(ctx, 'd', P[i], a.n, std::span<double>(a.charges), s, 0);
    benchmark::DoNotOptimize(E);
    i = (i + 1) % P.size();
    ++evaluations;
  }
  const auto t1 = std::chrono::steady_clock::now();
  const double images = 8.0 * a.n;
  state.counters["ns_per_image"] =
      1e9 * std::chrono::duration<double>(t1 - t0).count() / (static_cast<double>(evaluations) * images);
  state.counters["grouped_share"] = static_cast<double>(grouped) / (images * points);
  a.cache.grouping = true;
}

std::string sixty_four_rays() {
  std::string text;
  for (int i = 0; i < 64; ++i) {
    char line[120];
    std::snprintf(line, sizeof line, "15 0 %.6f 0 1 0 %.6f 0.001\n", -2.0 + 4.0 * (i % 8) / 7.0,
                  70.0 + 7.0 * (i / 8) / 7.0);
    text += line;
  }
  return text;
}

void BM_SixtyFourRays(benchmark::State& state) {
  const auto a = std::make_unique<Analyser>();
  const std::string rays = sixty_four_rays();
  PassResult one, eight;
  for (auto _ : state) {
    one = trace(*a, rays, 1);
    eight = trace(*a, rays, 8);
  }
  state.counters["one_thread_s"] = one.seconds;
  state.counters["eight_threads_s"] = eight.seconds;
  state.counters["speed_up"] = one.seconds / eight.seconds;
  state.counters["same_output"] = one.output == eight.output ? 1.0 : 0.0;
}

}  // namespace

BENCHMARK(BM_AnalyserRay)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_FieldPerImage)
    ->Args({7, 1})
    ->Args({5, 1})
    ->Args({3, 1})
    ->Args({5, 0})
    ->Args({3, 0})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SixtyFourRays)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
