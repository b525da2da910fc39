// The helical step in a uniform magnetic field against the closed-form
// helix, and the tests that decide whether a step may be helical.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "rays3d/helical_step.hpp"
#include "tests/rays3d/closed_form_fields.hpp"

namespace tyx::rays_testing {
namespace {

constexpr double q_m = -1.602189e-19 / 9.109534e-31;  // C/kg of the electron

// An electron whose q/m is that of its rest mass, with the fields of
// `fields` at its start point in the kinematics record.
struct HelixRay {
  explicit HelixRay(RayFieldSource& f) : fields(f) {
    switches.magnetic_field = 'y';
    kinematics.rest_charge_to_mass = q_m;
    kinematics.charge_to_mass = q_m;
    settings.increased_accuracy = 1;
    settings.helix_tolerance = 1e-6;
    settings.step_in_length = 0;
  }
  std::optional<HelicalStep> step(const RayState& y, double t = 0.0, bool first = false) {
    kinematics.field_e = fields.electric_field(position_of(y), t);
    kinematics.field_b = fields.magnetic_field(position_of(y), t);
    energies.start_energy = 0.5 * m_electron * norm2(velocity_of(y)) / e_charge;
    energies.start_potential = fields.potential(position_of(y), t);
    MotionContext m{session, fields, switches, kinematics};
    return helical_step(m, settings, state, y, t, first, energies);
  }
  tyx::testing::RecordingUserInterface ui;
  Session session{ui};
  RayFieldSource& fields;
  MotionSwitches switches;
  RayKinematics kinematics;
  HelixSettings settings;
  HelicalStepState state;
  RayEnergies energies;
};

// The closed-form motion of the electron in B = (0, 0, Bz) with E = (0, 0, Ez):
// the transverse velocity turns at omega = |q/m| Bz about +z, the motion
// along z is uniformly accelerated.
RayState exact_helix(const RayState& y0, double t, double Bz, double Ez) {
  const double omega = std::fabs(q_m) * Bz * 1e-3;  // rad/ms
  const double th = omega * t;
  const double vx = y0[3], vy = y0[4], vz = y0[5];
  const double a = q_m * Ez;  // (m/s)/ms
  return {y0[0] + (vx * std::sin(th) + vy * (std::cos(th) - 1.0)) / omega,
          y0[1] + (vx * (1.0 - std::cos(th)) + vy * std::sin(th)) / omega,
          y0[2] + vz * t + 0.5 * a * t * t,
          vx * std::cos(th) - vy * std::sin(th),
          vx * std::sin(th) + vy * std::cos(th),
          vz + a * t};
}

TEST(HelicalStep, OneGyrationInTimeModeReturnsToTheStart) {
  UniformFields fields({0, 0, 0}, {0, 0, 0.01});
  HelixRay ray(fields);
  ray.kinematics.charge_to_mass = -1.758805e11;
  const double omega = 1.758805e6;  // rad/ms
  ray.settings.helix_distance = two_pi / omega;
  const RayState y0{1, 2, 3, 1e7, 0, 0};
  const std::optional<HelicalStep> s = ray.step(y0, 0.5);
  ASSERT_TRUE(s.has_value());
  EXPECT_EQ(ray.state.helical, 1);
  EXPECT_NEAR(ray.state.helix.omega, omega, 1e-9 * omega);
  EXPECT_NEAR(norm(ray.state.helix.n_r), 5.6857, 1e-4);
  EXPECT_NEAR(s->hdid, 3.5724e-6, 1e-10);
  EXPECT_EQ(s->t, 0.5 + s->hdid);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(s->y[i], y0[i], 1e-12 * 5.6857) << i;
  for (std::size_t i = 3; i < 6; ++i) EXPECT_NEAR(s->y[i], y0[i], 1e-12 * 1e7) << i;
}

// A third of a period, and a weak electric field along B (the parallel
// acceleration), match the exact helix to rounding; the record's electric
// field becomes the mean of those at the start and at the test point.
TEST(HelicalStep, PartOfAGyrationFollowsTheExactHelix) {
  const double Bz = 0.01;
  const double omega = std::fabs(q_m) * Bz * 1e-3;
  for (const double Ez : {0.0, 0.001}) {
    UniformFields fields({0, 0, Ez}, {0, 0, Bz});
    HelixRay ray(fields);
    ray.settings.helix_tolerance = 1e-3;
    ray.settings.helix_distance = two_pi / omega / 3.0;
    const RayState y0{1, -2, 3, 6e6, -8e6, 2e6};
    const std::optional<HelicalStep> s = ray.step(y0);
    ASSERT_TRUE(s.has_value()) << Ez;
    const RayState exact = exact_helix(y0, s->hdid, Bz, Ez);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(s->y[i], exact[i], 1e-12 * 10.0) << Ez << " " << i;
    for (std::size_t i = 3; i < 6; ++i) EXPECT_NEAR(s->y[i], exact[i], 1e-12 * 1e7) << Ez << " " << i;
    EXPECT_EQ(ray.kinematics.field_e.z, Ez);
  }

  // A field along B that changes a little ahead: the step uses the mean.
  FunctionFields varying;
  varying.E = [](const Vec3& p) { return Vec3{0, 0, 0.001 * (1.0 + 1e-4 * p.z)}; };
  varying.V = [](const Vec3& p) { return -0.001 * p.z; };
  varying.B = [](const Vec3&) { return Vec3{0, 0, 0.01}; };
  HelixRay ray(varying);
  ray.settings.helix_tolerance = 1e-3;
  ray.settings.step_in_length = 1;
  ray.settings.helix_distance = 5.0;  // mm along B
  ASSERT_TRUE(ray.step({0, 0, 0, 1e7, 0, 2e6}).has_value());
  EXPECT_DOUBLE_EQ(ray.kinematics.field_e.z, 0.5 * (0.001 + 0.001 * (1.0 + 5e-4)));
}

TEST(HelicalStep, MotionAlongTheFieldIsAStraightStep) {
  UniformFields fields({0, 0, 0}, {0, 0.02, 0});
  HelixRay ray(fields);
  ray.settings.step_in_length = 1;
  ray.settings.helix_distance = 2.0;  // mm
  const RayState y0{1, 2, 3, 0, -1e6, 0};
  const std::optional<HelicalStep> s = ray.step(y0);
  ASSERT_TRUE(s.has_value());
  EXPECT_DOUBLE_EQ(s->hdid, 2.0 / 1e6);
  EXPECT_NEAR(s->y[0], 1.0, 1e-15);
  EXPECT_NEAR(s->y[1], 0.0, 1e-14);
  EXPECT_NEAR(s->y[2], 3.0, 1e-15);
  EXPECT_NEAR(s->y[4], -1e6, 1e-8);
}

// A field that changes beyond the tolerance over the stretch ahead, an
// electric field too strong for the magnetic force, relativistic motion, or
// the option off: the step is a Bulirsch-Stoer step.
TEST(HelicalStep, FieldsBeyondTheToleranceGiveABulirschStoerStep) {
  FunctionFields growing;
  growing.B = [](const Vec3& p) { return Vec3{0, 0, 0.01 * (1.0 + p.z / 10.0)}; };
  HelixRay ray(growing);
  ray.settings.helix_tolerance = 1e-3;
  ray.settings.helix_distance = 1e-6;  // ms: 1 mm along B at 1e6 m/s
  EXPECT_FALSE(ray.step({0, 0, 0, 1e7, 0, 1e6}).has_value());
  EXPECT_EQ(ray.state.helical, 0);
  // Within the tolerance the same field allows the step.
  ray.settings.helix_tolerance = 0.2;
  EXPECT_TRUE(ray.step({0, 0, 0, 1e7, 0, 1e6}).has_value());

  UniformFields strong({0, 0, 0}, {0, 0, 0.01});
  UniformFields electric({1, 0, 0}, {0, 0, 0.01});  // 1000 V/m against |v||B| = 1e5 V/m
  HelixRay e_ray(electric);
  e_ray.settings.helix_tolerance = 1e-3;
  e_ray.settings.helix_distance = 1e-7;
  EXPECT_FALSE(e_ray.step({0, 0, 0, 1e7, 0, 0}).has_value());

  HelixRay r_ray(strong);
  r_ray.settings.helix_distance = 1e-7;
  ASSERT_TRUE(r_ray.step({0, 0, 0, 1e7, 0, 0}).has_value());
  EXPECT_EQ(r_ray.state.helical, 1);
  r_ray.kinematics.relativistic = 1;
  EXPECT_FALSE(r_ray.step({0, 0, 0, 1e7, 0, 0}).has_value());
  EXPECT_EQ(r_ray.state.helical, 0);
  EXPECT_EQ(r_ray.state.previously_helical, 1);
  r_ray.kinematics.relativistic = 0;
  r_ray.settings.increased_accuracy = 0;
  EXPECT_FALSE(r_ray.step({0, 0, 0, 1e7, 0, 0}).has_value());
  r_ray.settings.increased_accuracy = 1;
  r_ray.switches.magnetic_field = 'n';
  EXPECT_FALSE(r_ray.step({0, 0, 0, 1e7, 0, 0}).has_value());
}

// The forced first step of a ray is helical even when the electric field
// exceeds the tolerance; without a magnetic field, or without motion along
// it in length mode, it has no helix and is a Bulirsch-Stoer step.
TEST(HelicalStep, ForcedFirstStepIsHelicalWhereAHelixExists) {
  UniformFields electric({1, 0, 0}, {0, 0, 0.01});
  HelixRay ray(electric);
  ray.settings.helix_tolerance = 1e-3;
  ray.settings.helix_distance = 1e-7;
  ray.settings.helix_first_step = 1;
  EXPECT_TRUE(ray.step({0, 0, 0, 1e7, 0, 0}, 0.0, true).has_value());
  EXPECT_FALSE(ray.step({0, 0, 0, 1e7, 0, 0}, 0.0, false).has_value());

  UniformFields none({1, 0, 0}, {0, 0, 0});
  HelixRay zero_field(none);
  zero_field.settings.helix_first_step = 1;
  zero_field.settings.helix_distance = 1e-7;
  EXPECT_FALSE(zero_field.step({0, 0, 0, 1e7, 0, 0}, 0.0, true).has_value());

  UniformFields across({0, 0, 0}, {0, 0, 0.01});
  HelixRay length_mode(across);
  length_mode.settings.helix_first_step = 1;
  length_mode.settings.step_in_length = 1;
  length_mode.settings.helix_distance = 1.0;
  EXPECT_FALSE(length_mode.step({0, 0, 0, 1e7, 0, 0}, 0.0, true).has_value());
  // In time mode the same motion has its step time.
  length_mode.settings.step_in_length = 0;
  length_mode.settings.helix_distance = 1e-7;
  EXPECT_TRUE(length_mode.step({0, 0, 0, 1e7, 0, 0}, 0.0, true).has_value());
}

}  // namespace
}  // namespace tyx::rays_testing
