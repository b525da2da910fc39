// Stretching and clipping of primary segments.
#include <gtest/gtest.h>

#include <cmath>

#include "geometry3d/stretching_and_clipping.hpp"
#include "tests/support/recording_ui.hpp"

namespace tyx::test {
namespace {

using tyx::testing::RecordingUserInterface;

// The direction may have any length because it is normalised here. Without a mid point the stretch
// is about the origin.
StretchRecord stretch_along(const Vec3& d, double f, const Vec3& mid = {}) {
  StretchRecord s;
  s.electrode_stretched = 1;
  s.stretch_factor = f;
  s.stretch_axis = unit(d);
  s.stretch_mid_point = mid;
  return s;
}

// The tolerance allows for rounding, since the unit axis has components of 1/sqrt(2). The fourth
// corner is only a filler when the corner count is 3.
TEST(Stretching, FactorOneLeavesEveryCorner) {
  RecordingUserInterface ui;
  Session session(ui);
  const std::array<Vec3, 4> before{Vec3{1, 2, 3}, {4, -1, 2}, {0.5, 0.5, 7}, {}};
  std::array<Vec3, 4> c = before;
  STRETCH_SEGMENT(session, stretch_along({1, 1, 0}, 1.0, {3, 3, 3}), 3, c);
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(distance(c[k], before[k]), 0.0, 1e-14);
}

TEST(Stretching, TriangleScalesItsComponentAlongTheDirectionAboutTheMidPoint) {
  RecordingUserInterface ui;
  Session session(ui);
  std::array<Vec3, 4> c{Vec3{1, 2, 3}, {4, -1, 2}, {0, 0, 7}, {}};
  // Each z becomes 1 + 0.5 * (z - 1), so 3, 2 and 7 give 2, 1.5 and 4, while x and y stay. These
  // values are exact in binary, which allows the comparison by equality.
  STRETCH_SEGMENT(session, stretch_along({0, 0, 1}, 0.5, {0, 0, 1}), 3, c);
  EXPECT_EQ(c[0], (Vec3{1, 2, 2}));
  EXPECT_EQ(c[1], (Vec3{4, -1, 1.5}));
  EXPECT_EQ(c[2], (Vec3{0, 0, 4}));
}

TEST(Stretching, RectangleWithASideAlongTheDirectionStaysARectangle) {
  RecordingUserInterface ui;
  Session session(ui);
  std::array<Vec3, 4> c{Vec3{0, 0, 0}, {0, 3, 0}, {0, 3, 2}, {0, 0, 2}};
  STRETCH_SEGMENT(session, stretch_along({0, 0, 1}, 3.0), 4, c);
  EXPECT_EQ(c[2], (Vec3{0, 3, 6}));
  // At each corner the sides to the next and the previous corner must still be perpendicular.
  for (int k = 0; k < 4; ++k) {
    const Vec3 a = c[(k + 1) % 4] - c[k];
    const Vec3 b = c[(k + 3) % 4] - c[k];
    EXPECT_NEAR(dot(a, b), 0.0, 1e-12);
  }
}

TEST(Stretching, RectangleObliqueToTheDirectionStopsTheRun) {
  // Sides at 30 and 60 degrees to the stretching direction, both ways round.
  const double c30 = std::cos(std::acos(-1.0) / 6.0);
  // Doubling x turns the sides into (2 c30, sign * 0.5) and (-sign, c30). Their dot product is
  // -1.5 * c30 * sign, about 1.3 in size, so the right angle is lost for either sign. Each pass
  // needs its own recorder because exactly one error is expected.
  for (double sign : {1.0, -1.0}) {
    RecordingUserInterface ui;
    Session session(ui);
    const Vec3 a{c30, sign * 0.5, 0};
    const Vec3 b{-sign * 0.5, c30, 0};
    std::array<Vec3, 4> c{Vec3{0, 0, 0}, a, a + b, b};
    EXPECT_THROW(STRETCH_SEGMENT(session, stretch_along({1, 0, 0}, 2.0), 4, c), RunAborted);
    ASSERT_EQ(ui.errors.size(), 1u);
    EXPECT_EQ(ui.error_text(0).substr(0, 52), "A rectangular segment cannot be stretched if none of");
    EXPECT_NE(ui.error_text(0).find("and the stretching direction has x,y,z components=\n  1.000E+00  0.000E+00  0.000E+00"),
              std::string::npos);
  }
}

// Row 0 holds the number of planes and the planes start at row 1. Sense -1 keeps a x + b y + c z
// >= d, and +1 keeps <= d.
ClipTable one_plane(double sense, double a, double b, double c, double d) {
  ClipTable t;
  t[0](clip::count) = 1.1;
  t[1](clip::sense) = sense;
  t[1](clip::a) = a;
  t[1](clip::b) = b;
  t[1](clip::c) = c;
  t[1](clip::d) = d;
  return t;
}

// Starting from 1 means that a result of 0 must come from LOOK_FOR_CLIPPING.
int keeps(const std::array<Vec3, 4>& corners, const std::array<int, 4>& codes, const ClipTable& table) {
  int keep = 1;
  LOOK_FOR_CLIPPING(keep, 3, corners, codes, table);
  return keep;
}

TEST(Clipping, CornerOnThePlaneIsKeptAndOneBeyondItIsNot) {
  const ClipTable xmin = one_plane(-1.0, 1, 0, 0, 1.0);  // keep x >= 1
  EXPECT_EQ(keeps({Vec3{1, 0, 0}, {2, 0, 0}, {2, 1, 0}, {}}, {0, 0, 0, 0}, xmin), 1);
  EXPECT_EQ(keeps({Vec3{0.999, 0, 0}, {2, 0, 0}, {2, 1, 0}, {}}, {0, 0, 0, 0}, xmin), 0);
  const ClipTable max = one_plane(1.0, 1, 1, 0, 3.0);  // keep x + y <= 3
  EXPECT_EQ(keeps({Vec3{1, 0, 0}, {2, 0, 0}, {2, 1, 0}, {}}, {0, 0, 0, 0}, max), 1);
  // The last corner gives 2 + 1.5 = 3.5 > 3, and one corner beyond the plane is enough to drop the
  // segment.
  EXPECT_EQ(keeps({Vec3{1, 0, 0}, {2, 0, 0}, {2, 1.5, 0}, {}}, {0, 0, 0, 0}, max), 0);
}

TEST(Clipping, SegmentIsJudgedByItsImageInTheKeptSector) {
  const ClipTable xmin = one_plane(-1.0, 1, 0, 0, 1.0);
  const std::array<Vec3, 4> beyond_x0{Vec3{-2, 0, 0}, {-3, 0, 0}, {-3, 1, 0}, {}};
  EXPECT_EQ(keeps(beyond_x0, {0, 0, 0, 0}, xmin), 0);
  // Code 1 in the first place mirrors x, so -2, -3 and -3 count as 2, 3 and 3, all at least 1.
  EXPECT_EQ(keeps(beyond_x0, {1, 0, 0, 0}, xmin), 1);
  // With x=y a plane of reflection a corner with x < y counts as its mirror.
  const ClipTable ymax = one_plane(1.0, 0, 1, 0, 1.5);
  const std::array<Vec3, 4> above_diagonal{Vec3{1, 2, 0}, {1, 3, 0}, {0.5, 2, 0}, {}};
  EXPECT_EQ(keeps(above_diagonal, {1, 1, 0, 0}, ymax), 0);
  // The fourth code swaps x and y where x < y: the y values 2, 3 and 2 become 1, 1 and 0.5, within
  // the limit of 1.5.
  EXPECT_EQ(keeps(above_diagonal, {1, 1, 0, 1}, ymax), 1);
}

TEST(Clipping, NoPlanesKeepEverything) {
  ClipTable none;
  none[0](clip::count) = 0.1;
  EXPECT_EQ(keeps({Vec3{-100, 0, 0}, {2, 0, 0}, {2, 1, 0}, {}}, {0, 0, 0, 0}, none), 1);
}

}  // namespace
}  // namespace tyx::test
