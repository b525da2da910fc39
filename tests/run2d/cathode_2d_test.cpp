// The 2D cathodes: the set-up from the cathode lines, the curvature
// estimate, the virtual cathode segments and the emission laws, checked
// against closed forms (Child's law of a planar gap, the Richardson current,
// the Fowler-Nordheim and extended Schottky equations at known values).
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "emission/emission_formulas.hpp"
#include "geometry2d/segment_subdivision.hpp"
#include "run2d/cathode_laws_2d.hpp"
#include "run2d/cathode_setup_2d.hpp"
#include "run2d/cathode_virtual_2d.hpp"
#include "tests/emission/langmuir_rows.hpp"
#include "tests/support/recording_ui.hpp"
#include "tests/support/scratch_dir.hpp"

namespace tyx::run2d {
namespace {

namespace el = geometry2d::el;

class CountingRandom : public CathodeRandom {
 public:
  void seed(int value) override {
    seeds.push_back(value);
    engine.seed(static_cast<unsigned>(value + 40000));
  }
  void seed_from_clock() override {
    ++clock_seeds;
    engine.seed(static_cast<unsigned>(clock_seeds * 7919));
  }
  double uniform() override { return std::uniform_real_distribution<double>(1e-12, 1.0)(engine); }

  std::mt19937 engine;
  std::vector<int> seeds;
  int clock_seeds = 0;
};

// The particle factors the run driver derives from the particle line.
void set_particle(ParticleConstants& constants, ParticleSettings& particle, double Q, double M) {
  constants.particle_mass = M * 9.109534e-31 * 1822.858;
  constants.charge_number = Q;
  const double a = std::abs(Q * 1.758805e11 / (M * 1822.858));
  particle.charge_sign = Q >= 0.0 ? 1.0 : -1.0;
  particle.cathode_factor_1 = 1.0 / (8.987552e9 * 28.274337);
  particle.cathode_factor_2 = std::sqrt(2.0 * a) * particle.cathode_factor_1 * 1000.0;
  particle.cathode_factor_3 = std::pow(a, -0.25) * 266036.12 / 31.6227766;
  particle.cathode_factor_4 = std::sqrt(6.28318 / a);
}

void put_segment(geometry2d::SegmentTable& t, int i, double type, double r1, double z1, double r2, double z2,
                 int electrode, int voltage, double radius = 1e10, double cr = 0.0, double cz = 0.0) {
  geometry2d::SegmentRecord& s = t[i];
  s(el::type_code) = type;
  s(el::first_end) = r1;
  s(el::first_end + 1) = z1;
  s(el::second_end) = r2;
  s(el::second_end + 1) = z2;
  s(el::centre) = cr;
  s(el::centre + 1) = cz;
  s(el::mid_point) = 0.5 * (r1 + r2);
  s(el::mid_point + 1) = 0.5 * (z1 + z2);
  s(el::length) = std::hypot(r2 - r1, z2 - z1);
  s(el::first_voltage) = voltage + 0.1;
  s(el::second_voltage) = voltage + 0.1;
  s(el::position) = electrode + 0.1;
  s(el::radius) = radius;
}

struct Cathode2DFixture : ::testing::Test {
  testing::RecordingUserInterface ui;
  Session session{ui};
  testing::ScratchDir dir;
  CathodeData cathode;
  ParticleConstants constants;
  ParticleSettings particle;
  geometry2d::SegmentTable segments;
  CountingRandom random;
  std::vector<double> charge_mass = std::vector<double>(2 * 3000, 0.0);
  CathodeSetupRecords2D records{session, cathode, constants, particle, segments, random};
  LangmuirPackage langmuir{session, test::langmuir_eta, test::langmuir_xi};
  CathodeUserBlock2D block;
  EmissionRecords2D laws{session, cathode, particle, constants, segments, langmuir, block, {}};
  std::vector<double> ray_start = std::vector<double>(6 * 3000, 0.0);
  std::vector<double> potentials = std::vector<double>(3000, 0.0);
  std::vector<double> voltages{0.0, 1000.0};
  int nseg = 0;
  int rays = 0;
  int virtual_count = -1;

  Cathode2DFixture() {
    records.batch_mode = 1;
    records.ray_charge_mass = charge_mass;
    set_particle(constants, particle, -1.0, 1.0 / 1822.858);
  }

  // A flat disc cathode of radius 2 at z = 0 in four segments (electrode 1),
  // and an anode ring at z = 10 (electrode 2).
  void flat_disc() {
    for (int i = 1; i <= 4; ++i) put_segment(segments, i, 1.1, 0.5 * (i - 1), 0.0, 0.5 * i, 0.0, 1, 1);
    put_segment(segments, 5, 1.1, 0.0, 10.0, 2.0, 10.0, 2, 2);
    nseg = 5;
  }

  // A convex spherical cathode of radius 5 about the origin (arcs of 10
  // degrees from the axis, electrode 1) and an anode ring.
  void sphere_cap(int count, bool arcs) {
    for (int i = 1; i <= count; ++i) {
      const double a1 = (i - 1) * 10.0 * pi / 180.0;
      const double a2 = i * 10.0 * pi / 180.0;
      put_segment(segments, i, arcs ? 2.1 : 1.1, 5.0 * std::sin(a1), 5.0 * std::cos(a1), 5.0 * std::sin(a2),
                  5.0 * std::cos(a2), 1, 1, arcs ? 5.0 : 1e10, 0.0, 0.0);
      if (arcs) {
        const double am = 0.5 * (a1 + a2);
        segments[i](el::mid_point) = 5.0 * std::sin(am);
        segments[i](el::mid_point + 1) = 5.0 * std::cos(am);
      }
    }
    put_segment(segments, count + 1, 1.1, 0.0, 20.0, 5.0, 20.0, 2, 2);
    nseg = count + 1;
  }

  void run(const std::string& lines, const std::string& keyword = "the", char geometry = 'c') {
    const std::string path = dir.file("set.dat");
    testing::make_file(path, lines);
    ASSERT_EQ(session.units.open(channel::input_data, path), fio::IoStat::ok);
    const bool thermionic = keyword == "the" || keyword == "us1" || keyword == "zer";
    cathode.cathode_present = 1;
    cathode.thermionic_cathode = thermionic ? 1 : 0;
    cathode.field_emission_cathode = keyword == "fie" || keyword == "us2" ? 1 : 0;
    cathode.zero_energy_start = keyword == "zer" ? 1 : 0;
    laws.geometry_kind = geometry;
    CATHODE_TRAJ(records, geometry, rays, ray_start, 10.0, virtual_count, nseg, voltages, potentials, -1, keyword);
  }
};

// ---- the laws

TEST_F(Cathode2DFixture, ChildLawOfAPlanarGapForElectronsAndHeliumIons) {
  // J = (4 eps0 / 9) sqrt(2 e / m) V^1.5 / d^2, in mA/mm^2 for d in mm.
  const double eps0 = 8.8541878128e-12;
  struct Case {
    double Q, M, V;
    char geometry;
  };
  const Case cases[] = {{-1.0, 1.0 / 1822.858, 100.0, 'c'}, {-1.0, 1.0 / 1822.858, 100.0, 'p'},
                        {1.0, 4.0, -2500.0, 'c'},          {1.0, 4.0, -2500.0, 'p'}};
  flat_disc();
  for (const Case& c : cases) {
    set_particle(constants, particle, c.Q, c.M);
    const double d = 0.3;
    cathode.start_distance = d;
    laws.geometry_kind = c.geometry;
    const double m = c.M * 1822.858 * 9.109534e-31;
    const double J = 4.0 * eps0 / 9.0 * std::sqrt(2.0 * 1.602189e-19 / m) * std::pow(std::abs(c.V), 1.5) /
                     (d * d * 1e-6) * 1e-3;
    const double A = c.geometry == 'c' ? pi * (0.5 + 1.0) * 0.5 : 0.5;
    double current = 1e10;  // no limit
    std::vector<double> times(10, 0.0);
    std::vector<int> ends{5, 10, 15};
    int flag = 0;
    std::vector<double> charges(100, 0.0);
    CHILD_LAW(laws, 2, nseg, charges, 'b', current, 0, 0, times, c.V, ends, flag, {0.75, d}, ray_start);
    EXPECT_NEAR(current, particle.charge_sign * J * A, 2e-6 * J * A) << c.M << c.geometry;
    EXPECT_EQ(flag, 1);
    // Uniform acceleration over d in the first pass: t = 2 d / v.
    EXPECT_NEAR(times[1], 2.0 * d / std::sqrt(2.0 * std::abs(c.V) * 1.602189e-19 / m), 1e-12 * times[1]);
    // A retarding gap emits nothing.
    current = 1e10;
    CHILD_LAW(laws, 2, nseg, charges, 'b', current, 0, 0, times, -c.V, ends, flag, {0.75, d}, ray_start);
    EXPECT_EQ(current, 0.0);
  }
}

TEST_F(Cathode2DFixture, ChildGapHoldsTheChargeGaussGives) {
  // A Child gap at the Child current holds the space charge whose field at
  // the start point is the Child field 4 V / (3 d), zero at the cathode:
  // Q = (4/3) eps0 V A / d (coulomb x 1000 for mm and mm^2), spread over
  // the inner layers.
  const double eps0 = 1.0 / (4.0 * 3.1415926535 * 8.987552e9);
  flat_disc();
  const double d = 0.3, V = 200.0;
  cathode.start_distance = d;
  cathode.inner_points = 5;
  cathode.interpolation_points = 5;
  std::vector<double> times(10, 0.0), charges(100, 0.0);
  std::vector<int> ends{5, 10, 15};
  double current = 1e10;
  int flag = 0;
  CHILD_LAW(laws, 2, nseg, charges, 'b', current, 0, 0, times, V, ends, flag, {0.75, d}, ray_start);
  CHILD_LAW(laws, 2, nseg, charges, 'a', current, 0, 0, times, V, ends, flag, {0.75, d}, ray_start);
  const double A = pi * 1.5 * 0.5;
  double sum = 0.0;
  for (int k = 1; k <= 5; ++k) sum += charges[static_cast<std::size_t>(nseg + 5 + k - 1)];
  // (The law writes 9 pi as 28.274337: 1.1e-7 of the charge.)
  EXPECT_NEAR(sum, -4.0 / 3.0 * eps0 * V * A / d, 1e-6 * eps0 * V * A / d);
  EXPECT_EQ(charges[static_cast<std::size_t>(nseg)], 0.0);  // segment 1's layers untouched
  // A ray with fewer than two stored steps leaves its layers without charge.
  std::vector<int> short_ends{5, 6, 15};
  CHILD_LAW(laws, 2, nseg, charges, 'a', current, 0, 0, times, V, short_ends, flag, {0.75, d}, ray_start);
  for (int k = 1; k <= 5; ++k) EXPECT_EQ(charges[static_cast<std::size_t>(nseg + 5 + k - 1)], 0.0);
}

TEST_F(Cathode2DFixture, VariableParticleTakesTheSetsChargeAndMass) {
  flat_disc();
  records.variable_particle = 1;
  run("2 4\n-1 5.0\ni 0 -5\n0.5 4\n");
  EXPECT_EQ(constants.charge_number, 2.0);
  EXPECT_NEAR(constants.particle_mass, 4.0 * 1822.858 * 9.109534e-31, 1e-40);
  EXPECT_EQ(particle.charge_sign, 1.0);
  EXPECT_GT(cathode.initial_current_density, 0.0);
  EXPECT_EQ(charge_mass[0], 2.0);
  EXPECT_EQ(charge_mass[2 * 2999 + 1], 4.0);
  const double q_over_m = 2.0 * 1.758805e11 / (4.0 * 1822.858);
  EXPECT_NEAR(particle.cathode_factor_2, std::sqrt(2.0 * q_over_m) / (8.987552e9 * 28.274337) * 1000.0, 1e-15);
  EXPECT_THROW(run("1 0\n-1 5.0\ni 0 -5\n0.5 4\n"), RunAborted);
  EXPECT_EQ(ui.error_text(0), "Mass of particle is zero.");
}

TEST_F(Cathode2DFixture, LangmuirTendsToChildAndSaturatesAtTheRichardsonCurrent) {
  flat_disc();
  cathode.start_distance = 0.3;
  cathode.inner_points = 4;
  cathode.interpolation_points = 4;
  std::vector<double> charges(100, 0.0);
  std::vector<int> ends{5, 10, 15};
  const double A = 3.14159 * (0.5 + 1.0) * 0.5;
  const double child = child_density(particle.cathode_factor_2, 100.0, 0.3) * A;
  double previous_error = 1.0;
  for (const double kT : {0.1, 0.01, 0.001}) {
    cathode.thermal_energy = kT;
    cathode.initial_current_density = -1e6;  // far above the Child density
    cathode.maximum_cathode_current_density = 1e10;
    double current = 0.0, Vmin = 0.0, time = 0.0;
    int inside = 0, flag = 0;
    LANGMUIR_J(laws, 2, nseg, current, Vmin, charges, 100.0, -1e5, 1e-5, inside, 'b', 0.0, time, 1, ends, flag);
    const double error = std::abs(current / -child - 1.0);
    EXPECT_LT(error, previous_error) << kT;
    previous_error = error;
  }
  EXPECT_LT(previous_error, 0.02);
  // Its space charge tends to the charge of the Child gap (Gauss:
  // (4/3) eps0 V A / d) as kT goes to 0.
  {
    const double eps0 = 1.0 / (4.0 * 3.1415926535 * 8.987552e9);
    std::vector<double> errors;
    for (const double kT : {0.1, 0.01, 0.001}) {
      cathode.thermal_energy = kT;
      cathode.initial_current_density = -1e6;
      cathode.maximum_cathode_current_density = 1e10;
      double current = 0.0, Vmin = 0.0, time = 0.0;
      int inside = 0, flag = 1;
      std::fill(charges.begin(), charges.end(), 0.0);
      LANGMUIR_J(laws, 2, nseg, current, Vmin, charges, 100.0, -1e5, 1e-6, inside, 'a', 0.0, time, 1, ends, flag);
      double sum = 0.0;
      for (int k = 1; k <= 4; ++k) sum += charges[static_cast<std::size_t>(nseg + 4 + k - 1)];
      errors.push_back(std::abs(sum / (-4.0 / 3.0 * eps0 * 100.0 * A / 0.3) - 1.0));
    }
    EXPECT_LT(errors[1], errors[0]);
    EXPECT_LT(errors[2], errors[1]);
    EXPECT_LT(errors[2], 0.15);
  }

  // Far below its Child limit the cathode gives the Richardson current
  // 10 A T^2 exp(-11604.4 W / T) mA/mm^2 times the area.
  const double T = 1500.0, W = 2.5, Ar = 60.0;
  const double J0 = -10.0 * Ar * T * T * std::exp(-11604.4 * W / T);
  cathode.thermal_energy = T / 11604.4;
  cathode.initial_current_density = J0;
  double current = 0.0, Vmin = 1.0, time = 0.0;
  int inside = 0, flag = 0;
  LANGMUIR_J(laws, 2, nseg, current, Vmin, charges, 1000.0, -1e5, 1e-5, inside, 'b', 0.0, time, 0, ends, flag);
  EXPECT_LT(std::abs(J0), 0.01 * child_density(particle.cathode_factor_2, 1000.0, 0.3));
  EXPECT_NEAR(current, J0 * A, 1e-12 * std::abs(J0 * A));
  EXPECT_EQ(Vmin, 0.0);
  EXPECT_EQ(flag, 1);
  // A gap holding the particles back by more than 20 kT emits nothing.
  LANGMUIR_J(laws, 2, nseg, current, Vmin, charges, -100.0, -1e5, 1e-5, inside, 'b', 0.0, time, 0, ends, flag);
  EXPECT_EQ(current, 0.0);
  EXPECT_EQ(flag, 0);
}

TEST_F(Cathode2DFixture, FowlerNordheimAndSchottkyAtKnownFields) {
  const std::array<double, 4> c{0.0012, 6830900.0, 0.0015414, 9.7596e-08};
  struct FnCase {
    double En, W, current, d;
  };
  // Hand-computed from y = sqrt|E| c1 / W, t = 1 + 0.1107 y^1.33,
  // v = 1 - y^1.69 + 0.0028 sin(6.2832 y), I = -(E/t)^2 exp(W^1.5 v c2 / E) c3 / W.
  const FnCase fn_cases[] = {{-3e6, 4.5, -369.70746664297246, 0.13276090689909578},
                             {-5e6, 4.5, -3932524.5199348745, 0.21790837404856794},
                             {-2e6, 3.0, -32575.78695115676, 0.10713506029239649}};
  for (const FnCase& k : fn_cases) {
    const FowlerNordheim f = fowler_nordheim(k.En, k.W, 1.0, c, 0.0, false);
    EXPECT_EQ(f.status, EmissionStatus::ok);
    EXPECT_NEAR(f.current, k.current, 1e-12 * std::abs(k.current));
    EXPECT_NEAR(f.d, k.d, 1e-12 * k.d);
    // p = 0.5 raises the current by (pi / 2) / sin(pi / 2).
    const FowlerNordheim h = fowler_nordheim(k.En, k.W, 1.0, c, 0.5 * f.d, true);
    EXPECT_NEAR(h.current / f.current, (3.1416 / 2.0) / std::sin(3.1416 / 2.0), 1e-12);
    EXPECT_NEAR(h.current / f.current, pi / 2.0, 1e-5);
  }
  EXPECT_EQ(fowler_nordheim(-3e6, 4.5, 1.0, c, 0.8 * 0.1327609, true).status, EmissionStatus::temperature_too_high);
  EXPECT_EQ(fowler_nordheim(-2e7, 4.5, 1.0, c, 0.0, false).status, EmissionStatus::barrier_too_low);
  // y exactly 1 is accepted.
  EXPECT_EQ(fowler_nordheim(-(4.5 / 0.0012) * (4.5 / 0.0012), 4.5, 1.0, c, 0.0, false).status, EmissionStatus::ok);

  struct SchottkyCase {
    double F, factor, current;
  };
  // We = W - c1 sqrt F, beta = F^0.75 c4 0.9003 / sqrt c1, x = pi beta / kT,
  // I = -kT^2 exp(-We / kT) (x / sin x) 1.6183e11, W = 2.8 eV, T = 1800 K.
  const SchottkyCase s_cases[] = {{1e5, 1.0140459349000028, -659.6428396240358},
                                  {1e6, 1.6268805309302405, -209873.25281690908},
                                  {10.0, 1.0, -57.73088099518483}};
  for (const SchottkyCase& k : s_cases) {
    const ExtendedSchottky s = extended_schottky(k.F, 2.8, 1.0, c[0], c[3], 1800.0 / 11604.4, true);
    EXPECT_EQ(s.status, EmissionStatus::ok);
    EXPECT_NEAR(s.factor, k.factor, 1e-12);
    EXPECT_NEAR(s.current, k.current, 1e-11 * std::abs(k.current));
  }
  // Without thermal energies q is 1: out of range.
  EXPECT_EQ(extended_schottky(1e5, 2.8, 1.0, c[0], c[3], 0.0, false).status, EmissionStatus::schottky_out_of_range);
}

TEST_F(Cathode2DFixture, EmissionLawsOutOfRangeStopWithTheirMessages) {
  flat_disc();
  run("4 4.5\ni 0 -5\n0.0\n", "fie");
  cathode.emission_constants = {0.0012, 6830900.0, 0.0015414, 9.7596e-08};
  std::vector<double> times(10, 0.0), values(10, 0.0);
  double current = 0.0;
  int flag = 0;
  EXPECT_THROW(FOWLER_NORD(laws, 1, current, {0.0, -2e7}, times, values, {0.25, 0.0}, 0, 0, 0, ray_start, flag),
               RunAborted);
  EXPECT_NE(ui.error_text(0).find("Specifically, the parameter y must be < 1"), std::string::npos);
  EXPECT_NE(ui.error_text(0).find("Segment number   1, mean position   2.50E-01   0.00E+00"), std::string::npos);
  EXPECT_EQ(flag, 0);
  // A repulsive field gives no current and the run goes on.
  FOWLER_NORD(laws, 1, current, {0.0, 2e6}, times, values, {0.25, 0.0}, 0, 0, 0, ray_start, flag);
  EXPECT_EQ(current, 0.0);
  // Schottky without thermal energy stops at the first drawing field.
  EXPECT_THROW(SCHOTTKY(laws, 1, current, {0.0, -1e5}, times, values, flag), RunAborted);
  EXPECT_NE(ui.error_text(1).find("Field at cathode segment number    1 is"), std::string::npos);
  // Too hot for the field: kT / d above 0.7.
  cathode.thermal_start = 1;
  cathode.thermal_energy = 0.1;
  EXPECT_THROW(FOWLER_NORD(laws, 1, current, {0.0, -3e6}, times, values, {0.25, 0.0}, 0, 0, 0, ray_start, flag),
               RunAborted);
  EXPECT_NE(ui.error_text(2).find("Specifically, kT/d must be < 0.7,\nbut kT =  1.00E-01eV, d =   1.33E-01eV"),
            std::string::npos)
      << ui.error_text(2);
  EXPECT_EQ(flag, 0);
}

TEST_F(Cathode2DFixture, UserLawWithoutItsPluginStopsTheRun) {
  flat_disc();
  run("-1 -5.0\ni 0 -5\n0.5 4\n", "us1");
  cathode.user_thermionic_law = 1;
  std::vector<double> times(10, 0.0), charges(100, 0.0);
  std::vector<int> ends{5, 10, 15, 20};
  double current = ray_start[5];
  int flag = 0;
  EXPECT_THROW(CHILD_LAW(laws, 1, nseg, charges, 'b', current, 0, 0, times, 50.0, ends, flag, {0.25, 0.5}, ray_start),
               RunAborted);
  EXPECT_NE(ui.error_text(0).find("Unable to call the dll function"), std::string::npos);
  // Bound, the law's current and start direction are taken.
  laws.call_user = [](Session&, CathodeUserBlock2D& b) {
    b.out(1) = -0.125;
    b.out(3) = 0.6;
    b.out(4) = 0.8;
  };
  CHILD_LAW(laws, 1, nseg, charges, 'b', current, 0, 0, times, 50.0, ends, flag, {0.25, 0.5}, ray_start);
  EXPECT_EQ(current, -0.125);
  EXPECT_EQ(ray_start[2], 0.6);
  EXPECT_EQ(cathode.user_start_velocity, 1);
  EXPECT_EQ(block.input[1], 1.0);  // read its data file once a run

  // A us2 set without its plug-in stops the same way.
  run("4 0.5\ni 0 -5\n0.0\n", "us2");
  laws.call_user = {};
  cathode.user_field_law = 1;
  std::vector<double> values(10, 0.0);
  EXPECT_THROW(FOWLER_NORD(laws, 1, current, {0.0, -3e6}, times, values, {0.25, 0.1}, 0, 0, 0, ray_start, flag),
               RunAborted);
  EXPECT_NE(ui.error_text(1).find("Unable to call the dll function"), std::string::npos);
}

// ---- the set-up

TEST_F(Cathode2DFixture, FlatDiscCathodeStartsOneRayPerSegment) {
  flat_disc();
  // T = 1500 K, W = 4.5 eV, A = 120: the Richardson density, negative for
  // electrons; no thermal line, so kT = T / 11604.4 with clock seeding.
  run("-1 1500 4.5 120\n  i 0.0 -5.0\n0.5 10\n");
  const double J = -10.0 * 120.0 * 1500.0 * 1500.0 * std::exp(-4.5 * 11604.4 / 1500.0);
  EXPECT_NEAR(cathode.initial_current_density, J, 1e-12 * std::abs(J));
  EXPECT_EQ(rays, 4);
  EXPECT_EQ(cathode.cathode_electrodes, 1);
  EXPECT_NEAR(cathode.thermal_energy, 1500.0 / 11604.4, 1e-15);
  EXPECT_EQ(cathode.thermal_start, 1);
  EXPECT_EQ(random.clock_seeds, 1);
  // Flat: all the points inner, the start at the depth.
  EXPECT_EQ(cathode.inner_points, 10);
  EXPECT_EQ(cathode.outer_points, 0);
  EXPECT_EQ(virtual_count, 40);
  EXPECT_EQ(cathode.start_distance, 0.5);
  for (int k = 1; k <= 4; ++k) {
    const std::size_t row = static_cast<std::size_t>(k - 1) * 6;
    EXPECT_DOUBLE_EQ(ray_start[row], 0.5 * k - 0.25);
    EXPECT_DOUBLE_EQ(ray_start[row + 1], 0.5);
    EXPECT_EQ(ray_start[row + 3], 1.0);  // facing +z
    const double area = pi * (0.5 * (k - 1) + 0.5 * k) * 0.5;
    EXPECT_NEAR(ray_start[row + 5], area * J, 1e-9 * std::abs(area * J));
    EXPECT_EQ(potentials[static_cast<std::size_t>(k - 1)], 0.0);
    EXPECT_EQ(cathode.start_shape_factor[static_cast<std::size_t>(k - 1)], 1.0);
  }
  // The disc's areas sum to pi R^2.
  double total = 0.0;
  for (int k = 1; k <= 4; ++k) total += cathode_segment_area(segments, k, 'c');
  EXPECT_NEAR(total, pi * 4.0, 1e-8);
}

TEST_F(Cathode2DFixture, StartDistanceOfEachKindOfSet) {
  flat_disc();
  struct Case {
    const char* keyword;
    const char* lines;
    int moved;       // the distance-moved option of the keyword line
    double z_start;  // of every ray, mm
  };
  const Case cases[] = {
      {"zer", "4 5.0\ni 0 -5\n0.3\n", 0, 0.3},
      {"zer", "4 5.0\ni 0 -5\n0.1\n", 0, 0.25},  // raised to half the segment length
      {"fie", "4 4.5\ni 0 -5\n0.0\n", 0, 0.25},
      {"us2", "4 0.2\ni 0 -5\n0.0\n", 0, 0.1},
      {"ext", "4 2.8\ni 0 -5\n1800     s\n", 1, 0.01},
  };
  for (const Case& c : cases) {
    cathode.moved_distance_given = c.moved;
    cathode.moved_distance = 0.01;
    run(c.lines, c.keyword);
    for (int k = 1; k <= 4; ++k) {
      const std::size_t row = static_cast<std::size_t>(k - 1) * 6;
      EXPECT_NEAR(ray_start[row + 1], c.z_start, 1e-15) << c.keyword << c.lines;
      if (std::string(c.keyword) != "zer") {
        EXPECT_EQ(ray_start[row + 5], 0.0);  // the laws give the currents
      }
    }
  }
  EXPECT_EQ(cathode.emission_velocities[0][0] == 0.0, false);  // ext: thermal spread
  // A far reference point is clipped to 1000 reference lengths ...
  run("4 4.5\ni 0 -1e6\n0.0\n", "fie");
  EXPECT_EQ(cathode.reference_point[1], -1000.0 * 10.0);
  // ... and a thermionic one is then moved to 10000 times the shortest
  // cathode segment from the nearest mid-point.
  run("4 5.0\ni 0 -1e6\n0.3\n", "zer");
  EXPECT_NEAR(std::hypot(cathode.reference_point[0] - 0.25, cathode.reference_point[1]), 5000.0, 1e-9);
  EXPECT_EQ(cathode.nearest_midpoint_distance, 5000.0);
}

TEST_F(Cathode2DFixture, SeedLettersAndThermalLines) {
  flat_disc();
  run("4 5.0\ni 0 -5\n0.2      s\n0.5 4\n");
  const auto first = cathode.emission_velocities;
  run("4 5.0\ni 0 -5\n0.2      s\n0.5 4\n");
  EXPECT_EQ(cathode.emission_velocities, first);
  EXPECT_EQ(random.seeds, (std::vector<int>{1, 1}));
  EXPECT_NEAR(cathode.thermal_energy, 0.2, 1e-15);
  // 'n': seed 1, no tangential spread, the Lambert option off.
  run("4 5.0\ni 0 -5\n-0.2     n\n0.5 4\n");
  EXPECT_EQ(cathode.lambert_option, 0);
  EXPECT_NEAR(cathode.thermal_energy, 0.2, 1e-15);
  EXPECT_EQ(cathode.emission_velocities[0][0], 0.0);
  EXPECT_NEAR(cathode.emission_velocities[0][2], std::sqrt(2.0 * 1.602189e-19 * 0.2 / 9.109534e-31), 1e-6);
  EXPECT_EQ(random.seeds.back(), 1);
  // 'c' takes its seed from columns 11-70.
  run("4 5.0\ni 0 -5\n1200     c 70001\n0.5 4\n");
  EXPECT_EQ(random.seeds.back(), sixteen_bit_seed(70001.0));
  EXPECT_NEAR(cathode.thermal_energy, 1200.0 / 11604.4, 1e-15);
  // Thermal starts in a planar system are refused.
  EXPECT_THROW(run("4 5.0\ni 0 -5\n0.2      s\n0.5 4\n", "the", 'p'), RunAborted);
  EXPECT_EQ(ui.error_text(0), "The option for cathodes of non-zero temperature\nrequires axial (non-planar) symmetry.");
}

TEST_F(Cathode2DFixture, FaultyCathodeLinesAreRefused) {
  flat_disc();
  struct Case {
    const char* lines;
    const char* text;  // a part of the error box
  };
  const Case cases[] = {
      {"-2 5.0\ni 0 -5\n0.5 4\n", "The number of cathode electrodes is greater than"},
      {"5 5.0\ni 0 -5\n0.5 4\n", "Number of cathode segments is equal to total"},
      {"4 5.0\nI 0 -5\n0.5 4\n", "Last 2 data lines are:\n4 5.0"},
      {"x 5.0\ni 0 -5\n0.5 4\n", "format error"},
      {"4 5.0\ni 0 -5\n0.5 4\n", nullptr},
  };
  std::size_t errors = 0;
  for (const Case& c : cases) {
    if (c.text == nullptr) {
      EXPECT_NO_THROW(run(c.lines));
      continue;
    }
    EXPECT_THROW(run(c.lines), RunAborted) << c.lines;
    EXPECT_NE(ui.error_text(errors).find(c.text), std::string::npos) << ui.error_text(errors);
    ++errors;
  }
}

TEST_F(Cathode2DFixture, ConvexCathodeSplitsItsInterpolationPoints) {
  sphere_cap(6, true);
  records.batch_mode = 0;
  run("-1 5.0\ni 0 0\n0.0\n0.8 10\n");
  EXPECT_EQ(cathode.inner_points, 3);
  EXPECT_EQ(cathode.outer_points, 6);
  EXPECT_EQ(cathode.start_distance, 0.1);
  EXPECT_EQ(virtual_count, 54);
  EXPECT_TRUE(ui.pause_text(0).empty());  // 0.8 is above half the longest segment
  // Curvatures of a sphere: both 1/R, ratio 2.
  EXPECT_NEAR(cathode.cathode_curvatures[2][0], 0.2, 1e-12);
  EXPECT_NEAR(cathode.cathode_curvatures[2][1], 0.2, 1e-9);
  EXPECT_NEAR(cathode.curvature_ratio[2], 2.0, 1e-8);
  // The inner layers of segment 1 sit at (i^4 - (i-1)^4) / (4 N1^3) of the
  // start distance along the normal: the centroids of layers of equal charge
  // of a Child flow, each inside its own layer ((i-1)/N1)^3 .. (i/N1)^3.
  const int N1 = 3;
  double sum = 0.0;
  for (int i = 1; i <= N1; ++i) {
    const geometry2d::SegmentRecord& v = segments[nseg + i];
    const double shift = std::hypot(v(el::mid_point) - segments[1](el::mid_point),
                                    v(el::mid_point + 1) - segments[1](el::mid_point + 1));
    const double f = (std::pow(i, 4) - std::pow(i - 1, 4)) / (4.0 * N1 * N1 * N1);
    EXPECT_NEAR(shift, f * 0.1, 1e-12);
    EXPECT_GT(f, std::pow((i - 1.0) / N1, 3));
    EXPECT_LT(f, std::pow(static_cast<double>(i) / N1, 3));
    sum += f;
    EXPECT_EQ(v(16), 1.1);
    // Ring self-potential terms as the subdivision gives them for an equal ring.
    const double L = v(el::length);
    const geometry2d::KernelConstants k = geometry2d::ring_kernel_constants(
        v(el::mid_point), L, (v(el::second_end) - v(el::first_end)) / L,
        (v(el::second_end + 1) - v(el::first_end + 1)) / L);
    EXPECT_EQ(v(el::kernel_constants), k.m1);
    EXPECT_EQ(v(el::kernel_constants + 1), k.m2);
    EXPECT_EQ(v(el::kernel_constants + 2), k.m3);
    EXPECT_EQ(v(el::kernel_constants + 3), k.m4);
  }
  EXPECT_NEAR(sum, N1 / 4.0, 1e-12);  // the mean of (x/d)^3 over the layers, times N1
  // The outer layers: scaled shells out to the depth, widened by 10 %.
  const geometry2d::SegmentRecord& outer = segments[nseg + 2 * 9 + N1 + 6];  // segment 3's outermost
  const double g = std::pow(5.5 / 6.0, 2);
  const double F = ((0.8 - 0.1) * g + 0.1 + 5.0) / 5.0;
  EXPECT_NEAR(outer(el::length), segments[3](el::length) * F * 1.1, 1e-12);
  EXPECT_NEAR(std::hypot(outer(el::mid_point), outer(el::mid_point + 1)), 5.0 * F, 1e-12);
  // Segment 1's shells reach across the axis: their ends are put on it.
  for (int b = 1; b <= 6; ++b) EXPECT_GE(segments[nseg + N1 + b](el::first_end), 0.0);
  EXPECT_EQ(segments[nseg + N1 + 6](el::first_end), 0.0);

  // 30 points: 6 and 14 with the note; a depth below half the longest
  // segment is raised with the warning.
  run("-1 5.0\ni 0 0\n0.0\n0.1 30\n");
  EXPECT_EQ(cathode.inner_points, 6);
  EXPECT_EQ(cathode.outer_points, 14);
  EXPECT_NEAR(cathode.cathode_depth, 0.5 * segments[1](el::length), 1e-15);
  EXPECT_NE(ui.pause_text(0).find("Distance for Childs Law,  1.00E-01mm, is too small."), std::string::npos);
}

TEST_F(Cathode2DFixture, CurvatureOfAFiveMillimetreCircle) {
  // Straight segments on a circle of radius 5 about (0, 0), from 60 to 120
  // degrees from the z axis (one electrode), and an anode.
  for (int i = 1; i <= 6; ++i) {
    const double a1 = (50.0 + 10.0 * i) * pi / 180.0;
    const double a2 = (60.0 + 10.0 * i) * pi / 180.0;
    put_segment(segments, i, 1.1, 5.0 * std::sin(a1), 5.0 * std::cos(a1), 5.0 * std::sin(a2), 5.0 * std::cos(a2), 1,
                1);
  }
  put_segment(segments, 7, 1.1, 8.0, -5.0, 8.0, 5.0, 2, 2);
  cathode.cathode_electrodes = 1;
  cathode.cathode_segments = 6;
  for (int k = 2; k <= 5; ++k) {
    std::array<double, 2> centre{};
    double curvature = 0.0;
    CATHODE_CURVATURE(segments, cathode, k, centre, curvature);
    EXPECT_NEAR(curvature, 0.2, 0.01) << k;
    EXPECT_NEAR(centre[0], 0.0, 0.3) << k;
    EXPECT_NEAR(centre[1], 0.0, 0.3) << k;
  }
  // Given by segment count, or by two electrodes: no estimate.
  cathode.cathode_electrodes = 0;
  std::array<double, 2> centre{1.0, 1.0};
  double curvature = 1.0;
  CATHODE_CURVATURE(segments, cathode, 3, centre, curvature);
  EXPECT_EQ(curvature, 0.0);
  EXPECT_EQ(centre, (std::array<double, 2>{0.0, 0.0}));
}

TEST_F(Cathode2DFixture, FieldEmissionCathodeInAUniformField) {
  // A flat disc in a uniform field of 3e6 V/mm drawing electrons to +z: every
  // segment emits the Fowler-Nordheim density times its ring area.
  flat_disc();
  run("-1 4.5\ni 0 -5\n0.0\n", "fie");
  EXPECT_EQ(virtual_count, -1);  // untouched for fie
  std::vector<double> times(10, 0.0), values(10, 0.0);
  double total = 0.0;
  for (int k = 1; k <= rays; ++k) {
    const std::size_t row = static_cast<std::size_t>(k - 1) * 6;
    EXPECT_DOUBLE_EQ(ray_start[row + 1], 0.25);  // half the segment length out
    double current = 0.0;
    int flag = 0;
    FOWLER_NORD(laws, k, current, {0.0, -3e6}, times, values, {ray_start[row], ray_start[row + 1]}, 0, 0, 0,
                ray_start, flag);
    const double area = pi * (0.5 * (k - 1) + 0.5 * k) * 0.5;
    EXPECT_NEAR(current, -369.70746664297246 * area, 1e-9 * 369.7 * area);
    EXPECT_EQ(flag, 1);
    EXPECT_NEAR(values[static_cast<std::size_t>(k - 1)], 0.13276090689909578, 1e-12);
    total += current;
  }
  EXPECT_NEAR(total, -369.70746664297246 * pi * 4.0, 1e-6);
}

// ---- the virtual space charge

TEST_F(Cathode2DFixture, RayCrossingOuterShellsChargesThem) {
  sphere_cap(6, true);
  run("-1 5.0\ni 0 0\n0.0\n0.8 10\n");
  // A ray along the axis from the first segment's start point outwards, at
  // constant speed: z = 5.1 + t mm per ms.
  std::vector<std::array<double, 4>> points;
  for (int p = 0; p <= 20; ++p) {
    const double t = 0.05 * p;
    points.push_back({0.0, 5.1 + t, t, 0.0});
  }
  int crossings_tested = 0;
  VirtualChargeRecords2D vr{cathode, segments, points,
                            [&](const double P1[2], const double P2[2], const double S1[2], const double S2[2], double,
                                double, double& fraction, int& hit) {
                              ++crossings_tested;
                              // The shells near the axis: segment 1's, whose lower end is on the axis.
                              hit = 0;
                              if (std::abs(S1[0]) > 1e-12) return;
                              const double zs = S1[1];
                              if ((P1[1] - zs) * (P2[1] - zs) <= 0.0 && P1[1] != P2[1]) {
                                fraction = (zs - P1[1]) / (P2[1] - P1[1]);
                                hit = 1;
                              }
                            }};
  std::vector<double> charges(1500, 0.0);
  double total = 0.0;
  int new_first = 0;
  std::array<double, 3> saved{};
  const std::vector<std::array<double, 4>> before = points;
  ADD_VIRTUAL_SPCH(vr, nseg, 1, 21, new_first, charges, -2.0, total, saved);
  EXPECT_GT(crossings_tested, 0);
  double sum = 0.0;
  for (double q : charges) sum += q;
  EXPECT_NEAR(sum, total, 1e-15);
  EXPECT_LT(total, 0.0);
  EXPECT_GE(new_first, 1);
  // The point the deposit continues from holds the last crossing; the saved
  // values put it back.
  const std::size_t p = static_cast<std::size_t>(new_first - 1);
  EXPECT_EQ(saved, (std::array<double, 3>{before[p][0], before[p][1], before[p][2]}));
  // The charge up to the last crossing: 0.001 (t_last - t_lo) I.
  EXPECT_NEAR(total, 0.001 * (points[p][2] - 0.0) * -2.0, 1e-15);

  // A ray that starts beyond the outer boundary gets nothing.
  std::vector<std::array<double, 4>> far{{0.0, 9.0, 0.0, 0.0}, {0.0, 9.5, 0.5, 0.0}};
  VirtualChargeRecords2D vf{cathode, segments, far, vr.hit_segment};
  double far_total = 0.0;
  ADD_VIRTUAL_SPCH(vf, nseg, 1, 2, new_first, charges, -2.0, far_total, saved);
  EXPECT_EQ(new_first, 1);
  EXPECT_EQ(far_total, 0.0);
}

TEST_F(Cathode2DFixture, DroppedCrossingsNeverReachThePreviousRay) {
  sphere_cap(6, true);
  run("-1 5.0\ni 0 0\n0.0\n0.8 10\n");
  // Points 1-10 belong to the previous ray; this ray is points 11 (inside
  // 5.1 mm of the reference point) and 12 (beyond 5.8 mm). Two shells are
  // crossed half-way, the 34 others at the far end, beyond the region.
  std::vector<std::array<double, 4>> points(10, {7.0, 7.0, 9.0, 0.0});
  points.push_back({0.0, 5.05, 0.0, 0.0});
  points.push_back({0.0, 6.05, 1.0, 0.0});
  int calls = 0;
  VirtualChargeRecords2D vr{cathode, segments, points,
                            [&](const double*, const double*, const double*, const double*, double, double,
                                double& fraction, int& hit) {
                              fraction = ++calls <= 2 ? 0.5 : 0.99;
                              hit = 1;
                            }};
  std::vector<double> charges(1500, 0.0);
  double total = 0.0;
  int new_first = 0;
  std::array<double, 3> saved{};
  ADD_VIRTUAL_SPCH(vr, nseg, 11, 12, new_first, charges, -2.0, total, saved);
  EXPECT_EQ(calls, 36);
  EXPECT_EQ(new_first, 11);
  EXPECT_EQ(saved, (std::array<double, 3>{0.0, 5.05, 0.0}));
  EXPECT_NEAR(points[10][1], 5.55, 1e-12);  // the last counted crossing
  EXPECT_NEAR(total, 0.001 * 0.5 * -2.0, 1e-15);
  for (std::size_t p = 0; p < 10; ++p) EXPECT_EQ(points[p][0], 7.0);
}

}  // namespace
}  // namespace tyx::run2d
