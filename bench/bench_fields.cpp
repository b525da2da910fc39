// bench-libs: fields3d geometry3d common
//
// Potential and field evaluations per second for electrode systems of 300,
// 1000 and 3000 segments (a tube of flat rectangles, 100 mm long, radius
// 10 mm), at points far from the electrodes (every segment a point charge or
// second moments) and near them (inside the tube, and next to its wall
// within the blend of the potential towards the surface voltage).
//
// Counters: evals/s (one potential, one field or one of each) and
// contributions/s (segments summed per second, potential and field
// counted together as one contribution each).
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "common/constants.hpp"
#include "common/session.hpp"
#include "common/whole_numbers.hpp"
#include "fields3d/field_at_point.hpp"
#include "fields3d/field_context.hpp"
#include "fields3d/potential_at_point.hpp"
#include "geometry3d/geometry_run_state.hpp"
#include "geometry3d/segment_properties.hpp"
#include "geometry3d/solid_electrodes.hpp"
#include "geometry3d/segment_tables.hpp"
#include "bench/tube_bench.hpp"

namespace {

using namespace tyx;
using bench::TubeBench;

enum class Where { far, inside, wall };
enum class What { potential, field, both };

std::vector<Vec3> points(Where where) {
  std::vector<Vec3> p;
  for (int i = 0; i < 64; ++i) {
    const double a = 0.7 * i, b = 0.3 * i;
    switch (where) {
      case Where::far: {
        const double r = 300.0 + 3.0 * i;
        p.push_back({r * std::cos(a) * std::sin(1.0 + b), r * std::sin(a) * std::sin(1.0 + b), r * std::cos(1.0 + b)});
        break;
      }
      case Where::inside:
        p.push_back({5.0 * std::cos(a), 5.0 * std::sin(a), -40.0 + 1.25 * i});
        break;
      case Where::wall:  // 0.3 mm inside the wall
        p.push_back({9.7 * std::cos(a), 9.7 * std::sin(a), -40.0 + 1.25 * i});
        break;
    }
  }
  return p;
}

void run(benchmark::State& state, Where where, What what, double e) {
  const int segs = static_cast<int>(state.range(0));
  const int around = segs == 300 ? 20 : (segs == 1000 ? 25 : 30);
  TubeBench b(around, segs / around, e);
  b.geometry.near_surface_correction = 1;  // on, as in a run without dielectrics
  auto ctx = b.ctx();
  const std::vector<Vec3> P = points(where);
  std::size_t i = 0;
  double sink = 0.0;
  for (auto _ : state) {
    const Vec3& p = P[i++ % P.size()];
    if (what != What::field) sink += POTENTIAL(ctx, 'd', p, b.n, b.charges, {0, 0, 0, 0}, 0);
    if (what != What::potential) sink += ELECFIELD(ctx, 'd', p, b.n, b.charges, {0, 0, 0, 0}, 0).z;
  }
  benchmark::DoNotOptimize(sink);
  const double per_eval = what == What::both ? 2.0 : 1.0;
  state.counters["evals/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["contributions/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * b.n * per_eval, benchmark::Counter::kIsRate);
}

constexpr double tight = 3.0e-7;   // lowest allowed inaccuracy 1e-7 x inaccuracy scale 3
constexpr double loose = 3.0e-3;   // 0.1 percent requested

void BM_FarPotential(benchmark::State& s) { run(s, Where::far, What::potential, tight); }
void BM_FarField(benchmark::State& s) { run(s, Where::far, What::field, tight); }
void BM_FarPotentialAndField(benchmark::State& s) { run(s, Where::far, What::both, tight); }
void BM_InsidePotentialAndField(benchmark::State& s) { run(s, Where::inside, What::both, tight); }
void BM_InsidePotentialAndFieldLoose(benchmark::State& s) { run(s, Where::inside, What::both, loose); }
void BM_WallPotential(benchmark::State& s) { run(s, Where::wall, What::potential, tight); }
void BM_WallField(benchmark::State& s) { run(s, Where::wall, What::field, tight); }

}  // namespace

BENCHMARK(BM_FarPotential)->Arg(300)->Arg(1000)->Arg(3000);
BENCHMARK(BM_FarField)->Arg(300)->Arg(1000)->Arg(3000);
BENCHMARK(BM_FarPotentialAndField)->Arg(300)->Arg(1000)->Arg(3000);
BENCHMARK(BM_InsidePotentialAndField)->Arg(300)->Arg(1000)->Arg(3000);
BENCHMARK(BM_InsidePotentialAndFieldLoose)->Arg(300)->Arg(1000)->Arg(3000);
BENCHMARK(BM_WallPotential)->Arg(300)->Arg(1000)->Arg(3000);
BENCHMARK(BM_WallField)->Arg(300)->Arg(1000)->Arg(3000);
