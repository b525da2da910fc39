// bench-libs: rays2d fields2d geometry2d fields3d records3d rays3d common OpenMP::OpenMP_CXX
// One Bulirsch-Stoer step of a tyx2d ray in the field of the 1500 ring
// segments of the sphere-and-tubes lens (direct sums), meridional and
// non-meridional: the same 100 eV electron at (r, z) = (1, 10) mm, the same
// trial step and inaccuracy; the non-meridional ray also turns about the
// axis (10 % of its speed) and feels a uniform 5 mT axial field plus a
// 20-hoop solenoid through BFIELD. Reported: time per step (the bench time),
// field evaluations per step, and the time per field evaluation, so that
// the ratio of the two steps (at most 1.5) reads directly, and a ratio
// above it can be told apart from a step that needed more substeps.
#include <benchmark/benchmark.h>

#include <cmath>

#include "common/constants.hpp"
#include "fields2d/ring_segment_kernels.hpp"
#include "rays2d/meridional_integrator.hpp"
#include "rays2d/non_meridional_integrator.hpp"
#include "ring_lens_bench.hpp"

namespace {

using namespace tyx;
using namespace tyx::fields2d;

constexpr double start_r = 1.0, start_z = 10.0;
constexpr double speed = 5.93e6;  // m/s, 100 eV
// The trial step (ms) is 2e-8 times the bench argument (0.12 mm of path
// per 2e-8 ms).
constexpr double h_unit = 2.0e-8;
constexpr double eps = 3.0e-4;

// The direct sums of the lens charges: the second tube charged, scaled so
// that the field at the start point is 100 V/mm.
class LensField : public rays2d::RayFieldSource2D {
 public:
  LensField() : in_(lens().inputs()), charges_(static_cast<std::size_t>(lens().n), 0.0) {
    for (int j = 1001; j <= lens().n; ++j) charges_[static_cast<std::size_t>(j - 1)] = 1.0;
    const std::array<double, 2> e = electric_field(start_r, start_z, 0.0);
    const double f = 100.0 / std::hypot(e[0], e[1]);
    for (double& q : charges_) q *= f;
    evaluations = 0;
  }
  double potential(double r, double z, double) override {
    double v = 0.0;
    for (int j = 1; j <= lens().n; ++j) v += charges_[static_cast<std::size_t>(j - 1)] * POT_CYL(in_, r, z, r * r, j);
    return coulomb_factor * v;
  }
  std::array<double, 2> electric_field(double r, double z, double) override {
    ++evaluations;
    double er = 0.0, ez = 0.0;
    for (int j = 1; j <= lens().n; ++j) {
      const double q = charges_[static_cast<std::size_t>(j - 1)];
      if (q == 0.0) continue;
      std::array<double, 2> e{};
      FIELD_CYL(in_, r, z, r * r, e, j);
      er += q * e[0];
      ez += q * e[1];
    }
    return {coulomb_factor * er, coulomb_factor * ez};
  }
  static const bench2d::Lens& lens() {
    static const bench2d::Lens l(false);
    return l;
  }
  long long evaluations = 0;

 private:
  SegmentKernelInputs in_;
  std::vector<double> charges_;
};

constexpr double q_over_m = -elementary_charge / electron_mass;

void meridional_step(benchmark::State& state) {
  LensField fields;
  Session session;
  rays2d::RayKinematics2D kin;
  kin.q_over_m = kin.q_over_gamma_m = q_over_m;
  rays2d::MeridionalContext ctx{session, fields, kin, 'n'};
  BulirschStoerTables tables;
  const RayState y0{start_r, start_z, 0.0, 0.1 * speed, 0.995 * speed, 0.0};
  const RayState yscal{1.0, 1.0, 1.0, speed, speed, 1.0};
  long long steps = 0;
  for (auto _ : state) {
    RayState y = y0;
    double t = 0.0;
    kin.field_known = 'n';
    const RayState d = rays2d::DERIVS(ctx, t, y);
    benchmark::DoNotOptimize(rays2d::BSSTEP(ctx, tables, y, d, t, h_unit * static_cast<double>(state.range(0)), eps, yscal, 1));
    benchmark::DoNotOptimize(y);
    ++steps;
  }
  state.counters["fields/step"] = static_cast<double>(fields.evaluations) / static_cast<double>(steps);
  state.counters["time/field"] =
      benchmark::Counter(static_cast<double>(fields.evaluations), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(meridional_step)->Arg(1)->Arg(10)->Unit(benchmark::kMicrosecond);

void non_meridional_step(benchmark::State& state) {
  LensField fields;
  Session session;
  MagneticItems items;
  items.item_count = 2;
  items.item_kind(1) = 2;  // uniform Bz (T)
  items.item_values(1, 1) = 0.005;
  items.item_kind(2) = 4;  // solenoid: current (A), radii and ends (mm)
  items.item_turns(2) = 20;
  items.item_values(1, 2) = 1.0;
  items.item_values(2, 2) = 20.0;
  items.item_values(3, 2) = 20.0;
  items.item_coords(1, 2) = 0.0;
  items.item_coords(2, 2) = 40.0;
  MagneticScale scale;
  rays2d::RunMagneticItems magnetic{items, scale};
  RayKinematics kin;
  kin.rest_charge_to_mass = kin.charge_to_mass = q_over_m;
  kin.speed_of_light = rays2d::tracer_speed_of_light;
  rays2d::NonMeridionalContext ctx(session, fields, &magnetic, kin, 'n');
  BulirschStoerTables tables;
  // phirate (rad/ms) for an azimuthal 10 % of the speed at r = 1 mm.
  const RayState y0 =
      rays2d::cartesian_state({start_r, start_z, 0.0, 0.1 * speed, 0.99 * speed, 0.1 * speed / start_r});
  const RayState yscal{1.0, 1.0, 1.0, speed, speed, speed};
  long long steps = 0;
  for (auto _ : state) {
    RayState y = y0;
    double t = 0.0;
    kin.fields_ready = 'n';
    const RayState d = rays2d::DERIVS_3D(ctx, t, y);
    benchmark::DoNotOptimize(rays2d::BSSTEP_3D(ctx, tables, y, d, t, h_unit * static_cast<double>(state.range(0)), eps, yscal, 1));
    benchmark::DoNotOptimize(y);
    ++steps;
  }
  state.counters["fields/step"] = static_cast<double>(fields.evaluations) / static_cast<double>(steps);
  state.counters["time/field"] =
      benchmark::Counter(static_cast<double>(fields.evaluations), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(non_meridional_step)->Arg(1)->Arg(10)->Unit(benchmark::kMicrosecond);

}  // namespace
