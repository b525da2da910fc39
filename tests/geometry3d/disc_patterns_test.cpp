// Triangulations of the unit disc: the counts and rim flags of the patterns,
// and that each pattern covers its sector of the disc without gaps or
// overlaps.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "common/constants.hpp"
#include "geometry3d/disc_patterns.hpp"

namespace tyx {
namespace {

double area(const PatternTriangle& t) {
  const auto& c = t.corner;
  return 0.5 * std::fabs((c[1].x - c[0].x) * (c[2].y - c[0].y) - (c[2].x - c[0].x) * (c[1].y - c[0].y));
}

double radius(const DiscPoint& p) { return std::hypot(p.x, p.y); }

struct PatternCase {
  const char* mode;
  int b;
  int repetitions;
  int triangles;
  int rim_triangles;
  double sector_degrees;  // the part of the disc the pattern covers
};

class DiscPatternCase : public ::testing::TestWithParam<PatternCase> {};

TEST_P(DiscPatternCase, CoversItsSectorWithTheListedTriangles) {
  const PatternCase& c = GetParam();
  DiscPatternTriangles t;
  int b = c.b;
  DISC_SUB(c.mode, b, c.repetitions, 90.0, t);
  ASSERT_EQ(t.count(), c.triangles);

  int rim = 0;
  double covered = 0.0;
  double polygon = 0.0;  // the sector's polygon: centre and the rim chords
  for (const PatternTriangle& tri : t.triangle) {
    covered += area(tri);
    for (const DiscPoint& p : tri.corner) {
      EXPECT_LE(radius(p), 1.0 + 1e-9);
      if (radius(p) > 1e-9) {
        double angle = std::atan2(p.y, p.x) * 180.0 / pi;
        if (angle < -1e-3) angle += 360.0;
        EXPECT_LE(angle, c.sector_degrees + 1e-3) << c.mode << " " << c.b;
      }
    }
    if (tri.rim == 1) {
      ++rim;
      // The rim side, corner 1 to corner 2, lies on the unit circle.
      EXPECT_NEAR(radius(tri.corner[0]), 1.0, 1e-9);
      EXPECT_NEAR(radius(tri.corner[1]), 1.0, 1e-9);
      polygon += area(PatternTriangle{{DiscPoint{}, tri.corner[0], tri.corner[1]}, 0});
    }
  }
  EXPECT_EQ(rim, c.rim_triangles);
  // The triangles fill the polygon exactly once.
  EXPECT_NEAR(covered, polygon, 1e-9 * polygon);
  // And the polygon is the inscribed polygon of the whole sector.
  const double sector_area = pi * c.sector_degrees / 360.0;
  EXPECT_GT(polygon, 0.85 * sector_area);
  EXPECT_LT(polygon, sector_area);
}

// A rim flag marks a triangle whose side 1-2 is a chord of the unit circle:
// "octan" 6 cuts the eighth at 22.5 degrees into two sectors of three
// triangles, so two of its six triangles lie on the rim.
INSTANTIATE_TEST_SUITE_P(
    Patterns, DiscPatternCase,
    ::testing::Values(PatternCase{"octan", 1, 1, 1, 1, 45}, PatternCase{"octan", 4, 1, 4, 2, 45},
                      PatternCase{"octan", 5, 1, 5, 2, 45}, PatternCase{"octan", 6, 1, 6, 2, 45},
                      PatternCase{"octan", 7, 1, 7, 3, 45}, PatternCase{"quadr", 2, 1, 2, 2, 90},
                      PatternCase{"quadr", 3, 1, 3, 3, 90}, PatternCase{"quadr", 5, 1, 5, 2, 90},
                      PatternCase{"quadr", 7, 1, 7, 3, 90}, PatternCase{"quadr", 8, 1, 8, 4, 90},
                      PatternCase{"quadr", 9, 1, 9, 3, 90}, PatternCase{"semic", 5, 1, 5, 5, 180},
                      PatternCase{"semic", 6, 1, 6, 6, 180}, PatternCase{"semic", 7, 1, 7, 4, 180},
                      PatternCase{"quadr", 4, 2, 8, 4, 180}, PatternCase{"whole", 8, 1, 8, 8, 360},
                      PatternCase{"whole", 32, 1, 32, 16, 360}, PatternCase{"whole", 36, 1, 24, 8, 360}));

TEST(DiscPatterns, WholeDiscBelowThreeIsRaisedToThree) {
  DiscPatternTriangles t;
  int b = 1;
  DISC_SUB("whole", b, 1, 90.0, t);
  EXPECT_EQ(b, 3);
  EXPECT_EQ(t.count(), 8);
}

TEST(DiscPatterns, MirrorKeepsCentreCornersAtTheCentre) {
  DiscPatternTriangles t;
  ARC_SUB(30.0, 1, t);
  REP_TRI(30.0, 1, t, 1);
  ASSERT_EQ(t.count(), 2);
  EXPECT_EQ(t.triangle[1].corner[2].x, 0.0);
  EXPECT_EQ(t.triangle[1].corner[2].y, 0.0);
  // The mirror image of (1, 0) in the line at 30 degrees lies at 60 degrees.
  EXPECT_NEAR(t.triangle[1].corner[0].x, 0.5, 1e-6);
  EXPECT_NEAR(t.triangle[1].corner[0].y, std::sqrt(3.0) / 2.0, 1e-6);
  EXPECT_EQ(t.triangle[1].rim, 1);
}

TEST(DiscPatterns, UnknownPairsMakeNoTriangles) {
  DiscPatternTriangles t;
  int b = 4;
  DISC_SUB("semic", b, 1, 90.0, t);
  EXPECT_EQ(t.count(), 0);
}

}  // namespace
}  // namespace tyx
