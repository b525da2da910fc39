// The emission laws against their closed forms: the Child law of a planar
// gap, the Richardson-Dushman law, Langmuir's space-charge-limited flow with
// thermal velocities, Fowler-Nordheim with the Murphy-Good functions and the
// extended Schottky law.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "spacecharge3d/emission_laws.hpp"
#include "tests/emission/langmuir_rows.hpp"
#include "tests/support/recording_ui.hpp"

namespace tyx {
namespace {

constexpr double eps0 = 8.8541878128e-12;  // F/m
constexpr double e_charge = 1.602189e-19;  // C, the program's value
constexpr double e_mass = 9.109534e-31;    // kg
constexpr double boltzmann_ev = 8.617333262e-5;  // eV/K

// A cathode of three flat segments, 2 mm^2 each, facing +z, emitting
// electrons, and the records around it.
struct EmissionFixture : ::testing::Test {
  testing::RecordingUserInterface ui;
  Session session{ui};
  LangmuirPackage langmuir{session, test::langmuir_eta, test::langmuir_xi};
  CathodeData cathode;
  ParticleSettings particle;
  ParticleConstants constants;
  SegmentTable segments;
  CathodeUserBlock user_block;
  EmissionRecords records{session, cathode, particle, constants, segments, langmuir, user_block};

  static constexpr int nseg = 3;
  static constexpr double area = 2.0;
  std::vector<double> virtual_charges = std::vector<double>(3000, 0.0);
  std::vector<double> start_times = std::vector<double>(8000, 0.0);
  std::vector<double> ray_source = std::vector<double>(8000 * 8, 0.0);
  std::vector<Vec3> normals = std::vector<Vec3>(8000, Vec3{0.0, 0.0, 1.0});
  std::vector<double> scales = std::vector<double>(8000, 0.0);
  std::vector<int> ray_ends{10, 20, 30};

  EmissionFixture() {
    const double m = 1.758805e11;  // |q/m| of the electron, C/kg
    particle.charge_to_mass = -m;
    particle.charge_sign = -1.0;
    particle.cathode_factor_1 = 1.0 / (8.987552e9 * 28.274337);
    particle.cathode_factor_2 = std::sqrt(2.0 * m) * particle.cathode_factor_1 * 1000.0;
    particle.cathode_factor_3 = 266036.12 * std::pow(m, -0.25) / 31.622776601683793;
    particle.cathode_factor_4 = std::sqrt(6.28318 / m);
    constants.particle_mass = e_mass;
    constants.charge_number = -1.0;
    for (int i = 1; i <= nseg; ++i) {
      segments[i](seg::area) = area;
      segments[i].set_vec(seg::centre, Vec3{2.0 * i, 0.0, 0.0});
    }
    cathode.cathode_segment_count = nseg;
    cathode.inner_point_count = 4;
    cathode.interpolation_points = 4;
    cathode.emission_constants = {0.0012, 6830900.0, 0.0015414, 9.7596e-8};
  }

  double child_constant() const { return particle.cathode_factor_2; }
};

TEST_F(EmissionFixture, ChildConstantIsTheClosedForm) {
  // K = (4 eps0 / 9) sqrt(2 e / m), in mA/mm^2 for V^1.5 / mm^2.
  const double K = 4.0 * eps0 / 9.0 * std::sqrt(2.0 * 1.602176634e-19 / 9.1093837015e-31) * 1000.0;
  EXPECT_NEAR(child_constant() / K, 1.0, 1e-5);
}

TEST_F(EmissionFixture, ChildLawLimitsTheCurrentAndTimesTheStart) {
  const double d = 0.5;
  cathode.inner_distance = d;
  const double dV = 1000.0;  // the start point lies 1000 V above the cathode
  const double Jc = child_constant() * std::pow(dV, 1.5) / (d * d);
  const double v = std::sqrt(2.0 * e_charge * dV / e_mass);  // m/s at the start point
  int emitting = 0;
  const Vec3 start{2.0, 0.0, d};

  // Far above the limit on the first pass: the Child current, and the time
  // of uniform acceleration over d.
  double current = -1e6 * area;
  CHILD_LAW(records, 1, nseg, virtual_charges, 'b', current, 0, 0, start_times, dV, ray_ends, emitting, start,
            ray_source);
  EXPECT_NEAR(current / (-area * Jc), 1.0, 1e-12);
  EXPECT_EQ(emitting, 1);
  EXPECT_NEAR(start_times[0] / (2.0 * d / v), 1.0, 1e-12);

  // On the limit on later passes: the Child transit time 3d/v.
  current = -1e6 * area;
  CHILD_LAW(records, 1, nseg, virtual_charges, 'b', current, 1, 0, start_times, dV, ray_ends, emitting, start,
            ray_source);
  EXPECT_NEAR(start_times[0] / (3.0 * d / v), 1.0, 2e-4);

  // A quarter of the limit: p = 0.25^(2/3) = 0.397 blends the two times.
  current = -0.25 * Jc * area;
  CHILD_LAW(records, 1, nseg, virtual_charges, 'b', current, 1, 0, start_times, dV, ray_ends, emitting, start,
            ray_source);
  EXPECT_NEAR(current, -0.25 * Jc * area, 1e-12 * Jc);
  const double p = std::pow(0.25, 2.0 / 3.0);
  EXPECT_NEAR(p, 0.397, 5e-4);
  const double t_sc = 10.0 * std::cbrt(1.5 * e_mass * d /
                                       (3.1415926535 * 8.987552e9 * 0.25 * Jc * e_charge));
  EXPECT_NEAR(start_times[0], p * std::sqrt(p) * t_sc + (1.0 - p) * 2.0 * d / v, 1e-12);

  // A retarding field: no current and no time.
  current = -1e6 * area;
  emitting = 0;
  CHILD_LAW(records, 2, nseg, virtual_charges, 'b', current, 1, 0, start_times, -dV, ray_ends, emitting, start,
            ray_source);
  EXPECT_EQ(current, 0.0);
  EXPECT_EQ(start_times[1], 0.0);
  EXPECT_EQ(emitting, 0);
}

TEST_F(EmissionFixture, ChildLawGivesTheInnerVirtualSegmentsGausssCharge) {
  const double d = 0.5;
  const double dV = 1000.0;
  cathode.inner_distance = d;
  const double Jc = child_constant() * std::pow(dV, 1.5) / (d * d);
  for (int ray : {1, 2}) {
    double current = -Jc * area;
    int emitting = 1;
    CHILD_LAW(records, ray, nseg, virtual_charges, 'a', current, 1, 0, start_times, dV, ray_ends, emitting,
              Vec3{}, ray_source);
  }
  // Ray 1 on the limit: (4/3) eps0 |dV| A / d, coulomb x 1000 with mm, of the
  // electrons' sign, in equal shares.
  const double gauss = 4.0 / 3.0 * eps0 * dV * area / d;
  double sum = 0.0;
  for (int p = 1; p <= 4; ++p) sum += virtual_charges[static_cast<std::size_t>(nseg + p - 1)];
  EXPECT_NEAR(sum / -gauss, 1.0, 1e-5);
  EXPECT_NEAR(virtual_charges[nseg], -gauss / 4.0, 1e-5 * gauss);
  // Ray 2 has its own four segments behind those of ray 1.
  sum = 0.0;
  for (int p = 1; p <= 4; ++p) sum += virtual_charges[static_cast<std::size_t>(nseg + 4 + p - 1)];
  EXPECT_NEAR(sum / -gauss, 1.0, 1e-5);

  // A ray that did not emit, or was not traced, leaves charge 0.
  std::vector<int> untraced{10, 11, 30};  // ray 2 holds no step
  double current = -Jc * area;
  int emitting = 1;
  CHILD_LAW(records, 2, nseg, virtual_charges, 'a', current, 1, 0, start_times, dV, untraced, emitting, Vec3{},
            ray_source);
  for (int p = 1; p <= 4; ++p) EXPECT_EQ(virtual_charges[static_cast<std::size_t>(nseg + 4 + p - 1)], 0.0);
}

TEST_F(EmissionFixture, RichardsonDushmanDensity) {
  EXPECT_NEAR(richardson_current_density(1500.0, 2.5, 60.0), 5.380, 5e-4);
  EXPECT_NEAR(richardson_current_density(1500.0, 2.5, 60.0),
              10.0 * 60.0 * 1500.0 * 1500.0 * std::exp(-2.5 * 11604.4 / 1500.0), 1e-12);
}

// Langmuir's law for a deep minimum (eta >= 1e4): the Child law with the
// distance and depth of the minimum, and Langmuir's correction factor.
TEST_F(EmissionFixture, LangmuirLawApproachesLangmuirsAsymptoticFormula) {
  const double kT = 0.1;
  cathode.thermal_energy = kT;
  cathode.inner_distance = 1.0;
  cathode.cathode_current_density = -1e4;  // far above the limit
  cathode.maximum_current_density = 1e10;  // an ite line's bound, far above
  for (double dV : {1000.0, 3000.0, 10000.0}) {
    double current = 0.0;
    double Vm = 0.0;
    int beyond = 0;
    int emitting = 0;
    double t = 0.0;
    LANGMUIR_J(records, 1, nseg, current, Vm, virtual_charges, dV, -1e5, 1e-4, beyond, 'b', kT, t, 1, ray_ends,
               emitting);
    const double J = current / area;
    // The minimum's distance from the cathode, from the Langmuir solution.
    const double Lf = std::pow(kT, -0.75) * std::sqrt(std::abs(J)) * particle.cathode_factor_3;
    const double xm = std::abs(XI_ETA(langmuir, std::log(J / cathode.cathode_current_density))) / (2.0 * Lf);
    const double eta = (dV + std::abs(Vm)) / kT;
    ASSERT_GE(eta, 1e4);
    const double expected =
        child_constant() * std::pow(dV + std::abs(Vm), 1.5) * (1.0 + 2.66 / std::sqrt(eta)) / std::pow(1.0 - xm, 2);
    EXPECT_NEAR(std::abs(J) / expected, 1.0, 3e-3) << "dV " << dV;
    EXPECT_LT(J, 0.0);
    EXPECT_LT(Vm, 0.0);  // the minimum lies below the cathode for electrons
    EXPECT_EQ(emitting, 1);
    EXPECT_GT(t, 0.0);
  }
}

TEST_F(EmissionFixture, LangmuirLawOnTheFirstPassIsBoundByTheChildLimit) {
  const double kT = 0.1;
  const double h = 0.4;  // cathode distance in a gap D = 10 mm at V = 5000 V
  const double dV = 5000.0 * h / 10.0;
  cathode.thermal_energy = kT;
  cathode.inner_distance = h;
  cathode.cathode_current_density = -1e4;
  double current = 0.0;
  double Vm = 0.0;
  int beyond = 0;
  int emitting = 0;
  double t = 0.0;
  LANGMUIR_J(records, 1, nseg, current, Vm, virtual_charges, dV, -1e5, 1e-3, beyond, 'b', kT, t, 0, ray_ends,
             emitting);
  EXPECT_NEAR(current / (-area * child_constant() * std::pow(dV, 1.5) / (h * h)), 1.0, 5e-3);
}

TEST_F(EmissionFixture, LangmuirLawIsTemperatureLimitedBelowTheSpaceChargeLimit) {
  cathode.thermal_energy = 0.1;
  cathode.inner_distance = 1.0;
  cathode.cathode_current_density = -1e-3;  // the gap could carry 74 mA/mm^2
  double current = 0.0;
  double Vm = 1.0;
  int beyond = 0;
  int emitting = 0;
  double t = 0.0;
  LANGMUIR_J(records, 1, nseg, current, Vm, virtual_charges, 1000.0, -1e5, 1e-3, beyond, 'b', 0.1, t, 0, ray_ends,
             emitting);
  EXPECT_NEAR(current, area * cathode.cathode_current_density, 1e-15);
  EXPECT_EQ(Vm, 0.0);

  // A retarding field of more than 20 kT: nothing.
  emitting = 1;
  LANGMUIR_J(records, 1, nseg, current, Vm, virtual_charges, -2.01, -1e5, 1e-3, beyond, 'b', 0.1, t, 0, ray_ends,
             emitting);
  EXPECT_EQ(current, 0.0);
  EXPECT_EQ(t, 0.0);
  EXPECT_EQ(emitting, 0);
}

// The inner charges integrate Poisson's equation over the cathode region:
// their sum is, up to the two-point quadrature, the jump of d|eta|/d xi
// between the cathode and d that Langmuir's first integral gives. The
// saturation densities put the cathode at J/J0 from 0.02 to 0.8, through
// J/J0 = 0.14, where the cathode lies at xi = -2.0 and the quadrature nodes
// in the band -2.25 < xi < -1.5.
TEST_F(EmissionFixture, LangmuirInnerChargesFollowTheFirstIntegral) {
  const double kT = 0.2;
  const double d = 0.5;
  const double dV = 5.0;
  cathode.thermal_energy = kT;
  cathode.inner_distance = d;
  cathode.maximum_current_density = 1e10;
  cathode.inner_point_count = 6;
  cathode.interpolation_points = 6;
  auto slope = [](double a, bool anode) {
    const double u = std::sqrt(a);
    if (anode) return std::sqrt(std::exp(a) * std::erfc(u) - 1.0 + 2.0 * std::sqrt(a / M_PI));
    return std::sqrt(std::expm1(a) + std::exp(a) * std::erf(u) - 2.0 * std::sqrt(a / M_PI));
  };
  bool near_014 = false;
  for (double J0 : {-10.0, -5.0, -2.0, -1.5, -1.2, -0.6, -0.3, -0.2}) {
    cathode.cathode_current_density = J0;
    double current = 0.0;
    double Vm = 0.0;
    int beyond = 0;
    int emitting = 1;
    double t = 0.0;
    LANGMUIR_J(records, 1, nseg, current, Vm, virtual_charges, dV, -1e5, 1e-5, beyond, 'a', kT, t, 1, ray_ends,
               emitting);
    const double J = current / area;
    const double ratio = J / J0;
    ASSERT_GT(ratio, 0.01) << J0;
    ASSERT_LT(ratio, 0.9) << J0;
    if (ratio > 0.11 && ratio < 0.17) near_014 = true;
    const double Lf = std::pow(kT, -0.75) * std::sqrt(std::abs(J)) * particle.cathode_factor_3;
    const double xi_c = XI_ETA(langmuir, std::log(ratio));
    const double xm = std::abs(xi_c) / (2.0 * Lf);
    const double eta_c = std::abs(std::log(ratio));
    const double eta_d = std::abs(ETA_XI(langmuir, (d - xm) * Lf * 2.0));
    const double integral = (slope(eta_d, true) + slope(eta_c, false)) / (2.0 * Lf);  // of DEL over x
    double sum = 0.0;
    for (int p = 1; p <= 6; ++p) sum += virtual_charges[static_cast<std::size_t>(nseg + p - 1)];
    const double expected = integral * J * area * particle.cathode_factor_4 / std::sqrt(kT) / 1000.0;
    EXPECT_NEAR(sum / expected, 1.0, 0.03) << "J/J0 " << ratio << " xi at the cathode " << xi_c;
    EXPECT_EQ(beyond, 0);
  }
  EXPECT_TRUE(near_014);
}

// Fowler-Nordheim: a F^2 / (phi t^2) exp(-b v phi^1.5 / F), with the fitted
// t(y) and v(y), y = c_y sqrt(F) / phi.
double fowler_nordheim_density(double F, double phi) {
  const double y = 0.0012 * std::sqrt(F) / phi;
  const double t = 1.0 + 0.1107 * std::pow(y, 1.33);
  const double v = 1.0 - std::pow(y, 1.69) + 0.0028 * std::sin(6.2832 * y);
  return 0.0015414 * F * F / (phi * t * t) * std::exp(-6830900.0 * v * std::pow(phi, 1.5) / F);
}

// The same with Forbes' approximations of the Murphy-Good functions in f = y^2.
double murphy_good_forbes_density(double F, double phi) {
  const double y = 0.0012 * std::sqrt(F) / phi;
  const double f = y * y;
  const double v = 1.0 - f + f / 6.0 * std::log(f);
  const double t = 1.0 + f * (1.0 / 9.0 - std::log(f) / 18.0);
  return 0.0015414 * F * F / (phi * t * t) * std::exp(-6830900.0 * v * std::pow(phi, 1.5) / F);
}

TEST_F(EmissionFixture, FowlerNordheimFollowsMurphyGood) {
  cathode.emission_parameter = 4.5;
  for (double F = 3e6; F <= 8e6; F += 0.5e6) {
    double current = 0.0;
    int emitting = 0;
    // The field draws electrons out: it points into the cathode.
    FOWLER_NORD(records, 2, current, Vec3{0.0, 0.0, -F}, normals, start_times, scales, Vec3{}, 0, 0, ray_source,
                emitting);
    const double J = -current / area;
    EXPECT_NEAR(J / fowler_nordheim_density(F, 4.5), 1.0, 1e-12) << "F " << F;
    EXPECT_NEAR(J / murphy_good_forbes_density(F, 4.5), 1.0, 0.06) << "F " << F;
    EXPECT_EQ(emitting, 1);
    EXPECT_GT(scales[1], 0.0);  // the energy scale d (eV)
  }
}

TEST_F(EmissionFixture, FowlerNordheimTemperatureFactorAndLimits) {
  cathode.emission_parameter = 4.5;
  const double F = 5e6;
  double cold = 0.0;
  int emitting = 0;
  FOWLER_NORD(records, 1, cold, Vec3{0.0, 0.0, -F}, normals, start_times, scales, Vec3{}, 0, 0, ray_source,
              emitting);
  // kT = d / 2: the current rises by pi p / sin(pi p) = 1.5708.
  cathode.thermal_energy = 0.5 * scales[0];
  double warm = 0.0;
  FOWLER_NORD(records, 1, warm, Vec3{0.0, 0.0, -F}, normals, start_times, scales, Vec3{}, 0, 0, ray_source,
              emitting);
  EXPECT_NEAR(warm / cold, 1.5708, 1e-4);

  // A field pushing the electrons back: nothing.
  double current = 1.0;
  scales[2] = 5.0;
  emitting = 0;
  FOWLER_NORD(records, 3, current, Vec3{0.0, 0.0, 1e4}, normals, start_times, scales, Vec3{}, 0, 0, ray_source,
              emitting);
  EXPECT_EQ(current, 0.0);
  EXPECT_EQ(scales[2], 0.0);
  EXPECT_EQ(emitting, 0);

  // y reaches 1 at (4.5 / 0.0012)^2 = 1.40625e7 V/mm; beyond it the law is refused.
  cathode.thermal_energy = 0.0;
  FOWLER_NORD(records, 1, current, Vec3{0.0, 0.0, -1.40625e7 * 0.9999}, normals, start_times, scales, Vec3{}, 0, 0,
              ray_source, emitting);
  EXPECT_TRUE(ui.errors.empty());
  EXPECT_THROW(FOWLER_NORD(records, 1, current, Vec3{0.0, 0.0, -1.40625e7 * 1.0001}, normals, start_times, scales,
                           Vec3{}, 0, 0, ray_source, emitting),
               RunAborted);
  ASSERT_EQ(ui.errors.size(), 1u);
  EXPECT_NE(ui.error_text(0).find("which is too strong to be able to use Fowler-Nordheim equation."),
            std::string::npos)
      << ui.error_text(0);
  EXPECT_NE(ui.error_text(0).find("Segment number   1, mean position"), std::string::npos) << ui.error_text(0);

  // kT / d above 0.7 is refused.
  cathode.thermal_energy = 0.8 * scales[0];
  EXPECT_THROW(FOWLER_NORD(records, 1, current, Vec3{0.0, 0.0, -F}, normals, start_times, scales, Vec3{}, 0, 0,
                           ray_source, emitting),
               RunAborted);
  EXPECT_NE(ui.error_text(1).find("Specifically, kT/d must be < 0.7,"), std::string::npos) << ui.error_text(1);
}

TEST_F(EmissionFixture, SchottkyFollowsTheExtendedSchottkyLaw) {
  cathode.emission_parameter = 2.8;  // ZrO/W
  cathode.thermal_energy = 1800.0 * boltzmann_ev;
  const double kT = cathode.thermal_energy;
  for (double F : {1e5, 3e5, 6e5, 1e6}) {
    double current = 0.0;
    int emitting = 0;
    SCHOTTKY(records, 1, current, Vec3{0.0, 0.0, -F}, normals, start_times, scales, emitting);
    // A T^2 exp(-(phi - sqrt(e^3 F / (4 pi eps0))) / kT) pi q / sin(pi q),
    // with A = 120.173 A/(cm^2 K^2) and F in V/m.
    const double T = kT / boltzmann_ev;
    const double lowering = std::sqrt(1.602176634e-19 * F * 1000.0 / (4.0 * M_PI * eps0));  // eV
    const double q = std::pow(F, 0.75) * 9.7596e-8 * 0.9003 / std::sqrt(0.0012) / kT;
    const double J = 1201.73 * T * T * std::exp(-(2.8 - lowering) / kT) * M_PI * q / std::sin(M_PI * q);
    EXPECT_NEAR(-current / area / J, 1.0, 1e-3) << "F " << F;
    EXPECT_NEAR(scales[0], M_PI * q / std::sin(M_PI * q), 1e-4);
    EXPECT_EQ(emitting, 1);
  }
  // A field pointing out of the cathode gives nothing.
  double current = 1.0;
  int emitting = 0;
  SCHOTTKY(records, 1, current, Vec3{0.0, 0.0, 1e5}, normals, start_times, scales, emitting);
  EXPECT_EQ(current, 0.0);
  EXPECT_EQ(scales[0], 0.0);
  // kT = 0 cannot use the extended Schottky equations.
  cathode.thermal_energy = 0.0;
  EXPECT_THROW(SCHOTTKY(records, 1, current, Vec3{0.0, 0.0, -1e5}, normals, start_times, scales, emitting),
               RunAborted);
  EXPECT_EQ(ui.error_text(0).rfind("Field at cathode is", 0), 0u) << ui.error_text(0);
}

}  // namespace
}  // namespace tyx
