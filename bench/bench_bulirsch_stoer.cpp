// bench-libs: rays3d fields3d geometry3d common
//
// The cost of integrating a ray beside the cost of its fields.
//
// BM_StepInUniformMagneticField: one Bulirsch-Stoer step (1 mm) of a 1 keV
// electron in a uniform field of 0.01 T given in closed form, at the ray
// inaccuracies 3e-4 and 3e-7: the integrator's own work per step, with the
// evaluations of the equations of motion per step as a counter.
//
// BM_EndlessRayGuardStep: the bookkeeping per step of a batch run's guard
// on rays that never end (rays3d/endless_ray_guard.hpp), beside the step.
//
// BM_DerivsOnASphere against BM_ElecfieldOnASphere: one evaluation of the
// equations of motion through the segment-charge field source, and one
// electric field alone, 3 mm from a sphere of 1280 flat triangles (charges
// at the working inaccuracy 1e-6): the equations should cost one field
// evaluation and little else.
//
// BM_ChargesForOscillatingVoltages: the segment charges rebuilt for
// oscillating voltages at a time (3000 segments; 2 and 10 voltages), as the
// equations of motion do at every evaluation at the tightest accuracies.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "common/session.hpp"
#include "fields3d/field_at_point.hpp"
#include "rays3d/bulirsch_stoer.hpp"
#include "rays3d/endless_ray_guard.hpp"
#include "rays3d/equations_of_motion.hpp"
#include "rays3d/ray_field_source.hpp"
#include "tests/fields3d/test_segments.hpp"

namespace {

using namespace tyx;

constexpr double e_charge = 1.602189e-19;
constexpr double m_electron = 9.109534e-31;

class UniformB : public RayFieldSource {
 public:
  double potential(const Vec3&, double) override { return 0.0; }
  Vec3 electric_field(const Vec3&, double) override {
    ++calls;
    return {};
  }
  Vec3 magnetic_field(const Vec3&, double) override { return {0.0, 0.0, 0.01}; }
  long calls = 0;
};

void BM_StepInUniformMagneticField(benchmark::State& state) {
  const double eps = state.range(0) == 0 ? 3e-4 : 3e-7;
  UniformB fields;
  Session session;
  MotionSwitches switches;
  switches.magnetic_field = 'y';
  RayKinematics k;
  k.rest_charge_to_mass = -e_charge / m_electron;
  const double v = 1.8754e7;  // 1 keV
  k.charge_to_mass = std::sqrt(1.0 - v * v / 8.98740441e16) * k.rest_charge_to_mass;
  k.relativistic = 1;
  MotionContext m{session, fields, switches, k};
  BulirschStoerTables tables;
  RayState y{0, 0, 0, v, 0, 0};
  double t = 0.0;
  const double h = 1.0 / v;
  const RayState yscal{50, 50, 50, v, v, v};
  long steps = 0;
  for (auto _ : state) {
    const RayState dydx = DERIVS(m, t, y);
    const BulirschStoerStep s = BSSTEP(m, tables, y, dydx, t, h, eps, yscal, 1);
    benchmark::DoNotOptimize(s);
    ++steps;
  }
  state.counters["evaluations/step"] = static_cast<double>(fields.calls) / static_cast<double>(steps);
  state.counters["steps/s"] = benchmark::Counter(static_cast<double>(steps), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_StepInUniformMagneticField)->Arg(0)->Arg(1);

// The bookkeeping of a batch run's guard on rays that never end, per step:
// the step fed to the guard and its verdict, for a ray receding from
// electrodes 100 mm across (so that its distance marks are passed too) in
// steps of 0.5 mm; against BM_StepInUniformMagneticField, the step's own
// work without any field sum.
void BM_EndlessRayGuardStep(benchmark::State& state) {
  SpaceBox electrodes;
  electrodes.take(-50.0, -50.0, 0.0);
  electrodes.take(50.0, 50.0, 10.0);
  RayEnds ends;
  ends.final_time = 1.0e20;
  ends.longest_step = 0.5;
  EndlessRayGuard guard;
  const double v = 1.8754e7, dt = 0.5 / v;
  long long n = 0;
  double z = 0.0, t = 0.0;
  guard.start(electrodes, ends, {1.0, 0.0, 0.0}, 0.0, 0);
  for (auto _ : state) {
    ++n;
    z += 0.5;
    t += dt;
    guard.step({1.0, 0.0, z}, {0.0, 0.0, v}, 0.5, t, 1000.0, 0.0);
    benchmark::DoNotOptimize(guard.verdict(n));
    // A new ray before this one flies away (four sizes of the electrodes).
    if (z > 300.0) {
      z = t = 0.0;
      n = 0;
      guard.start(electrodes, ends, {1.0, 0.0, 0.0}, 0.0, 0);
    }
  }
  state.counters["steps/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_EndlessRayGuardStep);

struct SphereFields {
  SphereFields() {
    const std::vector<SegmentRecord> segs = test::sphere_segments(10.0, 3);  // 1280 triangles
    n = static_cast<int>(segs.size());
    const std::vector<double> q = test::uniform_shell_charges(segs, 10.0);
    for (int i = 0; i < n; ++i) {
      segments[i + 1] = segs[static_cast<std::size_t>(i)];
      charges[static_cast<std::size_t>(i)] = q[static_cast<std::size_t>(i)];
    }
    geometry.near_surface_correction = 0;
    solids.in_use = 0;
    records.number_of_final_segments = n;
    records.conductor_segments = n;
    records.general.potential_inaccuracy = 1e-6;
    records.voltages.voltage_count = 1;
  }
  FieldContext ctx() { return {session, segments, geometry, solids, records, cache, services}; }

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
};

void BM_DerivsOnASphere(benchmark::State& state) {
  SphereFields s;
  SegmentChargeFieldSource fields(s.ctx(), 'd', s.n, s.charges, {0, 0, 0, 0}, 0, *s.unit, 0);
  MotionSwitches switches;
  RayKinematics k;
  k.rest_charge_to_mass = -e_charge / m_electron;
  k.charge_to_mass = k.rest_charge_to_mass;
  MotionContext m{s.session, fields, switches, k};
  RayState y{0.0, 0.0, 13.0, 1e6, 0.0, 0.0};
  for (auto _ : state) {
    y[0] += 1e-9;  // a new point each time
    benchmark::DoNotOptimize(DERIVS(m, 0.0, y));
  }
  state.counters["evals/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DerivsOnASphere);

void BM_ElecfieldOnASphere(benchmark::State& state) {
  SphereFields s;
  FieldContext ctx = s.ctx();
  Vec3 p{0.0, 0.0, 13.0};
  for (auto _ : state) {
    p.x += 1e-9;
    benchmark::DoNotOptimize(ELECFIELD(ctx, 'd', p, s.n, s.charges, {0, 0, 0, 0}, 0));
  }
  state.counters["evals/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ElecfieldOnASphere);

void BM_ChargesForOscillatingVoltages(benchmark::State& state) {
  Session session;
  SegmentTable segments;
  GeometryRunState geometry;
  SolidElectrodes solids;
  FieldRecords records;
  SegmentCache cache;
  NeighbourServices services;
  SegmentCharges charges = make_segment_charges();
  auto unit = std::make_unique<UnitChargeSets>();
  const int n = 3000;
  const int nv = static_cast<int>(state.range(0));
  records.voltages.voltage_count = nv;
  records.voltages.time_dependence_letter = 's';
  for (int k = 1; k <= nv; ++k) {
    records.voltages.voltage(k) = 10.0 * k;
    records.voltages.set_oscillation(k, {5.0, 1.0 + k, 0, 0, 0, 0, 0, 0, 0, 0, 1.1});
    for (int i = 1; i <= n; ++i) (*unit)(i, k) = 1e-12 * std::sin(0.001 * i * k);
  }
  FieldContext ctx{session, segments, geometry, solids, records, cache, services};
  SegmentChargeFieldSource fields(ctx, 'd', n, charges, {0, 0, 0, 0}, 0, *unit, 0);
  double t = 0.0;
  for (auto _ : state) {
    t += 1e-6;
    benchmark::DoNotOptimize(fields.voltages_at(t));
    benchmark::DoNotOptimize(charges.data());
  }
}
BENCHMARK(BM_ChargesForOscillatingVoltages)->Arg(2)->Arg(10);

}  // namespace
