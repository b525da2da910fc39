// Consistency checks of polygon electrodes: one input data file per
// message, read by the electrode reader with the real checks; polygons
// within the tolerance moved exactly onto their surfaces; and the rectangle
// rules checked directly.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "geometry3d/polygon_checks.hpp"
#include "geometry_reader_harness.hpp"

namespace tyx::test {
namespace {

// One input file and the text it must provoke. The list of lines must hold at least one entry,
// because the test body takes its front element for the ray output check.
struct MessageCase {
  const char* fixture;
  std::vector<const char*> lines;  // lines the message holds, in order
  // True for a case where the reader corrects the polygon and goes on: the text is then looked for
  // in the pause boxes instead of the errors, and the run has to finish.
  bool warning = false;
};

class ConsistencyMessage : public ::testing::TestWithParam<MessageCase> {};

TEST_P(ConsistencyMessage, StopsTheRunWithTheMessage) {
  const MessageCase& c = GetParam();
  // A new run for each case has its own scratch directory, so the ray output searched at the end
  // holds the text of this case alone.
  GeometryReaderRun run;
  const bool read = run.run_fixture(c.fixture);
  const std::string text = c.warning ? run.ui.pause_text() : run.error();
  // The two flags must agree: a warning lets READPM finish (true), an error stops it (false).
  // Equality also catches a case that should have stopped but was read to the end.
  EXPECT_EQ(read, c.warning) << text;
  // Each search starts where the previous entry was found, which enforces the order. The start is
  // not moved past that entry, so two equal entries in a row would both match the same place.
  std::size_t at = 0;
  for (const char* line : c.lines) {
    const std::size_t found = text.find(line, at);
    ASSERT_NE(found, std::string::npos) << "missing \"" << line << "\" in\n" << text;
    at = found;
  }
  // The message also went to the ray output file.
  const std::string first(c.lines.front());
  // Just the first line of the first entry is looked up, cut at its newline. An entry without a
  // newline is used whole, since find then gives npos and substr takes everything.
  EXPECT_NE(run.ray_output().find(first.substr(0, first.find('\n'))), std::string::npos);
}

// The expected strings include the column spacing and the number format, so a change of either in
// a message fails its case. In the first case the sides give a sum of squares of 2.00, so the area
// limit is 0.001 * 2 = 0.002, and the area of 0 is below it. The flattened rectangle is the one
// case that warns and continues.
INSTANTIATE_TEST_SUITE_P(
    Fixtures, ConsistencyMessage,
    ::testing::Values(
        MessageCase{"check_c1_zero_area.dat",
                    {"Electrode number  1\nTriangular electrode with coordinates at\n",
                     "x,y,z=  2.0000E+00  0.0000E+00  0.0000E+00\nhas zero area\n",
                     "Specifically, area (= 0.00E+00) is less than\n",
                     "reading-in consistency check (= 1.00E-03)*sum of 2 sides squared (= 2.00E+00)\n",
                     "Use \"consistency check\" in the data builder."}},
        MessageCase{"check_c2_not_flat.dat",
                    {"The corners of a rectangle are not all in the same plane\nThe corners are at x,y,z =\n",
                     "    0.00E+00    1.00E+01    1.00E+00\n",
                     "(Accuracy of the check is given in \"consistency check\" in databuilder.)"}},
        MessageCase{"check_c3_flattened.dat",
                    {"Corners 3 and 4 of the rectangle have been moved\nto put all 4 corners in the same plane.\n",
                     "Corners 3 and 4 were at x,y,z =\n", "    0.0000E+00    1.0000E+01    5.0000E-03\n",
                     "They are now at x,y,z =\n",
                     "These changes have not been saved so please make them in databuilder.\n"},
                    true},
        MessageCase{"check_c4_parallelogram.dat",
                    {"The diagonals of the rectangle do not have the same length,\n",
                     "so the rectangle is a parallelogram.\nPlease replace this by two triangles.\n"}},
        MessageCase{"check_c5_end_circle.dat",
                    {"Electrode number  1 -an end triangle\nRead-in centre of bounding circle:\n",
                     " x=  0.0000E+00  y=  1.0000E+00  z=  1.0000E+02\n",
                     "is not consistent with 2 end corners being at\n"}},
        MessageCase{"check_c6_end_plane.dat",
                    {"Electrode number  1 -an end conical triangle\nRead-in centre of bounding plane:\n",
                     "does not lie on the axis of the cone, the 2 ends of which are at\n",
                     " x=  0.0000E+00  y=  0.0000E+00  z=  2.0000E+02\n"}},
        MessageCase{"check_c7_off_sphere.dat",
                    {"Electrode number  1\nRead-in centre of curvature\n", "and radius=  1.0000E+01\n",
                     "are not consistent with corners being at\n", " z=  1.1100E+02\n",
                     "-See databuilder/consistency check\n"}},
        MessageCase{"check_c8_short_axis.dat",
                    {"Specified axis is too short.\nLast 3 data lines are:\n0.5 half angle\n0 0 200 apex\n"
                     "0 0 200.0001 axis"}},
        MessageCase{"check_c9_off_cone.dat",
                    {"Electrode number  1\nCoordinates of corner 1 of triangle,\n",
                     "with xyz=                 3.0000E+00  0.0000E+00  2.0500E+02\n",
                     "namely angle=             5.0000E-01\n",
                     "point of cone at xyz=     0.0000E+00  0.0000E+00  2.0000E+02\n",
                     "other axis point at xyz=  0.0000E+00  0.0000E+00  2.1000E+02\n"}},
        MessageCase{"check_c10_cylindrical_triangle.dat",
                    {"Electrode number   1\ntype ctr -cylindrical triangle.\n",
                     "are not all at same distance from the axis,\ndefined by xyz=\n",
                     "                 0.0000E+00  0.0000E+00  2.1000E+02\n\nIs the consistency error too small?"}},
        MessageCase{"check_c11_disc_plane.dat",
                    {"Electrode number   1 -an end disc triangle\nRead-in centre of bounding circle\n",
                     "is not in the plane of the corners, which are at\n"}},
        MessageCase{"check_c12_off_cylinder.dat",
                    {"Electrode number  1\nCoordinates of corner 1 of rectangular electrode\n",
                     "are not consistent with parameters of cylinder\nnamely radius=  5.5000E+00\n",
                     "End points of axis have xyz=  0.0000E+00  0.0000E+00  3.0000E+02\n"
                     "                              0.0000E+00  0.0000E+00  3.1000E+02\n"}},
        MessageCase{"check_c13_inside_minor_radius.dat",
                    {"Electrode number  1, which is part of an elliptical cylinder.\n",
                     "Corner number 2 that has coordinates x,y,z=\n",
                     "declared minor radius,   3.5000E+00\n"}},
        MessageCase{"check_c14_unequal_pair.dat",
                    {"Electrode number  1, part of an elliptical cylinder.\nThe corners that have x,y,z=",
                     "are not at the same distance from the axis,\nwhich has end points at x,y,z="}}));

// ---- accepted polygons ----------------------------------------------------------

double distance_from_line(const Vec3& p, const Vec3& a, const Vec3& b) {
  const Vec3 w = unit(b - a);
  const Vec3 q = p - a;
  // Taking away the part of q along the unit direction w leaves the perpendicular part, whose
  // length is the distance. The points a and b must differ, because w is made from their
  // difference.
  return norm(q - dot(q, w) * w);
}

TEST(ConsistencyCheck, PolygonsWithinTheErrorLieExactlyOnTheirSurfaces) {
  GeometryReaderRun run;
  ASSERT_TRUE(run.run_fixture("check_accepted.dat")) << run.error();
  // The corners are recorded before the record writer runs, at full double precision. The bounds
  // of 1e-12 below rely on this; values read back from the processed data file would be rounded.
  const std::vector<WrittenSegment>& w = run.division.written;
  // This has to be an ASSERT, because the lines below index w[0] to w[6] in the order in which the
  // segments were written.
  ASSERT_EQ(w.size(), 7u);

  // rec: reordered along the perimeter, an exact rectangle.
  const CornerTable& r = w[0].corner;
  // The two vectors are the sides that leave corner k, towards the next corner and the previous
  // one; (k + 3) % 4 is the step back, so corner 0 uses corners 1 and 3. A zero product at each
  // corner means four right angles.
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(dot(r[(k + 1) % 4] - r[k], r[(k + 3) % 4] - r[k]), 0.0, 1e-9);
  EXPECT_NEAR(distance(r[0], r[2]), distance(r[1], r[3]), 1e-12);

  // str: on the sphere of radius 10 about (0, 0, 100).
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(distance(w[1].corner[k], {0, 0, 100}), 10.0, 1e-12);

  // ctr: on the cone of half-angle 0.5 with apex (0, 0, 200).
  for (int k = 0; k < 3; ++k) {
    const Vec3& p = w[2].corner[k];
    // The radius must be tan(0.5), about 0.546, times the height above the apex, so a corner 10 mm
    // up lies 5.46 mm from the axis. No absolute value is taken: a corner below the apex would
    // fail.
    EXPECT_NEAR(std::hypot(p.x, p.y), (p.z - 200.0) * std::tan(0.5), 1e-12);
  }

  // cre: on the cylinder of radius 5 about the z axis.
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(distance_from_line(w[3].corner[k], {0, 0, 300}, {0, 0, 310}), 5.0, 1e-12);

  // ecr: turned so that side 2-3 runs along the axis, corners 1 and 4 the
  // pair nearer the axis.
  const CornerTable& e = w[4].corner;
  // The absolute value accepts the side running up or down the axis. Corner 3 needs no radius
  // check of its own: with side 2-3 parallel to z it has the same radius as corner 2.
  EXPECT_NEAR(std::fabs(dot(unit(e[1] - e[2]), {0, 0, 1})), 1.0, 1e-12);
  EXPECT_NEAR(std::hypot(e[0].x, e[0].y), 3.0, 1e-12);
  EXPECT_NEAR(std::hypot(e[3].x, e[3].y), 3.0, 1e-12);
  EXPECT_NEAR(std::hypot(e[1].x, e[1].y), 5.0, 1e-12);

  // est: on the sphere, its arc corners at equal distance from the centre.
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(distance(w[5].corner[k], {0, 0, 100}), 10.0, 1e-12);

  EXPECT_EQ(w[6].type_word, "edt");
  EXPECT_TRUE(run.ui.errors.empty());
}

// ---- direct checks -----------------------------------------------------------------

struct DirectCheck {
  // Must stay declared before the session, which is constructed from it; members are initialised
  // in the order of declaration.
  testing::RecordingUserInterface ui;
  Session session{ui};
  // Starts far above the sizes used in these tests, so the first accepted polygon replaces it with
  // its own size.
  double smallest = 1e10;
  double size = 0.0;
  Vec3 end_point;

  // Works on the caller's corners in place: they may come back reordered or moved, even when the
  // result is false. A default row leaves the curvature data at their initial values, which is
  // enough for the flat types.
  bool check(const std::string& type, std::array<Vec3, 4>& c, const CurvatureRecord& row = {}, int level = 0) {
    try {
      CHECK(session, type, 0.001, row, c, smallest, size, end_point, 3, level);
    } catch (const RunAborted&) {
      return false;
    }
    return true;
  }
};

TEST(RectangleCheck, CornerOrderAndSizeFollowThePerimeter) {
  DirectCheck d;
  // The second corner is the one diagonally opposite the first, so the outline crosses itself.
  // Walking the perimeter means exchanging corners 2 and 3, which gives (0,0), (4,0), (4,2),
  // (0,2).
  std::array<Vec3, 4> c{Vec3{0, 0, 0}, {4, 2, 0}, {4, 0, 0}, {0, 2, 0}};
  ASSERT_TRUE(d.check("rec", c));
  EXPECT_EQ(c[1], (Vec3{4, 0, 0}));
  EXPECT_EQ(c[2], (Vec3{4, 2, 0}));
  EXPECT_EQ(c[3], (Vec3{0, 2, 0}));
  // Twice the geometric mean of the half-diagonals: the diagonal.
  EXPECT_NEAR(d.size, std::sqrt(20.0), 1e-12);
  EXPECT_NEAR(d.smallest, std::sqrt(20.0), 1e-12);
}

TEST(RectangleCheck, NearRectangleIsMadeAnExactRectangleInOnePlane) {
  DirectCheck d;
  // Corner 4 a little out of the plane and the diagonals a little unequal.
  std::array<Vec3, 4> c{Vec3{0, 0, 0}, {10.004, 0, 0}, {10, 10, 0}, {0, 10, 0.003}};
  // The diagonals are about 14.1421 and 14.1450 long and corner 4 lies 0.003 out of the plane,
  // deviations small enough to be corrected instead of refused.
  ASSERT_TRUE(d.check("rec", c));
  EXPECT_TRUE(d.ui.pauses.empty());  // the box is only shown at printing level m or a
  // The normal comes from corners 1, 2 and 4, so corner 3 is the one left to test against their
  // plane.
  const Vec3 n = unit(cross(c[1] - c[0], c[3] - c[0]));
  EXPECT_NEAR(dot(c[2] - c[0], n), 0.0, 1e-12);
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(dot(c[(k + 1) % 4] - c[k], c[(k + 3) % 4] - c[k]), 0.0, 1e-9);
}

TEST(RectangleCheck, CoincidentCornersAreRefused) {
  DirectCheck d;
  // Four equal corners would pass as flat, right-angled and with equal diagonals, since all those
  // quantities are zero, so they need a refusal of their own.
  std::array<Vec3, 4> c{Vec3{1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}};
  EXPECT_FALSE(d.check("rec", c));
  EXPECT_NE(d.ui.error_text(0).find("The corners of a rectangle all lie at one point"), std::string::npos);
}

TEST(TriangleCheck, AreaJustAboveTheLimitPassesUnchanged) {
  DirectCheck d;
  // e1 = (-1, 0, 0), e2 = (1, -h, 0): area h/2, sum of squares 2 + h^2.
  const double h = 0.0041;
  // The area is 0.00205 and the limit 0.001 * (2 + h^2) = 0.00200002, so it passes narrowly; h =
  // 0.004 would give 0.002 and fall just below the limit.
  std::array<Vec3, 4> c{Vec3{0, 0, 0}, {1, 0, 0}, {0, h, 0}, {}};
  const std::array<Vec3, 4> before = c;
  ASSERT_TRUE(d.check("tri", c));
  EXPECT_EQ(c, before);
  // For a triangle the size is the square root of its area, here about 0.0453.
  EXPECT_NEAR(d.size, std::sqrt(h / 2.0), 1e-15);
}

TEST(DegenerateCheck, ShapesThatWouldDivideByZeroAreRefused) {
  struct Case {
    const char* type;
    std::array<Vec3, 4> corners;
    CurvatureRecord row;
    const char* text;
  };
  CurvatureRecord cylinder_axis_zero;
  cylinder_axis_zero(curv::radius_or_angle) = -5.0;  // both axis points at the origin
  CurvatureRecord flat_cone;
  // With a half-angle of zero there is no apex to measure from, so the corners are compared by
  // their distance from the axis.
  flat_cone(curv::radius_or_angle) = 0.0;  // a cylindrical triangle about the z axis
  flat_cone.set_vec(curv::point2, {0, 0, 10});
  const Case cases[] = {
      // All three corners at one point: no area and no sides either.
      {"tri", {Vec3{1, 2, 3}, {1, 2, 3}, {1, 2, 3}, {}}, {}, "has zero area"},
      {"cre", {Vec3{5, 0, 0}, {0, 5, 0}, {0, 5, 10}, {5, 0, 10}}, cylinder_axis_zero, "Specified axis is too short."},
      // Two corners on the axis of a cylindrical triangle.
      {"ctr", {Vec3{0, 0, 1}, {0, 0, 5}, {3, 0, 3}, {}}, flat_cone, "are not all at same distance from the axis,"},
  };
  for (const Case& c : cases) {
    // A new checker for each case keeps the error text of one case from satisfying the next, and
    // the corners are copied because the check may move them.
    DirectCheck d;
    std::array<Vec3, 4> corners = c.corners;
    EXPECT_FALSE(d.check(c.type, corners, c.row)) << c.type;
    EXPECT_NE(d.ui.error_text().find(c.text), std::string::npos) << d.ui.error_text();
    // A refused polygon must still hold finite numbers: dividing by a zero length before stopping
    // would leave infinities or NaN in the caller's corners.
    for (const Vec3& p : corners) EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
  }
}

TEST(SphericalTriangleCheck, FirstCornerIsMovedBeforeTheSecondFails) {
  DirectCheck d;
  CurvatureRecord row;
  // The minus sign marks the value as a radius, here 10, as opposed to a cone's half-angle; the
  // centre stays at the origin.
  row(curv::radius_or_angle) = -10.0;
  std::array<Vec3, 4> c{Vec3{10.005, 0, 0}, {0, 11, 0}, {0, 0, 10}, {}};
  // Corners are handled one at a time: the first is 0.005 off the sphere and is pulled onto it,
  // then the second, 1 mm off, stops the run. After a refusal the array can therefore be partly
  // changed.
  EXPECT_FALSE(d.check("str", c, row));
  EXPECT_EQ(c[0], (Vec3{10, 0, 0}));
  EXPECT_EQ(c[1], (Vec3{0, 11, 0}));
}

TEST(ConicalTriangleCheck, RightAngleIsTestedAsACylinderAndTheConePointIsSkipped) {
  {
    DirectCheck d;
    CurvatureRecord row;
    // Just below pi / 2, where the tangent is about three million and useless as a cone slope. The
    // corners lie 5, 5 and 4 from the z axis, so the cylinder test refuses them.
    row(curv::radius_or_angle) = 1.570796;
    row.set_vec(curv::point2, {0, 0, 10});
    std::array<Vec3, 4> c{Vec3{5, 0, 1}, {0, 5, 2}, {-4, 0, 3}, {}};
    EXPECT_FALSE(d.check("ctr", c, row));
    EXPECT_NE(d.ui.error_text(0).find("type ctr -cylindrical triangle."), std::string::npos);
  }
  {
    DirectCheck d;
    CurvatureRecord row;
    row(curv::radius_or_angle) = std::atan(0.5);
    row.set_vec(curv::point2, {0, 0, 10});
    // The slope is 0.5, so the corners at z = 10 belong at radius 5, where they are. The first
    // corner is the apex itself, at radius zero, with no direction in which to move it, and it
    // must come back untouched.
    std::array<Vec3, 4> c{Vec3{0, 0, 0}, {5, 0, 10}, {0, 5, 10}, {}};
    ASSERT_TRUE(d.check("ctr", c, row));
    EXPECT_EQ(c[0], (Vec3{0, 0, 0}));
  }
}

}  // namespace
}  // namespace tyx::test
