// bench-libs: rays3d fields3d geometry3d common
//
// The mesh method against the direct sums, on a tube of 3000 flat
// rectangles (radius 10 mm, 100 mm long, 60 around and 50 along) whose two
// halves carry opposite charges (a lens field on the axis), at the
// requested inaccuracy 1e-3 (working inaccuracy 3e-3) and mesh size 0.4 mm.
//
// BM_Evaluation/direct and /mesh: one potential and one field at points of
// the traced region (within 4 mm of the axis, |z| < 40 mm), the mesh with a
// warm cache (every cell corner computed before the timing). Counters: the
// speed-up of the mesh and its largest error against the direct sums at
// 1000 random points of that region (more than two cells from any segment),
// relative to the largest potential and field there.
//
// BM_TraceRays/direct and /mesh: 36 electrons of 1 keV from z = -40 mm,
// up to 3 mm off the axis, traced to z = 40 mm by Bulirsch-Stoer steps at
// the ray inaccuracy 3e-5; the mesh run starts from empty caches, reset at
// the first ray as a tracing pass does. Counter: the largest distance of a
// mesh ray's end point from the direct ray's (mm).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "common/constants.hpp"
#include "common/session.hpp"
#include "common/whole_numbers.hpp"
#include "fields3d/field_at_point.hpp"
#include "fields3d/mesh_method.hpp"
#include "fields3d/potential_at_point.hpp"
#include "geometry3d/segment_properties.hpp"
#include "rays3d/bulirsch_stoer.hpp"
#include "rays3d/equations_of_motion.hpp"
#include "rays3d/ray_field_source.hpp"
#include "bench/tube_bench.hpp"

namespace {

using namespace tyx;
using bench::rectangle;

constexpr double e_charge = 1.602189e-19;
constexpr double m_electron = 9.109534e-31;
constexpr double mesh_size = 0.4;      // mm
constexpr double requested = 1e-3;     // requested inaccuracy of the fields
constexpr SymmetryIntegers no_planes{0, 0, 0, 0};

struct Lens {
  Session session;
  SegmentTable segments;
  GeometryRunState geometry;
  SolidElectrodes solids;
  FieldRecords records;
  SegmentCache cache;
  NeighbourServices services;
  SegmentCharges charges = make_segment_charges();
  std::unique_ptr<UnitChargeSets> unit = std::make_unique<UnitChargeSets>();
  int n = 0;

  Lens() {
    const double R = 10.0, z0 = -50.0, z1 = 50.0;
    const int around = 60, along = 50;
    for (int k = 0; k < along; ++k) {
      const double za = z0 + (z1 - z0) * k / along, zb = z0 + (z1 - z0) * (k + 1) / along;
      for (int i = 0; i < around; ++i) {
        const double a = two_pi * i / around, b = two_pi * (i + 1) / around;
        ++n;
        segments[n] = rectangle({R * std::cos(a), R * std::sin(a), za}, {R * std::cos(b), R * std::sin(b), za},
                                {R * std::cos(b), R * std::sin(b), zb});
        charges[static_cast<std::size_t>(n - 1)] = (k < along / 2 ? 1.0 : -1.0) * 8e-10;
      }
    }
    geometry.near_surface_correction = 0;
    solids.in_use = 0;
    records.number_of_final_segments = n;
    records.conductor_segments = n;
    records.general.potential_inaccuracy = requested * records.general.inaccuracy_factor;
    records.voltages.voltage_count = 1;
    records.mesh.h = {mesh_size, mesh_size, mesh_size};
    cache.build(segments, n);
  }
  FieldContext ctx() { return {session, segments, geometry, solids, records, cache, services}; }
  void reset(const Vec3& start) {
    FieldContext c = ctx();
    reset_mesh_caches(c, start, charges, n, no_planes, 0);
  }
};

std::vector<Vec3> region_points(int count, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  std::vector<Vec3> p;
  while (static_cast<int>(p.size()) < count) {
    const Vec3 q{4.0 * u(gen), 4.0 * u(gen), 40.0 * u(gen)};
    if (q.x * q.x + q.y * q.y <= 16.0) p.push_back(q);
  }
  return p;
}

void BM_Evaluation(benchmark::State& state) {
  const char method = state.range(0) == 0 ? 'd' : 'm';
  Lens lens;
  const std::vector<Vec3> points = region_points(1000, 7);
  FieldContext ctx = lens.ctx();
  lens.reset(points[0]);
  double errV = 0.0, errE = 0.0, maxV = 0.0, maxE = 0.0;
  for (const Vec3& p : points) {
    const double Vd = POTENTIAL(ctx, 'd', p, lens.n, lens.charges, no_planes, 0);
    const Vec3 Ed = ELECFIELD(ctx, 'd', p, lens.n, lens.charges, no_planes, 0);
    const double Vm = POTENTIAL(ctx, 'm', p, lens.n, lens.charges, no_planes, 0);
    const Vec3 Em = ELECFIELD(ctx, 'm', p, lens.n, lens.charges, no_planes, 0);
    errV = std::max(errV, std::fabs(Vm - Vd));
    errE = std::max(errE, norm(Em - Ed));
    maxV = std::max(maxV, std::fabs(Vd));
    maxE = std::max(maxE, norm(Ed));
  }
  std::size_t i = 0;
  for (auto _ : state) {
    const Vec3& p = points[i];
    i = (i + 1) % points.size();
    benchmark::DoNotOptimize(POTENTIAL(ctx, method, p, lens.n, lens.charges, no_planes, 0));
    benchmark::DoNotOptimize(ELECFIELD(ctx, method, p, lens.n, lens.charges, no_planes, 0));
  }
  state.counters["evals/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["mesh_err_V"] = errV / maxV;
  state.counters["mesh_err_E"] = errE / maxE;
  state.counters["mesh_nodes"] = static_cast<double>(lens.records.potential_mesh.keys.size());
  state.counters["largest_V"] = maxV;
}
BENCHMARK(BM_Evaluation)->Arg(0)->Arg(1)->ArgName("mesh");

struct RayEnd {
  Vec3 p;
};

std::vector<Vec3> trace_rays(Lens& lens, char method) {
  FieldContext ctx = lens.ctx();
  SegmentChargeFieldSource fields(ctx, method, lens.n, lens.charges, no_planes, 0, *lens.unit, 0);
  MotionSwitches switches;
  RayKinematics k;
  k.rest_charge_to_mass = -e_charge / m_electron;
  k.charge_to_mass = k.rest_charge_to_mass;
  MotionContext m{lens.session, fields, switches, k};
  BulirschStoerTables tables;
  const double v = 1.8754e7;  // 1 keV, m/s = mm/ms
  const double eps = 3e-5;
  std::vector<Vec3> ends;
  for (int ray = 0; ray < 36; ++ray) {
    const double r = 3.0 * (ray % 6 + 1) / 6.0;
    const double phi = two_pi * (ray / 6) / 6.0 + 0.1;
    RayState y{r * std::cos(phi), r * std::sin(phi), -40.0, 0.0, 0.0, v};
    if (method == 'm' && ray == 0) lens.reset({y[0], y[1], y[2]});
    double t = 0.0;
    double h = 1.0 / v;
    const RayState yscal{10, 10, 10, v, v, v};
    for (int step = 0; step < 5000 && y[2] < 40.0; ++step) {
      const RayState dydx = DERIVS(m, t, y);
      const BulirschStoerStep s = BSSTEP(m, tables, y, dydx, t, h, eps, yscal, ray + 1);
      h = std::min(s.hnext, 2.0 / v);
    }
    // Back along the last step's direction to z = 40 mm.
    const double back = (y[2] - 40.0) / y[5];
    ends.push_back({y[0] - back * y[3], y[1] - back * y[4], 40.0});
  }
  return ends;
}

void BM_TraceRays(benchmark::State& state) {
  const char method = state.range(0) == 0 ? 'd' : 'm';
  double worst = 0.0;
  for (auto _ : state) {
    Lens lens;
    const std::vector<Vec3> ends = trace_rays(lens, method);
    state.PauseTiming();
    if (method == 'm') {
      Lens direct;
      const std::vector<Vec3> reference = trace_rays(direct, 'd');
      for (std::size_t i = 0; i < ends.size(); ++i) worst = std::max(worst, distance(ends[i], reference[i]));
      state.counters["field_mesh_nodes"] = static_cast<double>(lens.records.field_mesh.keys.size());
    }
    state.ResumeTiming();
  }
  if (method == 'm') state.counters["end_point_difference_mm"] = worst;
}
BENCHMARK(BM_TraceRays)->Arg(0)->Arg(1)->ArgName("mesh")->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
