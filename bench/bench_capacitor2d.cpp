// bench-libs: run2d rays2d fields2d geometry2d records3d common
// The r-z spherical capacitor of tests/data/run2d/spherical_capacitor_rz_384.dat
// (spheres of 7.5 mm at 5/3 V and 12.5 mm at 3/5 V as quarter circles
// mirrored in z = 0, one 1 eV electron from r = 1e-6, z = 10 mm), run by
// MAINPR in batch mode, one thread.
//
// BM_CapacitorRay/n: the whole run with the segments and charges reloaded
// from the binary file (solved once before the timing): the reading of the
// data file and one ray at ray and field inaccuracy 1e-7; n segment images
// (n / 4 segments per sphere; 384: the file as it is). Counter crossing_error:
// the crossing of the axis on the far side against the relativistic
// reference -9.9501434612 mm, relative.
//
// BM_RingFieldSum/n: one field sum (CALC_E) at the points of that ray (read
// from its Ray coordinates file), field inaccuracy 1e-7 (working 3e-7);
// counter ns_per_image = the time of one sum over its n segment images
// (n / 4 segments per sphere).
//
// BM_Crossing/n/k: the crossing of one run at field inaccuracy 1e-k and n
// segment images, printed to ten decimals with its relative error.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "common/session.hpp"
#include "fields2d/point_field_2d.hpp"
#include "run2d/mainpr.hpp"
#include "run2d/run_loop_2d.hpp"
#include "run2d/run_state_2d.hpp"

namespace {

using namespace tyx;

constexpr double reference_crossing = -9.9501434612;

std::string case_text(int per_sphere, const std::string& field_inaccuracy = "1e-07") {
  std::ifstream in(std::string(TYX_BENCH_DATA_DIR) + "/run2d/spherical_capacitor_rz_384.dat");
  std::stringstream s;
  s << in.rdbuf();
  std::string text = s.str();
  const std::string from = "96 1  number of subdivisions";
  const std::string to = std::to_string(per_sphere) + " 1  number of subdivisions";
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  const std::string line = "1e-07 1e-07 fractional";
  text.replace(text.find(line), line.size(), "1e-07 " + field_inaccuracy + " fractional");
  return text;
}

// A directory of its own with the data file for n segments per sphere.
struct CapacitorDir {
  std::filesystem::path dir;
  std::filesystem::path before = std::filesystem::current_path();
  explicit CapacitorDir(int per_sphere, const std::string& field_inaccuracy = "1e-07") {
    dir = std::filesystem::temp_directory_path() /
          ("tyx-bench-capacitor2d-" + std::to_string(per_sphere) + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::filesystem::current_path(dir);
    std::ofstream("cap.dat") << case_text(per_sphere, field_inaccuracy);
  }
  ~CapacitorDir() {
    std::filesystem::current_path(before);
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }
};

// One batch run of MAINPR in the present directory.
std::unique_ptr<Run2DState> run_case() {
  Session session;
  session.flags.batch_mode = 1;
  session.units.attach_sink(channel::info_box, [](std::string_view) {});
  auto state = std::make_unique<Run2DState>();
  run2d::MAINPR(session, *state, "cap.dat", "cap.dat");
  return state;
}

double crossing_of(const Run2DState& state) {
  return state.run_loop && state.run_loop->rays.ray_count == 1 ? state.run_loop->rays.focus_plane_record(2, 1) : 0.0;
}

void BM_CapacitorRay(benchmark::State& bench) {
  omp_set_num_threads(1);
  const CapacitorDir dir(static_cast<int>(bench.range(0)) / 4);
  run_case();  // the charges, into the binary file
  double crossing = 0.0;
  for (auto _ : bench) crossing = crossing_of(*run_case());
  bench.counters["crossing_error"] = crossing / reference_crossing - 1.0;
  omp_set_num_threads(omp_get_num_procs());
}
BENCHMARK(BM_CapacitorRay)->Arg(384)->Unit(benchmark::kMillisecond)->UseRealTime();

// The ray's points, (r, z) of every point of the Ray coordinates file.
std::vector<std::array<double, 2>> ray_points() {
  std::ifstream in("cap.yzz", std::ios::binary);
  std::vector<double> v;
  for (double x = 0.0; in.read(reinterpret_cast<char*>(&x), sizeof x);) v.push_back(x);
  std::vector<std::array<double, 2>> p;
  for (std::size_t k = 1; k + 7 <= v.size() && v[k] < 0.99e8; k += 7) p.push_back({v[k], v[k + 1]});
  return p;
}

void BM_RingFieldSum(benchmark::State& bench) {
  const CapacitorDir dir(static_cast<int>(bench.range(0)) / 4);
  omp_set_num_threads(1);
  Session session;
  session.flags.batch_mode = 1;
  session.units.attach_sink(channel::info_box, [](std::string_view) {});
  auto state = std::make_unique<Run2DState>();
  run2d::MAINPR(session, *state, "cap.dat", "cap.dat");
  const auto points = ray_points();
  state->bind_session(session);
  state->general.potential_inaccuracy = 1e-7 * state->general.inaccuracy_factor;
  fields2d::EVAL_THRESHOLDS(state->general, state->thresholds);
  const int n = state->geometry.segment_count;
  const std::span<const double> q(state->segment_charges.data() + 1, static_cast<std::size_t>(n));
  std::size_t k = 0;
  for (auto _ : bench) {
    fields2d::Point2d E{};
    fields2d::CALC_E(*state->field, {points[k][0], points[k][1]}, E, n, q, 0);
    benchmark::DoNotOptimize(E);
    k = k + 1 == points.size() ? 0 : k + 1;
  }
  const double images = 2.0 * n;
  bench.counters["ns_per_image"] =
      benchmark::Counter(images * 1e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  bench.counters["points"] = static_cast<double>(points.size());
  omp_set_num_threads(omp_get_num_procs());
}
BENCHMARK(BM_RingFieldSum)->Arg(192)->Arg(384)->Arg(768)->Arg(1500);

void BM_Crossing(benchmark::State& bench) {
  omp_set_num_threads(1);
  const int images = static_cast<int>(bench.range(0));
  const std::string e = "1e-0" + std::to_string(bench.range(1));
  const CapacitorDir dir(images / 4, e);
  double crossing = 0.0;
  for (auto _ : bench) crossing = crossing_of(*run_case());
  std::printf("images %5d field %s crossing %.10f error % .3e\n", images, e.c_str(), crossing,
              crossing / reference_crossing - 1.0);
  omp_set_num_threads(omp_get_num_procs());
}
BENCHMARK(BM_Crossing)->ArgsProduct({{384, 768, 1500}, {5, 6, 7}})->Iterations(1);

}  // namespace
