// bench-libs: rays2d fields2d geometry2d fields3d records3d common OpenMP::OpenMP_CXX
// The 2D ray tracer on a two-tube lens of 1500 ring segments by the direct
// method: 20 electron rays of 100 eV traced through TRAJINT from inside
// tube 1 (0 V, r = 5 mm, z 0..30 mm) across the gap into tube 2 (1000 V,
// z 32..62 mm), on 1 and on 8 threads (rays side by side; the files are
// the serial ones). Reported: accepted steps per second per core, field
// evaluations per step, and the ring-segment contributions per second of
// the field sums alone (BM_FieldSumAtRayPoints), from which the share of
// the time spent outside the field sums follows.
//
// The segment charges are those of the two tubes at their voltages,
// solved here by collocation at the segment mid points (LU of the 1500 x
// 1500 potential matrix): the adaptive charge solution of tyx2d stands in
// another library, and this bench keeps its field sum behind the tracer's
// field-source interface so that the real source can take its place.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "bench/ring_segments_2d.hpp"
#include "common/constants.hpp"
#include "fields2d/ring_segment_kernels.hpp"
#include "fields3d/lu_decomposition.hpp"
#include "rays2d/trajint2d.hpp"

namespace {

using namespace tyx;
using namespace tyx::fields2d;

constexpr int tube_segments = 750;

struct TwoTubeLens {
  geometry2d::SegmentTable table;
  AccuracyThresholds thresholds = accuracy_thresholds(3e-4, 1e-7);
  GaussThreePointTable gauss;
  int n = 0;
  std::vector<double> charges;

  TwoTubeLens() {
    for (int k = 0; k < tube_segments; ++k)
      bench2d::put_segment(table, ++n, 5.0, 30.0 * k / tube_segments, 5.0, 30.0 * (k + 1) / tube_segments, false, 0.0);
    for (int k = 0; k < tube_segments; ++k)
      bench2d::put_segment(table, ++n, 5.0, 32.0 + 30.0 * k / tube_segments, 5.0,
                           32.0 + 30.0 * (k + 1) / tube_segments, false, 0.0);
    // Collocation: the potential of every segment's mid point is its tube's
    // voltage.
    const SegmentKernelInputs in = inputs();
    std::vector<double> a(static_cast<std::size_t>(n) * n);
#pragma omp parallel for schedule(static)
    for (int i = 1; i <= n; ++i) {
      const double r = 5.0, z = table[i](geometry2d::el::mid_point + 1);
      for (int j = 1; j <= n; ++j)
        a[static_cast<std::size_t>(j - 1) * n + (i - 1)] = coulomb_factor * POT_CYL(in, r, z, r * r, j);
    }
    std::vector<int> pivot(static_cast<std::size_t>(n) + 1);
    crout_lu_factorise(a, n, n, pivot, nullptr);
    charges.assign(static_cast<std::size_t>(n), 0.0);
    for (int i = tube_segments; i < n; ++i) charges[static_cast<std::size_t>(i)] = 1000.0;
    LUBKSB(a, n, n, pivot, charges);
  }
  SegmentKernelInputs inputs() const { return {table, thresholds, gauss, 0.0}; }
};

const TwoTubeLens& lens() {
  static const TwoTubeLens l;
  return l;
}

std::atomic<long long> field_evaluations{0};
std::atomic<long long> field_sum_nanoseconds{0};

using bench_clock = std::chrono::steady_clock;

long long nanoseconds_since(bench_clock::time_point t0) {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(bench_clock::now() - t0).count();
}

// The direct sums of the lens charges (no reflection images in r-z).
class LensField : public rays2d::RayFieldSource2D {
 public:
  explicit LensField(const TwoTubeLens& l) : lens_(l), in_(l.inputs()) {}
  ~LensField() override {
    field_evaluations += evaluations;
    field_sum_nanoseconds += nanoseconds;
  }
  double potential(double r, double z, double) override {
    const auto t0 = bench_clock::now();
    const double s = r * r;
    double v = 0.0;
    for (int j = 1; j <= lens_.n; ++j) v += lens_.charges[static_cast<std::size_t>(j - 1)] * POT_CYL(in_, r, z, s, j);
    nanoseconds += nanoseconds_since(t0);
    return coulomb_factor * v;
  }
  std::array<double, 2> electric_field(double r, double z, double) override {
    ++evaluations;
    const auto t0 = bench_clock::now();
    const double s = r * r;
    double er = 0.0, ez = 0.0;
    std::array<double, ring_field_block> Er, Ez;
    for (int j0 = 1; j0 <= lens_.n; j0 += ring_field_block) {
      const int n = std::min(ring_field_block, lens_.n - j0 + 1);
      ring_fields_at_point(in_, r, z, s, j0, n, Er.data(), Ez.data());
      for (int k = 0; k < n; ++k) {
        const double q = lens_.charges[static_cast<std::size_t>(j0 + k - 1)];
        er += q * Er[static_cast<std::size_t>(k)];
        ez += q * Ez[static_cast<std::size_t>(k)];
      }
    }
    nanoseconds += nanoseconds_since(t0);
    return {coulomb_factor * er, coulomb_factor * ez};
  }
  long long evaluations = 0;
  long long nanoseconds = 0;

 private:
  const TwoTubeLens& lens_;
  SegmentKernelInputs in_;
};

class NoField : public rays2d::RayFieldSource2D {
 public:
  double potential(double, double, double) override { return 0.0; }
  std::array<double, 2> electric_field(double, double, double) override { return {0.0, 0.0}; }
};

std::string ray_set() {
  std::string data = "set\n";
  for (int k = 0; k < 20; ++k) data += std::to_string(0.1 + 0.15 * k) + ", 10.0, 0.0, 1.0, 100.0, 0.0\n";
  return data + "l\n";
}

void BM_TraceTwentyRays(benchmark::State& state) {
  const int threads = static_cast<int>(state.range(0));
  const bool tests_on = state.range(1) != 0;
  const TwoTubeLens& l = lens();
  std::vector<rays2d::SegmentEnds2D> segments;
  for (int i = 1; i <= l.n; ++i) {
    namespace el = geometry2d::el;
    const auto& g = l.table[i];
    segments.push_back({g(el::first_end), g(el::first_end + 1), g(el::second_end), g(el::second_end + 1)});
  }
  const std::string data = ray_set();
  const std::string dir = std::filesystem::temp_directory_path() / "tyx-bench-rays2d";
  std::filesystem::create_directories(dir);
  const std::string input = dir + "/lens.dat";
  std::ofstream(input) << data;
  long long steps = 0;
  field_evaluations = 0;
  field_sum_nanoseconds = 0;
  const auto start = bench_clock::now();
  for (auto _ : state) {
    Session session;
    session.flags.batch_mode = 1;
    session.units.attach_sink(channel::info_box, [](std::string_view) {});
    session.units.open(channel::input_data, input, {fio::OpenStatus::old});
    session.units.open(channel::ray_output, dir + "/lens.out", {fio::OpenStatus::replace});
    session.units.open(channel::ray_coordinates, dir + "/lens.yzz",
                       {fio::OpenStatus::replace, fio::Position::asis, fio::Access::direct, 8});
    WindowlessTracerFrame frame;
    rays2d::RaySetRecords records;
    rays2d::RaySetCall call;
    call.voltages = {0.0, 1000.0};
    call.step_inaccuracy = 3e-4;
    call.requested_inaccuracy = 3e-4;
    call.step_length = 1.0e-9;
    call.default_max_step = 2.0e-8;
    call.final_time = 1.0e-4;
    call.ray_limits[0] = -5.0;  // lower r
    call.ray_limits[4] = 5.0;   // upper r
    call.ray_limits[5] = 55.0;  // upper z
    if (tests_on) {
      // Electrode hits against the 1500 segments (with the z reflection
      // images) and two test lines.
      call.hit_test_on = 1;
      call.segments = segments;
      call.reflect_z = 1;
      call.test_planes = {{0.0, 1.0, 31.0, 0, 0, 0, 0, 0, 0, 0, -0.1}, {0.0, 1.0, 50.0, 0, 0, 0, 0, 0, 0, 0, -0.1}};
    }
    call.print_level = 1;
    call.trace_in_parallel = true;
    call.make_worker_fields = [&l] { return std::make_unique<LensField>(l); };
    LensField fields(l);
    omp_set_num_threads(threads);
    TRAJINT(session, frame, records, call, fields);
    steps += records.steps;
  }
  const double cpu_ns = static_cast<double>(nanoseconds_since(start)) * threads;
  state.counters["outside sums"] = 1.0 - static_cast<double>(field_sum_nanoseconds.load()) / cpu_ns;
  state.counters["steps/s/core"] = benchmark::Counter(static_cast<double>(steps) / threads, benchmark::Counter::kIsRate);
  state.counters["steps/ray"] = static_cast<double>(steps) / (20.0 * state.iterations());
  state.counters["fields/step"] = static_cast<double>(field_evaluations.load()) / static_cast<double>(steps);
}
// Second argument 1: with the end-of-step tests against every segment.
BENCHMARK(BM_TraceTwentyRays)->Args({1, 0})->Args({1, 1})->Args({8, 0})->Args({8, 1})->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// The electrode search of the end-of-step tests alone: one step near the
// axis against all 1500 segments and their z images, segment images tested
// per second on one core.
void BM_ElectrodeSearch(benchmark::State& state) {
  const TwoTubeLens& l = lens();
  rays2d::StepTestSetup2D setup;
  for (int i = 1; i <= l.n; ++i) {
    namespace el = geometry2d::el;
    const auto& g = l.table[i];
    setup.segments.push_back({g(el::first_end), g(el::first_end + 1), g(el::second_end), g(el::second_end + 1)});
  }
  setup.prepare();
  setup.hit_test_on = 1;
  setup.reflect_z = 1;
  setup.final_time = 1.0;
  rays2d::StepTestRay2D ray;
  ray.start_ray(setup);
  rays2d::PointHistory2D history{};
  rays2d::RayPoint2D7 a{1.0, 10.0, 0.0, 1.0e6, 100.0, 0.0, 1.0e-6};
  rays2d::RayPoint2D7 b{1.0, 10.2, 0.0, 1.0e6, 100.0, 0.0, 2.0e-6};
  double t_end = b[6];
  NoField none;
  for (auto _ : state) {
    rays2d::RayPoint2D7 end = b;
    const int going = rays2d::TESTS(setup, ray, {a, end, history, t_end, 5, 100.0, 0.0, 1.0}, none);
    benchmark::DoNotOptimize(going);
  }
  state.SetItemsProcessed(state.iterations() * 2 * l.n);
}
BENCHMARK(BM_ElectrodeSearch);

// The field sum alone at points along the rays' path: contributions of one
// ring segment at one point per second, one core.
void BM_FieldSumAtRayPoints(benchmark::State& state) {
  const TwoTubeLens& l = lens();
  LensField fields(l);
  long long sums = 0;
  int k = 0;
  for (auto _ : state) {
    const double r = 0.1 + 0.15 * (k % 20), z = 10.0 + 0.5 * (k % 80);
    benchmark::DoNotOptimize(fields.electric_field(r, z, 0.0));
    ++sums;
    ++k;
  }
  state.counters["contributions/s"] = benchmark::Counter(static_cast<double>(sums) * l.n, benchmark::Counter::kIsRate);
  state.counters["field sums/s"] = benchmark::Counter(static_cast<double>(sums), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FieldSumAtRayPoints);

}  // namespace
