// The non-meridional integrator of tyx2d: electrons circling in a uniform
// axial magnetic field against the closed-form Larmor circle (speed kept,
// radius m v / (q B), also relativistically with gamma m), a meridional
// start without magnetic field against the meridional integrator's path,
// the axis without 0 / 0, the conversion between the tracer's cylindrical
// state and x, y, z, and the error stops with their texts.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "common/constants.hpp"
#include "rays2d/meridional_integrator.hpp"
#include "rays2d/non_meridional_integrator.hpp"
#include "tests/support/recording_ui.hpp"

namespace tyx::nonmeridional_testing {
namespace {

using namespace tyx::rays2d;
using tyx::testing::RecordingUserInterface;

constexpr double q_over_m_electron = -elementary_charge / electron_mass;

// No electric field.
class NoElectricField : public RayFieldSource2D {
 public:
  double potential(double, double, double) override { return 0.0; }
  std::array<double, 2> electric_field(double, double, double) override { return {0.0, 0.0}; }
};

// V = k (z^2 - r^2 / 2), a solution of Laplace's equation in r-z:
// Er = k r, Ez = -2 k z (V/mm).
class QuadrupoleLens : public RayFieldSource2D {
 public:
  explicit QuadrupoleLens(double k) : k_(k) {}
  double potential(double r, double z, double) override { return k_ * (z * z - 0.5 * r * r); }
  std::array<double, 2> electric_field(double r, double z, double) override { return {k_ * r, -2.0 * k_ * z}; }

 private:
  double k_;
};

// A radial field that does not vanish at r = 0 (so that the axis would give
// 0 / 0 if it were divided there), and user voltages that fail.
class RadialField : public RayFieldSource2D {
 public:
  bool voltages_at(double) override { return voltages_ok; }
  double potential(double, double, double) override { return 0.0; }
  std::array<double, 2> electric_field(double, double, double) override { return {5.0, -2.0}; }
  bool voltages_ok = true;
};

MagneticItems uniform_bz(double b) {
  MagneticItems items;
  items.item_count = 1;
  items.item_kind(1) = 2;
  items.item_values(1, 1) = b;
  return items;
}

// One non-meridional electron with its records.
struct Electron3 {
  Electron3(RayFieldSource2D& fields, MagneticItems magnetic_items, bool magnetic, int relativistic = 0,
            char time_letter = 'n')
      : items(magnetic_items) {
    kin.rest_charge_to_mass = q_over_m_electron;
    kin.charge_to_mass = q_over_m_electron;
    kin.speed_of_light = tracer_speed_of_light;
    kin.relativistic = relativistic;
    ctx = std::make_unique<NonMeridionalContext>(session, fields, magnetic ? &run_items : nullptr, kin, time_letter);
  }
  // The tracer's step start: the mass for the speed, then one step.
  BulirschStoerStep step(RayState& y, double& t, double h, double eps, const RayState& yscal) {
    if (kin.relativistic != 0) {
      const double v2 = y[3] * y[3] + y[4] * y[4] + y[5] * y[5];
      kin.charge_to_mass = std::sqrt(1.0 - v2 / (kin.speed_of_light * kin.speed_of_light)) * q_over_m_electron;
    }
    kin.fields_ready = 'n';
    const RayState dydt = DERIVS_3D(*ctx, t, y);
    return BSSTEP_3D(*ctx, tables, y, dydt, t, h, eps, yscal, 1);
  }

  RecordingUserInterface ui;
  Session session{ui};
  MagneticItems items;
  MagneticScale scale;
  RunMagneticItems run_items{items, scale};
  RayKinematics kin;
  BulirschStoerTables tables;
  std::unique_ptr<NonMeridionalContext> ctx;
};

struct LarmorCase {
  const char* name;
  double b;                 // Bz (T)
  double x0, y0;            // start (mm)
  double ux, uy, uz;        // direction of the start velocity
  double speed;             // m/s
  int relativistic;
};

// The electron turns about +z (counter-clockwise seen from +z) for Bz > 0,
// at Omega = |q| B / (gamma m): the velocity across the field rotates by
// Omega t, and the point moves on the circle of radius gamma m v / (|q| B)
// about its centre, drifting along z with vz.
TEST(NonMeridionalStep, UniformAxialFieldGivesTheLarmorCircle) {
  const LarmorCase cases[] = {
      {"circle about the axis", 0.01, 0.0, 0.0, 0.0, 1.0, 0.0, 1.0e6, 0},
      {"circle through the axis", 0.01, 0.0, 0.0, 1.0, 0.0, 0.0, 1.0e6, 0},
      {"helix off the axis", 0.02, 3.0, 1.0, 0.6, -0.8, 0.5, 2.0e6, 0},
      {"negative field", -0.005, -2.0, 0.5, -0.3, 0.4, -0.2, 5.0e5, 0},
      {"relativistic circle through the axis", 0.05, 0.0, 0.0, 0.0, -1.0, 0.3, 1.0e8, 1},
  };
  for (const LarmorCase& c : cases) {
    SCOPED_TRACE(c.name);
    NoElectricField none;
    Electron3 e(none, uniform_bz(c.b), true, c.relativistic);
    const double un = std::sqrt(c.ux * c.ux + c.uy * c.uy + c.uz * c.uz);
    const double vx = c.speed * c.ux / un, vy = c.speed * c.uy / un, vz = c.speed * c.uz / un;
    const double vperp = std::hypot(vx, vy);
    const double gamma =
        c.relativistic != 0 ? 1.0 / std::sqrt(1.0 - c.speed * c.speed / (tracer_speed_of_light * tracer_speed_of_light))
                            : 1.0;
    const double omega = -q_over_m_electron * c.b / gamma;  // rad/s, signed about +z
    const double R = gamma * electron_mass * vperp / (elementary_charge * std::fabs(c.b)) * 1000.0;  // mm
    // The first circle through the axis starts on it.
    RayState y{c.x0, c.y0, 0.0, vx, vy, vz};
    double x0 = c.x0;
    if (std::string(c.name) == "circle about the axis") {
      x0 = R;
      y[0] = R;
    }
    const double cx = x0 - vy / omega * 1000.0, cy = c.y0 + vx / omega * 1000.0;
    const double period = 2.0 * std::numbers::pi / std::fabs(omega) * 1000.0;  // ms
    const double t_end = 1.25 * period;
    const double eps = 1e-8;
    const RayState yscal{R, R, R, c.speed, c.speed, c.speed};
    double t = 0.0, h = period / 40.0;
    int steps = 0;
    while (t < t_end && steps < 10000) {
      h = std::min(h, t_end - t);
      const BulirschStoerStep s = e.step(y, t, h, eps, yscal);
      // The tracer's largest step, a twentieth of a turn: a longer
      // midpoint substep would carry the fast electron past c.
      h = std::min(s.hnext, period / 20.0);
      ++steps;
      for (double v : y) ASSERT_TRUE(std::isfinite(v));
      const double speed = std::sqrt(y[3] * y[3] + y[4] * y[4] + y[5] * y[5]);
      EXPECT_NEAR(speed / c.speed, 1.0, 1e-7) << "t = " << t;
      EXPECT_NEAR(std::hypot(y[0] - cx, y[1] - cy), R, 1e-6 * R) << "t = " << t;
      const double th = omega * t * 1e-3;
      const double xa = x0 + (vx * std::sin(th) + vy * (std::cos(th) - 1.0)) / omega * 1000.0;
      const double ya = c.y0 + (vx * (1.0 - std::cos(th)) + vy * std::sin(th)) / omega * 1000.0;
      EXPECT_NEAR(y[0], xa, 1e-6 * R);
      EXPECT_NEAR(y[1], ya, 1e-6 * R);
      EXPECT_NEAR(y[2], vz * t, 1e-6 * R + 1e-9 * std::fabs(vz * t));
    }
    EXPECT_GT(steps, 5);
    EXPECT_DOUBLE_EQ(t, t_end);
  }
}

// Radial focusing Er = k r and a uniform Ez (a test field, not a solution
// of Laplace's equation).
class FocusingField : public RayFieldSource2D {
 public:
  FocusingField(double k, double ez) : k_(k), ez_(ez) {}
  double potential(double r, double z, double) override { return -0.5 * k_ * r * r - ez_ * z; }
  std::array<double, 2> electric_field(double r, double, double) override { return {k_ * r, ez_}; }

 private:
  double k_, ez_;
};

// Without magnetic field a ray started in the meridional plane stays in it
// (y and vy exactly 0) and follows the meridional integrator: x = r,
// vx = vr, step for step, here across the axis and back.
TEST(NonMeridionalStep, MeridionalStartWithoutMagneticFieldFollowsTheMeridionalPath) {
  FocusingField lens(1.0, -100.0);
  Electron3 e(lens, MagneticItems{}, false);
  RecordingUserInterface ui;
  Session session{ui};
  RayKinematics2D kin2;
  kin2.q_over_m = q_over_m_electron;
  kin2.q_over_gamma_m = q_over_m_electron;
  MeridionalContext mer{session, lens, kin2, 'n'};
  BulirschStoerTables tables2;

  RayState y2{1.5, -2.0, 0.0, 2.0e5, 3.0e6, 0.0};  // r, z, phi, vr, vz, phirate
  RayState y3 = cartesian_state(y2);
  const double eps = 1e-7;
  const RayState yscal2{1.0, 1.0, 1.0, 3.0e6, 3.0e6, 1.0};
  const RayState yscal3{1.0, 1.0, 1.0, 3.0e6, 3.0e6, 3.0e6};
  // The radial period 2 pi / sqrt(|q/m| k) (ms), traced once.
  const double period = 2.0 * std::numbers::pi / std::sqrt(-q_over_m_electron * 1.0);
  double t2 = 0.0, t3 = 0.0, h = period / 100.0;
  double r_min = y2[0];
  int steps = 0;
  while (t2 < period && steps < 2000) {
    h = std::min({h, period / 20.0, period - t2});
    kin2.field_known = 'n';
    const RayState d2 = DERIVS(mer, t2, y2);
    const BulirschStoerStep s2 = BSSTEP(mer, tables2, y2, d2, t2, h, eps, yscal2, 1);
    const BulirschStoerStep s3 = e.step(y3, t3, h, eps, yscal3);
    ++steps;
    ASSERT_NEAR(s3.hdid, s2.hdid, 1e-12 * std::fabs(s2.hdid)) << "step " << steps;
    EXPECT_NEAR(t3, t2, 1e-12 * t2);
    EXPECT_EQ(y3[1], 0.0);
    EXPECT_EQ(y3[4], 0.0);
    EXPECT_NEAR(y3[0], y2[0], 1e-10);
    EXPECT_NEAR(y3[2], y2[1], 1e-10 * std::fabs(y2[1]) + 1e-12);
    EXPECT_NEAR(y3[3], y2[3], 1e-10 * 3.0e6);
    EXPECT_NEAR(y3[5], y2[4], 1e-10 * std::fabs(y2[4]));
    r_min = std::min(r_min, y2[0]);
    h = s2.hnext;
  }
  EXPECT_DOUBLE_EQ(t2, period);
  // The ray crossed the axis (r < 0 in the meridional plane).
  EXPECT_LT(r_min, -1.0);
}

struct AxisCase {
  const char* name;
  double x, y;
  bool radial;  // the radial components are turned (off the axis)
};

// On the axis (x^2 + y^2 <= 1e-20) the radial field gives no x or y force
// and the magnetic x and y components are 0, floored to 1e-15 T.
TEST(NonMeridionalStep, OnTheAxisTheRadialComponentsAreZeroWithoutNaN) {
  const AxisCase cases[] = {{"on the axis", 0.0, 0.0, false},
                            {"within 1e-10 mm", 6e-11, -7e-11, false},
                            {"just off the axis", 1e-9, 0.0, true},
                            {"off the axis", -0.6, 0.8, true}};
  for (const AxisCase& c : cases) {
    SCOPED_TRACE(c.name);
    RadialField field;
    Electron3 e(field, uniform_bz(0.1), true);
    const RayState d = DERIVS_3D(*e.ctx, 0.0, {c.x, c.y, 4.0, 0.0, 0.0, 1.0e6});
    for (double v : d) ASSERT_TRUE(std::isfinite(v));
    const double rho = std::hypot(c.x, c.y);
    const Vec3 E = e.kin.field_e, B = e.kin.field_b;
    EXPECT_EQ(E.z, -2.0);
    EXPECT_DOUBLE_EQ(B.z, 0.1);
    if (c.radial) {
      EXPECT_DOUBLE_EQ(E.x, c.x * 5.0 / rho);
      EXPECT_DOUBLE_EQ(E.y, c.y * 5.0 / rho);
    } else {
      EXPECT_EQ(E.x, 0.0);
      EXPECT_EQ(E.y, 0.0);
      EXPECT_EQ(B.x, 1e-15);
      EXPECT_EQ(B.y, 1e-15);
      // Along z the magnetic force is nil; the floored Bx, By give only
      // a vanishing one across.
      EXPECT_NEAR(d[3], 0.0, 1e-3 * std::fabs(d[5]));
      EXPECT_NEAR(d[4], 0.0, 1e-3 * std::fabs(d[5]));
    }
    EXPECT_DOUBLE_EQ(d[5], q_over_m_electron * -2.0);
  }
}

TEST(NonMeridionalState, CylindricalAndCartesianStatesConvertBothWays) {
  const RayState cases[] = {{2.0, 1.0, 0.3, 1e5, 2e5, 3e4},
                            {0.5, -4.0, 2.9, -3e5, 0.0, -1e6},
                            {3.0, 0.0, -2.0, 0.0, 1e6, 5e4}};
  for (const RayState& c : cases) {
    const RayState y3 = cartesian_state(c);
    // The speed is the same in both.
    const double w = c[0] * c[5];
    EXPECT_NEAR(std::sqrt(y3[3] * y3[3] + y3[4] * y3[4] + y3[5] * y3[5]),
                std::sqrt(c[3] * c[3] + c[4] * c[4] + w * w), 1e-9 * 1e6);
    const RayState back = cylindrical_state(y3, 0.0);
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(back[i], c[i], 1e-12 * (std::fabs(c[i]) + 1.0) + 1e-15 * 1e6) << i;
  }
  // On the axis phi stays as the caller had it and phirate is 0.
  const RayState axis = cylindrical_state({0.0, 0.0, 5.0, 3e5, 4e5, 1e6}, 0.25);
  EXPECT_EQ(axis[0], 0.0);
  EXPECT_EQ(axis[2], 0.25);
  EXPECT_DOUBLE_EQ(axis[3], 3e5 * std::cos(0.25) + 4e5 * std::sin(0.25));
  EXPECT_EQ(axis[4], 1e6);
  EXPECT_EQ(axis[5], 0.0);
}

TEST(NonMeridionalStep, SpeedOfLightStopsWithTheTextOfTyx2d) {
  NoElectricField none;
  Electron3 e(none, uniform_bz(0.1), true, 1);
  EXPECT_THROW(DERIVS_3D(*e.ctx, 0.0, {1.0, 0.0, 0.0, 0.0, tracer_speed_of_light, 0.0}), RunAborted);
  ASSERT_EQ(e.ui.errors.size(), 1u);
  const std::string text = e.ui.error_text();
  EXPECT_EQ(text.rfind("When adjusting the mass the velocity has been found to be too large.\n", 0), 0u) << text;
  EXPECT_NE(text.find("\nOr try changing the name of the processed data file."), std::string::npos) << text;
  EXPECT_EQ(text.find("re-starting"), std::string::npos) << text;
}

TEST(NonMeridionalStep, FailedUserVoltagesStopTheRun) {
  RadialField field;
  field.voltages_ok = false;
  Electron3 e(field, MagneticItems{}, false, 0, 't');
  EXPECT_THROW(DERIVS_3D(*e.ctx, 0.0, {1.0, 0.0, 0.0, 0.0, 1e5, 0.0}), RunAborted);
  EXPECT_EQ(e.ui.error_text(),
            "Stopped because of an error in User-supplied\n"
            "routine for time-dependent voltages");
}

// A magnetic item that cannot be evaluated stops the ray, never a zero field.
TEST(NonMeridionalStep, UnevaluableMagneticItemStopsTheRun) {
  NoElectricField none;
  MagneticItems grid;
  grid.item_count = 1;
  grid.item_kind(1) = 10;
  Electron3 e(none, grid, true);
  EXPECT_THROW(DERIVS_3D(*e.ctx, 0.0, {1.0, 0.0, 0.0, 0.0, 1e5, 0.0}), RunAborted);
  EXPECT_EQ(e.ui.errors.size(), 1u);
}

}  // namespace
}  // namespace tyx::nonmeridional_testing
