// Segment checks before the charge solution: the thinness of triangles, the
// line-crossing test, mirrored segments, touching and crossing pairs, and
// small segments too near large ones.
#include "geometry3d/segment_checks.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>
#include <string>

#include "common/message_markup.hpp"
#include "geometry3d/triangle_thinness.hpp"
#include "segment_checks_support.hpp"

namespace tyx {
namespace {

using checks_test::CheckSession;
using checks_test::SegmentFixture;

// ---- thinness of triangles ------------------------------------------------------

TEST(TriangleThinnessCheck, FlatThinAndPlainTriangles) {
  // Height of an equilateral triangle of side 1, about 0.866, so that the third corner (0.5, h)
  // makes three sides of length 1.
  const double h = std::sqrt(3.0) / 2.0;
  struct Case {
    std::array<Vec3, 3> corners;
    double sign_in;
    double ratio;
    int thin;
  };
  // The expected ratio is the longest side over the height on it. Case 1: 2 / 0.01 = 200. Case 2:
  // the hypotenuse is sqrt(101) and its height 10 / sqrt(101), which gives 101 / 10 = 10.1. Cases
  // 3 and 4 are the same equilateral triangle with 1 / 0.866 = 1.155; a sign that comes in
  // negative makes it count as thin although the ratio is low.
  const Case cases[] = {
      {{Vec3{0, 0, 0}, Vec3{2, 0, 0}, Vec3{1, 0.01, 0}}, 1.0, 200.0, 1},   // passes the flatness test, thin
      {{Vec3{0, 0, 0}, Vec3{0, 1, 0}, Vec3{10, 0, 0}}, 1.0, 10.1, 1},      // right triangle, legs 1 and 10
      {{Vec3{0, 0, 0}, Vec3{1, 0, 0}, Vec3{0.5, h, 0}}, 1.0, 1.0 / h, 0},  // equilateral: 1.155
      {{Vec3{0, 0, 0}, Vec3{1, 0, 0}, Vec3{0.5, h, 0}}, -1.0, 1.0 / h, 1},
  };
  for (const Case& c : cases) {
    CheckSession s;
    // In and out parameter: the call uses the incoming sign and writes back -1 for a thin
    // triangle, so it needs a copy of the const table value.
    double sign = c.sign_in;
    const ThinnessResult r = TEST_THINNESS(s.session, c.corners, sign);
    EXPECT_NEAR(r.ratio, c.ratio, 1e-9 * c.ratio);
    EXPECT_EQ(r.thin, c.thin);
    EXPECT_EQ(sign, c.thin == 1 ? -1.0 : 1.0);
  }
}

TEST(TriangleThinnessCheck, FlatTriangleStopsTheRunWithItsCorners) {
  CheckSession s;
  // Side 2 and height 0.001 give a ratio of 2000, ten times that of the thinnest case above, which
  // still passes. The limit for a flat triangle therefore lies between 200 and 2000.
  const std::array<Vec3, 3> corners{Vec3{0, 0, 0}, Vec3{2, 0, 0}, Vec3{1, 0.001, 0}};
  double sign = 1.0;
  EXPECT_THROW(TEST_THINNESS(s.session, corners, sign), RunAborted);
  EXPECT_EQ(s.session.flags.abort_run, 1);
  const std::string expected =
      "A triangle has been found that is flat or nearly flat.\n"
      "Have you disabled the aspect ratio test,\n"
      "which is there for very good reasons.\n"
      "The corners have the following x,y,z values:\n"
      " 0.000E+00  0.000E+00  0.000E+00\n"
      " 2.000E+00  0.000E+00  0.000E+00\n"
      " 1.000E+00  1.000E-03  0.000E+00";
  // The same text goes to the box and to both sinks. CheckSession adds a line end after each
  // record, hence the extra one in the info box and the ray output.
  ASSERT_EQ(s.ui.errors.size(), 1u);
  EXPECT_EQ(s.ui.errors[0], expected);
  EXPECT_EQ(s.info_box, expected + "\n");
  EXPECT_EQ(s.ray_output, expected + "\n");
}

// ---- the line-crossing test -------------------------------------------------------

TEST(SegmentLineHit, LinesAgainstTriangleAndRectangle) {
  // Corner 2 at the origin; alpha runs along x (to corner 3), beta along y
  // (to corner 1).
  const std::array<Vec3, 4> corners{Vec3{0, 1, 0}, Vec3{0, 0, 0}, Vec3{1, 0, 0}, Vec3{1, 1, 0}};
  // The plane is z = 0, so the 0.0 passed in the call below is the plane constant, normal times
  // corner; 1 and 2 name the projected axes x and y.
  const Vec3 normal{0, 0, 1};
  struct Case {
    const char* what;
    Vec3 P, Q;
    int corner_count;
    int hit_tolerant;  // mode 1
    int hit_strict;    // mode 0
  };
  // With these corners alpha is x and beta is y at the crossing point. Mode 1 allows a small
  // overshoot, so y = -5e-5 is a hit; mode 0 wants a margin inside the edge, so 0.995 misses. At
  // (0.6, 0.6) the sum 1.2 is beyond the triangle's long side but inside the parallelogram. The
  // slanted line meets the plane halfway, at (0.2, 0.25). The line has two ends: one that does not
  // reach the plane is no hit.
  const Case cases[] = {
      {"through the inside", {0.25, 0.25, -1}, {0.25, 0.25, 1}, 3, 1, 1},
      {"just outside side 2-3", {0.25, -5e-5, -1}, {0.25, -5e-5, 1}, 3, 1, 0},
      {"beyond the long side of the triangle", {0.6, 0.6, -1}, {0.6, 0.6, 1}, 3, 0, 0},
      {"inside the parallelogram", {0.6, 0.6, -1}, {0.6, 0.6, 1}, 4, 1, 1},
      {"near a corner of the parallelogram", {0.995, 0.995, -1}, {0.995, 0.995, 1}, 4, 1, 0},
      {"parallel to the plane", {0.2, 0.2, 0}, {0.5, 0.2, 0}, 3, 0, 0},
      {"ends before the plane", {0.25, 0.25, 1}, {0.25, 0.25, 2}, 3, 0, 0},
      {"slanted through the inside", {0.1, 0.1, -1}, {0.3, 0.4, 1}, 3, 1, 1},
  };
  for (const Case& c : cases) {
    for (int mode : {1, 0}) {
      // Starts at a value that neither outcome uses, so a call that left hit unset would show up.
      int hit = -1;
      HIT_SEGMENT2(c.corner_count, corners, normal, 1e-4, 0.0, 1, 2, c.P, c.Q, hit, mode);
      EXPECT_EQ(hit, mode == 1 ? c.hit_tolerant : c.hit_strict) << c.what << ", mode " << mode;
    }
  }
}

TEST(SegmentLineHit, SideAlongSecondAxisUsesTheOtherSolution) {
  // Corner 3 - corner 2 has no first projected component.
  const std::array<Vec3, 3> corners{Vec3{1, 0, 2}, Vec3{0, 0, 2}, Vec3{0, 1, 2}};
  // Here alpha runs along y and beta along x, so corner 3 - corner 2 has a zero first component,
  // and a solution that divides by it cannot be used. The plane lies at z = 2, hence the constant
  // 2.0.
  const Vec3 normal{0, 0, 1};
  int hit = 0;
  // (0.3, 0.3) has to hit even in strict mode 0; (0.7, 0.7), with sum 1.4, has to miss even in
  // tolerant mode 1. hit is still 1 from the first call when the second starts, so the routine
  // must clear it itself.
  HIT_SEGMENT2(3, corners, normal, 1e-4, 2.0, 1, 2, Vec3{0.3, 0.3, 0}, Vec3{0.3, 0.3, 3}, hit, 0);
  EXPECT_EQ(hit, 1);
  HIT_SEGMENT2(3, corners, normal, 1e-4, 2.0, 1, 2, Vec3{0.7, 0.7, 0}, Vec3{0.7, 0.7, 3}, hit, 1);
  EXPECT_EQ(hit, 0);
}

// ---- mirrored segments -----------------------------------------------------------

TEST(MirroredSegments, SegmentInSymmetryPlaneCoincidesWithItsImage) {
  SegmentFixture f;
  // The three corners have x = 0, so reflection in that plane maps the triangle onto itself and
  // the pair found is segment 1 with its own image. The second triangle is there because a single
  // segment is not checked at all, as a test below shows.
  f.triangle({0, 0, 0}, {0, 1, 0}, {0, 0, 1}, 1);
  f.triangle({2, 0, 0}, {3, 0, 0}, {2, 1, 0}, 2);
  f.build();
  CheckSession s;
  EXPECT_THROW(CHECK_MIRRORED_SEGS(s.session, f.segments, f.n, {2, 1, 1, 1}), RunAborted);
  EXPECT_EQ(s.session.flags.abort_run, 1);
  // The word triangular is padded to the width of rectangular, hence the two blanks after it.
  // Corner values have their mantissa below one, 0.100E+01 for 1, unlike those in the thinness
  // message.
  const std::string expected =
      "A triangular  segment from electrode number    1\n"
      "coincides with a segment from electrode number    1\n"
      "perhaps after reflection in a symmetry plane.\n"
      "Coordinates of corners (before reflections) are:\n"
      "   0.000E+00   0.000E+00   0.000E+00\n"
      "   0.000E+00   0.100E+01   0.000E+00\n"
      "   0.000E+00   0.000E+00   0.100E+01";
  ASSERT_EQ(s.ui.errors.size(), 1u);
  EXPECT_EQ(s.ui.errors[0], expected);
  EXPECT_EQ(s.info_box, expected + "\n");
  ASSERT_EQ(s.ui.progress.size(), 1u);
  EXPECT_EQ(s.ui.progress[0]->caption, "Checking mirrored segments");
  EXPECT_EQ(s.ui.progress[0]->status, "Checking that no segments have mirrored counterparts");
  // The check is left by an exception, so the window has to close through its owner going out of
  // scope.
  EXPECT_TRUE(s.ui.progress[0]->closed);
}

TEST(MirroredSegments, MirrorImageBehindSegmentsOfAnotherTypeIsFound) {
  // Triangles, a rectangle, triangles: the last triangle is the mirror
  // image in x = 0 of the first.
  SegmentFixture f;
  f.triangle({1, 0, 0}, {2, 0, 0}, {1, 1, 0}, 1);
  f.rectangle({5, 5, 5}, {6, 5, 5}, {6, 6, 5}, 2);
  f.triangle({-1, 0, 0}, {-2, 0, 0}, {-1, 1, 0}, 3);
  f.build();
  // Both searches return 1-based segment numbers, the smaller one first, and {0, 0} when no pair
  // coincides. The last triangle is reached only by a search that goes on past the rectangle in
  // between. With the four counts at 1 there are no reflections, and the same segments no longer
  // clash.
  EXPECT_EQ(find_mirrored(f.segments, f.n, {2, 1, 1, 1}), (std::array<int, 2>{1, 3}));
  EXPECT_EQ(find_mirrored_pairwise(f.segments, f.n, {2, 1, 1, 1}), (std::array<int, 2>{1, 3}));
  EXPECT_EQ(find_mirrored(f.segments, f.n, {1, 1, 1, 1}), (std::array<int, 2>{0, 0}));
  CheckSession s;
  EXPECT_THROW(CHECK_MIRRORED_SEGS(s.session, f.segments, f.n, {2, 1, 1, 1}), RunAborted);
  ASSERT_EQ(s.ui.errors.size(), 1u);
  EXPECT_NE(s.ui.errors[0].find("coincides with a segment from electrode number    3"), std::string::npos);
}

TEST(MirroredSegments, SegmentInPlaneXEqualsYIsLeftToTheOverlapTest) {
  // With x = 0 and x = y planes of reflection: a segment in the plane x = y
  // is not compared with its pure x = y exchange, but the overlap test then
  // finds its normal line, reflected in x = y, meeting itself.
  SegmentFixture f;
  f.triangle({1, 1, 0}, {2, 2, 0}, {1, 1, 1}, 1);
  f.triangle({5, 1, 0}, {6, 1, 0}, {5, 2, 0}, 2);
  f.build();
  // Places 1 and 4 of the counts belong to the planes x = 0 and x = y; 2 switches a reflection on
  // and 1 leaves it out.
  const ImageCounts images{2, 1, 1, 2};
  CheckSession s;
  CHECK_MIRRORED_SEGS(s.session, f.segments, f.n, images);
  EXPECT_TRUE(s.ui.errors.empty());

  OverlapTestSettings settings;
  settings.image_count = images;
  SubdivisionMemory memory;
  EXPECT_THROW(TEST_OVERLAP(s.session, f.segments, f.n, "run.dat", settings, memory), RunAborted);
  ASSERT_EQ(s.ui.errors.size(), 1u);
  // rfind with start 0 looks at the beginning of the text only, so this is a starts-with test.
  // Both electrode numbers are 1 because the segment meets its own reflection.
  EXPECT_EQ(s.ui.errors[0].rfind("A triangular  segment of electrode    1\n"
                                 " is too close to a triangular  segment of electrode    1\n",
                                 0),
            0u)
      << s.ui.errors[0];
}

TEST(MirroredSegments, SingleSegmentOpensNoWindow) {
  SegmentFixture f;
  f.triangle({0, 0, 0}, {0, 1, 0}, {0, 0, 1}, 1);
  f.build();
  CheckSession s;
  // This triangle stops the run in the first test of this group, where a second segment is
  // present. With a count of 1 both checks return before they open a window, although the four
  // reflections are switched on.
  CHECK_MIRRORED_SEGS(s.session, f.segments, 1, {2, 2, 2, 2});
  OverlapTestSettings settings;
  settings.image_count = {2, 2, 2, 2};
  SubdivisionMemory memory;
  TEST_OVERLAP(s.session, f.segments, 1, "run.dat", settings, memory);
  EXPECT_TRUE(s.ui.progress.empty());
  EXPECT_TRUE(s.ui.errors.empty());
  EXPECT_TRUE(s.ui.choices.empty());
}

// ---- touching and crossing pairs -------------------------------------------------------

const char* const corner_lines_of_unit_plates =
    "   0.000E+00   0.000E+00   0.000E+00\n"
    "   0.100E+01   0.000E+00   0.000E+00\n"
    "   0.100E+01   0.100E+01   0.000E+00\n"
    "   0.000E+00   0.100E+01   0.000E+00\n";

TEST(OverlapTest, ParallelPlatesTooCloseAreReported) {
  SegmentFixture f;
  f.rectangle({0, 0, 0}, {1, 0, 0}, {1, 1, 0}, 1);
  // The gap of 0.1 is within the reach of the normal line, 0.28 for a unit square, so the plates
  // count as too close without touching.
  f.rectangle({0, 0, 0.1}, {1, 0, 0.1}, {1, 1, 0.1}, 2);
  f.build();
  CheckSession s;
  SubdivisionMemory memory;
  EXPECT_THROW(TEST_OVERLAP(s.session, f.segments, f.n, "run.dat", OverlapTestSettings{}, memory), RunAborted);
  // The fourth corner is not given above: rectangle() makes it as a + c - b, here (0, 1). The %bf
  // and %tc codes are part of the text in the box and in both sinks alike.
  const std::string expected = std::string(
                                   "A rectangular segment of electrode    1\n"
                                   " is too close to a rectangular segment of electrode    2\n"
                                   "(and either segment might have been reflected in a symmetry plane).\n"
                                   "(Triangles at disc edges can extend outside the edge or overlap each other.)\n"
                                   "See Help for the criteria used.\n"
                                   "%bf%tc[red]Do the 2 electrodes cross, or are they close and parallel,\n"
                                   "or do they converge with a small angle between them?%tc[black]%`bf\n"
                                   "This test can be disabled -see Help- but this is DANGEROUS\n"
                                   "and the tests should be re-enabled later.\n"
                                   "Coordinates of corners (before reflections) are:\n") +
                               corner_lines_of_unit_plates +
                               "   0.000E+00   0.000E+00   0.100E+00\n"
                               "   0.100E+01   0.000E+00   0.100E+00\n"
                               "   0.100E+01   0.100E+01   0.100E+00\n"
                               "   0.000E+00   0.100E+01   0.100E+00";
  ASSERT_EQ(s.ui.errors.size(), 1u);
  EXPECT_EQ(s.ui.errors[0], expected);
  EXPECT_EQ(s.info_box, expected + "\n");
  EXPECT_EQ(s.ray_output, expected + "\n");
  EXPECT_TRUE(s.ui.choices.empty());
  ASSERT_EQ(s.ui.progress.size(), 1u);
  EXPECT_EQ(s.ui.progress[0]->caption, "Checking overlaps");
  EXPECT_EQ(s.ui.progress[0]->status, "Checking that no segments coincide or overlap");
  EXPECT_TRUE(s.ui.progress[0]->closed);

  // Half a millimetre apart the normal lines (0.2 x area / radius = 0.28
  // long) no longer reach the other plate.
  SegmentFixture apart;
  apart.rectangle({0, 0, 0}, {1, 0, 0}, {1, 1, 0}, 1);
  apart.rectangle({0, 0, 0.5}, {1, 0, 0.5}, {1, 1, 0.5}, 2);
  apart.build();
  CheckSession t;
  TEST_OVERLAP(t.session, apart.segments, apart.n, "run.dat", OverlapTestSettings{}, memory);
  EXPECT_TRUE(t.ui.errors.empty());
}

TEST(OverlapTest, DielectricsAskForTheSeparation) {
  SegmentFixture f;
  f.rectangle({0, 0, 0}, {1, 0, 0}, {1, 1, 0}, 1);
  // The gap of 0.02 is just under the line length of 0.0224 worked out below, and the message
  // rounds that length to the advice 0.22E-01. With dielectrics present the text has its own
  // opening and leaves out the advice on disabling the test.
  f.rectangle({0, 0, 0.02}, {1, 0, 0.02}, {1, 1, 0.02}, 2);
  f.build();
  OverlapTestSettings settings;
  settings.dielectric_present = 1;
  settings.dielectric_inaccuracy = 0.001;  // line length sqrt(0.001) x 0.7071 = 0.0224
  CheckSession s;
  SubdivisionMemory memory;
  EXPECT_THROW(TEST_OVERLAP(s.session, f.segments, f.n, "run.dat", settings, memory), RunAborted);
  const std::string expected = std::string(
                                   "Dielectrics are in use, so a test has been applied to find if any pairs\n"
                                   "of segments are too close to each other (because they must not touch).\n"
                                   "A rectangular segment of electrode    1\n"
                                   "is too close to a rectangular segment of electrode    2\n"
                                   "(and either segment might have been reflected in a symmetry plane).\n"
                                   "See Help for the criteria used.\n"
                                   "Either increase the separation (try  0.22E-01) or decrease the accuracy\n"
                                   "used for the dielectric evaluations (at end of \"Tracing the rays\").\n"
                                   "%bf%tc[red]Do the 2 electrodes cross, or are they close and parallel,\n"
                                   "or do they converge with a small angle between them?%tc[black]%`bf\n"
                                   "Coordinates of corners (before reflections) are:\n") +
                               corner_lines_of_unit_plates +
                               "   0.000E+00   0.000E+00   0.200E-01\n"
                               "   0.100E+01   0.000E+00   0.200E-01\n"
                               "   0.100E+01   0.100E+01   0.200E-01\n"
                               "   0.000E+00   0.100E+01   0.200E-01";
  ASSERT_EQ(s.ui.errors.size(), 1u);
  EXPECT_EQ(s.ui.errors[0], expected);
}

TEST(OverlapTest, CrossingTrianglesAreReported) {
  SegmentFixture f;
  f.triangle({0, 0, 0}, {2, 0, 0}, {0, 2, 0}, 1);
  // Its centre is (0.583, 0.5, -0.333). The line to the upper corner passes z = 0 a quarter of the
  // way up, at about (0.56, 0.5), inside triangle 1. The lines to the two lower corners go down
  // and the normal line runs along y at z = -0.333, so none of these three meets it.
  f.triangle({0.25, 0.5, -1}, {1, 0.5, -1}, {0.5, 0.5, 1}, 2);  // stands through the first
  f.build();
  CheckSession s;
  SubdivisionMemory memory;
  EXPECT_THROW(TEST_OVERLAP(s.session, f.segments, f.n, "run.dat", OverlapTestSettings{}, memory), RunAborted);
  const std::string expected =
      "A triangular  segment of electrode    1\n"
      "crosses a triangular  segment of electrode    2\n"
      "(and either segment might have been reflected in a symmetry plane).\n"
      "See Help for the criteria used.\n"
      "(Triangles at disc edges can extend outside the edge or overlap each other.)\n"
      "This test can be disabled -see Help- but this is DANGEROUS\n"
      "and the tests should be re-enabled later.\n"
      "%bf%tc[red]Do the 2 electrodes cross, or are they close and parallel,\n"
      "or do they converge with a small angle between them?%tc[black]%`bf\n"
      "Coordinates of corners (before reflections) are:\n"
      "   0.000E+00   0.000E+00   0.000E+00\n"
      "   0.200E+01   0.000E+00   0.000E+00\n"
      "   0.000E+00   0.200E+01   0.000E+00\n"
      "   0.250E+00   0.500E+00  -0.100E+01\n"
      "   0.100E+01   0.500E+00  -0.100E+01\n"
      "   0.500E+00   0.500E+00   0.100E+01";
  ASSERT_EQ(s.ui.errors.size(), 1u);
  EXPECT_EQ(s.ui.errors[0], expected);
  const OverlapFindings found = find_overlaps(f.segments, f.n, OverlapTestSettings{});
  EXPECT_EQ(found.i, 1);
  EXPECT_EQ(found.j, 2);
  EXPECT_EQ(found.line, 4);  // the line from the centre towards the upper corner
}

TEST(OverlapTest, NeighboursOnOneFlatElectrodeDoNotReportEachOther) {
  SegmentFixture f;
  // The rectangle is cut 2 x 2 and the triangle into 8, which gives the 12 segments asserted
  // below. Neighbours share edges and lie in one plane, so a test that took a shared edge for a
  // crossing would report them.
  f.rectangle({0, 0, 0}, {2, 0, 0}, {2, 2, 0}, 1, 2, 2);
  f.triangle({3, 0, 0}, {5, 0, 0}, {3, 2, 0}, 1, 8);
  f.build();
  ASSERT_EQ(f.n, 12);
  CheckSession s;
  SubdivisionMemory memory;
  TEST_OVERLAP(s.session, f.segments, f.n, "run.dat", OverlapTestSettings{}, memory);
  EXPECT_TRUE(s.ui.errors.empty());
  EXPECT_TRUE(s.ui.choices.empty());
  EXPECT_EQ(s.session.flags.abort_run, 0);
  ASSERT_EQ(s.ui.progress.size(), 1u);
  // ASSERT, because back() on an empty vector is undefined behaviour.
  ASSERT_FALSE(s.ui.progress[0]->fractions.empty());
  EXPECT_DOUBLE_EQ(s.ui.progress[0]->fractions.back(), 1.0);
}

TEST(OverlapTest, ProgressBarShowsTheFractionOfPairs) {
  SegmentFixture f;
  for (int k = 0; k < 4; ++k) f.equilateral({10.0 * k, 0, 0}, 1.0, k + 1);
  f.build();
  CheckSession s;
  SubdivisionMemory memory;
  TEST_OVERLAP(s.session, f.segments, f.n, "run.dat", OverlapTestSettings{}, memory);
  ASSERT_EQ(s.ui.progress.size(), 1u);
  // 6 pairs, redrawn after every segment that adds some.
  const std::vector<double> expected{3.0 / 6.0, 5.0 / 6.0, 1.0};
  // Segment 1 has 3 partners, segment 2 has 2 and segment 3 has 1. Segment 4 adds no pair, so
  // there is no fourth entry.
  EXPECT_EQ(s.ui.progress[0]->fractions, expected);
}

// ---- small segments too near large ones ------------------------------------------------------

// A large equilateral triangle (segment radius S, electrode 1) and a small
// one (radius s, electrode 2) in parallel planes, centres D apart.
void near_pair(SegmentFixture& f, double S, double s, double D) {
  // The order of the two calls fixes the numbers in the expected texts: the large segment is
  // number 1 and the small one number 2.
  f.equilateral({0, 0, 0}, S, 1);
  f.equilateral({0, 0, D}, s, 2);
  f.build();
}

// Holds the electrode numbers, the factor 4.00 and the total of 2 as fixed text, so it goes with
// near_pair(f, 10, 1, 5). Markup is kept in; the batch test strips it before comparing.
const char* const restart_lines_for_factor_4 =
    "Warning, a small segment is near a much larger one.\n"
    "This is not advisable, especially if the segments are in a critical region.\n"
    "Please see detailed information given in the information box.\n"
    "Or look at nearness tests in Help.\n"
    "Correct this by increasing the number of segments for electrode    1\n"
    "or decreasing the number for electrode    2 by a factor >=  4.00\n"
    "(or change the concentration parameter p of one of  the electrodes)\n"
    "The present total number of segments is    2\n"
    "%tc[red]To change the numbers automatically click on the relevant box below\n"
    "%tc[black](Note that for automatic changes:\n"
    "(1) if the data file is not already in the format produced by\n"
    "    Open data builder, Save\n"
    "%tc[red]    then the operation will have to be carried out twice,%tc[black]\n"
    "(2) small changes might require repeated operations.)";

TEST(NearnessTest, SmallSegmentNearLargeOneGivesFactorFour) {
  // Radii 10 and 1, centres 5 apart: r = 0.5, g = 1, criterion 0.5;
  // F = max(1.05, 2.0), squared 4.00.
  SegmentFixture f;
  near_pair(f, 10.0, 1.0, 5.0);
  CheckSession s;
  s.ui.answers = {1};  // Auto increase
  SubdivisionMemory memory;
  // The normal line of the large segment reaches 0.2598 x 10 = 2.6, short of the 5 between the
  // planes, so no touching pair is found and the nearness warning gets its turn.
  EXPECT_THROW(TEST_OVERLAP(s.session, f.segments, f.n, "run.dat", OverlapTestSettings{}, memory), RunAborted);

  // Corner values take nine columns and a minus sign uses the leading blank, so two numbers such
  // as -5.00E+00-8.66E+00 run together.
  const std::string warning =
      "Warning, a small segment is near a much larger one:\n"
      "Segment number    1 from electrode number    1 has length l1=  1.000E+01\n"
      "Segment number    2 from electrode number    2 has length l2=  1.000E+00\n"
      "The distance between their centres is d=  5.000E+00\n"
      "Is the second segment in a critical region?\n"
      "Remember that the Surface Charge Method makes the approximation that the charge\n"
      "distributions on the segments are uniform.  Therefore the potential distribution\n"
      "within about 2*d of the larger segment is not accurate, except at the centre of\n"
      "the segment.  (But the potentials are of course very accurate further away.)\n"
      "Can correct by increasing number of segments for electrode    1\n"
      "or decreasing number for electrode    2 by factor >=  4.00\n"
      "To view these segments disable or modify the test temporarily\n"
      "and then restore the test -it is VERY UNWISE not to do this.\n"
      "Segment numbers    1 and    2 have 1st 3 corners, before reflections, at xyz =\n"
      " 1.00E+01 0.00E+00 0.00E+00\n"
      "-5.00E+00 8.66E+00 0.00E+00\n"
      "-5.00E+00-8.66E+00 0.00E+00\n"
      " 1.00E+00 0.00E+00 5.00E+00\n"
      "-5.00E-01 8.66E-01 5.00E+00\n"
      "-5.00E-01-8.66E-01 5.00E+00\n";
  EXPECT_EQ(s.info_box, warning);
  EXPECT_EQ(s.ray_output, warning);
  ASSERT_EQ(s.ui.choices.size(), 1u);
  EXPECT_EQ(s.ui.choices[0].caption, "Restart message");
  EXPECT_EQ(s.ui.choices[0].text, restart_lines_for_factor_4);
  EXPECT_EQ(s.ui.choices[0].buttons, (std::vector<std::string>{"&Manual", "Auto &increase", "Auto &decrease"}));
  EXPECT_EQ(s.ui.choices[0].default_button, 0);
  EXPECT_TRUE(s.ui.errors.empty());

  // Auto increase: the electrode of the larger segment, by the factor 4.
  EXPECT_EQ(memory.restart_letter, 'i');
  EXPECT_EQ(memory.adjusted_electrode, 1);
  // The number of segments grows with the square of the linear refinement, so the factor kept for
  // the rerun is 2.0 squared, while find_overlaps below reports the linear 2.0.
  EXPECT_NEAR(memory.overlap_factor, 4.0, 1e-9);
  EXPECT_EQ(s.session.flags.quickview_rerun, 1);
  EXPECT_EQ(s.session.flags.abort_run, 1);

  const OverlapFindings found = find_overlaps(f.segments, f.n, OverlapTestSettings{});
  EXPECT_EQ(found.near_count, 1);
  EXPECT_EQ(found.line, 0);
  EXPECT_NEAR(found.factor, 2.0, 1e-9);
}

TEST(NearnessTest, AutoDecreaseTakesTheSmallerSegmentsElectrode) {
  SegmentFixture f;
  near_pair(f, 10.0, 1.0, 5.0);
  CheckSession s;
  // Button 2 is Auto decrease. The same factor is applied the other way round, 1 / 4 = 0.25, and
  // to electrode 2, which holds the smaller segment.
  s.ui.answers = {2};
  SubdivisionMemory memory;
  EXPECT_THROW(TEST_OVERLAP(s.session, f.segments, f.n, "run.dat", OverlapTestSettings{}, memory), RunAborted);
  EXPECT_EQ(memory.restart_letter, 'd');
  EXPECT_EQ(memory.adjusted_electrode, 2);
  EXPECT_NEAR(memory.overlap_factor, 0.25, 1e-9);
  EXPECT_EQ(s.session.flags.quickview_rerun, 1);
}

TEST(NearnessTest, ManualOrClosedBoxSpoilsTheProcessedDataFile) {
  // 0 is the Manual button and -1 the value for a closed box; both have to end the same way.
  for (int answer : {0, -1}) {
    checks_test::WorkingDirectory dir;
    SegmentFixture f;
    near_pair(f, 10.0, 1.0, 5.0);
    CheckSession s;
    s.ui.answers = {answer};
    const std::string processed = dir.file("run.pdat");
    checks_test::write_text(processed, "copy of the input data\nend of copy\nmore records\n");
    ASSERT_EQ(s.session.units.open(channel::processed_data, processed), fio::IoStat::ok);
    SubdivisionMemory memory;
    // Set beforehand, so that the 0 checked below proves that the routine cleared the flag.
    s.session.flags.quickview_rerun = 1;
    EXPECT_THROW(TEST_OVERLAP(s.session, f.segments, f.n, "run.dat", OverlapTestSettings{}, memory), RunAborted);
    EXPECT_EQ(memory.restart_letter, 'n');
    EXPECT_EQ(s.session.flags.quickview_rerun, 0);
    EXPECT_EQ(s.session.flags.abort_run, 1);
    // Closing puts the written record into the file before it is read back as text.
    s.session.units.close(channel::processed_data);
    EXPECT_EQ(checks_test::read_text(processed), "spoil file\n") << "answer " << answer;
  }
}

TEST(NearnessTest, ExemptAndDistantPairsPass) {
  struct Case {
    const char* what;
    double S, s, D;
  };
  // The criterion is (D / S) / log10(S / s), and a pair below the nearness factor of 1 counts as
  // too near. Radii 3 and 1 at distance 1 give 0.333 / 0.477 = 0.70 and pass only through the
  // exemption for S / s < 4 with 2 sqrt(S s) > D, here 3 < 4 and 3.46 > 1. Radii 1.5 and 1 at
  // distance 10 are outside that exemption, as 2.45 < 10, and pass by the criterion. For equal
  // radii the logarithm is 0.
  const Case cases[] = {
      {"radii 3 and 1, centres 3 apart (S/s < 4, 2 sqrt(S s) > D)", 3.0, 1.0, 3.0},
      {"radii 3 and 1, centres 1 apart: criterion 0.70 but exempt", 3.0, 1.0, 1.0},
      {"radii 1.5 and 1, centres 10 apart: criterion 37.9", 1.5, 1.0, 10.0},
      {"equal radii", 2.0, 2.0, 3.0},
  };
  for (const Case& c : cases) {
    SegmentFixture f;
    near_pair(f, c.S, c.s, c.D);
    CheckSession s;
    SubdivisionMemory memory;
    TEST_OVERLAP(s.session, f.segments, f.n, "run.dat", OverlapTestSettings{}, memory);
    EXPECT_TRUE(s.ui.choices.empty()) << c.what;
    EXPECT_TRUE(s.ui.errors.empty()) << c.what;
    EXPECT_EQ(s.info_box, "") << c.what;
  }
}

TEST(NearnessTest, NearnessFactorAndSwitch) {
  // Radii 1.5 and 1, centres 10 apart: criterion 37.9 passes with nf = 1 but
  // not with nf = 40; the switch turns the test off.
  SegmentFixture f;
  near_pair(f, 1.5, 1.0, 10.0);
  OverlapTestSettings settings;
  settings.nearness_factor = 40.0;
  OverlapFindings found = find_overlaps(f.segments, f.n, settings);
  EXPECT_EQ(found.near_count, 1);
  // 40 x 0.1761 / 6.667 = 1.057, just above the lower bound of 1.05, so the formula itself is
  // tested and not the bound.
  EXPECT_NEAR(found.factor, 40.0 * std::log10(1.5) / (10.0 / 1.5), 1e-9);
  // The factor of 40 stays set, so the switch alone must bring the count to 0.
  settings.nearness_checks = 0;
  found = find_overlaps(f.segments, f.n, settings);
  EXPECT_EQ(found.near_count, 0);
}

TEST(NearnessTest, PairNearerThanTheFirstReplacesIt) {
  // Electrode 1 large; two small segments, the second nearer: the warning
  // names the nearer one.
  SegmentFixture f;
  f.equilateral({0, 0, 0}, 10.0, 1);
  f.equilateral({0, 0, 6}, 1.0, 2);
  f.equilateral({0, 0, -4}, 1.0, 3);
  f.build();
  // Distances 6 and 4 over a radius of 10, with log10(10) = 1, give criteria 0.6 and 0.4, both
  // below 1. near_count counts both, near keeps the pair at distance 4, and the factor is its 1 /
  // 0.4 = 2.5.
  const OverlapFindings found = find_overlaps(f.segments, f.n, OverlapTestSettings{});
  EXPECT_EQ(found.near_count, 2);
  EXPECT_EQ(found.near.large, 1);
  EXPECT_EQ(found.near.small, 3);
  EXPECT_EQ(found.near.small_electrode, 3);
  EXPECT_NEAR(found.near.distance, 4.0, 1e-12);
  EXPECT_NEAR(found.factor, 2.5, 1e-9);
}

TEST(NearnessTest, SegmentsSharingACentreGiveAFiniteFactor) {
  // A small triangle standing upright at the centre of a large one: its
  // normal line lies in the large one's plane, so the nearness test sees the
  // pair at distance 0 before the crossing lines are tried.
  SegmentFixture f;
  f.equilateral({0, 0, 0}, 10.0, 1);
  const double h = std::sqrt(3.0) / 2.0;
  // The three corners have y = 0 and their mean is the origin, so the normal points along y.
  f.triangle({1, 0, 0}, {-0.5, 0, h}, {-0.5, 0, -h}, 2);
  f.build();
  CheckSession s;
  SubdivisionMemory memory;
  EXPECT_THROW(TEST_OVERLAP(s.session, f.segments, f.n, "run.dat", OverlapTestSettings{}, memory), RunAborted);
  ASSERT_EQ(s.ui.choices.size(), 1u);
  // The answer script is empty, so the box gets its default button, Manual, and the factor is
  // stored for that choice too. At distance 0 the formula has no finite value; 3000 is the value
  // it is held to.
  EXPECT_TRUE(std::isfinite(memory.overlap_factor));
  EXPECT_EQ(memory.overlap_factor, 3000.0);
}

// ---- batch mode ---------------------------------------------------------------------------

TEST(SegmentChecksInBatchMode, NearPairEndsTheRunWithExitCodeOne) {
  SegmentFixture f;
  near_pair(f, 10.0, 1.0, 5.0);
  CheckSession s;
  // In batch mode the question is not asked: its text goes to standard error and the run ends with
  // exit code 1. The info box still gets the detailed warning.
  s.session.flags.batch_mode = 1;
  SubdivisionMemory memory;
  ::testing::internal::CaptureStderr();
  // -1 stays if nothing is thrown, and the check for 1 then fails. Catching RunAborted here also
  // lets the code below end the capture of standard error.
  int code = -1;
  try {
    TEST_OVERLAP(s.session, f.segments, f.n, "run.dat", OverlapTestSettings{}, memory);
  } catch (const RunAborted& e) {
    code = e.exit_code;
  }
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(code, 1);
  EXPECT_TRUE(s.ui.choices.empty());
  EXPECT_EQ(s.session.flags.quickview_rerun, 0);
  // Standard error shows the lines as the box reader sees them.
  EXPECT_EQ(err, std::string("Restart message:\n") + without_markup(restart_lines_for_factor_4) + "\n");
  EXPECT_EQ(err.find("%tc"), std::string::npos);
  EXPECT_NE(s.info_box.find("Warning, a small segment is near a much larger one:"), std::string::npos);
}

TEST(SegmentChecksInBatchMode, OverlappingElectrodesEndTheRunWithExitCodeOne) {
  SegmentFixture f;
  f.rectangle({0, 0, 0}, {1, 0, 0}, {1, 1, 0}, 1);
  f.rectangle({0, 0, 0.1}, {1, 0, 0.1}, {1, 1, 0.1}, 2);
  f.build();
  CheckSession s;
  s.session.flags.batch_mode = 1;
  SubdivisionMemory memory;
  ::testing::internal::CaptureStderr();
  int code = -1;
  try {
    TEST_OVERLAP(s.session, f.segments, f.n, "run.dat", OverlapTestSettings{}, memory);
  } catch (const RunAborted& e) {
    code = e.exit_code;
  }
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(code, 1);
  // The error box is bypassed as well; its text goes to standard error under another heading than
  // the restart question.
  EXPECT_TRUE(s.ui.errors.empty());
  EXPECT_EQ(err.rfind("Error message and advice for restarting:\n"
                      "A rectangular segment of electrode    1\n"
                      " is too close to a rectangular segment of electrode    2\n",
                      0),
            0u)
      << err;
  EXPECT_NE(s.info_box.find(" is too close to a rectangular segment of electrode    2"), std::string::npos);
}

// ---- the tree search against the pairwise search ------------------------------------------------

Vec3 unit_or(const Vec3& v) { return norm(v) > 1e-3 ? unit(v) : Vec3{0, 0, 1}; }

// Random flat triangles and rectangles, electrodes of three segments each.
// Dense samples (sizes 0.1 to 10 mm in a 30 mm box, some at random angles)
// touch and cross early; sparse ones (sizes 0.05 to 0.5 mm in planes 0.6 mm
// apart) mostly have pairs too near and nothing touching.
void random_segments(SegmentFixture& f, unsigned seed, int count, bool sparse) {
  // A fixed seed repeats the sample from run to run. The draws are taken in sequence, so an added
  // or moved draw changes the segments after it. The standard does not prescribe the distributions
  // bit for bit, so another standard library can give other samples.
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> pos(0.05, sparse ? 6.0 : 30.0);
  std::uniform_real_distribution<double> unit_value(-1.0, 1.0);
  // Exponent of 10, which spreads the sizes evenly over the decades: -1.3 to -0.3 is 0.05 to 0.5,
  // and -1 to 1 is 0.1 to 10.
  std::uniform_real_distribution<double> size_exp(sparse ? -1.3 : -1.0, sparse ? -0.3 : 1.0);
  const double plane_spacing = sparse ? 0.6 : 3.0;
  for (int k = 0; k < count; ++k) {
    const double size = std::pow(10.0, size_exp(gen));
    // z is rounded down to a multiple of the plane spacing, for example 3.1 to 5 x 0.6 = 3.0, so
    // unturned segments share a plane or lie at least one spacing apart.
    const Vec3 c{pos(gen), pos(gen), std::floor(pos(gen) / plane_spacing) * plane_spacing};
    Vec3 a{1, 0, 0};
    Vec3 b{0, 1, 0};
    // In a dense sample the first segment of each electrode is turned. b comes from a cross
    // product with a, which puts it at right angles to a.
    if (!sparse && k % 3 == 0) {
      a = unit_or({unit_value(gen), unit_value(gen), unit_value(gen)});
      b = unit_or(cross(a, {unit_value(gen), unit_value(gen), unit_value(gen)}));
    }
    // Integer division gives k = 0, 1, 2 to electrode 1 and 3, 4, 5 to electrode 2.
    const int e = k / 3 + 1;
    if (k % 2 == 0)
      f.triangle(c, c + size * a, c + size * (0.3 * a + b), e);
    else
      f.rectangle(c, c + size * a, c + size * (a + 0.7 * b), e);
  }
  f.build();
}

// Distance and factor are compared for exact equality: both searches must settle on the same pair,
// and a tolerance could hide a different choice among nearly equal ones.
void expect_same_findings(const OverlapFindings& a, const OverlapFindings& b, const std::string& what) {
  EXPECT_EQ(a.i, b.i) << what;
  EXPECT_EQ(a.j, b.j) << what;
  EXPECT_EQ(a.line, b.line) << what;
  EXPECT_EQ(a.near_count, b.near_count) << what;
  EXPECT_EQ(a.near.large, b.near.large) << what;
  EXPECT_EQ(a.near.small, b.near.small) << what;
  EXPECT_EQ(a.near.distance, b.near.distance) << what;
  EXPECT_EQ(a.factor, b.factor) << what;
}

TEST(OverlapSearch, TreeSearchFindsWhatThePairwiseSearchFinds) {
  int with_hit = 0;
  int with_near_only = 0;
  for (unsigned seed = 1; seed <= 24; ++seed) {
    // The remainders mix the settings over 24 seeds: odd seeds are dense and even ones sparse,
    // multiples of 3 have 150 segments, multiples of 4 a nearness factor of 3, multiples of 5
    // dielectrics, and seeds with remainder 2 on division by 3 have the nearness checks off.
    const bool sparse = seed % 2 == 0;
    SegmentFixture f;
    random_segments(f, seed, seed % 3 == 0 ? 150 : 60, sparse);
    for (const ImageCounts images : {ImageCounts{1, 1, 1, 1}, ImageCounts{2, 2, 1, 1}, ImageCounts{2, 1, 2, 2}}) {
      OverlapTestSettings settings;
      settings.image_count = images;
      settings.nearness_factor = seed % 4 == 0 ? 3.0 : 1.0;
      settings.dielectric_present = seed % 5 == 0 ? 1 : 0;
      settings.nearness_checks = seed % 3 == 2 ? 0 : 1;
      const std::string what = "seed " + std::to_string(seed) + ", images " + std::to_string(images[0]) +
                               std::to_string(images[1]) + std::to_string(images[2]) + std::to_string(images[3]);
      const OverlapFindings tree = find_overlaps(f.segments, f.n, settings);
      const OverlapFindings pairwise = find_overlaps_pairwise(f.segments, f.n, settings);
      expect_same_findings(tree, pairwise, what);
      // One difference ends the test, so the report stays with the first seed and image counts
      // that disagree.
      if (::testing::Test::HasFailure()) return;
      // These two counts guard against an empty comparison: two searches that find nothing agree
      // as well.
      with_hit += tree.line > 0 ? 1 : 0;
      with_near_only += tree.near_count > 0 && tree.line == 0 ? 1 : 0;
      EXPECT_EQ(find_mirrored(f.segments, f.n, images), find_mirrored_pairwise(f.segments, f.n, images)) << what;
    }
  }
  // The sample holds both kinds of finding.
  EXPECT_GT(with_hit, 5);
  EXPECT_GT(with_near_only, 5);
}

// A pair whose test line ends just past a point X of segment 1 near the
// edge of the region where a line counts as meeting it: line 1 (along the
// normal of segment 2) for `normal_line`, else the line from the centre of
// segment 2 towards its first corner. Random shapes and directions.
void edge_hit_pair(SegmentFixture& f, std::mt19937& gen, bool normal_line) {
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  std::uniform_real_distribution<double> near_one(0.95, 0.9999);
  auto random_unit = [&] { return unit_or({u(gen), u(gen), u(gen)}); };
  const Vec3 c2{u(gen), u(gen), u(gen)};
  const Vec3 a = random_unit();
  const Vec3 b = unit_or(cross(a, random_unit()));
  const double la = 1.0 + u(gen) * 0.5;
  const double lb = 1.0 + u(gen) * 0.5;
  const bool rectangle = u(gen) > 0.0;
  // Corner 1 = c2 + lb b, corner 3 = c2 + la a (alpha along a, beta along b).
  if (rectangle)
    f.rectangle(c2 + lb * b, c2, c2 + la * a, 1);
  else
    f.triangle(c2 + lb * b, c2, c2 + la * a, 1);
  // X near a vertex of the tolerant (line 1) or strict (other lines) region.
  const double lo = normal_line ? -1e-4 : 0.01;
  // The triangle's region is bounded by alpha >= lo, beta >= lo and alpha + beta <= hi, which puts
  // its vertices at (lo, lo), (hi - lo, lo) and (lo, hi - lo). In the strict case hi - lo is 0.98.
  const double hi = normal_line ? 1.0001 : 0.99;
  std::array<std::array<double, 2>, 4> vertex{};
  if (rectangle)
    vertex = {{{lo, lo}, {hi, lo}, {lo, hi}, {hi, hi}}};
  else
    vertex = {{{lo, lo}, {hi - lo, lo}, {lo, hi - lo}, {lo, lo}}};
  // For a triangle the fourth array entry repeats the first as filler, and the remainder by 3 does
  // not reach it.
  const auto& v = vertex[static_cast<std::size_t>(gen() % (rectangle ? 4 : 3))];
  const double pull = 0.999;  // a little way towards the middle
  const double alpha = 0.5 + (v[0] - 0.5) * pull;
  const double beta = 0.5 + (v[1] - 0.5) * pull;
  const Vec3 X = c2 + alpha * la * a + beta * lb * b;
  const Vec3 n1 = unit(cross(a, b));
  // The test line comes in from outside, across the edge, at a grazing
  // angle, so that the centres of the two segments and X lie nearly on one
  // line: the case that needs the full reach of both.
  const Vec3 centre1 = rectangle ? c2 + 0.5 * (la * a + lb * b) : c2 + (la * a + lb * b) / 3.0;
  std::uniform_real_distribution<double> slope(0.02, 0.3);
  // Points from X back over the edge towards the centre of segment 1, tilted out of its plane by a
  // slope of 0.02 to 0.3 to either side, so the line meets the plane at X at a small angle.
  const Vec3 d = unit(-1.0 * unit(X - centre1) + (u(gen) > 0.0 ? 1.0 : -1.0) * slope(gen) * n1);
  const double R = 0.2 + std::fabs(u(gen));
  const double h = std::sqrt(3.0) / 2.0;
  if (normal_line) {
    // Segment 2 has normal d; its line 1 reaches 0.2 x area / R = 0.2598 R.
    const Vec3 e1 = unit_or(cross(d, random_unit()));
    // e1 and e2 are perpendicular to d and to each other with e1 x e2 = d, so the three corners
    // lie in the plane across d and run anticlockwise about it. Another corner order would reverse
    // the right-hand normal.
    const Vec3 e2 = cross(d, e1);
    // The area of an equilateral triangle of radius R is 3 sqrt(3) / 4 x R^2, so the line has
    // length L = 0.2598 R. The centre is placed f L before X, with f from 0.95 to 0.9999, and the
    // line ends (1 - f) L past it: 0.013 for R = 1 and f = 0.95.
    const Vec3 c = X - near_one(gen) * 0.2 * (3.0 * std::sqrt(3.0) / 4.0) * R * d;
    f.triangle(c + R * e1, c + R * (-0.5 * e1 + h * e2), c + R * (-0.5 * e1 - h * e2), 2);
  } else {
    // The line towards corner 1 ends at 0.8 of the way from the centre.
    const Vec3 e2 = unit_or(cross(d, random_unit()));
    // The same placing with the length 0.8 R. Corner 1 is c + R d, so the line towards it runs
    // along d through X.
    const Vec3 c = X - near_one(gen) * 0.8 * R * d;
    f.triangle(c + R * d, c + R * (-0.5 * d + h * e2), c + R * (-0.5 * d - h * e2), 2);
  }
  f.build();
}

TEST(OverlapSearch, LinesEndingAtTheEdgeOfASegmentAreFound) {
  // One generator serves the 400 cases, so a case depends on the draws before it and cannot be
  // rebuilt from its number alone.
  std::mt19937 gen(2024);
  int hits = 0;
  for (int k = 0; k < 400; ++k) {
    SegmentFixture f;
    edge_hit_pair(f, gen, k % 2 == 0);
    OverlapTestSettings settings;
    // With the nearness checks off the findings hold touching lines alone, which is what this test
    // counts.
    settings.nearness_checks = 0;
    const OverlapFindings pairwise = find_overlaps_pairwise(f.segments, f.n, settings);
    const OverlapFindings tree = find_overlaps(f.segments, f.n, settings);
    expect_same_findings(tree, pairwise, "case " + std::to_string(k));
    if (::testing::Test::HasFailure()) return;
    hits += pairwise.line > 0 ? 1 : 0;
  }
  // The lines are placed so close to the limit that some may fall outside it, so a minimum is
  // asked for and not 400 hits.
  EXPECT_GT(hits, 300);
}

TEST(OverlapSearch, PlantedMirrorImagesAreFoundByBothSearches) {
  SegmentFixture f;
  random_segments(f, 7, 40, false);
  // Copy segment 5 as its image in y = 0 after the others.
  const int n = f.n;
  SegmentRecord copy = f.segments[5];
  // Corners are stored as three numbers each, so + 1 picks y. The centre has to be reflected as
  // well, since corners and centre describe one segment.
  for (int c = 0; c < 4; ++c) copy(seg::corner1 + 3 * c + 1) = -copy(seg::corner1 + 3 * c + 1);
  copy(seg::centre + 1) = -copy(seg::centre + 1);
  // The copy goes in one place past the built segments. f.n is not raised, so the searches are
  // given n + 1 as the count.
  f.segments[n + 1] = copy;
  const ImageCounts images{1, 2, 1, 1};
  const std::array<int, 2> pair = find_mirrored(f.segments, n + 1, images);
  EXPECT_EQ(pair, find_mirrored_pairwise(f.segments, n + 1, images));
  // Agreement between the searches is not enough, as both could return {0, 0}; the planted pair is
  // known.
  EXPECT_EQ(pair, (std::array<int, 2>{5, n + 1}));
}

}  // namespace
}  // namespace tyx
