// The end-of-step tests of tyx2d: segment crossings of a step, crossing
// points and intermediate points interpolated through the ray history, and
// TESTS driven through TRAJINT against closed forms (straight rays in a
// field-free region, parabolas in a uniform field, Kepler ellipses in the
// field of a spherical analyser).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>

#include <omp.h>
#include <string>
#include <vector>

#include "common/constants.hpp"
#include "rays2d/step_tests2d.hpp"
#include "tests/rays2d/tracer_files_2d.hpp"
#include "rays3d/secondaries.hpp"
#include "rays2d/trajint2d.hpp"
#include "tests/support/recording_ui.hpp"
#include "tests/support/scratch_dir.hpp"

namespace tyx::rays2d_step_testing {
namespace {

using namespace tyx::rays2d;
using tyx::testing::file_text;
using tyx::testing::make_file;
using tyx::testing::RecordingUserInterface;
using tyx::testing::ScratchDir;

TEST(HitSegment, CrossingsOverlapsAndMisses) {
  const struct {
    const char* what;
    double p1[2], p2[2], s1[2], s2[2];
    int hit;
    double fraction;
  } cases[] = {
      {"through the middle", {5, -1}, {5, 3}, {0, 0}, {10, 0}, 1, 0.25},
      {"oblique", {0, 0}, {4, 4}, {0, 3}, {3, 0}, 1, 0.375},
      // A short step near a segment end: the mid points are further apart
      // than 0.99 of the half sum of the lengths.
      {"short step at the end", {9.999, -0.001}, {9.999, 0.001}, {0, 0}, {10, 0}, 1, 0.5},
      {"through the end point", {10, -1}, {10, 1}, {0, 0}, {10, 0}, 1, 0.5},
      {"just past the end", {10.01, -1}, {10.01, 1}, {0, 0}, {10, 0}, 0, 0.0},
      {"stops short", {5, -3}, {5, -1}, {0, 0}, {10, 0}, 0, 0.0},
      {"along the segment", {2, 0}, {3, 0}, {0, 0}, {10, 0}, 1, 0.5},
      {"parallel beside it", {2, 0.5}, {3, 0.5}, {0, 0}, {10, 0}, 0, 0.0},
      {"segment inside a long step", {-5, 0}, {15, 0}, {4, 0}, {6, 0}, 1, 0.5},
  };
  for (const auto& c : cases) {
    const double L = std::hypot(c.p2[0] - c.p1[0], c.p2[1] - c.p1[1]);
    const double Ls = std::hypot(c.s2[0] - c.s1[0], c.s2[1] - c.s1[1]);
    double f = -1.0;
    int hit = -1;
    HIT_SEGMENT(c.p1, c.p2, c.s1, c.s2, L, Ls, f, hit);
    EXPECT_EQ(hit, c.hit) << c.what;
    if (c.hit == 1) {
      EXPECT_NEAR(f, c.fraction, 1e-9) << c.what;
    }
  }
}

// History points on r = 1 + 2 t, z = 3 t - t^2 (times 0.1 apart, the
// newest at column 5); a quartic through five of them is exact.
PointHistory2D parabola_history(double t0) {
  PointHistory2D h{};
  for (int i = 0; i < 5; ++i) {
    const double t = t0 + 0.1 * i;
    h[static_cast<std::size_t>(i)] = {1.0 + 2.0 * t, 3.0 * t - t * t, 2.0, 3.0 - 2.0 * t, 10.0 + t, -t, t};
  }
  return h;
}

TEST(CrossingPoint, ParabolaCrossesLinesAtTheClosedFormPoint) {
  // z = 1.2 from t0 = 0.5: 3 t - t^2 = 1.2 at t = (3 - sqrt(4.2)) / 2 =
  // 0.475301; r + z = 2.5 at 1 + 5 t - t^2 = 2.5, t = (5 - sqrt(19)) / 2.
  const double tz = (3.0 - std::sqrt(9.0 - 4.8)) / 2.0;
  const double tl = (5.0 - std::sqrt(19.0)) / 2.0;
  const struct {
    const char* what;
    double a, b, c, t0;
    int n;
    double state, t;
  } cases[] = {
      {"z = 1.2 in the last interval", 0.0, 1.0, 1.2, 0.1, 5, 1.0, tz},
      {"z = 1.2 one step back", 0.0, 1.0, 1.2, 0.2, 5, 2.0, tz},
      {"r + z = 2.5, four points", 1.0, 1.0, 2.5, 0.05, 4, 2.0, tl},
      {"z = 1.2 from two points", 0.0, 1.0, 1.2, 0.1, 2, 1.0, -1.0},
  };
  for (const auto& c : cases) {
    TestPlane2D plane{c.a, c.b, c.c};
    CROSSING_POINT(c.n, plane, parabola_history(c.t0), c.state);
    if (c.t > 0.0) {
      EXPECT_NEAR(plane[9], c.t, 1e-9) << c.what;
      EXPECT_NEAR(plane[3], 1.0 + 2.0 * c.t, 1e-8) << c.what;
      EXPECT_NEAR(plane[6], 3.0 - 2.0 * c.t, 1e-8) << c.what;
      EXPECT_NEAR(plane[7], 10.0 + c.t, 1e-8) << c.what;
    }
    EXPECT_NEAR(c.a * plane[3] + c.b * plane[4], c.c, c.n == 2 ? 1e-12 : 1e-8) << c.what;
  }
  // A line of constant z is crossed exactly at its z.
  TestPlane2D plane{0.0, 2.0, 2.4};
  CROSSING_POINT(5, plane, parabola_history(0.1), 1.0);
  EXPECT_EQ(plane[4], 1.2);
}

TEST(Extrapts, PointsEvenlyInsideTheLastIntervals) {
  const PointHistory2D h = parabola_history(0.0);
  std::array<RayPoint2D7, 3> out{};
  for (int mode : {1, 2}) {
    EXTRAPTS(3, h, 10, -1, out, mode);
    const double ta = mode == 1 ? 0.2 : 0.3;
    for (int j = 0; j < 3; ++j) {
      const double t = ta + 0.1 * (j + 1) / 4.0;
      const auto& p = out[static_cast<std::size_t>(j)];
      EXPECT_NEAR(p[6], t, 1e-15);
      EXPECT_NEAR(p[0], 1.0 + 2.0 * t, 1e-12);
      EXPECT_NEAR(p[1], 3.0 * t - t * t, 1e-12);
    }
  }
}

// The azimuths of successive points made continuous before they are
// interpolated: each jump across +-pi shifts that value and the later ones
// by a turn, jumps elsewhere are kept.
TEST(Extrapts, AzimuthsAreUnwrappedAcrossTheHalfTurn) {
  const double h = 0.5 * pi;
  struct Case {
    const char* what;
    std::vector<double> phi, unwrapped;
  };
  const Case cases[] = {
      {"no jump", {0.1, 0.5, 1.0}, {0.1, 0.5, 1.0}},
      {"forward across pi", {2.9, 3.1, -3.1, -2.9}, {2.9, 3.1, -3.1 + two_pi, -2.9 + two_pi}},
      {"backward across -pi", {-2.9, -3.1, 3.1, 2.9}, {-2.9, -3.1, 3.1 - two_pi, 2.9 - two_pi}},
      {"there and back", {3.0, -3.0, 3.0}, {3.0, -3.0 + two_pi, 3.0}},
      {"two forward turns", {3.0, -2.0, 0.5, 2.0, -2.5}, {3.0, -2.0 + two_pi, 0.5 + two_pi, 2.0 + two_pi, -2.5 + 2 * two_pi}},
      {"across zero", {1.0, -2.0, -1.0, 2.0}, {1.0, -2.0, -1.0, 2.0}},
      {"from pi/2 is no jump", {h, -2.0}, {h, -2.0}},
      {"from -pi/2 back", {-h, 2.0}, {-h, 2.0 - two_pi}},
      {"from pi to -pi", {pi, -pi}, {pi, pi}},
  };
  for (const Case& c : cases) {
    std::vector<double> phi = c.phi;
    unwrap_azimuths(phi);
    ASSERT_EQ(phi.size(), c.unwrapped.size());
    for (std::size_t j = 0; j < phi.size(); ++j) EXPECT_NEAR(phi[j], c.unwrapped[j], 1e-15) << c.what << " " << j;
  }
}

// A ray turning through the half turn: phi(t) = 2.7 + 2 t + t^2, stored in
// [-pi, pi] as a tracer stores it; the points inside the step that crosses
// pi (mode 1) and the next (mode 2) get the closed form's azimuth (brought
// back into [-pi, pi]) and rate. The same history with y in the azimuth
// slot of a planar system, y(t) = 9 - 60 t, is not unwrapped.
TEST(Extrapts, AzimuthsOfTheInsidePointsFollowTheRayAcrossTheHalfTurn) {
  const PointHistory2D h = parabola_history(0.0);
  auto wrapped = [](double a) { return a - two_pi * std::round(a / two_pi); };
  PhiHistory2D turning{}, planar{};
  for (std::size_t i = 0; i < 5; ++i) {
    const double t = h[i][6];
    turning[i] = {wrapped(2.7 + 2.0 * t + t * t), 2.0 + 2.0 * t};
    planar[i] = {9.0 - 60.0 * t, -60.0};
  }
  ASSERT_LT(turning[3][0], 0.0);  // the half turn is inside column 3 to 4
  for (int mode : {1, 2}) {
    std::array<RayPoint2D7, 3> out{};
    std::array<PhiPair2D, 3> phi{}, y{};
    EXTRAPTS(3, h, 10, -1, out, mode, &turning, phi, true);
    std::array<RayPoint2D7, 3> out_planar{};
    EXTRAPTS(3, h, 10, -1, out_planar, mode, &planar, y, false);
    for (std::size_t j = 0; j < 3; ++j) {
      const double t = out[j][6];
      EXPECT_NEAR(phi[j][0], wrapped(2.7 + 2.0 * t + t * t), 1e-12) << mode << " " << j;
      EXPECT_LE(std::fabs(phi[j][0]), pi);
      EXPECT_NEAR(phi[j][1], 2.0 + 2.0 * t, 1e-12) << mode << " " << j;
      EXPECT_NEAR(y[j][0], 9.0 - 60.0 * t, 1e-12) << mode << " " << j;
      EXPECT_NEAR(y[j][1], -60.0, 1e-12);
      EXPECT_EQ(out_planar[j], out[j]);  // the seven values are those without azimuth
    }
  }
  // Between two history points, as at an electrode hit.
  for (const double t : {0.25, 0.33, 0.4}) {
    const PhiPair2D a = azimuth_at(5, 5, h, turning, t, true);
    EXPECT_NEAR(a[0], wrapped(2.7 + 2.0 * t + t * t), 1e-12) << t;
    EXPECT_NEAR(a[1], 2.0 + 2.0 * t, 1e-12) << t;
  }
}

// The fields of the tracer tests.
class UniformGap : public RayFieldSource2D {
 public:
  UniformGap(double v1, double v2, double gap) : v1_(v1), v2_(v2), gap_(gap) {}
  double potential(double, double z, double) override { return v1_ + (v2_ - v1_) * z / gap_; }
  std::array<double, 2> electric_field(double, double, double) override { return {0.0, -(v2_ - v1_) / gap_}; }
  double ez() const { return -(v2_ - v1_) / gap_; }

 private:
  double v1_, v2_, gap_;
};

// A non-meridional step that ends on an electrode (or on the stopping test
// line) takes the azimuth there: the ray z = 0.65 + t at r = 2 turning at
// phi(t) = 3 + 0.5 t crosses z = 1 at t = 0.35, after the half turn of the
// azimuth, whose stored values are in [-pi, pi].
TEST(Tests, NonMeridionalStepEndsWithTheAzimuthAtTheElectrodeOrStoppingLine) {
  auto wrapped = [](double a) { return a - two_pi * std::round(a / two_pi); };
  for (const bool electrode : {true, false}) {
    StepTestSetup2D setup;
    if (electrode) {
      setup.segments = {{0.0, 1.0, 10.0, 1.0}};
      setup.hit_test_on = 1;
    } else {
      setup.planes = {TestPlane2D{0.0, 1.0, 1.0, 0, 0, 0, 0, 0, 0, 0, -0.1}};
      setup.stop_plane = 1;
    }
    setup.prepare();
    StepTestRay2D ray;
    ray.start_ray(setup);
    PointHistory2D history{};
    PhiHistory2D phis{};
    for (std::size_t i = 0; i < 5; ++i) {
      const double t = 0.1 * static_cast<double>(i);
      history[i] = {2.0, 0.65 + t, 0.0, 1.0, 10.0, 0.0, t};
      phis[i] = {wrapped(3.0 + 0.5 * t), 0.5};
    }
    RayPoint2D7 start = history[3], end = history[4];
    double t_end = end[6], phi_end = phis[4][0], phirate_end = phis[4][1];
    TestedStep2D step{start, end, history, t_end, 4, 10.0, 0.0, 1.0};
    step.phi_end = &phi_end;
    step.phirate_end = &phirate_end;
    step.nonmeridional = true;
    step.phi_history = &phis;
    UniformGap fields(0.0, 0.0, 1.0);
    EXPECT_EQ(TESTS(setup, ray, step, fields), 0) << electrode;
    EXPECT_EQ(ray.end_reason, electrode ? 1 : 7);
    EXPECT_NEAR(end[1], 1.0, 1e-12);
    EXPECT_NEAR(t_end, 0.35, 1e-12);
    EXPECT_NEAR(phi_end, wrapped(3.0 + 0.5 * 0.35), 1e-12) << electrode;
    EXPECT_LT(phi_end, 0.0);
    EXPECT_NEAR(phirate_end, 0.5, 1e-12);
  }
}

// V = A + B / rho, rho the distance from the centre (0, zc) on the axis.
class SphericalAnalyser : public RayFieldSource2D {
 public:
  SphericalAnalyser(double A, double B, double zc) : A_(A), B_(B), zc_(zc) {}
  double potential(double r, double z, double) override { return A_ + B_ / std::hypot(r, z - zc_); }
  std::array<double, 2> electric_field(double r, double z, double) override {
    const double rho = std::hypot(r, z - zc_);
    const double f = B_ / (rho * rho * rho);
    return {f * r, f * (z - zc_)};
  }

 private:
  double A_, B_, zc_;
};

struct Harness {
  ScratchDir dir;
  RecordingUserInterface ui;
  Session session{ui};
  WindowlessTracerFrame frame;
  RaySetRecords records;
  RaySetCall call;
  std::vector<std::string> box;

  Harness() {
    session.units.attach_sink(channel::info_box, [this](std::string_view r) { box.emplace_back(r); });
    session.units.open(channel::ray_output, dir.file("rays.out"), {fio::OpenStatus::replace});
    session.units.open(channel::ray_coordinates, dir.file("rays.yzz"),
                       {fio::OpenStatus::replace, fio::Position::asis, fio::Access::direct, 8});
    // A proton, kinetic energies, steps in ms.
    call.charge_number = 1.0;
    call.mass_number = 1.0;
    call.voltages = {0.0, -1000.0};
    call.step_inaccuracy = 3.0e-8;
    call.requested_inaccuracy = 3.0e-6;
    call.step_length = 1.0e-6;
    call.default_max_step = 1.0e-5;
    call.final_time = 1.0e-3;
  }
  std::string run(RayFieldSource2D& fields, const std::string& input) {
    make_file(dir.file("data.dat"), input);
    session.units.open(channel::input_data, dir.file("data.dat"), {fio::OpenStatus::old});
    try {
      TRAJINT(session, frame, records, call, fields);
    } catch (const RunAborted&) {
      return ui.error_text();
    }
    return "";
  }
  std::string output() {
    session.units.flush(channel::ray_output);
    return file_text(dir.file("rays.out"));
  }
};

constexpr double proton_mass = electron_mass * 1822.858;
double proton_speed(double energy) { return std::sqrt(2.0 * elementary_charge * energy / proton_mass); }

// A proton of 100 eV in a field-free region meets a segment from (0, 5) to
// (10, 5) at r = r0 + 5 vr / vz; with two electrodes allowed it passes the
// first and stops at a second one at z = 8.
TEST(EndOfStepTests, StraightRayStopsAtTheElectrodeItMeets) {
  for (int allowed : {1, 2}) {
    Harness h;
    UniformGap none(0.0, 0.0, 100.0);
    h.call.hit_test_on = 1;
    h.call.hits_allowed = allowed;
    h.call.segments = {{0.0, 5.0, 10.0, 5.0}, {0.0, 8.0, 10.0, 8.0}};
    ASSERT_EQ(h.run(none, "set\n1.0, 0.0, 1.0, 4.0, 100.0, 0.0\nl\n"), "");
    const double z = allowed == 1 ? 5.0 : 8.0;
    EXPECT_NEAR(h.records.ray_end_table(1, 1), 1.0 + z / 4.0, 1e-9) << allowed;
    EXPECT_NEAR(h.records.ray_end_table(2, 1), z, 1e-9) << allowed;
    const double t = z / (4.0 / std::sqrt(17.0) * proton_speed(100.0));
    EXPECT_NEAR(h.records.ray_end_table(7, 1), t, 1e-9 * t) << allowed;
    const std::string out = h.output();
    EXPECT_NE(out.find("Ray   1 is stopped because it has hit an electrode at (r,z)=\n"), std::string::npos) << out;
    const std::string point = fio::write(fio::Format("(1P,2E13.4)"), 1.0 + z / 4.0, z);
    EXPECT_NE(out.find(point), std::string::npos) << point << "\n" << out;
  }
}

// A proton accelerated across a gap of 100 mm (1000 V): it crosses z = 0.1
// in its first step, z = 50 on the way and hits the far plate, each at the
// r of the closed-form parabola.
TEST(EndOfStepTests, ParabolaCrossesTestLinesAndHitsTheFarPlate) {
  Harness h;
  UniformGap gap(0.0, -1000.0, 100.0);
  h.call.geometry_kind = 'p';
  h.call.hit_test_on = 1;
  h.call.segments = {{-50.0, 100.0, 50.0, 100.0}};
  h.call.test_planes = {{0.0, 1.0, 0.1, 0, 0, 0, 0, 0, 0, 0, -0.1}, {0.0, 1.0, 50.0, 0, 0, 0, 0, 0, 0, 0, -0.1}};
  ASSERT_EQ(h.run(gap, "set\n2.0, 0.0, 1.0, 2.0, 100.0, 0.0\nl\n"), "");
  const double v = proton_speed(100.0), vr = v / std::sqrt(5.0), vz = 2.0 * vr;
  const double a = 1.758805e11 / 1822.858 * gap.ez();
  auto time_at = [&](double z) { return (-vz + std::sqrt(vz * vz + 2.0 * a * z)) / a; };
  for (const auto& [plane, z] : {std::pair{1, 0.1}, std::pair{2, 50.0}}) {
    const double t = time_at(z);
    EXPECT_EQ(h.records.plane_record(2, 1, plane), z);
    // The start speed is the relativistic one, 1e-7 below the classical.
    EXPECT_NEAR(h.records.plane_record(1, 1, plane), 2.0 + vr * t, 1e-6 * (2.0 + vr * t)) << z;
    EXPECT_NEAR(h.records.plane_record(7, 1, plane), t, 1e-6 * t) << z;
    EXPECT_NEAR(h.records.plane_record(5, 1, plane), 100.0 + 10.0 * z, 1e-6) << z;
  }
  const double t = time_at(100.0);
  EXPECT_NEAR(h.records.ray_end_table(1, 1), 2.0 + vr * t, 1e-6 * (2.0 + vr * t));
  EXPECT_NEAR(h.records.ray_end_table(2, 1), 100.0, 1e-6);
  EXPECT_NEAR(h.records.focus_plane_record(1, 1), 2.0 + vr * time_at(0.1), 1e-7);
  const std::string out = h.output();
  EXPECT_NE(out.find("Ray   1 is stopped because it has hit an electrode at (x,z)=\n"), std::string::npos) << out;
  EXPECT_NE(out.find("At test plane  0.0000E+00*x + 1.0000E+00*z= 5.0000E+01, crossing number  1:\n"),
            std::string::npos)
      << out;
}

// Limits, the time limit and the stopping line end the ray with their
// messages.
TEST(EndOfStepTests, LimitsTimeAndStoppingLineEndTheRay) {
  const struct {
    const char* what;
    std::array<double, 8> limits;
    int stop_plane;
    const char* message;
  } cases[] = {
      {"upper z", {-1e10, -1e10, -1e30, -1e30, 1e10, 12.0, 1e30, 1e30}, 0,
       "Ray   1 is stopped because     z is higher than upper limit"},
      {"lower vr", {-1e10, -1e10, 1e5, -1e30, 1e10, 1e10, 1e30, 1e30}, 0,
       "Ray   1 is stopped because    vr is less than lower limit"},
      {"time", {-1e10, -1e10, -1e30, -1e30, 1e10, 1e10, 1e30, 1e30}, 0,
       "Ray   1 is stopped because maximum flight time exceeded"},
      {"stopping line", {-1e10, -1e10, -1e30, -1e30, 1e10, 1e10, 1e30, 1e30}, 1,
       "Ray is stopped because it has hit a stopping test plane."},
  };
  for (const auto& c : cases) {
    Harness h;
    UniformGap gap(0.0, -1000.0, 100.0);
    h.call.ray_limits = c.limits;
    h.call.final_time = 1.0e-4;
    h.call.stop_plane = c.stop_plane;
    h.call.test_planes = {{0.0, 1.0, 10.0, 0, 0, 0, 0, 0, 0, 0, -0.1}};
    ASSERT_EQ(h.run(gap, "set\n2.0, 0.0, 1.0, 2.0, 100.0, 0.0\nl\n"), "") << c.what;
    const std::string out = h.output();
    EXPECT_NE(out.find(std::string(c.message) + "\n"), std::string::npos) << c.what << "\n" << out;
    if (c.stop_plane == 1) {
      EXPECT_EQ(h.records.ray_end_table(2, 1), 10.0);
      EXPECT_EQ(h.records.plane_record(2, 1, 1), 10.0);
    }
  }
}

// A proton in V = A + B / rho with the circular-orbit energy at distance r0
// below the centre, at angle a to the tangent, moves on a Kepler ellipse of
// semi-major axis r0 and meets the axis on the far side of the centre at
// the distance r0 / (2 / cos^2 a - 1).
TEST(EndOfStepTests, SphericalAnalyserCrossingAtTheClosedFormDistance) {
  const double r0 = 10.0, zc = 20.0, B = -2000.0;
  for (double degrees : {0.0, 5.0, 10.0}) {
    Harness h;
    SphericalAnalyser field(-B / r0, B, zc);
    h.call.test_planes = {{1.0, 0.0, 0.0, 0, 0, 0, 0, 0, 0, 0, -0.1}};
    h.call.stop_plane = 1;
    // About 200 steps a turn: the crossing is interpolated through five
    // points of the ellipse.
    h.call.default_max_step = 2.0e-6;
    const double a = degrees * 3.14159265358979 / 180.0;
    const std::string line = fio::write(fio::Format("(1P,E22.15,',',E22.15,',',E22.15,',',E22.15,',',E22.15,',0.0')"),
                                        0.0, zc - r0, std::cos(a), std::sin(a), -B / (2.0 * r0));
    ASSERT_EQ(h.run(field, "set\n" + line + "\nl\n"), "") << degrees;
    const double expected = r0 / (2.0 / (std::cos(a) * std::cos(a)) - 1.0);
    EXPECT_EQ(h.records.plane_record(1, 1, 1), 0.0);
    EXPECT_NEAR(h.records.plane_record(2, 1, 1) - zc, expected, 1e-6 * expected) << degrees;
    const std::string out = h.output();
    EXPECT_NE(out.find("At test plane  1.0000E+00*r + 0.0000E+00*z= 0.0000E+00, crossing number  1:\n"),
              std::string::npos);
    // The first-line summary: its row ends with the crossing's r, z and
    // its angle to r.
    const std::size_t at = out.find("\nSummary information on rays at 1st test plane:\n Initial:");
    ASSERT_NE(at, std::string::npos) << out;
    const std::string row = out.substr(out.find('\n', out.find("angle to r     time", at)) + 1);
    double v[8];
    ASSERT_EQ(std::sscanf(row.c_str(), "%lf %lf %lf %lf %lf %lf %lf %lf", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5],
                          &v[6], &v[7]),
              8);
    EXPECT_EQ(v[4], 0.0);
    EXPECT_NEAR(v[5] - zc, expected, 1e-6 * expected);
  }
}

// A small run of two rays across the gap with two test lines, at print
// levels -1, 0 and 2, comma output and space charge: the crossing lines,
// the records at print level -1, the first-line summary, the summaries at
// every line and the total current.
TEST(SetEnd, CrossingLinesAndSummariesByPrintLevel) {
  for (int level : {-1, 0, 2}) {
    Harness h;
    UniformGap gap(0.0, -1000.0, 100.0);
    h.call.print_level = level;
    h.call.comma_output = 1;
    h.call.space_charge_on = 1;
    h.call.hit_test_on = 1;
    h.call.segments = {{0.0, 40.0, 3.0, 40.0}};
    h.call.final_time = 3.0e-4;
    h.call.test_planes = {{0.0, 1.0, 20.0, 0, 0, 0, 0, 0, 0, 0, -0.1}, {0.0, 1.0, 60.0, 0, 0, 0, 0, 0, 0, 0, -0.1}};
    ASSERT_EQ(h.run(gap, "set\n1.0, 0.0, 0.0, 1.0, 100.0, 0.5\n5.0, 0.0, 0.0, 1.0, 100.0, 0.25\nl\n"), "");
    const std::string out = h.output();
    // The crossing of z = 20 by both rays at r0, 300 eV, the time of the
    // parabola; ray 1 stops on the electrode at z = 40.
    const std::string summary =
        "\nSummary information on rays at 1st test plane:\n"
        " (at z =  2.0000E+01)\n"
        " Initial:                                      Final:\n"
        "    r          z      angle to z   energy         r        angle to z     extrap z   current     time\n"
        "(where \"extrap z\" is the extrapolated value of z at the axial cross-over)\n"
        " 1.000E+00, 0.000E+00, 0.000E+00, 1.000E+02, 1.000000E+00, 0.000000E+00, 1.000000E+10, 5.000000E-01, "
        "1.053959E-04\n"
        " 5.000E+00, 0.000E+00, 0.000E+00, 1.000E+02, 5.000000E+00, 0.000000E+00, 1.000000E+10, 2.500000E-01, "
        "1.053959E-04\n"
        "Total current (at 1st test plane) =  7.50E-01mA\n"
        "\n"
        "Summary information (final r,z(mm),vr,vz(m/s),E(eV),V,time(ms),current(mA)) on all test planes:\n"
        "Summary information for test plane number  1\n"
        " 1.000000E+00, 2.000000E+01, 0.000000E+00, 2.406069E+05, 3.000000E+02,-2.000000E+02, 1.053959E-04, "
        "5.000000E-01\n"
        "Summary information for test plane number  2\n" +
        // Above print level 0 a ray that stopped before the line shows its
        // hitting point there.
        std::string(level == 2 ? " 1.000000E+00, 4.000000E+01, 0.000000E+00, 3.106221E+05, 5.000000E+02,-4.000000E+02, "
                                 "1.779611E-04, 0.000000E+00\n"
                               : "") +
        "\n\n";
    const std::string crossing =
        "At test plane  0.0000E+00*r + 1.0000E+00*z= 2.0000E+01, crossing number  1:\n"
        " 1.00000E+00, 2.00000E+01, 0.00000E+00, 2.40607E+05, 3.00000E+02,-2.00000E+02, 1.05396E-04\n";
    const std::string hit = "Ray   1 is stopped because it has hit an electrode at (r,z)=\n   1.0000E+00   4.0000E+01\n";
    if (level == -1) {
      EXPECT_EQ(out,
                " 1.000000E+00, 2.000000E+01, 0.000000E+00, 1.000000E+00, 3.0000000E+02, 1.05396E-04, 5.00000E-01\n"
                " 1.000000E+00, 4.000000E+01, 0.000000E+00, 1.000000E+00, 5.0000000E+02, 1.77961E-04, 5.00000E-01\n"
                " 5.000000E+00, 2.000000E+01, 0.000000E+00, 1.000000E+00, 3.0000000E+02, 1.05396E-04, 2.50000E-01\n"
                " 5.000000E+00, 6.000000E+01, 0.000000E+00, 1.000000E+00, 7.0000000E+02, 2.36945E-04, 2.50000E-01\n"
                "  \n"
                "Total current (at 1st test plane) =  7.50E-01mA\n\n\n");
      continue;
    }
    EXPECT_NE(out.find(hit + (level == 2 ? "Cumulative number of ray steps is     21\n" : "") + crossing),
              std::string::npos)
        << level << "\n" << out;
    EXPECT_NE(out.find("Ray   2 is stopped because maximum flight time exceeded\n"), std::string::npos);
    ASSERT_GE(out.size(), summary.size());
    EXPECT_EQ(out.substr(out.size() - summary.size()), summary) << level << "\n" << out;
    // Print level 0 ends the ray with its final point, the hit point.
    EXPECT_NE(out.find(" 1.00000E+00, 4.00000E+01, 0.00000E+00, 3.10622E+05, 5.00000E+02,-4.00000E+02, 1.77961E-04\n"
                       "Ray   1 is stopped"),
              std::string::npos)
        << level;
  }
}

// A set with test lines in which no ray started stops the run, even at
// print level -1; without test lines nothing is checked.
TEST(SetEnd, NoRayStartedStopsTheRunOnlyWithTestLines) {
  for (bool with_lines : {true, false}) {
    Harness h;
    UniformGap gap(0.0, 1000.0, 100.0);
    h.call.print_level = -1;
    h.call.assumed_potential = 0.0;  // total energies: 100 eV is below the 500 V at z = 50
    h.call.voltages = {0.0, 1000.0};
    if (with_lines) h.call.test_planes = {{0.0, 1.0, 20.0, 0, 0, 0, 0, 0, 0, 0, -0.1}};
    const std::string error = h.run(gap, "set\n1.0, 50.0, 0.0, 1.0, 100.0, 0.0\nl\n");
    if (with_lines) {
      EXPECT_NE(error.find("All the rays have failed.\nAre there any rays?"), std::string::npos) << error;
    } else {
      EXPECT_EQ(error, "");
    }
  }
}

using rays2d_testing::RecordingDrawing;

// Every step is drawn as one line from its start to its end (z across, r
// up) in the colour of its ray; the steps join up; the line-count warning
// comes once.
TEST(StepDrawing, OneLinePerStepInTheRayColourAndTheWarningOnce) {
  Harness h;
  UniformGap gap(0.0, -1000.0, 100.0);
  RecordingDrawing drawing;
  h.call.drawing = &drawing;
  h.call.print_level = 1;
  h.call.final_time = 1.0e-4;
  h.records.ray_line_limit = 5;
  ASSERT_EQ(h.run(gap, "set\n1.0, 0.0, 0.0, 1.0, 100.0, 0.0\n2.0, 0.0, 0.0, 1.0, 100.0, 0.0\nl\n"), "");
  ASSERT_FALSE(drawing.lines.empty());
  std::size_t ray1 = 0;
  while (ray1 < drawing.lines.size() && drawing.lines[ray1].y1 == 1.0) ++ray1;
  ASSERT_GT(ray1, 2u);
  ASSERT_EQ(drawing.lines.size(), 2 * ray1) << "both rays take the same steps";
  for (std::size_t i = 0; i < drawing.lines.size(); ++i) {
    const auto& l = drawing.lines[i];
    EXPECT_EQ(l.colour, h.records.colours[i < ray1 ? 0 : 1 % h.records.colour_count]);
    EXPECT_EQ(l.y1, i < ray1 ? 1.0 : 2.0);
    if (i % ray1 == 0) EXPECT_EQ(l.x1, 0.0);
    else EXPECT_EQ(l.x1, drawing.lines[i - 1].x2);
    EXPECT_GT(l.x2, l.x1);
  }
  const std::string out = h.output();
  const std::string warning = "Warning\nThe number of ray data lines written to the ray output file\nexceeds        5\n";
  const std::size_t at = out.find(warning);
  ASSERT_NE(at, std::string::npos) << out;
  EXPECT_EQ(out.find(warning, at + 1), std::string::npos);
  EXPECT_LT(at, out.find("Ray number   2")) << "after the first ray";
}

// Electrode hits (up to 10 a ray) continue as secondaries of the energy
// letter's form with its value.
void secondaries_on_hits(Harness& h, char energy_letter, double energy_value) {
  h.call.hit_test_on = 1;
  h.call.hits_allowed = 10;
  h.call.secondaries_on = 1;
  h.call.secondaries.energy_letter = energy_letter;
  h.call.secondaries.energy_value = energy_value;
}

// The Poisson draw of the secondaries: its mean over 1e5 draws is the
// mean asked for, and it stands for whole particles of the ray's start
// current.
TEST(Secondaries, PoissonCountsHaveTheirMean) {
  RunRandom random;
  random.seed(1234);
  OneBasedTable<double> currents{2, 1, 1.0};
  currents(2, 1) = 0.5;  // the ray stands for half a starting particle
  const double lambda = 3.0;
  double sum = 0.0;
  const int draws = 100000;
  for (int i = 0; i < draws; ++i) {
    const double n = FNMBR_POISSON(lambda, currents, 1, random);
    EXPECT_EQ(n * 0.5, std::round(n * 0.5));
    sum += n;
  }
  EXPECT_NEAR(sum / draws, lambda, 0.01 * lambda);
}

// A 100 eV proton hits the plate z = 5 in a field-free region and goes on
// as a secondary of 10 eV along the normal, back towards its start, with
// twice its current; a random energy with a seed gives the same ray twice.
TEST(Secondaries, SecondaryLeavesAlongTheNormalWithItsEnergyAndCurrent) {
  std::vector<double> first_end;
  for (char letter : {'c', 'r', 'r'}) {
    Harness h;
    UniformGap none(0.0, 0.0, 100.0);
    secondaries_on_hits(h, letter, 10.0);
    h.call.secondaries.energy_min = 5.0;
    h.call.secondaries.energy_max = 15.0;
    h.call.secondaries.direction_letter = 'n';
    h.call.secondaries.current_factor = 2.0;
    h.call.secondaries.random_seed = 77.0;
    h.call.segments = {{0.0, 5.0, 10.0, 5.0}};
    h.call.ray_limits[1] = -1.0;  // lower z
    h.call.print_level = 0;
    ASSERT_EQ(h.run(none, "set\n1.0, 0.0, 1.0, 4.0, 100.0, 0.5\nl\n"), "");
    const std::string out = h.output();
    EXPECT_NE(out.find("Current after collision =  1.00E+00\n"), std::string::npos) << out;
    EXPECT_NEAR(h.records.ray_current(2, 1), 1.0, 1e-12);
    // The ray ends below z = -1 at the r of the hit, moving straight down.
    EXPECT_NE(out.find("Ray   1 is stopped because     z is less than lower limit"), std::string::npos) << out;
    const std::string tail = out.substr(out.find("Current after collision"));
    double values[7];
    const std::size_t at = tail.find('\n') + 1;
    ASSERT_EQ(std::sscanf(tail.c_str() + at, "%lf %lf %lf %lf %lf %lf %lf", &values[0], &values[1], &values[2],
                          &values[3], &values[4], &values[5], &values[6]),
              7);
    EXPECT_NEAR(values[0], 1.0 + 5.0 / 4.0, 1e-4) << "the hit point";
    EXPECT_NEAR(values[1], 5.0, 1e-4);
    EXPECT_EQ(values[2], 0.0);
    const double E = values[4];
    if (letter == 'c') EXPECT_NEAR(E, 10.0, 1e-9);
    else EXPECT_TRUE(E >= 5.0 && E < 15.0) << E;
    EXPECT_NEAR(values[3], -proton_speed(E), 1e-3 * proton_speed(E));
    if (letter == 'r') {
      if (first_end.empty()) first_end.assign(values, values + 7);
      else EXPECT_EQ(std::vector<double>(values, values + 7), first_end) << "the seed repeats the ray";
    }
  }
}

// Electrode hits of straight rays in a field-free region: through the
// common end of two segments (one crossing, the ray stops there), on the
// z image of a segment, and from a start on an electrode (not a hit).
TEST(EndOfStepTests, HitsAtAVertexOnAnImageAndFromAnElectrode) {
  const struct {
    const char* what;
    std::vector<SegmentEnds2D> segments;
    int reflect_z;
    const char* ray;
    double r, z;  // the hit, or r > 1e9 for none
  } cases[] = {
      {"vertex", {{0.0, 5.0, 2.0, 5.0}, {2.0, 5.0, 2.0, 9.0}}, 0, "1.0, 0.0, 1.0, 5.0, 100.0, 0.0", 2.0, 5.0},
      {"z image", {{0.0, 5.0, 10.0, 5.0}}, 1, "1.0, 0.0, 1.0, -4.0, 100.0, 0.0", 1.0 + 5.0 / 4.0, -5.0},
      {"starts on it", {{0.0, 0.0, 10.0, 0.0}}, 0, "1.0, 0.0, 1.0, 4.0, 100.0, 0.0", 1e10, 0.0},
  };
  for (const auto& c : cases) {
    Harness h;
    UniformGap none(0.0, 0.0, 100.0);
    h.call.geometry_kind = 'p';
    h.call.hit_test_on = 1;
    h.call.segments = c.segments;
    h.call.reflect_z = c.reflect_z;
    h.call.final_time = 1.0e-4;
    ASSERT_EQ(h.run(none, std::string("set\n") + c.ray + "\nl\n"), "") << c.what;
    if (c.r > 1e9) {
      EXPECT_EQ(h.records.ray_end_table(1, 1), not_set) << c.what;
      EXPECT_NE(h.output().find("maximum flight time exceeded"), std::string::npos) << c.what;
    } else {
      EXPECT_NEAR(h.records.ray_end_table(1, 1), c.r, 1e-9) << c.what;
      EXPECT_NEAR(h.records.ray_end_table(2, 1), c.z, 1e-9) << c.what;
    }
  }
}

// The third crossing of the line through the centre of a circular orbit
// is recorded with the multiple-crossing start 0.1 - 3: the orbit is back
// at (r0, zc) after a turn and a quarter.
TEST(EndOfStepTests, MultipleCrossingOptionRecordsTheThirdCrossing) {
  const double r0 = 10.0, zc = 20.0, B = -2000.0;
  Harness h;
  SphericalAnalyser field(-B / r0, B, zc);
  h.call.default_max_step = 2.0e-6;
  h.call.final_time = 8.0e-4;
  h.call.test_planes = {{0.0, 1.0, zc, 0, 0, 0, 0, 0, 0, 0, 0.1 - 3.0}};
  const std::string line = fio::write(fio::Format("('0.0,',F6.2,', 1.0, 0.0,',F8.3,', 0.0')"), zc - r0, -B / (2.0 * r0));
  ASSERT_EQ(h.run(field, "set\n" + line + "\nl\n"), "");
  EXPECT_EQ(h.records.plane_record(2, 1, 1), zc);
  EXPECT_NEAR(h.records.plane_record(1, 1, 1), r0, 1e-5 * r0);
  EXPECT_NE(h.output().find("At test plane  0.0000E+00*r + 1.0000E+00*z= 2.0000E+01, crossing number  3:\n"),
            std::string::npos)
      << h.output();
}

// With electrodes, test lines and the summaries, rays traced side by side
// on 1 and 8 threads give the serial run's ray output file, records and
// drawing.
TEST(EndOfStepTests, SideBySideRunsAreTheSerialOne) {
  std::string data = "set\n";
  for (int k = 0; k < 12; ++k)
    data += std::to_string(0.5 + 0.25 * k) + ", 0.0, " + std::to_string(0.1 * k) + ", 1.0, 100.0, 0.5\n";
  data += "l\n";
  struct Result {
    std::string out;
    std::vector<RecordingDrawing::Line> lines;
    std::vector<double> ends;
  };
  auto trace = [&](bool parallel, int threads) {
    Harness h;
    h.session.flags.batch_mode = 1;
    h.call.print_level = 1;
    h.call.space_charge_on = 1;
    h.call.hit_test_on = 1;
    h.call.segments = {{0.0, 40.0, 2.5, 40.0}, {4.0, 0.0, 4.0, 100.0}};
    h.call.test_planes = {{0.0, 1.0, 20.0, 0, 0, 0, 0, 0, 0, 0, -0.1}, {0.0, 1.0, 60.0, 0, 0, 0, 0, 0, 0, 0, -0.1}};
    h.call.trace_in_parallel = parallel;
    h.call.make_worker_fields = [] { return std::make_unique<UniformGap>(0.0, -1000.0, 100.0); };
    RecordingDrawing drawing;
    h.call.drawing = &drawing;
    UniformGap gap(0.0, -1000.0, 100.0);
    omp_set_num_threads(threads);
    Result r;
    EXPECT_EQ(h.run(gap, data), "");
    r.out = h.output();
    r.lines = drawing.lines;
    for (int k = 1; k <= 12; ++k)
      for (int v = 1; v <= 7; ++v) r.ends.push_back(h.records.ray_end_table(v, k));
    return r;
  };
  const Result serial = trace(false, 1);
  EXPECT_NE(serial.out.find("has hit an electrode"), std::string::npos);
  EXPECT_NE(serial.out.find("Total current (at 1st test plane) ="), std::string::npos);
  for (int threads : {1, 8}) {
    const Result side = trace(true, threads);
    EXPECT_EQ(side.out, serial.out) << threads;
    EXPECT_EQ(side.ends, serial.ends) << threads;
    ASSERT_EQ(side.lines.size(), serial.lines.size()) << threads;
    for (std::size_t i = 0; i < side.lines.size(); ++i) {
      EXPECT_EQ(side.lines[i].x1, serial.lines[i].x1);
      EXPECT_EQ(side.lines[i].y2, serial.lines[i].y2);
      EXPECT_EQ(side.lines[i].colour, serial.lines[i].colour);
    }
  }
}

// The Lambert (cosine) law of the secondaries' directions over many draws:
// the polar angle theta from the surface normal has P(theta <= t) =
// sin^2 t and mean cos(theta) 2/3, the angle about the normal is uniform,
// the speed is kept and every secondary leaves the surface. The frame is
// that of the hit point's azimuth in r-z systems (the rate slot phirate,
// r phirate the azimuthal speed) and that of azimuth 0 in planar ones (the
// rate slot vy).
TEST(Secondaries, LambertDirectionsFollowTheCosineLaw) {
  const struct {
    char kind;
    double r, phi, nr, nz;
  } cases[] = {{'c', 5.0, 0.7, 0.0, 1.0}, {'c', 2.0, -2.5, 0.6, -0.8}, {'p', -3.0, 0.4, -1.0, 0.0}};
  for (const auto& c : cases) {
    RunRandom random;
    random.seed(4321);
    const double s = 2.0e5;
    const int draws = 200000;
    double sum_cos = 0.0, sum_about = 0.0;
    const std::array<double, 4> t{0.3, 0.7, 1.0, 1.3};
    std::array<int, 4> below{};
    for (int i = 0; i < draws; ++i) {
      const LambertVelocity2D v = lambert_velocity_2d(c.kind, c.r, c.phi, c.nr, c.nz, s, random);
      const double azimuthal = c.kind == 'c' ? c.r * v.rate : v.rate;
      ASSERT_NEAR(v.vr * v.vr + v.vz * v.vz + azimuthal * azimuthal, s * s, 1e-9 * s * s) << c.kind;
      const double cos_theta = (v.vr * c.nr + v.vz * c.nz) / s;
      ASSERT_GT(cos_theta, 0.0) << "leaves the surface";
      sum_cos += cos_theta;
      // The in-plane tangent component is symmetric about the normal.
      sum_about += (v.vr * c.nz - v.vz * c.nr) / s;
      const double theta = std::acos(std::min(1.0, cos_theta));
      for (std::size_t j = 0; j < t.size(); ++j) below[j] += theta <= t[j] ? 1 : 0;
    }
    EXPECT_NEAR(sum_cos / draws, 2.0 / 3.0, 0.003) << c.kind << c.r;
    EXPECT_NEAR(sum_about / draws, 0.0, 0.005) << c.kind << c.r;
    for (std::size_t j = 0; j < t.size(); ++j)
      EXPECT_NEAR(static_cast<double>(below[j]) / draws, std::pow(std::sin(t[j]), 2), 0.005) << c.kind << t[j];
  }
}

// A 100 eV proton meets the plate z = 5 and goes on as a 10 eV secondary by
// the Lambert law: the ray turns non-meridional with its header, starts on
// the surface at the hit point with its energy, leaves the plate and keeps
// 10 eV in the field-free region; with the same seed it is the same ray.
// Hitting a wall at negative r (the image of r = 3), it starts at |r| and
// azimuth pi, moving towards the axis, that is back into the tube.
TEST(Secondaries, LambertSecondaryStartsOnTheSurfaceAndLeavesIt) {
  const struct {
    const char* what;
    std::vector<SegmentEnds2D> segments;
    int reflect_r;
    const char* ray;
    double r, z;  // the hit point
  } cases[] = {
      {"plate", {{0.0, 5.0, 10.0, 5.0}}, 0, "1.0, 0.0, 1.0, 4.0, 100.0, 0.5", 1.0 + 5.0 / 4.0, 5.0},
      {"plate again", {{0.0, 5.0, 10.0, 5.0}}, 0, "1.0, 0.0, 1.0, 4.0, 100.0, 0.5", 1.0 + 5.0 / 4.0, 5.0},
      {"wall image", {{3.0, 0.0, 3.0, 10.0}}, 1, "0.5, 0.0, -1.0, 1.0, 100.0, 0.5", 3.0, 3.5},
  };
  std::string first_run;
  for (const auto& c : cases) {
    Harness h;
    UniformGap none(0.0, 0.0, 100.0);
    secondaries_on_hits(h, 'c', 10.0);
    h.call.secondaries.direction_letter = 'r';
    h.call.secondaries.random_seed = 77.0;
    h.call.segments = c.segments;
    h.call.reflect_r = c.reflect_r;
    h.call.ray_limits[1] = -1.0;  // lower z
    h.call.ray_limits[5] = 12.0;  // upper z
    h.call.ray_limits[4] = 20.0;  // upper r
    h.call.final_time = 1.0e-2;
    h.call.print_level = 0;
    ASSERT_EQ(h.run(none, std::string("set\n") + c.ray + "\nl\n"), "") << c.what;
    const std::string out = h.output();
    ASSERT_NE(out.find("Lambert angular distribution, so non-meridional parameters used:\n"), std::string::npos)
        << c.what << out;
    const std::string tail = out.substr(out.find("Current after collision"));
    double v[7];
    const std::size_t at = tail.find('\n') + 1;
    ASSERT_EQ(std::sscanf(tail.c_str() + at, "%lf %lf %lf %lf %lf %lf %lf", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5],
                          &v[6]),
              7)
        << c.what;
    EXPECT_NEAR(v[0], c.r, 1e-4) << c.what << " on the surface";
    EXPECT_NEAR(v[1], c.z, 1e-4) << c.what;
    EXPECT_NEAR(v[4], 10.0, 1e-9) << c.what;
    if (c.reflect_r == 0) EXPECT_LT(v[3], 0.0) << c.what << " away from the plate";
    else EXPECT_LT(v[2], 0.0) << c.what << " towards the axis";
    EXPECT_EQ(out.find("has hit an electrode"), std::string::npos) << c.what << out;
    // The last step line (r cos(phi), r, z, phi, vr, vz, vphi, energy, ...)
    // keeps the secondary's energy, inside the tube for the wall.
    const std::size_t stop = out.rfind("Ray   1 is stopped because");
    ASSERT_NE(stop, std::string::npos) << c.what << out;
    const std::size_t last = out.rfind('\n', stop - 2) + 1;
    double w[10];
    ASSERT_EQ(std::sscanf(out.c_str() + last, "%lf %lf %lf %lf %lf %lf %lf %lf %lf %lf", &w[0], &w[1], &w[2], &w[3],
                          &w[4], &w[5], &w[6], &w[7], &w[8], &w[9]),
              10)
        << c.what << out;
    EXPECT_NEAR(w[0], w[1] * std::cos(w[3]), 1e-4 * w[1]) << c.what;
    EXPECT_NEAR(w[7], 10.0, 1e-6) << c.what;
    EXPECT_NEAR(w[4] * w[4] + w[5] * w[5] + w[6] * w[6], std::pow(proton_speed(10.0), 2), 1e-6 * 2e9) << c.what;
    if (c.reflect_r == 1) {
      EXPECT_LE(w[1], 3.0 + 1e-6) << c.what;
    }
    // The header follows the collision's lines.
    EXPECT_LT(out.find("Current after collision"), out.find("Lambert angular")) << c.what;
    if (std::string(c.what) == "plate") first_run = out;
    if (std::string(c.what) == "plate again") {
      EXPECT_EQ(out, first_run) << "the seed repeats the ray";
    }
  }
}

// Secondaries of their own kind: a 100 eV proton hits the plate z = 5 and
// goes on as an electron of 10 eV along the normal, at the electron's speed
// and with a negative current; the next ray of the set is a proton again.
TEST(Secondaries, SecondaryOfItsOwnKindTakesItsChargeAndMass) {
  Harness h;
  UniformGap none(0.0, 0.0, 100.0);
  secondaries_on_hits(h, 'c', 10.0);
  h.call.secondaries.direction_letter = 'n';
  h.call.secondaries.particle_differs = 1;
  h.call.secondaries.charge_number = -1.0;
  h.call.secondaries.mass_number = 1.0 / 1822.858;
  h.call.segments = {{0.0, 5.0, 10.0, 5.0}};
  h.call.ray_limits[1] = -1.0;  // lower z
  h.call.print_level = 0;
  ASSERT_EQ(h.run(none, "set\n1.0, 0.0, 1.0, 4.0, 100.0, 0.5\n2.0, 0.0, 1.0, 4.0, 100.0, 0.5\nl\n"), "");
  const std::string out = h.output();
  const double electron = std::sqrt(2.0 * elementary_charge * 10.0 / electron_mass);
  std::size_t from = 0;
  for (int ray = 1; ray <= 2; ++ray) {
    const std::size_t at = out.find("Current after collision = -5.00E-01\n", from);
    ASSERT_NE(at, std::string::npos) << ray << out;
    // The arrival (the line before) is the proton's; the start after it the
    // electron's.
    const std::size_t before = out.rfind('\n', at - 2) + 1;
    double a[7], b[7];
    ASSERT_EQ(std::sscanf(out.c_str() + before, "%lf %lf %lf %lf %lf %lf %lf", &a[0], &a[1], &a[2], &a[3], &a[4],
                          &a[5], &a[6]),
              7);
    const std::size_t after = out.find('\n', at) + 1;
    ASSERT_EQ(std::sscanf(out.c_str() + after, "%lf %lf %lf %lf %lf %lf %lf", &b[0], &b[1], &b[2], &b[3], &b[4],
                          &b[5], &b[6]),
              7);
    EXPECT_NEAR(a[3], 4.0 / std::sqrt(17.0) * proton_speed(100.0), 1e-5 * proton_speed(100.0)) << ray;
    EXPECT_NEAR(b[3], -electron, 1e-5 * electron) << ray;
    EXPECT_NEAR(b[4], 10.0, 1e-9) << ray;
    from = after;
  }
  EXPECT_NEAR(h.records.ray_current(2, 1), -0.5, 1e-12);
}

}  // namespace
}  // namespace tyx::rays2d_step_testing
