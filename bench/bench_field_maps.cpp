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
#include "maps3d/contour_grid.hpp"

namespace {

using namespace tyx;

SegmentRecord rectangle(const Vec3& c1, const Vec3& c2, const Vec3& c3) {
  static const CurvatureTable flat;
  SegmentRecord r;
  const Vec3 c4 = c1 + (c3 - c2);
  r(seg::type_code) = stored(segment_type::flat_rectangle);
  r.set_vec(seg::corner1, c1);
  r.set_vec(seg::corner2, c2);
  r.set_vec(seg::corner3, c3);
  r.set_vec(seg::corner4, c4);
  const Vec3 centre = 0.25 * (c1 + c2 + c3 + c4);
  r.set_vec(seg::centre, centre);
  r(seg::curvature_row) = 1.1;
  r(seg::radius) = std::max({distance(centre, c1), distance(centre, c2), distance(centre, c3), distance(centre, c4)});
  r(seg::voltage1) = 1.1;
  r(seg::voltage2) = 1.1;
  r(seg::gradient_direction) = 1.1;
  segment_properties(r, flat);
  return r;
}

struct Bench {
  Session session;
  SegmentTable segments;
  GeometryRunState geometry;
  SolidElectrodes solids;
  FieldRecords records;
  SegmentCache cache;
  NeighbourServices services;
  SegmentCharges charges = make_segment_charges();
  int n = 0;

  Bench(int around, int along, double e) {
    const double R = 10.0, z0 = -50.0, z1 = 50.0;
    for (int k = 0; k < along; ++k) {
      const double za = z0 + (z1 - z0) * k / along, zb = z0 + (z1 - z0) * (k + 1) / along;
      for (int i = 0; i < around; ++i) {
        const double a = two_pi * i / around, b = two_pi * (i + 1) / around;
        ++n;
        segments[n] = rectangle({R * std::cos(a), R * std::sin(a), za}, {R * std::cos(b), R * std::sin(b), za},
                                {R * std::cos(b), R * std::sin(b), zb});
        charges[static_cast<std::size_t>(n - 1)] = 1e-12 * (1.0 + 0.5 * std::sin(0.37 * n));
      }
    }
    records.number_of_final_segments = n;
    records.conductor_segments = n;
    records.general.potential_inaccuracy = e;
    records.voltages.voltage_count = 1;
    records.voltages.voltage(1) = 100.0;
    cache.build(segments, n);
  }
  FieldContext ctx() { return {session, segments, geometry, solids, records, cache, services}; }
};

// The tube's field routines as a map sees them; a worker has its own copies
// of the records the field routines write and shares the rest.
class TubeValues : public maps3d::MapPointValues {
 public:
  explicit TubeValues(Bench& b) : b_(b), records_(b.records), geometry_(b.geometry) {}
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
  Bench& b_;
  FieldRecords records_;
  GeometryRunState geometry_;
};

void run_map(benchmark::State& state, char quantity) {
  Bench b(30, 100, 3.0e-3);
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
