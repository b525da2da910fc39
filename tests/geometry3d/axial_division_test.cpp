// Primary segments of cylinders, cones, discs, evenly divided discs and
// spheres: the worked counts, the corners on the true surfaces, and the
// sector that a symmetric electrode is cut to.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "common/constants.hpp"
#include "division_test_support.hpp"

namespace tyx::test {
namespace {

// Describes an electrode with DivisionRun::axial, lets divide produce its primary segments, and
// checks them by number, by corner position or by area. axial already settles the number of
// sectors from the symmetry codes, and divide covers one sector only. divide also writes to the
// electrode: the segment count goes to p, and an inscribed zone gets new centres. Covering is
// checked by adding up triangle areas, flat or projected along the axis, and comparing the sum
// with polygons built from the sides marked as lying on an end circle. A refused electrode makes
// divide return false and leaves its message in run.ui.
const Vec3 origin{0.0, 0.0, 0.0};
const Vec3 z_hat{0.0, 0.0, 1.0};

// Gives the radius only for electrodes whose axis is the z axis itself; the zone about S below
// measures from S instead.
double distance_from_z_axis(const Vec3& p) { return std::hypot(p.x, p.y); }

// Area of the projection of a triangle on the plane normal to n.
double projected_area(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& n) {
  // The absolute value makes the result independent of the order of the corners, so a triangle
  // folded back over another adds area and does not cancel it. n has to be a unit vector.
  return 0.5 * std::fabs(dot(cross(b - a, c - a), n));
}

// ---- cylinders ----------------------------------------------------------------

struct AroundCase {
  // One flag for each of the planes x=0, y=0, z=0 and x=y, in that order.
  std::array<int, 4> codes;
  // The number asked for around the sector; it may be too small or even negative.
  int q;
  int around;
};

class CylinderAround : public ::testing::TestWithParam<AroundCase> {};

TEST_P(CylinderAround, UsesTheLeastCountAroundItsSector) {
  const AroundCase& c = GetParam();
  DivisionRun run;
  AxialElectrode el = run.axial("cyl", origin, {0, 0, 10}, 5.0, 5.0, 2, c.q, c.codes);
  ASSERT_TRUE(run.divide(el));
  // The 2 divides the length, so a whole cylinder asked for 1 around gives 2 x 3 = 6 segments.
  ASSERT_EQ(static_cast<int>(run.segments.size()), 2 * c.around);
  for (const PrimarySegmentRecordArgs& s : run.segments) {
    EXPECT_EQ(s.kind, "cyl");
    EXPECT_EQ(s.n_a, 1);
    EXPECT_EQ(s.n_b, 1);
    EXPECT_EQ(s.end_circle_index, 0);
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(distance_from_z_axis(s.corners[k]), 5.0, 1e-12);
  }
}

// Around a whole cylinder two flat pieces would coincide, so three is the least number that
// encloses a volume. With planes the reflections supply the other pieces, which is why a half
// needs only two and a quarter one.
INSTANTIATE_TEST_SUITE_P(Sectors, CylinderAround,
                         ::testing::Values(AroundCase{{0, 0, 0, 0}, 1, 3},   // whole: at least 3
                                           AroundCase{{1, 0, 0, 0}, 1, 2},   // half: at least 2
                                           AroundCase{{1, 1, 0, 0}, 1, 1},   // quarter: as asked
                                           AroundCase{{1, 1, 0, 0}, -2, 1},  // but never none
                                           AroundCase{{0, 0, 0, 0}, 7, 7}));

TEST(CylinderDivision, HalfCylinderLiesOnThePositiveSideOfItsPlane) {
  DivisionRun run;
  AxialElectrode el = run.axial("cyl", origin, {0, 0, 10}, 5.0, 5.0, 1, 4, {1, 0, 0, 0});
  // One plane through the axis gives two sectors. Only one is divided, so the 4 steps asked for
  // cover 180 degrees and not 360.
  ASSERT_EQ(el.sector_count, 2);
  ASSERT_TRUE(run.divide(el));
  double area = 0.0;
  for (const PrimarySegmentRecordArgs& s : run.segments) {
    for (int k = 0; k < 4; ++k) EXPECT_GE(s.corners[k].x, -1e-12);
    area += segment_area(s);
  }
  // Four flat pieces of a half circumference: 4 chords of 45 degrees, 10 long.
  EXPECT_NEAR(area, 4 * 2.0 * 5.0 * std::sin(pi / 8.0) * 10.0, 1e-9);
}

// ---- cones and discs -----------------------------------------------------------

TEST(ConeDivision, AskedForSixAroundUsesFourAndHalfConeFiveUsesFour) {
  // Both pairs end with the same four steps around, though one covers 360 degrees and the other
  // 180, so the counts below hold for both.
  for (const auto& [codes, q] : {std::pair{std::array<int, 4>{0, 0, 0, 0}, 6}, std::pair{std::array<int, 4>{1, 0, 0, 0}, 5}}) {
    DivisionRun run;
    AxialElectrode el = run.axial("con", origin, {0, 0, 10}, 10.0, 5.0, 2, q, codes);
    ASSERT_TRUE(run.divide(el));
    // Two rings of four quadrilaterals, four triangles each.
    EXPECT_EQ(run.segments.size(), 32u);
    // Of the four triangles of a quadrilateral at most one has its side on an end circle. That
    // leaves 24 of the 32 with neither index.
    EXPECT_EQ(run.count_with_index(1), 4);  // the first ring's side on circle 1
    EXPECT_EQ(run.count_with_index(2), 4);  // the last ring's side on circle 2
  }
}

TEST(ConeDivision, RingCornersLieOnTheCone) {
  DivisionRun run;
  AxialElectrode el = run.axial("con", origin, {0, 0, 10}, 10.0, 5.0, 3, 8);
  ASSERT_TRUE(run.divide(el));
  const PrimarySegmentRecordArgs& first = run.segments.front();
  // Apex beyond the smaller end, at z = 20; half-angle atan(1/2).
  EXPECT_NEAR(distance(first.cone_points[0], {0, 0, 20}), 0.0, 1e-12);
  EXPECT_NEAR(distance(first.cone_points[1], origin), 0.0, 1e-12);
  // The radius falls by 5 over a height of 10, so the tangent is 1/2, and a radius of 10 runs out
  // at a height of 20.
  EXPECT_NEAR(first.cone_half_angle, std::atan(0.5), 1e-15);
  for (const PrimarySegmentRecordArgs& s : run.segments) {
    // Corners 1 and 2 are ring points; corner 3 is the centre of the
    // quadrilateral, inside the cone.
    for (int k = 0; k < 2; ++k) EXPECT_NEAR(distance_from_z_axis(s.corners[k]), (20.0 - s.corners[k].z) / 2.0, 1e-12);
  }
}

TEST(ConeDivision, UnevenPointedConeLeavesOutTheTipTriangles) {
  DivisionRun run;
  AxialElectrode el = run.axial("con", origin, {0, 0, 10}, 10.0, 0.0, 3, 4);
  DivisionSettings settings;
  // The uneven setting makes the radii shrink by a constant ratio. The ring at the tip gives 3
  // triangles per step, because the side of the fourth would have zero length there.
  settings.uneven = 1;
  ASSERT_TRUE(run.divide(el, settings));
  // Rings of 4 + 4 + 3 triangles per step, 4 steps.
  EXPECT_EQ(run.segments.size(), 44u);
  // Rounding to a millionth merges radii that differ only by rounding, so the set holds one entry
  // for each circle.
  std::set<long> radii;
  for (const PrimarySegmentRecordArgs& s : run.segments)
    for (int k = 0; k < 2; ++k) radii.insert(std::lround(distance_from_z_axis(s.corners[k]) * 1e6));
  // Geometric from 10 to 0.5^3 x 10 = 1.25, then the tip.
  const double beta = std::sqrt(10.0 / 1.25);
  EXPECT_EQ(radii, (std::set<long>{0, std::lround(1.25e6), std::lround(10.0 / beta * 1e6), std::lround(10e6)}));
}

TEST(DiscDivision, RingQuadrilateralGivesFourTrianglesTwoOnCircles) {
  DivisionRun run;
  // Both circles of a disc share one centre, so the second point only gives the direction of the
  // normal.
  AxialElectrode el = run.axial("dis", origin, z_hat, 10.0, 5.0, 1, 4);
  ASSERT_TRUE(run.divide(el));
  EXPECT_EQ(run.segments.size(), 16u);
  // Unlike the cone above, the triangles on the inner and on the outer circle both carry index 1:
  // 4 steps x 2 = 8.
  EXPECT_EQ(run.count_with_index(1), 8);
  for (const PrimarySegmentRecordArgs& s : run.segments) {
    if (s.end_circle_index != 1) continue;
    // The side corner 1 - corner 2 lies on a ring about the disc centre.
    EXPECT_NEAR(distance_from_z_axis(s.corners[0]), distance_from_z_axis(s.corners[1]), 1e-12);
    // The first circle row names the centre about which that side is curved.
    EXPECT_EQ(s.circle_rows[0], origin);
  }
}

TEST(DiscDivision, RingEndingAtTheCentreGivesThreePerStep) {
  DivisionRun run;
  // Inner radius 0 shrinks one side of each quadrilateral to a point and its triangle disappears,
  // which leaves 4 x 3 = 12.
  AxialElectrode el = run.axial("dis", origin, z_hat, 10.0, 0.0, 1, 4);
  ASSERT_TRUE(run.divide(el));
  EXPECT_EQ(run.segments.size(), 12u);
  // The flat triangles fill the inscribed square of the disc.
  EXPECT_NEAR(run.total_area(), 2.0 * 10.0 * 10.0, 1e-9);
}

// ---- evenly divided discs -------------------------------------------------------

struct EvenDiscCase {
  std::array<int, 4> codes;
  // The number asked for, which can be well above what is produced: 80 gives 32 triangles.
  int n;
  int triangles;
  // Triangles whose first side lies on the rim.
  int rim;
  // Doubles with each level of the pattern: 1 for none, 2 for one and 4 for two.
  int m;
  double sector_degrees;
};

class EvenDisc : public ::testing::TestWithParam<EvenDiscCase> {};

TEST_P(EvenDisc, CoversItsSectorWithThePattern) {
  const EvenDiscCase& c = GetParam();
  DivisionRun run;
  AxialElectrode el = run.axial("edi", origin, z_hat, 4.0, 0.0, c.n, 1, c.codes);
  ASSERT_TRUE(run.divide(el));
  EXPECT_EQ(static_cast<int>(run.segments.size()), c.triangles);
  EXPECT_EQ(run.count_with_index(1), c.rim);
  double polygon = 0.0;
  for (const PrimarySegmentRecordArgs& s : run.segments) {
    EXPECT_EQ(s.m, c.m);
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(s.corners[k].z, 0.0, 1e-12);
      EXPECT_LE(distance_from_z_axis(s.corners[k]), 4.0 + 1e-12);
    }
    // Each rim side forms a triangle with the centre, and together these make the polygon
    // inscribed in the sector. This relies on corners 0 and 1 being the ones on the rim.
    if (s.end_circle_index == 1) polygon += triangle_area(origin, s.corners[0], s.corners[1]);
  }
  // An overlap could only go unnoticed if a gap of the same area made up for it.
  EXPECT_NEAR(run.total_area(), polygon, 1e-9);
  const double sector = pi * 16.0 * c.sector_degrees / 360.0;
  // Two equal chords across 90 degrees cover sin(45 degrees) / (pi/4) = 0.90 of the sector, so the
  // bound of 0.85 lets a coarse rim pass but not one with a chord left out.
  EXPECT_GT(polygon, 0.85 * sector);
  EXPECT_LT(polygon, sector);
}

// The sector and the number asked for together decide the pattern. The half disc shows it: 12 is
// met by two quarter patterns at one level, while 6 uses a single pattern for the half.
INSTANTIATE_TEST_SUITE_P(
    Sectors, EvenDisc,
    ::testing::Values(EvenDiscCase{{1, 1, 0, 1}, 6, 6, 2, 1, 45},    // "octan" 6
                      EvenDiscCase{{1, 1, 0, 1}, 16, 4, 2, 4, 45},   // "octan" 4, two levels
                      EvenDiscCase{{1, 1, 0, 0}, 12, 6, 2, 2, 90},   // "quadr" 6, one level
                      EvenDiscCase{{1, 0, 0, 0}, 12, 6, 6, 2, 180},  // "quadr" 3 twice
                      EvenDiscCase{{1, 0, 0, 0}, 6, 6, 6, 1, 180},   // "semic" 6
                      EvenDiscCase{{0, 0, 0, 0}, 36, 24, 8, 1, 360}, // "whole" 36
                      EvenDiscCase{{0, 0, 0, 0}, 80, 32, 16, 4, 360}));

TEST(EvenDiscDivision, EighthLiesBetweenTheXAxisAndTheLineXEqualsY) {
  DivisionRun run;
  AxialElectrode el = run.axial("edi", origin, z_hat, 4.0, 0.0, 6, 1, {1, 1, 0, 1});
  // The planes x=0, y=0 and x=y all hold the z axis and cut the disc into eighths.
  ASSERT_EQ(el.sector_count, 8);
  ASSERT_TRUE(run.divide(el));
  // The patterns' degree conversions (57.2958, 57.29577) put the sector's
  // edges within about 1e-7 of a radius of the exact angles.
  for (const PrimarySegmentRecordArgs& s : run.segments) {
    for (int k = 0; k < 3; ++k) {
      EXPECT_GE(s.corners[k].y, -4.0 * 1e-6);
      // Together with y >= 0 this confines the corners to 0 to 45 degrees. The 4.0 is the disc
      // radius, so the allowance is a millionth of it.
      EXPECT_GE(s.corners[k].x - s.corners[k].y, -4.0 * 1e-6);
    }
  }
}

// ---- spheres -------------------------------------------------------------------

TEST(SphereCap, HemisphereWithoutPlanesGivesTwentyFourTriangles) {
  DivisionRun run;
  const double R = 5.0;
  // The second circle has radius 0 and sits at the pole, which makes the electrode a cap and not a
  // zone.
  AxialElectrode el = run.axial("sph", origin, {0, 0, R}, R, 0.0, 48, 1);
  ASSERT_TRUE(run.divide(el));
  ASSERT_EQ(run.segments.size(), 24u);
  EXPECT_EQ(el.p, 24);
  int end_triangles = 0;
  double projected = 0.0;
  double rim_polygon = 0.0;
  for (const PrimarySegmentRecordArgs& s : run.segments) {
    EXPECT_EQ(s.m, 1);
    // Triangles with a side on the end circle have a kind of their own, and the index and the kind
    // must agree.
    EXPECT_EQ(s.kind, s.end_circle_index == 1 ? "est" : "str");
    end_triangles += s.kind == "est" ? 1 : 0;
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(norm(s.corners[k]), R, 1e-12);
    projected += projected_area(s.corners[0], s.corners[1], s.corners[2], z_hat);
    if (s.end_circle_index == 1) {
      EXPECT_NEAR(s.corners[0].z, 0.0, 1e-12);
      EXPECT_NEAR(s.corners[1].z, 0.0, 1e-12);
      rim_polygon += triangle_area(origin, s.corners[0], s.corners[1]);
    }
  }
  EXPECT_EQ(end_triangles, 8);
  // Seen from the pole the triangles tile the polygon of the rim points
  // once: no gap, no overlap.
  EXPECT_NEAR(projected, rim_polygon, 1e-9);
  // Eight chords of 45 degrees on radius 5, an area of about 70.71. It pins the rim itself, which
  // the comparison above would not.
  EXPECT_NEAR(rim_polygon, 8 * 0.5 * R * R * std::sin(pi / 4.0), 1e-9);
}

TEST(SphereCap, QuarterOfAHemisphereInThreePlanes) {
  DivisionRun run;
  const double R = 5.0;
  AxialElectrode el = run.axial("sph", origin, {0, 0, R}, R, 0.0, 16, 1, {1, 1, 1, 0});
  // Three codes are set, but the axis along z lies only in x=0 and y=0. The plane z=0 cuts across
  // it and does not add to the sectors.
  ASSERT_EQ(el.sector_count, 4);
  ASSERT_TRUE(run.divide(el));
  // Half the count to each eighth: N = 8, three triangles cut in 2 each.
  ASSERT_EQ(run.segments.size(), 6u);
  double projected = 0.0;
  for (const PrimarySegmentRecordArgs& s : run.segments) {
    EXPECT_EQ(s.m, 2);
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(norm(s.corners[k]), R, 1e-12);
      // The quarter from u = +x towards v = -y.
      EXPECT_GE(s.corners[k].x, -1e-12);
      EXPECT_LE(s.corners[k].y, 1e-12);
    }
    projected += projected_area(s.corners[0], s.corners[1], s.corners[2], z_hat);
  }
  // The quarter of the rim has two chords of 45 degrees, which gives about 17.68.
  EXPECT_NEAR(projected, 2 * 0.5 * R * R * std::sin(pi / 4.0), 1e-9);
}

TEST(SphereCap, ObliqueAxisInTheOnlyPlaneCannotBeCompleted) {
  DivisionRun run;
  const double R = 5.0;
  // 0.6 and 0.8 put the pole at distance R, within the plane x=0 but oblique to the others, so one
  // plane leaves two sectors.
  AxialElectrode el = run.axial("sph", origin, {0, 0.6 * R, 0.8 * R}, R, 0.0, 16, 1, {1, 0, 0, 0});
  ASSERT_EQ(el.sector_count, 2);
  // divide still returns true here: the user gets one pause with a warning, and the segments made
  // so far are kept. A true result therefore does not mean a complete sphere.
  ASSERT_TRUE(run.divide(el));
  ASSERT_EQ(run.ui.pauses.size(), 1u);
  EXPECT_NE(run.ui.pause_text(0).find("complete the reflection in the z = 0 plane,"), std::string::npos)
      << run.ui.pause_text(0);
  EXPECT_NE(run.ui.pause_text(0).find("so the sphere might be incomplete."), std::string::npos);
  // The quarter made so far.
  EXPECT_EQ(run.segments.size(), 6u);
}

TEST(SphereZone, CornersLieOnTheSphereAndTheRingsTileTheZone) {
  DivisionRun run;
  const double R = 5.0;
  const Vec3 S{1.0, 2.0, 3.0};
  // Circles at polar angles of about 37 and 66 degrees about the axis -z.
  const double z1 = -2.0;
  const double z2 = -4.0;
  // Measured from S, the circles lie at heights -2 and -4 and have radii sqrt(21) and 3. S is
  // passed last as the centre of the sphere, since it is not the origin.
  AxialElectrode el = run.axial("sph", S + Vec3{0, 0, z1}, S + Vec3{0, 0, z2}, std::sqrt(R * R - z1 * z1),
                                std::sqrt(R * R - z2 * z2), 60, 1, {0, 0, 0, 0}, S);
  ASSERT_TRUE(run.divide(el));
  EXPECT_EQ(el.p, static_cast<int>(run.segments.size()));
  EXPECT_GT(el.p, 40);
  double projected = 0.0;
  double outer = 0.0;
  double inner = 0.0;
  for (const PrimarySegmentRecordArgs& s : run.segments) {
    // Zones are cut ring by ring and give "sph" pieces, not the "est" and "str" of the cap
    // pattern.
    EXPECT_EQ(s.kind, "sph");
    EXPECT_EQ(s.m, 1);
    EXPECT_DOUBLE_EQ(s.sphere_radius, R);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(distance(s.corners[k], S), R, 1e-12);
    projected += projected_area(s.corners[0], s.corners[1], s.corners[2], z_hat);
    if (s.end_circle_index == 1) outer += triangle_area(el.centres[0], s.corners[0], s.corners[1]);
    if (s.end_circle_index == 2) inner += triangle_area(el.centres[1], s.corners[0], s.corners[1]);
  }
  // Guards the next comparison: if no side were marked as lying on circle 2, inner would stay 0
  // and the hole would not be taken off.
  EXPECT_GT(inner, 0.0);
  EXPECT_NEAR(projected, outer - inner, 1e-9 * outer);
}

TEST(SphereZone, HalfZoneStaysOnThePositiveSideOfItsPlane) {
  DivisionRun run;
  const double R = 5.0;
  // Both circles lie on the sphere of radius 5 about the origin: 24 + 1 and 9 + 16 are both 25.
  AxialElectrode el = run.axial("sph", {0, 0, 1}, {0, 0, 4}, std::sqrt(24.0), 3.0, 40, 1, {0, 1, 0, 0});
  ASSERT_EQ(el.sector_count, 2);
  ASSERT_TRUE(run.divide(el));
  EXPECT_EQ(el.p, static_cast<int>(run.segments.size()));
  double projected = 0.0;
  for (const PrimarySegmentRecordArgs& s : run.segments) {
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(norm(s.corners[k]), R, 1e-12);
      EXPECT_GE(s.corners[k].y, -1e-12);
    }
    projected += projected_area(s.corners[0], s.corners[1], s.corners[2], z_hat);
  }
  // Half an annulus of radii 3 and sqrt(24), as inscribed polygons.
  EXPECT_NEAR(projected, 0.5 * pi * (24.0 - 9.0), 0.03 * 0.5 * pi * 15.0);
  EXPECT_LT(projected, 0.5 * pi * 24.0);
}

TEST(SphereZone, InscribedZoneMovesItsCirclesOut) {
  DivisionRun run;
  const double R = 5.0;
  AxialElectrode el = run.axial("sph", {0, 0, 1}, {0, 0, 4}, std::sqrt(24.0), 3.0, 40, 1);
  // Set after axial and before divide, which works out the larger radius.
  el.inscribing_flag = 1;
  ASSERT_TRUE(run.divide(el));
  // The factor is read back from a segment and not predicted; the checks then require all corners
  // to lie on that same larger sphere.
  const double f = run.segments.front().sphere_radius / R;
  EXPECT_GT(f, 1.0);
  EXPECT_LT(f, 1.05);
  for (const PrimarySegmentRecordArgs& s : run.segments)
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(norm(s.corners[k]), f * R, 1e-12);
  // The electrode's own circle has moved too, from z = 1 to z = f, so code that uses the centres
  // after divide sees the scaled ones.
  EXPECT_NEAR(el.centres[0].z, f * 1.0, 1e-12);
}

TEST(SphereZone, InconsistentCirclesStopTheRun) {
  DivisionRun run;
  // Seen from the origin, the first circle is 5 away and the second sqrt(16 + 10.24), about 5.12,
  // so no sphere about that point holds both.
  AxialElectrode el = run.axial("sph", {0, 0, 1}, {0, 0, 4}, std::sqrt(24.0), 3.2, 40, 1);
  EXPECT_FALSE(run.divide(el));
  ASSERT_EQ(run.ui.errors.size(), 1u);
  EXPECT_NE(run.ui.error_text(0).find("2 bounding circles of spherical or off-spherical surface are not"),
            std::string::npos);
  // The check comes before any division, so no segment may have been recorded.
  EXPECT_TRUE(run.segments.empty());
}

// ---- stretching, clipping and refusals ------------------------------------------

TEST(DivisionOptions, StretchedCylinderDoublesAlongTheAxis) {
  DivisionRun run;
  AxialElectrode el = run.axial("cyl", origin, {0, 0, 10}, 5.0, 5.0, 1, 4);
  DivisionSettings settings;
  settings.stretch.electrode_stretched = 1;
  settings.stretch.stretch_factor = 2.0;
  settings.stretch.stretch_axis = z_hat;
  // Heights are doubled from this point, so the end at z = 10 goes to 20 and the end at z = 0
  // stays.
  settings.stretch.stretch_mid_point = origin;
  ASSERT_TRUE(run.divide(el, settings));
  double highest = 0.0;
  for (const PrimarySegmentRecordArgs& s : run.segments)
    for (int k = 0; k < 4; ++k) highest = std::max(highest, s.corners[k].z);
  EXPECT_DOUBLE_EQ(highest, 20.0);
}

TEST(DivisionOptions, StretchedHemisphereIsCutByRings) {
  DivisionRun run;
  AxialElectrode el = run.axial("sph", origin, {0, 0, 5}, 5.0, 0.0, 48, 1);
  DivisionSettings settings;
  settings.stretch.electrode_stretched = 1;
  // A factor of 1 leaves the shape alone, so the flag by itself is what moves the hemisphere from
  // the triangle pattern to rings; the kinds and the count show it.
  settings.stretch.stretch_factor = 1.0;
  settings.stretch.stretch_axis = z_hat;
  ASSERT_TRUE(run.divide(el, settings));
  for (const PrimarySegmentRecordArgs& s : run.segments) EXPECT_EQ(s.kind, "sph");
  EXPECT_EQ(el.p, static_cast<int>(run.segments.size()));
  EXPECT_NE(el.p, 24);
}

TEST(DivisionOptions, ClippedRingsAreDropped) {
  DivisionRun run;
  AxialElectrode el = run.axial("cyl", origin, {0, 0, 10}, 5.0, 5.0, 4, 3);
  el.clipping_count = 1;
  // Entry 0 holds the number of clipping surfaces as a real slightly above 1, and entry 1 the
  // first surface, here z = 5.
  el.clip_table[0](clip::count) = 1.1;
  el.clip_table[1](clip::sense) = -1.0;  // keep z >= 5
  el.clip_table[1](clip::c) = 1.0;
  el.clip_table[1](clip::d) = 5.0;
  ASSERT_TRUE(run.divide(el));
  // The two upper rings; the ring with corners on z = 5 is kept.
  EXPECT_EQ(run.segments.size(), 6u);
}

TEST(DivisionRefusals, AxisInPlanesWithoutASectorIsRefused) {
  DivisionRun run;
  // An axis along (1, 1, 0) lies in both z=0 and x=y.
  AxialElectrode el = run.axial("cyl", {1, 1, 0}, {6, 6, 0}, 1.0, 1.0, 2, 4, {1, 1, 1, 1});
  // All four codes are set, but in_plane marks only the planes that hold the axis; x=0 and y=0 do
  // not.
  EXPECT_EQ(el.in_plane, (std::array<int, 4>{0, 0, 1, 1}));
  // Zero means that there is no sector for this pair of planes, and divide must refuse it and not
  // divide by the count.
  EXPECT_EQ(el.sector_count, 0);
  EXPECT_FALSE(run.divide(el));
  ASSERT_EQ(run.ui.errors.size(), 1u);
  EXPECT_NE(run.ui.error_text(0).find("planes of reflection symmetry z=0 x=y"), std::string::npos) << run.ui.error_text(0);
}

TEST(DivisionRefusals, DegenerateConesAndDiscsAreRefused) {
  {
    DivisionRun run;
    // Equal radii make the sides parallel, so there is no apex from which a half-angle could be
    // taken.
    AxialElectrode el = run.axial("con", origin, {0, 0, 10}, 5.0, 5.0, 2, 8);
    EXPECT_FALSE(run.divide(el));
    EXPECT_NE(run.ui.error_text(0).find("The two radii of this cone are equal"), std::string::npos);
  }
  {
    DivisionRun run;
    AxialElectrode el = run.axial("dis", origin, z_hat, 5.0, 0.0, 3, 8);
    DivisionSettings settings;
    // The combination is what is refused: a disc down to its centre divides well with even rings,
    // and the pointed cone above accepts uneven ones.
    settings.uneven = 1;
    EXPECT_FALSE(run.divide(el, settings));
    EXPECT_NE(run.ui.error_text(0).find("An uneven distribution of subdivisions"), std::string::npos);
  }
}

}  // namespace
}  // namespace tyx::test
