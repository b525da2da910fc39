// Subdivision of lines, arcs and users-equation curves into ring and strip
// segments, with their kernel constants, checked against closed forms.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "common/whole_numbers.hpp"
#include "geometry2d/segment_subdivision.hpp"
#include "tests/geometry2d/segment_table_harness.hpp"

namespace tyx::geometry2d::test {
namespace {

// Puts electrode records into a segment table, subdivides them, and checks the segment records
// that take their place: ends, lengths, copied electrode data and the kernel constants in slots 18
// to 21. SegmentTableRun carries the state: add fills the next record from index 1, run overwrites
// the same table and sets the segment count, and indexing reads the result, so electrodes must be
// added before run. Geometry kind 'p' leads to strip constants, the other kind used here to ring
// constants, which need a mid-point off the axis. STRETCH_SEGMENT and ring_kernel_constants are
// also called directly, without a table.
constexpr double pi = std::numbers::pi;

// For positive t the ends stand at (s/N)^t of the length: t = 2 and N = 4 put the first at 10/16 =
// 0.625. A negative t applies the law from the far end, so -2 gives 10 - 10 x (3/4)^2 = 4.375. The
// case 102 uses the power 2 from both ends towards the middle: 5 x (1/2)^2 = 1.25, and its mirror
// image 8.75.
TEST(SegmentSubdivision, PowerLawEndsOfAStraightLine) {
  const struct {
    double t;
    std::vector<double> z;
  } cases[] = {
      {1.0, {0.0, 2.5, 5.0, 7.5, 10.0}},
      {2.0, {0.0, 0.625, 2.5, 5.625, 10.0}},
      {-2.0, {0.0, 4.375, 7.5, 9.375, 10.0}},
      {102.0, {0.0, 1.25, 5.0, 8.75, 10.0}},
  };
  for (const auto& c : cases) {
    SegmentTableRun sub;
    // The line runs along the axis, where a ring segment is refused (see LineAlongTheAxis below),
    // so the case needs the planar kind.
    sub.records.geometry_kind = 'p';
    sub.add({electrode_type::straight, 0.0, 0.0, 0.0, 10.0, 4, c.t});
    ASSERT_TRUE(sub.run()) << sub.ui.error_text();
    EXPECT_EQ(sub.segments, 4);
    // z_ends returns N + 1 values, the first end of segment 1 and then the second end of each
    // segment, so 4 segments are compared at 5 points.
    const std::vector<double> z = sub.z_ends(1, 4);
    for (std::size_t s = 0; s < z.size(); ++s) EXPECT_NEAR(z[s], c.z[s], 1e-12) << "t " << c.t << " end " << s;
    for (int s = 1; s <= 4; ++s) {
      EXPECT_DOUBLE_EQ(sub[s](el::first_end), 0.0);
      EXPECT_NEAR(sub[s](el::length), sub[s](el::second_end + 1) - sub[s](el::first_end + 1), 1e-12);
      EXPECT_DOUBLE_EQ(sub[s](el::unit_vector + 1), 1.0);
    }
  }
}

// Subdivision works in place, so records further on must not be overwritten before they are read.
// Here electrode 2 ends at index 4, and electrode 3 moves from index 3 to indices 5 and 6.
TEST(SegmentSubdivision, SegmentRecordsCopyTheElectrodeAndFollowEachOther) {
  SegmentTableRun sub;
  sub.add({electrode_type::straight, 3.0, 0.0, 3.0, 6.0, 3, 1.0});
  sub.add({electrode_type::straight, 4.0, 1.0, 8.0, 1.0, 1, 2.0});
  sub.add({electrode_type::straight, 5.0, 2.0, 5.0, 4.0, 2, 1.0});
  ASSERT_TRUE(sub.run()) << sub.ui.error_text();
  EXPECT_EQ(sub.segments, 6);
  // Entry 0 is a filler because segment numbers start at 1. The rest shows electrodes 1, 2 and 3
  // giving 3, 1 and 2 segments; the position slot then names the electrode a segment came from.
  const int electrode_of[] = {0, 1, 1, 1, 2, 3, 3};
  for (int s = 1; s <= 6; ++s) {
    const SegmentRecord& r = sub[s];
    EXPECT_EQ(whole(r(el::position)), electrode_of[s]) << s;
    EXPECT_DOUBLE_EQ(r(el::type_code), electrode_type::straight);
    // Each segment now counts as one undivided piece, held as a real slightly above the whole
    // number. Its subdivision type is 1.0 as well, even for electrode 2, which was added with type
    // 2.0.
    EXPECT_DOUBLE_EQ(r(el::subdivisions), 1.1);
    EXPECT_DOUBLE_EQ(r(el::subdivision_type), 1.0);
    EXPECT_EQ(whole(r(el::first_voltage)), 1);
    EXPECT_EQ(whole(r(el::second_voltage)), 2);
    EXPECT_DOUBLE_EQ(r(el::first_application), 3.5);
    EXPECT_DOUBLE_EQ(r(el::second_application), 4.5);
    EXPECT_EQ(whole(r(el::application_direction)), 2);
    EXPECT_DOUBLE_EQ(r(el::radius), straight_radius);
    EXPECT_DOUBLE_EQ(r(el::centre), 0.0);
  }
  // One subdivision keeps the electrode's ends.
  EXPECT_DOUBLE_EQ(sub[4](el::first_end), 4.0);
  EXPECT_DOUBLE_EQ(sub[4](el::second_end), 8.0);
  // The mid-point slot starts with the radial coordinate, here (4 + 8) / 2.
  EXPECT_DOUBLE_EQ(sub[4](el::mid_point), 6.0);
  EXPECT_DOUBLE_EQ(sub[4](el::length), 4.0);
  EXPECT_DOUBLE_EQ(sub[6](el::second_end + 1), 4.0);
  // One progress display serves the whole run; it must be closed, and its last fraction must be
  // exactly 1.0.
  ASSERT_EQ(sub.ui.progress.size(), 1u);
  EXPECT_EQ(sub.ui.progress[0]->caption, "Subdividing");
  EXPECT_EQ(sub.ui.progress[0]->status, "Dividing electrodes into segments");
  EXPECT_TRUE(sub.ui.progress[0]->closed);
  EXPECT_EQ(sub.ui.progress[0]->fractions.back(), 1.0);
}

TEST(SegmentSubdivision, QuarterCircleEndsLieOnTheCircle) {
  for (const double type : {electrode_type::arc_without_inscribing, electrode_type::arc}) {
    SegmentTableRun sub;
    sub.add({type, 0.0, 10.0, 10.0, 0.0, 4, 1.0});
    ASSERT_TRUE(sub.run()) << sub.ui.error_text();
    // The plain arc type moves its ends outwards. The 16 is the number of segments a full circle
    // would have, 4 for this quarter, so the radius becomes 10 x (1 + 3.91 / 256), about 10.153.
    // Even the electrode's own two ends move.
    const double radius = type > 3.0 ? 10.0 : 10.0 * (1.0 + 3.91 / (16.0 * 16.0));
    for (int s = 1; s <= 4; ++s) {
      const SegmentRecord& r = sub[s];
      // The angle is measured from the z axis, because the arc starts at (0, 10): r goes with the
      // sine and z with the cosine.
      const double phi_first = (s - 1) * pi / 8.0;
      const double phi_second = s * pi / 8.0;
      EXPECT_NEAR(r(el::first_end), radius * std::sin(phi_first), 1e-12) << type << " " << s;
      EXPECT_NEAR(r(el::first_end + 1), radius * std::cos(phi_first), 1e-12);
      EXPECT_NEAR(r(el::second_end), radius * std::sin(phi_second), 1e-12);
      EXPECT_NEAR(r(el::second_end + 1), radius * std::cos(phi_second), 1e-12);
      EXPECT_DOUBLE_EQ(r(el::radius), 10.0);  // the true radius, not the corrected one
      EXPECT_DOUBLE_EQ(r(el::type_code), type);
    }
  }
}

// The chord sum of a semicircle in N segments is 2 a N sin(pi / 2N), short
// of pi a by pi a (pi / N)^2 / 24 to leading order.
TEST(SegmentSubdivision, ArcsAndUsersEquationCirclesConvergeOnTheCircle) {
  const double a = 10.0;
  for (const int N : {20, 40, 80}) {
    // The same semicircle is described once as a users equation and once as an arc, and both have
    // to meet the same limits.
    for (const bool users : {false, true}) {
      SegmentTableRun sub;
      if (users) {
        // Curves are numbered from 1, and a type code of users_equation_base + 1 selects this one.
        // The first name is the running parameter, which takes its values from range.
        UserEquationCurve& c = sub.records.user_equations[1];
        c.range = {0.0, pi};
        // The names are filled to six characters here, while later tests pass them short; both
        // forms have to be accepted.
        c.names = {"u     ", "a     ", "      ", "      ", "      "};
        c.values = {0.0, a, 0.0, 0.0, 0.0};
        c.equations = {"a * sin(u)", "a*cos (u)"};
        sub.records.user_equations.count = 1;
        // The ends are left at zero because the range and the equations determine them.
        sub.add({electrode_type::users_equation_base + 1, 0.0, 0.0, 0.0, 0.0, N, 1.0});
      } else {
        sub.add({electrode_type::arc_without_inscribing, 0.0, a, 0.0, -a, N, 1.0});
      }
      ASSERT_TRUE(sub.run()) << sub.ui.error_text();
      ASSERT_EQ(sub.segments, N);
      double chords = 0.0;
      for (int s = 1; s <= N; ++s) {
        const SegmentRecord& r = sub[s];
        EXPECT_NEAR(std::hypot(r(el::first_end), r(el::first_end + 1)), a, 1e-12);
        EXPECT_NEAR(std::hypot(r(el::second_end), r(el::second_end + 1)), a, 1e-12);
        EXPECT_GE(r(el::mid_point), 0.0);
        chords += r(el::length);
        if (users) {
          // The pieces of a users-equation curve become plain straight segments, but with radius 0
          // instead of straight_radius.
          EXPECT_DOUBLE_EQ(r(el::type_code), electrode_type::straight);
          EXPECT_DOUBLE_EQ(r(el::radius), 0.0);
          EXPECT_DOUBLE_EQ(r(el::centre), 0.0);
        }
      }
      EXPECT_NEAR(sub[N](el::second_end + 1), -a, 1e-12);
      const double error = pi * a - chords;
      // At N = 20 the sum falls short by about 0.032 of 31.416, and each doubling of N divides
      // that by four. The next term of the series is smaller by (pi / N)^2 / 80, about 0.0003, so
      // a tolerance of one percent leaves room for it.
      const double leading = pi * a * (pi / N) * (pi / N) / 24.0;
      EXPECT_NEAR(error, leading, 0.01 * leading) << N << (users ? " users equation" : " arc");
    }
  }
}

TEST(SegmentSubdivision, ArcRunsTheShorterWay) {
  // Ends 270 degrees apart the long way: the arc goes the 90 degrees back.
  SegmentTableRun sub;
  sub.records.geometry_kind = 'p';
  sub.add({electrode_type::arc_without_inscribing, 0.0, 10.0, -10.0, 0.0, 3, 1.0});
  ASSERT_TRUE(sub.run()) << sub.ui.error_text();
  for (int s = 1; s <= 3; ++s) {
    EXPECT_LE(sub[s](el::second_end), 1e-12);
    EXPECT_GE(sub[s](el::second_end + 1), -1e-12);
    // Three steps over 90 degrees are 30 degrees each, so a chord is 20 sin(15 degrees), about
    // 5.18. The long way round would give steps of 90 degrees and chords of about 14.14.
    EXPECT_NEAR(sub[s](el::length), 2.0 * 10.0 * std::sin(pi / 12.0), 1e-12);
  }
  EXPECT_NEAR(sub[3](el::second_end), -10.0, 1e-12);
}

TEST(SegmentSubdivision, RingKernelConstantsOfATiltedSegment) {
  SegmentTableRun sub;
  sub.add({electrode_type::straight, 3.0, 1.0, 5.0, 4.0, 1, 1.0});
  ASSERT_TRUE(sub.run()) << sub.ui.error_text();
  const SegmentRecord& r = sub[1];
  const double L = std::sqrt(13.0);
  const double rm = 4.0;
  const double cr = 2.0 / L;
  const double cz = 3.0 / L;
  EXPECT_DOUBLE_EQ(r(el::unit_vector), cr);
  EXPECT_DOUBLE_EQ(r(el::unit_vector + 1), cz);
  // M1 is the mean of z' along the strip, weighted by the radius. Only the product of the two
  // terms linear in t survives, which gives cr cz L^2 / (12 rm); with cr cz L^2 = 6 that is 6/48 =
  // 0.125.
  EXPECT_NEAR(r(18), cr * cz * 13.0 / (12.0 * rm), 1e-13);
  // The rounded factor 0.416667 must stay as it is: with 5/12 the result would move by nearly
  // 1e-6, far beyond the tolerance. The same holds for the rounded factors of M4 below.
  EXPECT_NEAR(r(19), 0.25 * (16.0 + 13.0 * (0.25 - 0.416667 * cz * cz)), 1e-13);
  // M3: half the mean of z'^3 - 1.5 z' rho^2 over the strip, the charge at
  // each point in proportion to its radius rho = rm + cr t, z' = cz t,
  // t from -L/2 to L/2, by Simpson's rule on 2000 panels (exact to rounding
  // for this polynomial of degree 4).
  {
    const int n = 2000;
    double sum = 0.0, weight = 0.0;
    for (int i = 0; i <= n; ++i) {
      const double t = -0.5 * L + L * i / n;
      // Simpson weights 1, 4, 2, ..., 4, 1, which need an even n. The common factor of a third of
      // the step is left out because it cancels in sum / weight.
      const double w = (i == 0 || i == n) ? 1.0 : (i % 2 != 0 ? 4.0 : 2.0);
      const double rho = rm + cr * t, zp = cz * t;
      sum += w * rho * (zp * zp * zp - 1.5 * zp * rho * rho);
      weight += w * rho;
    }
    EXPECT_NEAR(r(20), 0.5 * sum / weight, 1e-12);
  }
  EXPECT_NEAR(r(21),
              0.046875 * (256.0 + (0.833333 - 1.5 * cz * cz) * 13.0 * 16.0 +
                          (0.0625 - 0.425 * cz * cz + 0.395833 * std::pow(cz, 4)) * 169.0),
              1e-12);
}

TEST(SegmentSubdivision, ThinRingKernelConstants) {
  // A short cylinder of radius rc: the constants of a filament ring.
  const double rc = 7.0;
  // With no radial component the strip is symmetric about its mid-point, so M1 and M3 vanish
  // exactly. The length enters the others through its square, about 1e-14, so they come out as
  // 49/4 = 12.25 and 3 x 2401 / 64, about 112.55.
  const KernelConstants k = ring_kernel_constants(rc, 1e-7, 0.0, 1.0);
  EXPECT_EQ(k.m1, 0.0);
  EXPECT_EQ(k.m3, 0.0);
  EXPECT_NEAR(k.m2, rc * rc / 4.0, 1e-12);
  EXPECT_NEAR(k.m4, 3.0 * std::pow(rc, 4) / 64.0, 1e-10);
}

TEST(SegmentSubdivision, StripKernelConstants) {
  const double S = 250.0;
  SegmentTableRun sub;
  sub.records.geometry_kind = 'p';
  sub.add({electrode_type::straight, 1.0, 0.0, 4.0, 4.0, 2, 3.0});
  // S replaces the default far distance of 100, and the logarithms below hold only for the value
  // passed here.
  ASSERT_TRUE(sub.run(S)) << sub.ui.error_text();
  for (int s = 1; s <= 2; ++s) {
    const SegmentRecord& r = sub[s];
    const double L = r(el::length);
    EXPECT_DOUBLE_EQ(r(18), 2.0 * (std::log(4.0 * S / L) + 1.0));
    EXPECT_DOUBLE_EQ(r(19), 2.0 * std::log(2.0 * S));  // the same for all
    // Slot 20 is slot 18 less 2 ln 2, since ln(4 S^2 / L^2) is 2 ln(2S / L).
    EXPECT_DOUBLE_EQ(r(20), std::log(4.0 * S * S / (L * L)) + 2.0);
    EXPECT_EQ(r(21), 0.0);
  }
  EXPECT_NEAR(sub[1](el::length) + sub[2](el::length), 5.0, 1e-12);
  EXPECT_NEAR(sub[1](el::length), 5.0 / 8.0, 1e-12);  // (1/2)^3 of the length
}

TEST(SegmentSubdivision, StretchScalesAlongTheAxisOnly) {
  ElectrodeStretch stretch;
  // The entry doubles distances from the point (0, 5) along z. So z = 7 goes to 5 + 2 x 2 = 9,
  // while z = 5 and both radii stay. The type code changes too, as a stretched arc is no longer
  // part of a circle.
  stretch[3] = {'y', 2.0, {0.0, 1.0}, {0.0, 5.0}};
  double type = electrode_type::arc;
  double r1 = 3.0, z1 = 7.0, r2 = 3.0, z2 = 5.0;
  STRETCH_SEGMENT(stretch, 3, type, r1, z1, r2, z2);
  EXPECT_DOUBLE_EQ(type, electrode_type::stretched_arc_segment);
  EXPECT_DOUBLE_EQ(r1, 3.0);
  EXPECT_DOUBLE_EQ(z1, 9.0);
  EXPECT_DOUBLE_EQ(r2, 3.0);
  EXPECT_DOUBLE_EQ(z2, 5.0);

  // Stretched segments of a subdivided line, the stretch entry copied to each.
  SegmentTableRun sub;
  sub.add({electrode_type::straight, 3.0, 5.0, 3.0, 7.0, 2, 1.0});
  sub.records.stretch[1] = {'y', 2.0, {0.0, 1.0}, {0.0, 5.0}};
  ASSERT_TRUE(sub.run()) << sub.ui.error_text();
  // Before stretching the ends are at 5, 6 and 7, and afterwards at 5, 7 and 9. The stored length
  // is that of the stretched segment, 2 and not 1.
  EXPECT_DOUBLE_EQ(sub[1](el::second_end + 1), 7.0);
  EXPECT_DOUBLE_EQ(sub[2](el::second_end + 1), 9.0);
  EXPECT_DOUBLE_EQ(sub[2](el::length), 2.0);
  // Only entry 1 was filled; entry 2 has to receive a copy because segment 2 also comes from
  // electrode 1.
  EXPECT_EQ(sub.records.stretch[2].stretched, 'y');
  EXPECT_DOUBLE_EQ(sub.records.stretch[2].factor, 2.0);
}

TEST(SegmentSubdivision, TooManySegmentsStopBeforeAnyRecordMoves) {
  SegmentTableRun sub;
  sub.add({electrode_type::straight, 3.0, 0.0, 3.0, 6.0, 1000, 1.0});
  sub.add({electrode_type::straight, 4.0, 0.0, 4.0, 6.0, 501, 1.0});
  EXPECT_FALSE(sub.run());
  ASSERT_EQ(sub.ui.errors.size(), 1u);
  EXPECT_EQ(sub.ui.error_text(),
            "Routine that subdivides electrodes has produced\n"
            "too many segments, 1501.  The maximum is  1500\n"
            "Search for \"maximum...\" in the Help menu.\n"
            "Start again with smaller requested total number");
  // Index 2 still holds electrode 2. Had the records begun to move, it would hold the second piece
  // of electrode 1, with r = 3.
  EXPECT_DOUBLE_EQ(sub[2](el::first_end), 4.0);
}

// Ring constants divide by the radius of the mid-point and strip constants take the logarithm of S
// / L, so neither exists for these segments. The half circle in one piece has a chord along the
// axis, and the closed curve starts and ends at the same point.
TEST(SegmentSubdivision, SegmentsWithoutAKernelAreRefused) {
  const struct {
    const char* name;
    char kind;
    Electrode e;
    const char* expected;
  } cases[] = {
      {"OneSegmentSemicircle", 'c', {electrode_type::arc_without_inscribing, 0.0, 10.0, 0.0, -10.0, 1, 1.0},
       "A segment from electrode number    1 has the mid-point of its chord on the axis."},
      {"LineAlongTheAxis", 'c', {electrode_type::straight, 0.0, 0.0, 0.0, 10.0, 2, 1.0},
       "A segment from electrode number    1 has the mid-point of its chord on the axis."},
      {"CurveFromAxisToAxis", 'c', {electrode_type::users_equation_base + 1, 0.0, 0.0, 0.0, 0.0, 1, 1.0},
       "A segment from electrode number    1 has the mid-point of its chord on the axis."},
      {"ClosedCurveInOneSegment", 'p', {electrode_type::users_equation_base + 1, 0.0, 0.0, 0.0, 0.0, 1, 1.0},
       "A segment from electrode number    1 has zero length."},
  };
  for (const auto& c : cases) {
    SegmentTableRun sub;
    sub.records.geometry_kind = c.kind;
    // Filled for every case, but used only by those whose type code selects a users equation.
    UserEquationCurve& curve = sub.records.user_equations[1];
    curve.range = {0.0, c.kind == 'p' ? 2.0 * pi : pi};
    curve.names = {"u", "a", "", "", ""};
    curve.values = {0.0, 5.0, 0.0, 0.0, 0.0};
    curve.equations = {"a*sin(u)", "a*cos(u)"};
    sub.records.user_equations.count = 1;
    sub.add(c.e);
    EXPECT_FALSE(sub.run()) << c.name;
    const std::string text = sub.ui.error_text();
    // rfind from position 0 tests that the message begins with the expected text.
    EXPECT_EQ(text.rfind(c.expected, 0), 0u) << c.name << "\n" << text;
    EXPECT_NE(text.find("Use more subdivisions for this electrode."), std::string::npos) << c.name;
    // Even after the refusal the four constants must be finite numbers, with no infinity left in
    // the table from a division by zero.
    for (int j = 18; j <= 21; ++j) EXPECT_TRUE(std::isfinite(sub[1](j))) << c.name;
  }
}

TEST(SegmentSubdivision, UsersEquationFaultIsReported) {
  SegmentTableRun sub;
  UserEquationCurve& curve = sub.records.user_equations[1];
  curve.range = {1.0, 2.0};
  curve.names = {"u", "a", "", "", ""};
  curve.values = {0.0, 5.0, 0.0, 0.0, 0.0};
  // At u = 1 the root is still defined. The next end, at u = 1.25, gives sqrt(-0.25), and the
  // evaluator's message must reach the user.
  curve.equations = {"sqrt(1 - u)", "u ** 2"};
  sub.records.user_equations.count = 1;
  sub.add({electrode_type::users_equation_base + 1, 0.0, 0.0, 0.0, 0.0, 4, 1.0});
  EXPECT_FALSE(sub.run());
  EXPECT_EQ(sub.ui.error_text(), "Error in evaluation of users equation: Argument of SQRT negative");
}

}  // namespace
}  // namespace tyx::geometry2d::test
