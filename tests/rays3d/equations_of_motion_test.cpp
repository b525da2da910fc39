// The equations of motion: the Lorentz force, the magnetic field's least
// components, the relativistic form, the image force, the time-dependent
// voltages, and the two error stops.
#include <gtest/gtest.h>

#include <cmath>

#include "rays3d/equations_of_motion.hpp"
#include "tests/rays3d/closed_form_fields.hpp"

namespace tyx::rays_testing {
namespace {

struct Motion {
  explicit Motion(RayFieldSource& f) : fields(f) {
    kinematics.rest_charge_to_mass = kinematics.charge_number * e_charge / kinematics.particle_mass;
    kinematics.charge_to_mass = kinematics.rest_charge_to_mass;
  }
  RayState derivs(const RayState& y, double t = 0.0) {
    MotionContext m{session, fields, switches, kinematics};
    return DERIVS(m, t, y);
  }
  tyx::testing::RecordingUserInterface ui;
  Session session{ui};
  RayFieldSource& fields;
  MotionSwitches switches;
  RayKinematics kinematics;
};

TEST(EquationsOfMotion, ElectronAtRestInAUniformFieldAcceleratesAgainstIt) {
  UniformFields fields({0, 0, 1});
  Motion m(fields);
  const RayState dydx = m.derivs({1, 2, 3, 0, 0, 0});
  EXPECT_EQ(dydx[0], 0.0);
  EXPECT_EQ(dydx[1], 0.0);
  EXPECT_EQ(dydx[2], 0.0);
  EXPECT_EQ(dydx[3], 0.0);
  EXPECT_EQ(dydx[4], 0.0);
  EXPECT_DOUBLE_EQ(dydx[5], -1.602189e-19 / 9.109534e-31);
  // The velocity is the rate of change of the position.
  const RayState moving = m.derivs({0, 0, 0, 3e5, -2e5, 1e5});
  EXPECT_EQ(moving[0], 3e5);
  EXPECT_EQ(moving[1], -2e5);
  EXPECT_EQ(moving[2], 1e5);
}

TEST(EquationsOfMotion, LorentzForceOfTheMagneticField) {
  UniformFields fields({0, 0, 0}, {0, 0, 0.5});
  Motion m(fields);
  m.switches.magnetic_field = 'y';
  const RayState dydx = m.derivs({0, 0, 0, 1e6, 0, 0});
  // a = (q/m) v x B (V/m), v x B = (0, -0.5e6, 0) V/m = (0, -500, 0) V/mm.
  EXPECT_NEAR(dydx[4], m.kinematics.charge_to_mass * (-500.0), 1e-12 * 1e14);
  EXPECT_EQ(dydx[3], 0.0);
}

// Without velocity and electric field there is no acceleration; components
// of B below 1e-15 T (either sign) read +1e-15 T in the record afterwards.
TEST(EquationsOfMotion, LeastMagneticComponentsReadAsPlusOneFemtotesla) {
  UniformFields fields({0, 0, 0}, {-3e-16, 0.0, 0.2});
  Motion m(fields);
  m.switches.magnetic_field = 'y';
  const RayState dydx = m.derivs({0, 0, 0, 0, 0, 0});
  for (int i = 3; i < 6; ++i) EXPECT_EQ(dydx[static_cast<std::size_t>(i)], 0.0) << i;
  EXPECT_EQ(m.kinematics.field_b.x, 1e-15);
  EXPECT_EQ(m.kinematics.field_b.y, 1e-15);
  EXPECT_EQ(m.kinematics.field_b.z, 0.2);
}

// In relativistic mode the acceleration along v is q/(gamma m0) F times
// 1 - v^2/c^2, across v it is q/(gamma m0) F; the magnetic force never
// changes the speed.
TEST(EquationsOfMotion, RelativisticAccelerationAlongAndAcrossTheVelocity) {
  const double v = 0.6 * c_light;  // gamma = 1.25
  const double gamma = 1.25;
  const double q_m0 = -e_charge / m_electron;
  UniformFields along({7, 0, 0});
  Motion a(along);
  a.kinematics.relativistic = 1;
  const RayState d1 = a.derivs({0, 0, 0, v, 0, 0});
  EXPECT_NEAR(d1[3], q_m0 / gamma * 7.0 * (1.0 - 0.36), 1e-13 * std::fabs(q_m0) * 7.0);
  EXPECT_NEAR(a.kinematics.charge_to_mass, q_m0 / gamma, 1e-15 * std::fabs(q_m0));

  UniformFields across({0, 7, 0});
  Motion b(across);
  b.kinematics.relativistic = 1;
  const RayState d2 = b.derivs({0, 0, 0, v, 0, 0});
  EXPECT_NEAR(d2[4], q_m0 / gamma * 7.0, 1e-13 * std::fabs(q_m0) * 7.0);
  EXPECT_EQ(d2[3], 0.0);

  UniformFields magnetic({0, 0, 0}, {0.1, -0.3, 0.2});
  Motion c(magnetic);
  c.kinematics.relativistic = 1;
  c.switches.magnetic_field = 'y';
  const RayState y{0, 0, 0, 0.3 * v, -0.5 * v, 0.2 * v};
  const RayState d3 = c.derivs(y);
  const double power = y[3] * d3[3] + y[4] * d3[4] + y[5] * d3[5];
  EXPECT_NEAR(power, 0.0, 1e-14 * v * std::fabs(d3[3]) * 10.0);
}

TEST(EquationsOfMotion, SpeedOfLightInRelativisticModeStopsTheRun) {
  UniformFields fields({0, 0, 1});
  Motion m(fields);
  std::vector<std::string> info;
  m.session.units.attach_sink(channel::info_box, [&info](std::string_view r) { info.emplace_back(r); });
  m.kinematics.relativistic = 1;
  EXPECT_THROW(m.derivs({0, 0, 0, 0, 0, 299790000.0}), RunAborted);
  ASSERT_EQ(m.ui.errors.size(), 1u);
  EXPECT_EQ(m.ui.error_text(),
            "When adjusting the mass the velocity has been found to be too large.\n"
            "Either the energy is too relativistic (in which case try a\n"
            "smaller inaccuracy or smaller maximum step length).\n"
            "Or this is the first step of a ray and the initial step\n"
            "length is too large (in which case search for \"step...\" in the Help menu).\n"
            "Or a low energy particle has suddenly entered a region of high field.\n"
            "Or the program is searching for the magnetic field at a\n"
            "point outside the range defined by the User.\n"
            "\n"
            "Or this is a space-charge re-run and the data file was\n"
            "not saved before re-running it.\n"
            "\n"
            "Or try deleting the processed data file and re-starting.");
  EXPECT_EQ(info.size(), 13u);
  // Without the relativistic equations the speed is not checked here.
  m.kinematics.relativistic = 0;
  EXPECT_NO_THROW(m.derivs({0, 0, 0, 0, 0, 299790000.0}));
}

// With the fields already in the record and no time dependence there is no
// evaluation; with per-derivative time dependence there always is.
TEST(EquationsOfMotion, FieldsReadyAreUsedWithoutEvaluation) {
  UniformFields fields({0, 0, 5}, {0, 0, 0.1});
  Motion m(fields);
  m.switches.magnetic_field = 'y';
  m.kinematics.fields_ready = 'y';
  m.kinematics.field_e = {0, 0, 2};
  m.kinematics.field_b = {0, 0, 0.1};
  const RayState dydx = m.derivs({0, 0, 0, 0, 0, 0});
  EXPECT_EQ(fields.electric_calls, 0);
  EXPECT_EQ(fields.magnetic_calls, 0);
  EXPECT_EQ(fields.voltage_calls, 0);
  EXPECT_DOUBLE_EQ(dydx[5], m.kinematics.charge_to_mass * 2.0);

  m.switches.per_derivative_time = 's';
  m.derivs({0, 0, 0, 0, 0, 0}, 0.25);
  EXPECT_EQ(fields.voltage_calls, 1);
  EXPECT_EQ(fields.electric_calls, 1);
  EXPECT_EQ(fields.magnetic_calls, 1);
  EXPECT_EQ(m.kinematics.field_e.z, 5.0);
  // With the common time factor of the mesh method the voltages stay; the
  // field routines apply the factor.
  m.switches.common_time_factor = 1;
  m.derivs({0, 0, 0, 0, 0, 0}, 0.5);
  EXPECT_EQ(fields.voltage_calls, 1);
  EXPECT_EQ(fields.electric_calls, 2);
}

TEST(EquationsOfMotion, FailedUserVoltagesStopTheRun) {
  UniformFields fields({0, 0, 5});
  fields.voltages_ok = false;
  Motion m(fields);
  m.switches.per_derivative_time = 't';
  EXPECT_THROW(m.derivs({0, 0, 0, 0, 0, 1e5}), RunAborted);
  EXPECT_EQ(m.ui.error_text(), "Stopped because of an error in User-supplied\nroutine for time-dependent voltages");
  EXPECT_EQ(fields.electric_calls, 0);
}

// The image of the charge in a conducting plane at the distance d: a field
// e / (4 pi eps0 (2d)^2) towards the plane, whatever the sign of the charge;
// half of it at a dielectric interface of contrast 0.5; none within 1e-9 mm.
TEST(EquationsOfMotion, ImageChargeAttractsTheParticleToTheSurface) {
  const double k = 8.987552e9;  // 1 / (4 pi eps0), V m / C
  const double d = 0.25;        // mm
  const double field = k * e_charge / std::pow(2.0 * d * 1e-3, 2) * 1e-3;  // V/mm
  for (const double Z : {-1.0, 2.0}) {
    UniformFields fields({0, 0, 0});
    fields.image_record.image_distance = d;
    fields.image_record.image_direction = {0, 0, -1};
    Motion m(fields);
    m.switches.image_force = 1;
    m.kinematics.charge_number = Z;
    m.kinematics.charge_to_mass = Z * e_charge / m_electron;
    RayState dydx = m.derivs({0, 0, d, 0, 0, 0});
    const double q_m = Z * e_charge / m_electron;
    EXPECT_NEAR(dydx[5], -std::fabs(q_m * Z) * field, 1e-12 * std::fabs(q_m * Z) * field) << Z;
    EXPECT_EQ(dydx[3], 0.0);
    fields.image_record.image_strength = 0.5;
    dydx = m.derivs({0, 0, d, 0, 0, 0});
    EXPECT_NEAR(dydx[5], -0.5 * std::fabs(q_m * Z) * field, 1e-12 * std::fabs(q_m * Z) * field) << Z;
    fields.image_record.image_distance = 1e-9;
    EXPECT_EQ(m.derivs({0, 0, 1e-9, 0, 0, 0})[5], 0.0);
    fields.image_record.image_distance = d;
    m.switches.image_force = 0;
    EXPECT_EQ(m.derivs({0, 0, d, 0, 0, 0})[5], 0.0);
  }
}

}  // namespace
}  // namespace tyx::rays_testing
