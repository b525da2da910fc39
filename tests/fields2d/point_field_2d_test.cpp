// The point potentials and fields of tyx2d around the segment sums: the
// near-electrode correction, the virtual cathode segments, the small field
// components, the stand-ins that stop the run, and the Gauss-Jordan solver.
#include "fields2d/point_field_2d.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "charge_run_2d.hpp"
#include "fields2d/gauss_jordan.hpp"

namespace tyx::fields2d {
namespace {

using testing::arc;
using testing::ChargeRun2d;
using testing::line;

// A point on a lone segment with the correction on takes the electrode's
// voltage (the applied voltage plus the offset), also on its image across an
// anti-symmetric plane (with the sign of the image); with the correction
// off it is the segment sum plus the offset.
TEST(PointField2d, PointOnASegmentTakesTheElectrodePotential) {
  ChargeRun2d run('c', 1, -1, 1e-5);
  run.add(line(2.0, 1.0, 2.5, 2.0, 1));
  run.add(line(8.0, 5.0, 8.0, 7.0, 1, 2));
  const int n = run.solve(2);
  run.voltages.voltage(1) = 240.0;
  run.voltages.voltage(2) = -30.0;
  run.field_records.potential_offset = 10.0;
  std::vector<double> q(static_cast<std::size_t>(n));
  superpose_unit_charges_2d(run.charge.unit_charges, n, std::vector<double>{240.0, -30.0}, q);
  // A quarter along the segment: away from its collocation point the
  // segment sum misses the electrode's voltage.
  const Point2d on{2.125, 1.25};
  const double raw = CALC_V(run.field, on, n, q, 0) + 10.0;
  ASSERT_GT(std::fabs(raw - 250.0), 0.1);
  run.field_records.near_electrode_correction = 0;
  EXPECT_EQ(POTENTIAL(run.field, 'd', on, n, q, {0, 0}, 0), raw);
  run.field_records.near_electrode_correction = 1;
  EXPECT_NEAR(POTENTIAL(run.field, 'd', on, n, q, {0, 0}, 0), 250.0, 1e-9);
  EXPECT_NEAR(POTENTIAL(run.field, 'd', {2.125, -1.25}, n, q, {0, 0}, 0), -250.0, 1e-9);
  // Far from every segment nothing changes.
  EXPECT_EQ(POTENTIAL(run.field, 'd', {5.0, 3.0}, n, q, {0, 0}, 0), CALC_V(run.field, {5.0, 3.0}, n, q, 0) + 10.0);
  // Just off the segment the correction takes most of the miss away.
  const Point2d off{2.125 - 0.004, 1.25 + 0.002};
  const double near = POTENTIAL(run.field, 'd', off, n, q, {0, 0}, 0);
  EXPECT_LT(std::fabs(near - 250.0), 0.5 * std::fabs(CALC_V(run.field, off, n, q, 0) + 10.0 - 250.0));
}

// A segment with a voltage gradient: on it the corrected potential is the
// linear voltage between the application points.
TEST(PointField2d, CorrectionFollowsTheVoltageGradient) {
  ChargeRun2d run('c', 1, 0, 1e-5);
  testing::Electrode2d e = line(3.0, 0.0, 3.0, 4.0, 1);
  e.v1 = 1, e.v2 = 2, e.p1 = 0.0, e.p2 = 4.0, e.direction = 2;
  run.add(e);
  const int n = run.solve(2);
  run.voltages.voltage(1) = 100.0;
  run.voltages.voltage(2) = 300.0;
  run.field_records.near_electrode_correction = 1;
  std::vector<double> q(static_cast<std::size_t>(n));
  superpose_unit_charges_2d(run.charge.unit_charges, n, std::vector<double>{100.0, 300.0}, q);
  EXPECT_NEAR(POTENTIAL(run.field, 'd', {3.0, 2.0}, n, q, {0, 0}, 0), 200.0, 1e-9);
  EXPECT_NEAR(POTENTIAL(run.field, 'd', {3.0, 1.0}, n, q, {0, 0}, 0), 150.0, 1e-9);
  EXPECT_NEAR(POTENTIAL(run.field, 'd', {3.0, 3.5}, n, q, {0, 0}, 0), 275.0, 1e-9);
}

// The virtual cathode segments follow the ordinary ones: k < 0 sums them
// alone, k = 0 adds them while they are in use.
TEST(PointField2d, VirtualCathodeSegmentsAreSummedSeparately) {
  ChargeRun2d run('c', 1, 0, 1e-4);
  run.add(line(2.0, 0.0, 2.0, 1.0, 1));
  run.add(line(3.0, 0.0, 3.0, 1.0, 1));
  run.add(line(4.0, 0.0, 4.0, 1.0, 1));
  run.subdivide();
  const std::vector<double> q{1e-10, 2e-10, 3e-10};
  const Point2d p{1.0, 3.0};
  const double v1 = CALC_V(run.field, p, 1, q, 1) * q[0];
  const double v2 = CALC_V(run.field, p, 1, q, 2) * q[1];
  const double v3 = CALC_V(run.field, p, 1, q, 3) * q[2];
  EXPECT_NEAR(CALC_V(run.field, p, 1, q, 0), v1, 1e-12 * std::fabs(v1));
  EXPECT_EQ(CALC_V(run.field, p, 1, q, -1), 0.0);  // no virtual segments
  CathodeCounts2d& c = run.field_records.cathode;
  c.cathode_flag = 1, c.virtual_flag = 1, c.cathode_segments = 1, c.virtual_per_segment = 2;
  EXPECT_NEAR(CALC_V(run.field, p, 1, q, 0), v1 + v2 + v3, 1e-12 * std::fabs(v1 + v2 + v3));
  EXPECT_NEAR(CALC_V(run.field, p, 1, q, -1), v2 + v3, 1e-12 * std::fabs(v2 + v3));
  Point2d E1{}, E2{};
  CALC_E(run.field, p, E1, 1, q, 1);
  CALC_E(run.field, p, E2, 1, q, 2);
  EXPECT_NE(E1[1], E2[1]);  // the switch of 2 includes the virtual segments
}

// A component below 1e-10 of the larger one is set to 0; a method letter
// other than 'd' and 'm' gives 0 and leaves the field as it was.
TEST(PointField2d, NegligibleComponentsAndUnknownMethods) {
  ChargeRun2d run('p', 0, 0, 1e-5, 2.0);
  run.add(line(-1.0, 1.0, 1.0, 1.0, 10));
  const int n = run.solve();
  const Point2d p{1e-13, 0.0};
  Point2d raw{};
  CALC_E(run.field, p, raw, n, run.charges(1), 0);
  ASSERT_NE(raw[0], 0.0);
  ASSERT_LT(std::fabs(raw[0]), 1e-10 * std::fabs(raw[1]));
  Point2d E{};
  std::vector<double> q(run.charges(1).begin(), run.charges(1).begin() + n);
  ELECFIELD(run.field, 'd', p, E, n, q, {0, 0}, 0);
  EXPECT_EQ(E[0], 0.0);
  EXPECT_EQ(E[1], raw[1]);
  Point2d kept{7.0, 8.0};
  ELECFIELD(run.field, 'M', p, kept, n, q, {0, 0}, 0);
  EXPECT_EQ(kept, (Point2d{7.0, 8.0}));
  EXPECT_EQ(POTENTIAL(run.field, 'M', p, n, q, {0, 0}, 0), 0.0);
}

// What a sum cannot evaluate stops the run with a message, never a silent
// direct sum: the space charge of the rays before it is formed, and the
// user time dependence without its plug-in.
TEST(PointField2d, MissingServicesStopTheRun) {
  struct Case {
    const char* name;
    std::function<void(ChargeRun2d&, std::vector<double>&)> call;
    const char* text;
  };
  const std::vector<Case> cases = {
      {"space-charge potential",
       [](ChargeRun2d& r, std::vector<double>& q) { POTENTIAL(r.field, 'd', {1, 1}, 1, q, {0, 0}, 1); },
       "The potential of the ray space charge\nhas not been formed for this evaluation"},
      {"space-charge field",
       [](ChargeRun2d& r, std::vector<double>& q) {
         Point2d E{};
         ELECFIELD(r.field, 'd', {1, 1}, E, 1, q, {0, 0}, 1);
       },
       "The field of the ray space charge\nhas not been formed for this evaluation"},
      {"user time dependence",
       [](ChargeRun2d& r, std::vector<double>& q) {
         r.field_records.near_electrode_correction = 1;
         r.field_records.time_letter = 't';
         POTENTIAL(r.field, 'd', {1, 1}, 1, q, {0, 0}, 0);
       },
       "Stopped because of an error in User-supplied\nroutine for time-dependent voltages"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ChargeRun2d run('c', 1, 0, 1e-4);
    run.add(line(2.0, 0.0, 2.0, 1.0, 1));
    run.subdivide();
    std::vector<double> q{1e-10};
    EXPECT_THROW(c.call(run, q), RunAborted);
    ASSERT_EQ(run.ui.error_texts.size(), 1u);
    EXPECT_EQ(run.ui.error_texts[0].rfind(c.text, 0), 0u) << run.ui.error_texts[0];
    EXPECT_EQ(run.session.flags.abort_run, 1);
  }
}

// Gauss-Jordan with full pivoting inverts the matrix and solves the
// right-hand sides; a singular matrix ends the program with its stop box.
TEST(GaussJordan2d, InvertsAndSolvesOrStops) {
  Session session;
  // Column storage, leading dimension 4 for a 3 x 3 system.
  const std::vector<std::vector<double>> M{{2.0, 1.0, -1.0}, {-3.0, -1.0, 2.0}, {-2.0, 1.0, 2.0}};
  std::vector<double> a(16, 0.0), b(8, 0.0);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) a[static_cast<std::size_t>(i + 4 * j)] = M[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)];
  const double rhs[2][3] = {{8.0, -11.0, -3.0}, {1.0, 0.0, 0.0}};
  for (int k = 0; k < 2; ++k)
    for (int i = 0; i < 3; ++i) b[static_cast<std::size_t>(i + 4 * k)] = rhs[k][i];
  GAUSSJ(session, a, 3, 4, b, 2, 2);
  EXPECT_NEAR(b[0], 2.0, 1e-14);
  EXPECT_NEAR(b[1], 3.0, 1e-14);
  EXPECT_NEAR(b[2], -1.0, 1e-14);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      double s = 0.0;
      for (int k = 0; k < 3; ++k) s += M[static_cast<std::size_t>(i)][static_cast<std::size_t>(k)] * a[static_cast<std::size_t>(k + 4 * j)];
      EXPECT_NEAR(s, i == j ? 1.0 : 0.0, 1e-14);
    }
  // The second right-hand side is the first column of the inverse.
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(b[static_cast<std::size_t>(4 + i)], a[static_cast<std::size_t>(i)], 1e-14);

  test::RecordingUserInterface ui;
  Session stopped(ui);
  std::vector<double> s{1.0, 2.0, 2.0, 4.0};  // rows (1, 2) and (2, 4)
  std::vector<double> sb{1.0, 1.0};
  EXPECT_THROW(GAUSSJ(stopped, s, 2, 2, sb, 1, 1), RunAborted);
  ASSERT_EQ(ui.error_texts.size(), 1u);
  EXPECT_EQ(ui.error_texts[0], "Singular matrix, reason unknown.");
}

}  // namespace
}  // namespace tyx::fields2d
