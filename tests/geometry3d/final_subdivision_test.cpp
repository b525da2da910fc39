#include "geometry3d/final_subdivision.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <string>

#include "tests/support/recording_ui.hpp"
#include "segment_test_support.hpp"

namespace tyx {
namespace {

using namespace segment_type;
using test::expect_near_vec;

// A primary segment as the processed-data-file reader leaves it: conductor
// at voltage 1, electrode 1, colour 1, thinness sign +1.
PrimarySegmentRecord make_primary(int code, std::initializer_list<Vec3> corners, double subdivision, int row = 0) {
  PrimarySegmentRecord p;
  p(prim::type_code) = stored(code);
  int k = 0;
  for (const Vec3& c : corners) p.set_vec(prim::corner1 + 3 * k++, c);
  p(prim::voltage1) = 1.1;
  p(prim::voltage2) = 1.1;
  p(prim::subdivision_code) = subdivision + 0.01;
  p(prim::curvature_row) = stored(row);
  p(prim::colour) = stored_count(1);
  p(prim::curvature_radius) = 1.0e10;
  p(prim::electrode_number) = stored(1);
  p(prim::thinness_sign) = 1.0;
  p(prim::gradient_direction) = 1.0;
  return p;
}

struct Subdivision {
  testing::RecordingUserInterface ui;
  Session session{ui};
  PrimarySegmentTable primaries;
  CurvatureTable curvature;
  SegmentTable segments;
  int nprim = 0;

  void add(const PrimarySegmentRecord& p) { primaries[++nprim] = p; }
  int run(int neumann_data = 0) { return ELEC_DIV(session, primaries, curvature, segments, nprim, neumann_data); }
  // Runs a subdivision that must stop; returns the error box text.
  std::string run_to_error() {
    EXPECT_THROW(run(), RunAborted);
    EXPECT_EQ(session.flags.abort_run, 1);
    EXPECT_EQ(ui.errors.size(), 1u);
    return ui.error_text();
  }
  double total_area(int count) const {
    double a = 0.0;
    for (int i = 1; i <= count; ++i) a += segments[i](seg::area);
    return a;
  }
};

double triangle_area(const Vec3& a, const Vec3& b, const Vec3& c) { return norm(cross(b - a, c - a)) / 2.0; }

void expect_frame_orthonormal(const SegmentRecord& s) {
  const Vec3 a1 = s.vec(seg::axis1), a2 = s.vec(seg::axis2), n = s.vec(seg::normal);
  EXPECT_NEAR(norm(a1), 1.0, 1e-12);
  EXPECT_NEAR(norm(a2), 1.0, 1e-12);
  EXPECT_NEAR(norm(n), 1.0, 1e-12);
  EXPECT_NEAR(dot(a1, a2), 0.0, 1e-12);
  EXPECT_NEAR(dot(a1, n), 0.0, 1e-12);
  EXPECT_NEAR(dot(a2, n), 0.0, 1e-12);
}

void expect_no_nan(const SegmentTable& t, int count) {
  for (int i = 1; i <= count; ++i) {
    for (int k = 1; k <= SegmentRecord::size; ++k) ASSERT_TRUE(std::isfinite(t[i](k))) << i << " " << k;
  }
}

// ---- triangles and rectangles ------------------------------------------------

TEST(FinalSubdivision, TriangleOfEightGivesEightHalvedRecords) {
  Subdivision d;
  const Vec3 a{0, 0, 2}, b{3, 0, 2}, c{1, 2, 2};
  d.add(make_primary(flat_triangle, {a, b, c}, 8));
  d.add(make_primary(flat_triangle, {{0, 0, 5}, {1, 0, 5}, {0, 1, 5}}, 1));
  ASSERT_EQ(d.run(), 9);
  EXPECT_NEAR(d.total_area(8), triangle_area(a, b, c), 1e-13);
  for (int i = 1; i <= 8; ++i) {
    const SegmentRecord& s = d.segments[i];
    EXPECT_EQ(whole(s(seg::type_code)), flat_triangle);
    EXPECT_DOUBLE_EQ(s(seg::thinness_sign), 1.0);
    EXPECT_DOUBLE_EQ(s(seg::curvature_row), 1.1);  // the flat row 0 is stored as 1
    EXPECT_NEAR(s(seg::area), triangle_area(a, b, c) / 8.0, 1e-13);  // halving keeps equal areas
    expect_near_vec(s.vec(seg::corner4), {}, 0.0);
    expect_near_vec(s.vec(seg::centre), (s.vec(seg::corner1) + s.vec(seg::corner2) + s.vec(seg::corner3)) / 3.0,
                    1e-14);
    EXPECT_GT(s(seg::radius), 0.0);
    expect_near_vec(s.vec(seg::normal), {0, 0, 1}, 1e-15);
  }
  // The second primary follows as one segment with its own corners.
  expect_near_vec(d.segments[9].vec(seg::corner2), {1, 0, 5}, 0.0);
  expect_no_nan(d.segments, 9);
}

TEST(FinalSubdivision, ThinTriangleOfSixteenIsQuarteredTwice) {
  Subdivision d;
  const Vec3 a{0, 0, 0}, b{10, 0, 0}, c{9, 1, 0};
  auto p = make_primary(flat_triangle, {a, b, c}, 16);
  p(prim::thinness_sign) = -1.0;
  d.add(p);
  ASSERT_EQ(d.run(), 16);
  EXPECT_NEAR(d.total_area(16), triangle_area(a, b, c), 1e-12);
  for (int i = 1; i <= 16; ++i) EXPECT_DOUBLE_EQ(d.segments[i](seg::thinness_sign), -1.0);
}

TEST(FinalSubdivision, UnsplitTriangleKeepsItsThinnessSign) {
  Subdivision d;
  auto thin = make_primary(flat_triangle, {{0, 0, 0}, {10, 0, 0}, {9, 1, 0}}, 1);
  thin(prim::thinness_sign) = -2.5;
  d.add(thin);
  auto rect = make_primary(flat_rectangle, {{0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}}, 2001);
  rect(prim::thinness_sign) = -1.0;
  d.add(rect);
  ASSERT_EQ(d.run(), 3);
  EXPECT_DOUBLE_EQ(d.segments[1](seg::thinness_sign), -2.5);
  EXPECT_DOUBLE_EQ(d.segments[2](seg::thinness_sign), -1.0);
  EXPECT_DOUBLE_EQ(d.segments[3](seg::thinness_sign), -1.0);
}

TEST(FinalSubdivision, RectangleCodeThreeThousandTwoGivesSixPiecesSideFourFastest) {
  Subdivision d;
  // Side 1 (corner 1 to 2) along x, 6 mm; side 4 (corner 1 to 4) along y, 2 mm.
  d.add(make_primary(flat_rectangle, {{0, 0, 0}, {6, 0, 0}, {6, 2, 0}, {0, 2, 0}}, 3002));
  ASSERT_EQ(d.run(), 6);
  for (int m = 0; m < 6; ++m) {
    const int i = m / 2;  // along side 1
    const int j = m % 2;  // along side 4, running fastest
    const SegmentRecord& s = d.segments[m + 1];
    EXPECT_EQ(whole(s(seg::type_code)), flat_rectangle);
    expect_near_vec(s.vec(seg::corner1), {2.0 * i, 1.0 * j, 0}, 1e-15);
    expect_near_vec(s.vec(seg::corner2), {2.0 * (i + 1), 1.0 * j, 0}, 1e-15);
    expect_near_vec(s.vec(seg::corner3), {2.0 * (i + 1), 1.0 * (j + 1), 0}, 1e-15);
    expect_near_vec(s.vec(seg::corner4), {2.0 * i, 1.0 * (j + 1), 0}, 1e-15);
    EXPECT_NEAR(s(seg::area), 2.0, 1e-14);
    EXPECT_NEAR(s(seg::radius), std::sqrt(1.25), 1e-14);
  }
}

TEST(FinalSubdivision, VoltageAndInterfaceDataComeFromThePrimary) {
  Subdivision d;
  const std::initializer_list<Vec3> tri = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  d.add(make_primary(flat_triangle, tri, 1));  // conductor, equal numbers
  auto graded = make_primary(flat_triangle, tri, 1);
  graded(prim::voltage1) = 1.1;
  graded(prim::voltage2) = 2.1;
  graded(prim::application1) = -3.0;
  graded(prim::application2) = 4.0;
  graded(prim::gradient_direction) = 3.0;
  d.add(graded);
  auto interface = make_primary(flat_triangle, tri, 1);
  interface(prim::voltage1) = -1.1;
  interface(prim::voltage2) = 2.1;
  interface(prim::application1) = 1.0;  // dielectric constants
  interface(prim::application2) = 4.0;
  interface.set_vec(prim::reference_point, {7, 8, 9});
  interface(prim::field_number1) = 1.1;
  interface(prim::field_number2) = 2.1;
  interface(prim::colour) = 5.01;
  interface(prim::electrode_number) = 12.1;
  d.add(interface);
  ASSERT_EQ(d.run(), 3);

  const SegmentRecord& equal = d.segments[1];
  EXPECT_DOUBLE_EQ(equal(seg::voltage1), 1.1);
  EXPECT_DOUBLE_EQ(equal(seg::application1), 0.0);
  EXPECT_DOUBLE_EQ(equal(seg::application2), 0.0);
  EXPECT_DOUBLE_EQ(equal(seg::gradient_direction), 1.1);
  expect_near_vec(equal.vec(seg::reference_point), {}, 0.0);

  const SegmentRecord& two = d.segments[2];
  EXPECT_DOUBLE_EQ(two(seg::voltage2), 2.1);
  EXPECT_DOUBLE_EQ(two(seg::application1), -3.0);
  EXPECT_DOUBLE_EQ(two(seg::application2), 4.0);
  EXPECT_DOUBLE_EQ(two(seg::gradient_direction), 3.0);

  const SegmentRecord& diel = d.segments[3];
  EXPECT_DOUBLE_EQ(diel(seg::voltage1), -1.1);
  EXPECT_DOUBLE_EQ(diel(seg::voltage2), 2.1);
  EXPECT_DOUBLE_EQ(diel(seg::application2), 4.0);
  expect_near_vec(diel.vec(seg::reference_point), {7, 8, 9}, 0.0);
  EXPECT_DOUBLE_EQ(diel(seg::field_number1), 1.1);  // no neumann data: 1.1 and 1.1
  EXPECT_DOUBLE_EQ(diel(seg::field_number2), 1.1);
  EXPECT_DOUBLE_EQ(diel(seg::colour), 5.1);
  EXPECT_DOUBLE_EQ(diel(seg::electrode_number), 12.1);
  EXPECT_DOUBLE_EQ(diel(seg::curvature_radius), 1.0e10);

  Subdivision n;
  n.add(interface);
  ASSERT_EQ(n.run(1), 1);
  EXPECT_DOUBLE_EQ(n.segments[1](seg::field_number2), 2.1);
}

TEST(FinalSubdivision, ProgressWindowShowsPrimariesDoneAndCloses) {
  Subdivision d;
  for (int p = 0; p < 50; ++p) d.add(make_primary(flat_triangle, {{0, 0, 1.0 * p}, {1, 0, 1.0 * p}, {0, 1, 1.0 * p}}, 2));
  ASSERT_EQ(d.run(), 100);
  ASSERT_EQ(d.ui.progress.size(), 1u);
  const auto& w = *d.ui.progress.front();
  EXPECT_EQ(w.caption, "Subdividing");
  EXPECT_EQ(w.status, "Dividing electrodes into segments");
  EXPECT_TRUE(w.closed);
  ASSERT_EQ(w.fractions.size(), 25u);  // redrawn every 50 / 25 = 2 primaries
  EXPECT_DOUBLE_EQ(w.fractions.front(), 0.04);
  EXPECT_DOUBLE_EQ(w.fractions.back(), 1.0);
}

// ---- the limit of the table ------------------------------------------------

TEST(FinalSubdivision, ThreeThousandSegmentsFillTheTable) {
  Subdivision d;
  d.add(make_primary(flat_rectangle, {{0, 0, 0}, {60, 0, 0}, {60, 50, 0}, {0, 50, 0}}, 60050));
  ASSERT_EQ(d.run(), 3000);
  EXPECT_NEAR(d.total_area(3000), 3000.0, 1e-9);
}

TEST(FinalSubdivision, ThreeThousandAndOneSegmentsAreRefusedBeforeAnyRecordIsWritten) {
  Subdivision d;
  d.add(make_primary(flat_rectangle, {{0, 0, 0}, {60, 0, 0}, {60, 50, 0}, {0, 50, 0}}, 60050));
  d.add(make_primary(flat_triangle, {{0, 0, 1}, {1, 0, 1}, {0, 1, 1}}, 1));
  d.segments[1](seg::type_code) = 99.0;  // an earlier subdivision's record
  std::string info_box;
  d.session.units.attach_sink(channel::info_box, [&](std::string_view record) {
    info_box += record;
    info_box += '\n';
  });
  const std::string text =
      "Routine that subdivides electrodes has produced too many\n"
      "segments (3001) -the maximum number is  3000.\n"
      "Search for \"maximum...\" in the Help menu.\n"
      "Start again with smaller requested total number.";
  EXPECT_EQ(d.run_to_error(), text);
  EXPECT_EQ(info_box, text + "\n");
  EXPECT_DOUBLE_EQ(d.segments[1](seg::type_code), 99.0);
  ASSERT_EQ(d.ui.progress.size(), 1u);
  EXPECT_TRUE(d.ui.progress.front()->closed);
}

// ---- refused input ---------------------------------------------------------

struct RefusedCase {
  const char* name;
  PrimarySegmentRecord primary;
  const char* second_line;
};

TEST(FinalSubdivision, SegmentsThatCannotBeCutGiveAnErrorBox) {
  auto thin8 = make_primary(flat_triangle, {{0, 0, 0}, {10, 0, 0}, {9, 1, 0}}, 8);
  thin8(prim::thinness_sign) = -1.0;
  const RefusedCase cases[] = {
      {"corners on one line", make_primary(flat_triangle, {{0, 0, 0}, {1, 1, 1}, {3, 3, 3}}, 2),
       "has no area: its corners coincide or lie on one straight line."},
      {"coincident corners", make_primary(flat_triangle, {{1, 2, 3}, {1, 2, 3}, {0, 1, 0}}, 1),
       "has no area: its corners coincide or lie on one straight line."},
      {"rectangle without width", make_primary(flat_rectangle, {{0, 0, 0}, {2, 0, 0}, {2, 0, 0}, {0, 0, 0}}, 1001),
       "has no area: its corners coincide or lie on one straight line."},
      {"not a number", make_primary(flat_triangle, {{NAN, 0, 0}, {1, 0, 0}, {0, 1, 0}}, 1),
       "has corners that could not be placed on its curved surface."},
      {"sphere of zero radius", make_primary(spherical_triangle, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, 2, 3000),
       "lies on a sphere of zero radius."},
      {"cone without axis", make_primary(conical_triangle, {{1, 0, 1}, {0, 1, 1}, {2, 0, 2}}, 2, 3000),
       "lies on a cone or cylinder whose axis has zero length."},
      {"three pieces of a triangle", make_primary(flat_triangle, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, 3),
       "is to be cut into       3 segments, but a triangle can only be cut"},
      {"eight pieces of a thin triangle", thin8,
       "is to be cut into       8 segments, but a triangle can only be cut"},
      {"no pieces along side 4", make_primary(flat_rectangle, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, 3000),
       "is to be cut into       3 x       0 segments,"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Subdivision d;  // curvature row 3000 left empty
    d.add(c.primary);
    const std::string text = d.run_to_error();
    const bool rectangle = is_rectangle(whole(c.primary(prim::type_code)));
    EXPECT_EQ(text.substr(0, text.find('\n')), std::string("A ") + (rectangle ? "rectangular" : "triangular") +
                                                   " segment of electrode number   1");
    EXPECT_NE(text.find(std::string("\n") + c.second_line), std::string::npos) << text;
    EXPECT_NE(text.find("The corners have the following x,y,z values:"), std::string::npos);
    EXPECT_TRUE(d.ui.progress.front()->closed);
  }
}

TEST(FinalSubdivision, CornerThatCannotBePlacedOnTheSphereIsRefused) {
  // Corners 1 and 2 diametrically opposite: the midpoint of the longest side
  // is the centre of the sphere and has no direction to the surface.
  Subdivision d;
  test::set_sphere(d.curvature[3000], 2.0, {0, 0, 0});
  d.add(make_primary(spherical_triangle, {{2, 0, 0}, {-2, 0, 0}, {0, 2, 0}}, 2, 3000));
  const std::string text = d.run_to_error();
  EXPECT_NE(text.find("has corners that could not be placed on its curved surface."), std::string::npos) << text;
}

TEST(FinalSubdivision, EllipticalPieceWiderThanQuarterTurnStopsTheRun) {
  Subdivision d;
  test::set_axis(d.curvature[3000], 1.0, {0, 0, 0}, {0, 0, 5});
  const double c = std::cos(2.0), s = std::sin(2.0);
  d.add(make_primary(cylindrical_rectangle, {{1, 0, 0}, {1.5 * c, 1.5 * s, 0}, {1.5 * c, 1.5 * s, 5}, {1, 0, 5}},
                     2001, 3000));
  const std::string text = d.run_to_error();
  EXPECT_EQ(text,
            "An electrode that is part of an elliptical cylinder:\n"
            "The corners that have x,y,z=  0.1000E+01  0.0000E+00  0.0000E+00\n"
            "                             -0.6242E+00  0.1364E+01  0.0000E+00\n"
            "subtend an angle > pi/2 at the axis,\n"
            "which has end points at x,y,z=  0.0000E+00  0.0000E+00  0.0000E+00\n"
            "                                0.0000E+00  0.0000E+00  0.5000E+01");
}

// ---- curved surfaces -------------------------------------------------------

// The eight octants of a sphere of radius R about S, as spherical triangles
// of n final segments each.
void add_sphere(Subdivision& d, double R, const Vec3& S, int n) {
  test::set_sphere(d.curvature[3000], R, S);
  for (int sx : {1, -1}) {
    for (int sy : {1, -1}) {
      for (int sz : {1, -1}) {
        d.add(make_primary(spherical_triangle,
                           {S + Vec3{R * sx, 0, 0}, S + Vec3{0, R * sy, 0}, S + Vec3{0, 0, R * sz}}, n, 3000));
      }
    }
  }
}

TEST(FinalSubdivision, SphereAreaApproachesFourPiRSquared) {
  const double R = 3.0;
  const Vec3 S{1, -2, 0.5};
  const double exact = 4.0 * 3.14159265358979 * R * R;
  double previous_deficit = 1.0;
  for (int n : {4, 16, 64, 256}) {
    SCOPED_TRACE(n);
    Subdivision d;
    add_sphere(d, R, S, n);
    const int N = d.run();
    ASSERT_EQ(N, 8 * n);
    const double deficit = (exact - d.total_area(N)) / exact;
    // Flat segments inscribed in the sphere fall short by about the
    // inscribing correction of the radius, 0.375 a / R^2 for a segment of
    // area a, taken twice for the area.
    const double a = exact / N;
    EXPECT_GT(deficit, 0.0);
    EXPECT_LT(deficit, 2.0 * 0.375 * a / (R * R));
    EXPECT_LT(deficit, previous_deficit / 3.0);
    previous_deficit = deficit;
    for (int i = 1; i <= N; ++i) {
      const SegmentRecord& s = d.segments[i];
      for (int k = 0; k < 3; ++k) EXPECT_NEAR(distance(s.vec(seg::corner1 + 3 * k), S), R, 1e-12);
      // Outward: the segment's plane passes on the far side of the centre
      // from its normal.
      EXPECT_GT(dot(s.vec(seg::normal), s.vec(seg::centre) - S), 0.5 * R);
      expect_frame_orthonormal(s);
    }
    expect_no_nan(d.segments, N);
  }
}

TEST(FinalSubdivision, SphereZoneEndTrianglesKeepRimPointsOnTheRim) {
  // An end spherical triangle with side 1 on the circle of radius 4 at
  // z = 3 of the sphere of radius 5; with the sphere offset every new rim
  // point lies at the circle radius plus the offset.
  for (double offset : {0.0, 0.1}) {
    Subdivision d;
    test::set_sphere(d.curvature[3000], 5.0, {0, 0, 0});
    const Vec3 cc{0, 0, 3};
    auto p = make_primary(end_spherical_triangle, {{4, 0, 3}, {0, 4, 3}, {0, 0, 5}, cc}, 2, 3000);
    p(prim::sphere_offset) = offset;
    d.add(p);
    ASSERT_EQ(d.run(), 2);
    // The arc side is the longest: both halves keep it and the end code.
    for (int i = 1; i <= 2; ++i) {
      const SegmentRecord& s = d.segments[i];
      EXPECT_EQ(whole(s(seg::type_code)), end_spherical_triangle);
      expect_near_vec(s.vec(seg::corner4), cc, 0.0);
      EXPECT_DOUBLE_EQ(s(seg::sphere_offset), offset);
    }
    EXPECT_NEAR(distance(d.segments[1].vec(seg::corner2), cc), 4.0 + offset, 1e-13);
  }
}

TEST(FinalSubdivision, PlainChildOfAnEndTriangleLosesTheCircleCentre) {
  // Quarter disc of radius 4 with corner 3 far out: side 2 is the longest,
  // so the second child no longer holds the rim and becomes a flat triangle.
  Subdivision d;
  d.add(make_primary(end_disc_triangle, {{4, 0, 1}, {0, 4, 1}, {-1, -8, 1}, {0, 0, 1}}, 2));
  ASSERT_EQ(d.run(), 2);
  EXPECT_DOUBLE_EQ(d.segments[1](seg::type_code), 8.1);
  EXPECT_DOUBLE_EQ(d.segments[2](seg::type_code), 1.1);
  expect_near_vec(d.segments[1].vec(seg::corner4), {0, 0, 1}, 0.0);
  expect_near_vec(d.segments[2].vec(seg::corner4), {}, 0.0);
  EXPECT_DOUBLE_EQ(d.segments[1](seg::curvature_row), 1.1);  // end disc triangles are flat
}

// A cylinder of radius R and length L about the z axis from four quarter
// rectangles, each cut n_a times around and n_b times along.
TEST(FinalSubdivision, CylinderAreaIsTheSumOfItsChords) {
  const double R = 2.0, L = 5.0;
  const double pi = 3.14159265358979;
  for (int n_a : {1, 3, 8}) {
    SCOPED_TRACE(n_a);
    Subdivision d;
    test::set_axis(d.curvature[3000], R, {0, 0, 0}, {0, 0, L});
    const Vec3 q[4] = {{R, 0, 0}, {0, R, 0}, {-R, 0, 0}, {0, -R, 0}};
    for (int k = 0; k < 4; ++k) {
      const Vec3 a = q[k], b = q[(k + 1) % 4];
      d.add(make_primary(cylindrical_rectangle, {a, b, b + Vec3{0, 0, L}, a + Vec3{0, 0, L}}, 1000.0 * n_a + 2,
                         3000));
    }
    const int N = d.run();
    ASSERT_EQ(N, 4 * n_a * 2);
    const int around = 4 * n_a;
    const double chords = around * 2.0 * R * std::sin(pi / around) * L;
    EXPECT_NEAR(d.total_area(N), chords, 1e-12);
    // Within the inscribing correction of the radius, 3.91 / k^2 for k
    // pieces around the circle.
    const double exact = 2.0 * pi * R * L;
    EXPECT_LT((exact - d.total_area(N)) / exact, 3.91 / (around * around));
    for (int i = 1; i <= N; ++i) {
      const SegmentRecord& s = d.segments[i];
      for (int k = 0; k < 4; ++k) {
        const Vec3 c = s.vec(seg::corner1 + 3 * k);
        EXPECT_NEAR(std::hypot(c.x, c.y), R, 1e-13);
      }
      const Vec3 c = s.vec(seg::centre);
      EXPECT_GT(dot(s.vec(seg::normal), unit(Vec3{c.x, c.y, 0})), 0.99);
      expect_frame_orthonormal(s);
    }
  }
}

TEST(FinalSubdivision, HalfCylinderPieceTurnsAwayFromFootSide) {
  // Corners 1 and 2 diametrically opposite: the arc runs on the side of
  // u x (corner 1 - foot), u from the first to the second axis point.
  Subdivision d;
  test::set_axis(d.curvature[3000], 1.0, {0, 0, 0}, {0, 0, 2});
  d.add(make_primary(cylindrical_rectangle, {{1, 0, 0}, {-1, 0, 0}, {-1, 0, 2}, {1, 0, 2}}, 2001, 3000));
  ASSERT_EQ(d.run(), 2);
  expect_near_vec(d.segments[1].vec(seg::corner2), {0, 1, 0}, 1e-15);  // z x (1,0,0) = +y
}

TEST(FinalSubdivision, EllipticalPieceEndsAtItsCornersOnTheEllipse) {
  // Ellipse about the z axis with semi-axis a = 1 along x and b = 2 along
  // y; corners at polar angles 0.3 and 1.5 from the x axis.
  const double a = 1.0, b = 2.0;
  auto rho = [&](double w) { return 1.0 / std::sqrt(std::cos(w) * std::cos(w) / (a * a) + std::sin(w) * std::sin(w) / (b * b)); };
  auto at = [&](double w, double z) { return Vec3{rho(w) * std::cos(w), rho(w) * std::sin(w), z}; };
  Subdivision d;
  test::set_axis(d.curvature[3000], a, {0, 0, 0}, {0, 0, 3});
  d.add(make_primary(cylindrical_rectangle, {at(0.3, 0), at(1.5, 0), at(1.5, 3), at(0.3, 3)}, 6001, 3000));
  ASSERT_EQ(d.run(), 6);
  expect_near_vec(d.segments[1].vec(seg::corner1), at(0.3, 0), 1e-6);
  expect_near_vec(d.segments[6].vec(seg::corner2), at(1.5, 0), 1e-6);
  for (int i = 1; i <= 6; ++i) {
    const Vec3 c = d.segments[i].vec(seg::corner2);
    const double w = std::atan2(c.y, c.x);
    EXPECT_NEAR(std::hypot(c.x, c.y), rho(w), 1e-6);
  }
}

// A cone frustum with apex at the origin, axis +z, half-angle alpha, between
// heights h1 and h2, from four quarter sectors of two end conical triangles
// each (side 1 on a rim).
TEST(FinalSubdivision, ConeFrustumAreaApproachesTheLateralArea) {
  const double alpha = 0.5, h1 = 2.0, h2 = 6.0;
  const double pi = 3.14159265358979;
  const double t = std::tan(alpha);
  auto on_cone = [&](double h, double phi) { return Vec3{h * t * std::cos(phi), h * t * std::sin(phi), h}; };
  const double exact = pi * (h1 * t + h2 * t) * (h2 - h1) / std::cos(alpha);
  double previous_deficit = 1.0;
  for (int n : {2, 8, 32, 128}) {
    SCOPED_TRACE(n);
    Subdivision d;
    test::set_axis(d.curvature[3000], alpha, {0, 0, 0}, {0, 0, 10});
    for (int k = 0; k < 4; ++k) {
      const double p0 = k * pi / 2.0, p1 = (k + 1) * pi / 2.0;
      d.add(make_primary(end_conical_triangle, {on_cone(h1, p0), on_cone(h1, p1), on_cone(h2, p1), {0, 0, h1}}, n,
                         3000));
      d.add(make_primary(end_conical_triangle, {on_cone(h2, p1), on_cone(h2, p0), on_cone(h1, p0), {0, 0, h2}}, n,
                         3000));
    }
    const int N = d.run();
    ASSERT_EQ(N, 8 * n);
    const double deficit = (exact - d.total_area(N)) / exact;
    EXPECT_GT(deficit, 0.0);
    EXPECT_LT(deficit, previous_deficit / 2.0);
    previous_deficit = deficit;
    for (int i = 1; i <= N; ++i) {
      const SegmentRecord& s = d.segments[i];
      for (int k = 0; k < 3; ++k) {
        const Vec3 c = s.vec(seg::corner1 + 3 * k);
        EXPECT_NEAR(std::hypot(c.x, c.y), c.z * t, 1e-9);
      }
      const Vec3 c = s.vec(seg::centre);
      EXPECT_GT(dot(s.vec(seg::normal), unit(Vec3{c.x, c.y, 0})), 0.0);
      expect_frame_orthonormal(s);
    }
    // Within the inscribing correction of the radius, 3.91 / k^2 for k
    // pieces around the circle: k counted as the end triangles whose side 1
    // lies on the lower rim.
    int around = 0;
    for (int i = 1; i <= N; ++i) {
      const SegmentRecord& s = d.segments[i];
      if (whole(s(seg::type_code)) == end_conical_triangle && s(seg::corner4 + 2) == h1) ++around;
    }
    EXPECT_LT(deficit, 3.91 / (around * around)) << around << " pieces around";
  }
}

}  // namespace
}  // namespace tyx
