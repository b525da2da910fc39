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
  Bench b(around, segs / around, e);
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
