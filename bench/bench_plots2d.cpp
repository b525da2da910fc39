// bench-libs: plots2d fields2d geometry2d fields3d records3d common OpenMP::OpenMP_CXX
// The field maps of tyx2d's plots. A 200 x 200 potential map over 1500 ring
// segments (two coaxial cylinders of radii 2 and 8 mm, 20 mm long, cut by
// SUBDIV_SEG into 750 segments each), the potential being the ring kernel
// POT_CYL summed over a fixed charge distribution (+1 on the inner, -0.25 on
// the outer cylinder's segments): the same 40000 sums called directly, the
// map on one thread and on 8 threads (rows in parallel, values bit for bit
// the serial ones). And CONTOUR of 16 levels through a 500 x 500 grid, in
// cells per second, drawn into a painter that keeps nothing.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "common/session.hpp"
#include "frame2d/plots/field_map2d.hpp"
#include "tests/plots2d/plots2d_fixtures.hpp"
#include "tests/plots2d/ring_cylinders.hpp"

namespace {

using namespace tyx;
// The cylinders of radii 2 and 8 mm, 20 mm long, 750 segments each, with
// +1 on the inner and -0.25 on the outer cylinder's segments.
const plots2d::test::RingCylinders& lens() {
  static plots2d::test::RingCylinders l(2.0, 8.0, 20.0, 750, 1e-4);
  static const bool charged = [] {
    for (int i = 1; i <= l.n; ++i) l.charges[static_cast<std::size_t>(i - 1)] = l.centre_r(i) < 5.0 ? 1.0 : -0.25;
    return true;
  }();
  (void)charged;
  return l;
}

plots2d::RzView map_view() {
  plots2d::RzView v;
  v.view_min = {-2.0, 0.5};
  v.view_max = {22.0, 9.7};
  return v;
}

void BM_DirectPotentialCalls(benchmark::State& state) {
  const plots2d::test::RingCylinders& field = lens();
  const plots2d::RzView v = map_view();
  for (auto _ : state) {
    double sum = 0.0;
    for (int j = 0; j < 200; ++j) {
      const double r = v.view_min[1] + j * (v.view_max[1] - v.view_min[1]) / 199.0;
      for (int i = 0; i < 200; ++i) sum += field.potential(r, v.view_min[0] + i * (v.view_max[0] - v.view_min[0]) / 199.0);
    }
    benchmark::DoNotOptimize(sum);
  }
  state.counters["segments"] = lens().n;
}
BENCHMARK(BM_DirectPotentialCalls)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_PotentialMap(benchmark::State& state) {
  const plots2d::test::RingCylinders& field = lens();
  const int threads = static_cast<int>(state.range(0));
  plots2d::FieldMap map;
  map.grid_points = 200;
  for (auto _ : state) {
    plots2d::RzView v = map_view();
    plots2d::CALCULATE_CALLBACK(map, v, {0, 0}, field, 1, [](double) { return false; }, threads);
    benchmark::DoNotOptimize(map.grid_max);
  }
  state.counters["threads"] = threads;
}
BENCHMARK(BM_PotentialMap)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

void BM_Contour16Levels500(benchmark::State& state) {
  const int n = 500;
  std::vector<double> grid(static_cast<std::size_t>(n * n));
  for (int j = 0; j < n; ++j) {
    for (int i = 0; i < n; ++i) {
      const double r = 2.0 + 6.0 * j / (n - 1.0);
      grid[static_cast<std::size_t>(j * n + i)] = std::log(8.0 / r) / std::log(4.0) + 0.01 * std::sin(0.05 * i);
    }
  }
  std::vector<double> levels(16);
  for (int k = 0; k < 16; ++k) levels[static_cast<std::size_t>(k)] = k / 15.0;
  const std::vector<int> colours(16, 2);
  Session session;
  session.units.attach_sink(2, [](std::string_view) {});
  plots2d::GraphicsWindow g;
  long long lines = 0;
  plots2d::test::LinePainter painter([&lines](int, int, int, int, int) { ++lines; });
  plots2d::RzDrawing d(g, painter);
  d.DEFINE_WINDOW(0.0, 2.0, 20.0, 8.0, 0.0, 0.0, 1.0, 1.0, 0);
  for (auto _ : state) plots2d::CONTOUR(session, d, grid, n, n, levels, colours);
  state.counters["cells/s"] =
      benchmark::Counter(static_cast<double>(n - 1) * (n - 1), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["pieces"] = static_cast<double>(lines) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_Contour16Levels500)->Unit(benchmark::kMillisecond);

}  // namespace
