// bench-libs: maps3d fields3d geometry3d common
//
// Field maps of the Contour menu: a 200 x 200 grid of potentials (P) and of
// electric fields (E) over the plane y = 0 inside a tube of 3000 flat
// rectangles (100 mm long, radius 10 mm), with the faster computation on
// (no near-surface improvement), rows evaluated by one worker per thread,
// yields and progress included.
//
// Counter: contributions/s (segments summed per second, 40000 points per
// map, one contribution per segment and point).
#include <benchmark/benchmark.h>

#include <omp.h>

#include <cmath>
#include <memory>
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
#include "maps3d/contour_grid.hpp"

namespace {

using namespace tyx;
using bench::TubeBench;

// The tube's field routines as a map sees them; a worker has its own copies
// of the records the field routines write and shares the rest.
class TubeValues : public maps3d::MapPointValues {
 public:
  explicit TubeValues(TubeBench& b) : b_(b), records_(b.records), geometry_(b.geometry) {}
  double potential(const Vec3& p) override {
    FieldContext ctx{b_.session, b_.segments, geometry_, b_.solids, records_, b_.cache, b_.services};
    return POTENTIAL(ctx, 'd', p, b_.n, b_.charges, {0, 0, 0, 0}, 0);
  }
  Vec3 electric_field(const Vec3& p) override {
    FieldContext ctx{b_.session, b_.segments, geometry_, b_.solids, records_, b_.cache, b_.services};
    return ELECFIELD(ctx, 'd', p, b_.n, b_.charges, {0, 0, 0, 0}, 0);
  }
  Vec3 magnetic_field(const Vec3&) override { return {}; }
  std::unique_ptr<maps3d::MapPointValues> worker() const override { return std::make_unique<TubeValues>(b_); }

 private:
  TubeBench& b_;
  FieldRecords records_;
  GeometryRunState geometry_;
};

void run_map(benchmark::State& state, char quantity) {
  TubeBench b(30, 100, 3.0e-3);
  b.geometry.near_surface_correction = 0;  // faster computation
  TubeValues values(b);
  auto grid = std::make_unique<maps3d::ContourGrid>();
  grid->n = 200;
  maps3d::set_up_grid(*grid, 3, {-45.0, 45.0, -9.0, 9.0}, 0.0);
  int yields = 0;
  double fraction = 0.0;
  const maps3d::MapYield yield{[&yields] { return ++yields < 0; }, [&fraction](double f) { fraction = f; }};
  for (auto _ : state) maps3d::EVALUATE_MAP(*grid, quantity, values, yield, omp_get_max_threads());
  benchmark::DoNotOptimize(grid->values[12345]);
  state.counters["contributions/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * 40000.0 * b.n, benchmark::Counter::kIsRate);
}

void BM_PotentialMap(benchmark::State& s) { run_map(s, 'P'); }
void BM_FieldMap(benchmark::State& s) { run_map(s, 'E'); }

}  // namespace

BENCHMARK(BM_PotentialMap)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FieldMap)->Unit(benchmark::kMillisecond)->UseRealTime();
