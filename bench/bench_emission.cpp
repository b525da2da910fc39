// bench-libs: spacecharge3d emission
// The Langmuir solution and the Langmuir law: one inversion of the curve,
// and the current and start time of one thermionic ray (called once per
// cathode ray at every tracing pass), and its inner virtual charges.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <vector>

#include "spacecharge3d/emission_laws.hpp"

namespace {

using namespace tyx;

// Row i pairs with row i of xi_rows, so a row added or removed in one table has to go in the other
// too. Both rise throughout. The spacing is uneven: steps of 0.05 between -0.5 and 0.5, where xi
// changes fastest, widening to 0.5 above 4.0.
constexpr std::array<double, 68> eta_rows{
    -3.4, -3.2, -3.0, -2.8, -2.6, -2.4, -2.2, -2.0, -1.8, -1.6, -1.4, -1.2, -1.1, -1.0, -0.9, -0.8, -0.7,
    -0.6, -0.5, -0.45, -0.4, -0.35, -0.3, -0.25, -0.2, -0.15, -0.1, -0.05, 0.0, 0.05, 0.1, 0.15, 0.2, 0.25,
    0.3, 0.35, 0.4, 0.45, 0.5, 0.6, 0.7, 0.8, 0.9, 1.0, 1.1, 1.2, 1.4, 1.6, 1.8, 2.0, 2.2, 2.4,
    2.6, 2.8, 3.0, 3.2, 3.4, 3.6, 3.8, 4.0, 4.5, 5.0, 5.5, 6.0, 6.5, 7.0, 7.5, 8.0};
// For example, eta 1.0 at index 43 belongs to xi 2.3522, and both tables cross zero at index 28.
constexpr std::array<double, 68> xi_rows{
    -2.293, -2.265, -2.2338, -2.199, -2.1602, -2.1168, -2.0681, -2.0134, -1.9515, -1.8813, -1.8009, -1.7081,
    -1.6561, -1.5996, -1.538, -1.4704, -1.3956, -1.312, -1.2173, -1.1648, -1.1081, -1.0464, -0.9785, -0.9028,
    -0.817, -0.7167, -0.5941, -0.4281, 0.0, 0.4657, 0.6693, 0.8296, 0.9674, 1.0909, 1.2042, 1.3098,
    1.4092, 1.5035, 1.5936, 1.7636, 1.9224, 2.0725, 2.2154, 2.3522, 2.4839, 2.611, 2.8539, 3.0842,
    3.304, 3.5151, 3.7187, 3.9158, 4.1071, 4.2934, 4.475, 4.6524, 4.8261, 4.9963, 5.1634, 5.3274,
    5.7259, 6.1098, 6.4811, 6.8416, 7.1924, 7.5345, 7.869, 8.1963};

void EtaXiInversion(benchmark::State& state) {
  Session session;
  const LangmuirPackage package{session, eta_rows, xi_rows};
  double xi = -2.5;
  for (auto _ : state) {
    benchmark::DoNotOptimize(ETA_XI(package, xi));
    // The sweep takes 115 arguments, -2.5 to 39.68, before it wraps. The first lies below the
    // lowest row (-2.293), 28 fall within the table and the other 86 lie above its last row
    // (8.1963), so the mean time is weighted towards large arguments.
    xi += 0.37;
    if (xi > 40.0) xi = -2.5;
  }
}
BENCHMARK(EtaXiInversion);

// Members are initialised in the order declared, so package has to follow session, and records has
// to follow everything it is built from.
struct LawSetting {
  Session session;
  LangmuirPackage package{session, eta_rows, xi_rows};
  CathodeData cathode;
  ParticleSettings particle;
  ParticleConstants constants;
  SegmentTable segments;
  CathodeUserBlock block;
  EmissionRecords records{session, cathode, particle, constants, segments, package, block, nullptr, 0, 0, 1, {}};
  std::vector<double> charges = std::vector<double>(3000, 0.0);
  std::vector<int> ends{10, 20};

  LawSetting() {
    // Factors 2, 3 and 4 are computed from m, so they change with it; particle_mass below is set
    // on its own and does not follow.
    const double m = 1.758805e11;
    particle.charge_sign = -1.0;
    particle.cathode_factor_1 = 1.0 / (8.987552e9 * 28.274337);
    // Uses cathode_factor_1, which must therefore be assigned first.
    particle.cathode_factor_2 = std::sqrt(2.0 * m) * particle.cathode_factor_1 * 1000.0;
    particle.cathode_factor_3 = 266036.12 * std::pow(m, -0.25) / 31.622776601683793;
    particle.cathode_factor_4 = std::sqrt(6.28318 / m);
    constants.particle_mass = 9.109534e-31;
    constants.charge_number = -1.0;
    segments[1](seg::area) = 1.0;
    cathode.thermal_energy = 0.15;
    cathode.inner_distance = 0.3;
    cathode.cathode_current_density = -20.0;
    cathode.maximum_current_density = 1e10;
    cathode.inner_point_count = 6;
    cathode.interpolation_points = 20;
  }
};

void LangmuirRayStart(benchmark::State& state) {
  LawSetting s;
  for (auto _ : state) {
    // The outputs start from zero at every pass, so no call sees the previous one's current or
    // time.
    double current = 0.0, Vm = 0.0, t = 0.0;
    int beyond = 0, emitting = 0;
    LANGMUIR_J(s.records, 1, 1, current, Vm, s.charges, 30.0, -1e5, 1e-3, beyond, 'b', 0.15, t, 1, s.ends, emitting);
    benchmark::DoNotOptimize(current);
    benchmark::DoNotOptimize(t);
  }
}
BENCHMARK(LangmuirRayStart);

// Differs from LangmuirRayStart in the selector 'a' for 'b' and in emitting entering as 1. The
// charges belong to the setting and are not cleared between passes.
void LangmuirInnerCharges(benchmark::State& state) {
  LawSetting s;
  for (auto _ : state) {
    double current = 0.0, Vm = 0.0, t = 0.0;
    int beyond = 0, emitting = 1;
    LANGMUIR_J(s.records, 1, 1, current, Vm, s.charges, 30.0, -1e5, 1e-3, beyond, 'a', 0.15, t, 1, s.ends, emitting);
    benchmark::DoNotOptimize(s.charges.data());
  }
}
BENCHMARK(LangmuirInnerCharges);

}  // namespace
