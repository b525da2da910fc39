// Secondaries at a flat electrode z = 5 (normal +z) hit from below: the
// energy and direction laws, the current multiplication, the empirical and
// Poisson yields and the Maxwellian quantiles.
#include "rays3d/secondaries.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/support/recording_ui.hpp"

namespace tyx::rays3d_testing {
namespace {

// Coulombs and kilograms, so speed_of and energy_of work in eV and m/s. One pair of constants
// serves both directions, which lets the tests compare energies to tight relative tolerances.
constexpr double e_charge = 1.602189e-19;
constexpr double electron_mass = 9.109534e-31;

// Non-relativistic, and the inverse of energy_of for electrons: 100 eV gives about 5.93e6 m/s.
double speed_of(double E) { return std::sqrt(2.0 * E * e_charge / electron_mass); }
double energy_of(const Vec3& v) { return 0.5 * electron_mass * dot(v, v) / e_charge; }
Vec3 velocity(const RayPoint& p) { return {p[3], p[4], p[5]}; }

// Currents, generation count and random state live here and carry over from one hit() to the next,
// so repeated hits act as successive generations of one ray. Only start and point are rebuilt for
// each hit.
struct EmissionFixture {
  EmissionFixture() {
    // Energies are in eV. The 9 eV primary of the slow-primary test lies below this limit; the 100
    // and 300 eV primaries of the others lie above it.
    options.min_primary_energy = 10.0;
    options.random_seed = 1001.0;
    limits.multiplication_factor = 1.0;
    // Row 1 holds the starting current of ray 1 and row 2 its present current. They begin equal,
    // and hits change row 2 only.
    currents(1, 1) = -1.0;
    currents(2, 1) = -1.0;
  }

  // A primary of energy E arriving at (0, 0, 5) at angle `angle` (rad) to
  // the normal, from a step that started below the plate.
  SecondaryOutcome hit(double E, double angle = 0.0) {
    const double v = speed_of(E);
    const Vec3 u{std::sin(angle), 0.0, std::cos(angle)};
    // The step starts one unit back along the flight direction, at (0, 0, 4) for normal incidence.
    // This tells the emission which side of the plate the primary came from.
    start = {-u.x, 0.0, 5.0 - u.z, v * u.x, 0.0, v * u.z, E, 0.0, 0.0, 0.0};
    point = {0.0, 0.0, 5.0, v * u.x, 0.0, v * u.z, E, 0.0, 0.0, 1.0e-6};
    SecondaryEmission em{.options = options,
                         .limits = limits,
                         .random = random,
                         .seeded = seeded,
                         .ray_currents = currents,
                         .multiplied_currents = multiplied,
                         .particle_mass = electron_mass,
                         .charge_number = -1.0};
    // The surface normal followed by two tangents. The normal points along +z, away from the
    // arriving primary, so a secondary has to leave against it, with negative vz.
    const SecondaryHit where{{0.0, 0.0, 1.0}, {1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}};
    return emit_secondary(session, em, where, 1, start, point, generations, print_level, 0);
  }

  testing::RecordingUserInterface ui;
  Session session{ui};
  SecondaryOptions options;
  RayLimits limits;
  RunRandom random;
  // Kept across hits: were the generator seeded afresh at each one, the averaging loops below
  // would repeat a single draw.
  int seeded = 0;
  OneBasedTable<double> currents{2, 4, 0.0};
  OneBasedList<double> multiplied{4, 0.0};
  int generations = 0;
  int print_level = -1;  // no secondary lines
  RayPoint start{};
  RayPoint point{};
};

// Each case gets its own fixture, and the factor of 1 from the constructor keeps the yield out of
// the picture. An energy fraction of 0.25 turns the 100 eV primary into a 25 eV secondary.
TEST(SecondaryEmission, EnergyAndDirectionLaws) {
  struct Case {
    char direction, energy;
    double value;     // constant energy (eV) or fraction
    double angle;     // incidence angle (rad)
    Vec3 direction_out;  // expected unit direction
    double energy_out;   // expected energy (eV)
  };
  const double a = 0.3;
  const std::vector<Case> cases{
      // Along the normal, towards the side the primary came from.
      {'n', 'c', 5.0, 0.0, {0, 0, -1}, 5.0},
      {'n', 'c', 5.0, a, {0, 0, -1}, 5.0},
      // Specular reflection keeps the angle of incidence.
      {'s', 's', 0.0, a, {std::sin(a), 0, -std::cos(a)}, 100.0},
      {'s', 'f', 0.25, a, {std::sin(a), 0, -std::cos(a)}, 25.0},
      // Backward along the primary's path.
      {'b', 'c', 5.0, a, {-std::sin(a), 0, -std::cos(a)}, 5.0},
      // An energy letter without a meaning keeps the primary's energy.
      {'n', 'x', 5.0, 0.0, {0, 0, -1}, 100.0},
  };
  for (const Case& c : cases) {
    EmissionFixture f;
    f.options.emission_direction = c.direction;
    f.options.emission_energy = c.energy;
    f.options.energy_value = c.value;
    const SecondaryOutcome out = f.hit(100.0, c.angle);
    ASSERT_EQ(out.produced, 1);
    const Vec3 v = velocity(f.point);
    // The stored energy and the one computed from the velocity are checked separately, since the
    // emission has to update both consistently.
    EXPECT_DOUBLE_EQ(f.point[6], c.energy_out) << c.direction << c.energy;
    EXPECT_NEAR(energy_of(v), c.energy_out, 1e-9 * c.energy_out) << c.direction << c.energy;
    const Vec3 u = (1.0 / norm(v)) * v;
    EXPECT_NEAR(norm(u - c.direction_out), 0.0, 1e-12) << c.direction << c.energy;
    // The position stays at the hit.
    EXPECT_EQ(f.point[2], 5.0);
  }
}

// With a density proportional to cos over the half sphere, the mean cosine is the integral of 2
// c^2 from 0 to 1, which is 2/3. Its variance is 1/18, so 20000 draws have a standard error of
// about 0.0017 and the tolerance is three of these.
TEST(SecondaryEmission, CosineLawGivesMeanCosineTwoThirds) {
  EmissionFixture f;
  f.options.emission_direction = 'r';
  f.options.emission_energy = 'c';
  f.options.energy_value = 5.0;
  double sum = 0.0;
  const int n = 20000;
  for (int k = 0; k < n; ++k) {
    f.hit(100.0);
    const Vec3 v = velocity(f.point);
    EXPECT_LT(v.z, 0.0);
    sum += -v.z / norm(v);
  }
  EXPECT_NEAR(sum / n, 2.0 / 3.0, 0.005);
}

TEST(SecondaryEmission, TopHatAndTabulatedEnergiesStayInTheirRanges) {
  EmissionFixture f;
  f.options.emission_direction = 'n';
  f.options.emission_energy = 'r';
  // The energies are uniform between top_hat_min and energy_upper, here with mean (2 + 8) / 2 = 5.
  f.options.top_hat_min = 2.0;
  f.options.energy_upper = 8.0;
  double sum = 0.0;
  for (int k = 0; k < 4000; ++k) {
    f.hit(100.0);
    EXPECT_GE(f.point[6], 2.0);
    EXPECT_LT(f.point[6], 8.0);
    sum += f.point[6];
  }
  EXPECT_NEAR(sum / 4000, 5.0, 0.1);
  // Maxwellian with kT 2 eV plus 1 eV: the mean of the table is 3/2 kT.
  f.options.emission_energy = 'm';
  // For this law energy_value is kT, and energy_upper changes its role from an upper limit to an
  // offset added to each draw. The expected mean is 1 + 1.5 * 2 = 4 eV.
  f.options.energy_value = 2.0;
  f.options.energy_upper = 1.0;
  sum = 0.0;
  for (int k = 0; k < 20000; ++k) {
    f.hit(100.0);
    // No draw can fall below the offset plus kT times the first, smallest table entry.
    EXPECT_GE(f.point[6], 1.0 + 2.0 * maxwellian_table[0]);
    sum += f.point[6];
  }
  EXPECT_NEAR(sum / 20000, 1.0 + 1.5 * 2.0, 0.05);
}

TEST(SecondaryEmission, FixedFactorMultipliesTheCurrentAtEveryHit) {
  EmissionFixture f;
  f.options.emission_direction = 'n';
  f.options.emission_energy = 'c';
  f.options.energy_value = 5.0;
  f.limits.multiplication_factor = 2.0;
  // The factor acts on the present current, giving -2, -4, -8, -16. The multiplied current follows
  // the latest value and is no running sum, which would reach -30.
  for (int k = 1; k <= 4; ++k) {
    f.hit(100.0);
    EXPECT_DOUBLE_EQ(f.currents(2, 1), -std::pow(2.0, k));
    EXPECT_DOUBLE_EQ(f.multiplied(1), -std::pow(2.0, k));
    EXPECT_EQ(f.generations, k);
  }
  EXPECT_DOUBLE_EQ(f.currents(1, 1), -1.0);
  // A factor of 0 leaves no current.
  f.limits.multiplication_factor = 0.0;
  f.hit(100.0);
  EXPECT_EQ(f.currents(2, 1), 0.0);
}

TEST(SecondaryEmission, SecondariesOfTheirOwnSpeciesTakeTheirChargeSignAndMass) {
  EmissionFixture f;
  f.options.emission_direction = 'n';
  f.options.emission_energy = 'c';
  f.options.energy_value = 5.0;
  f.limits.secondary_species_differs = 1;
  f.limits.secondary_charge_number = 1.0;
  f.limits.secondary_atomic_mass = 1.0;
  // The current changes sign with the charge, from -1 to +1. The speed must come from the
  // secondary's own mass: an electron's speed at 5 eV would give this heavier particle about 9114
  // eV.
  f.hit(100.0);
  EXPECT_DOUBLE_EQ(f.currents(2, 1), 1.0);
  const double proton = 1822.858 * electron_mass;
  EXPECT_NEAR(0.5 * proton * dot(velocity(f.point), velocity(f.point)) / e_charge, 5.0, 1e-9);
}

TEST(SecondaryEmission, SlowPrimaryStopsWithoutCurrentChange) {
  EmissionFixture f;
  f.options.emission_direction = 'n';
  f.options.emission_energy = 'c';
  f.options.energy_value = 5.0;
  f.limits.multiplication_factor = 2.0;
  // 9 eV is below the 10 eV minimum, so the ray stops before the factor of 2, the generation count
  // or the end point is touched.
  const SecondaryOutcome out = f.hit(9.0);
  EXPECT_EQ(out.stops, 1);
  EXPECT_EQ(out.produced, 0);
  EXPECT_EQ(f.currents(2, 1), -1.0);
  EXPECT_EQ(f.generations, 0);
  EXPECT_EQ(f.point[6], 9.0);
}

TEST(SecondaryEmission, EmpiricalYieldIsThePeakAtNormalIncidenceAndThePeakEnergy) {
  EmissionFixture f;
  f.options.emission_direction = 'n';
  f.options.emission_energy = 'c';
  f.options.energy_value = 5.0;
  f.limits.empirical_multiplication = 1;
  f.limits.multiplication_factor = -1.2;
  f.limits.empirical_constants = {1.2, 300.0, 2.5};
  // At normal incidence c = 1 and x = 1, so the law reduces to 4 * 2.5 / 2^2 = 2.5. The
  // multiplication factor set above does not scale this result.
  const SecondaryOutcome normal = f.hit(300.0);
  EXPECT_DOUBLE_EQ(normal.yield, 2.5);
  EXPECT_DOUBLE_EQ(f.currents(2, 1), -2.5);
  // Oblique incidence lowers it by exp(-(1 - c) 1.2) at x = sqrt(c) E / 300.
  f.currents(2, 1) = -1.0;
  // Here c is about 0.825 and x about 0.908, which brings the yield down from 2.5 to about 2.23.
  const double angle = 0.6;
  const double c = std::cos(angle);
  const double x = std::sqrt(c);
  const SecondaryOutcome oblique = f.hit(300.0, angle);
  EXPECT_NEAR(oblique.yield, 4.0 * 2.5 * std::exp(-(1.0 - c) * 1.2) / ((x + 1.0) * (x + 1.0)), 1e-12);
}

TEST(SecondaryEmission, EmpiricalLawWithBackwardDirectionEndsTheRun) {
  EmissionFixture f;
  f.options.emission_direction = 'b';
  f.options.emission_energy = 'c';
  f.options.energy_value = 5.0;
  f.limits.empirical_multiplication = 1;
  f.limits.empirical_constants = {1.2, 300.0, 2.5};
  // The backward direction works with a fixed factor, as in the table of laws above; only its
  // combination with the empirical yield aborts the run.
  EXPECT_THROW(f.hit(300.0), RunAborted);
  EXPECT_EQ(f.ui.error_text(),
            "The empirical distribution for secondary electron multiplication\n"
            "cannot be used with backward scattering.");
}

TEST(SecondaryEmission, SeedGivesTheSameDrawsEveryRun) {
  auto draws = [](double seed) {
    EmissionFixture f;
    f.options.emission_direction = 'r';
    f.options.emission_energy = 'm';
    f.options.energy_value = 2.0;
    f.options.random_seed = seed;
    std::vector<double> e;
    for (int k = 0; k < 5; ++k) {
      f.hit(100.0);
      // vx depends on the drawn direction as well as the drawn energy, so comparing it covers both
      // kinds of draw.
      e.push_back(f.point[3]);
    }
    return e;
  };
  EXPECT_EQ(draws(1001.0), draws(1001.0));
  // The integer part wrapped into 16 bits.
  EXPECT_EQ(draws(1001.7), draws(1001.0 + 65536.0));
  EXPECT_NE(draws(1001.0), draws(1002.0));
}

TEST(PoissonYield, DrawsHaveMeanAndVarianceMu) {
  RunRandom random;
  random.seed(7);
  OneBasedTable<double> currents{2, 1, 0.0};
  // Equal starting and present currents make the ray stand for one particle, so each yield must be
  // a whole number.
  currents(1, 1) = -0.5;
  currents(2, 1) = -0.5;
  for (const double mu : {0.7, 3.5, 12.0}) {
    const int n = 40000;
    double sum = 0.0, sum2 = 0.0;
    for (int k = 0; k < n; ++k) {
      const double N = FNMBR_POISSON(mu, currents, 1, random);
      EXPECT_EQ(N, std::floor(N));
      sum += N;
      sum2 += N * N;
    }
    const double mean = sum / n;
    const double variance = sum2 / n - mean * mean;
    // The allowance is four standard errors of the mean, for example 0.037 at mu = 3.5.
    EXPECT_NEAR(mean, mu, 4.0 * std::sqrt(mu / n)) << mu;
    EXPECT_NEAR(variance, mu, 0.03 * mu + 0.02) << mu;
  }
}

TEST(PoissonYield, EdgesReturnTheMean) {
  RunRandom random;
  OneBasedTable<double> currents{2, 1, 0.0};
  struct Case {
    double start, present, mu;
  };
  // Above 60 particles; no starting current; no present current (a plug-in
  // set it to 0).
  for (const Case& c : std::vector<Case>{{1.0, 1.0, 60.5}, {1.0, 20.0, 3.1}, {0.0, 1.0, 2.5}, {1.0, 0.0, 2.5}}) {
    // The limit of 60 applies to the particles drawn, mu times present over starting current: 20 *
    // 3.1 = 62 exceeds it although mu is only 3.1. In each of these cases the mean comes back
    // exactly, even when it is fractional.
    currents(1, 1) = c.start;
    currents(2, 1) = c.present;
    EXPECT_EQ(FNMBR_POISSON(c.mu, currents, 1, random), c.mu) << c.start << " " << c.present << " " << c.mu;
  }
  // A ray that stands for 4 particles draws whole particles of the four.
  currents(1, 1) = 1.0;
  // The draw is made for the four particles together and divided by 4, so yields are multiples of
  // 0.25; a draw of 7 gives 1.75.
  currents(2, 1) = 4.0;
  for (int k = 0; k < 100; ++k) {
    const double y = FNMBR_POISSON(2.0, currents, 1, random);
    EXPECT_EQ(4.0 * y, std::floor(4.0 * y));
  }
}

TEST(EnergyTables, MaxwellianEntriesAreTheQuantilesOfTheEnergyDistribution) {
  // P(3/2, e) = erf(sqrt e) - 2 sqrt(e / pi) exp(-e).
  auto P = [](double e) { return std::erf(std::sqrt(e)) - 2.0 * std::sqrt(e / M_PI) * std::exp(-e); };
  // Entry k is the energy, in units of kT, at the middle of the k-th of 100 equal probability
  // intervals, so the first lies at 0.005. The last entry is left out here and checked only for
  // order below.
  for (int k = 1; k <= 99; ++k) {
    EXPECT_NEAR(P(maxwellian_table[static_cast<std::size_t>(k - 1)]), (k - 0.5) / 100.0, 1.0e-5) << k;
  }
  // Strict growth rules out repeated or swapped entries. For the second table this is the only
  // check made here.
  for (std::size_t k = 1; k < 100; ++k) {
    EXPECT_GT(maxwellian_table[k], maxwellian_table[k - 1]);
    EXPECT_GT(second_energy_table[k], second_energy_table[k - 1]);
  }
}

}  // namespace
}  // namespace tyx::rays3d_testing
