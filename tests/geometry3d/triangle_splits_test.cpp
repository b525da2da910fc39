#include "geometry3d/triangle_splits.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "segment_test_support.hpp"

namespace tyx {
namespace {

using namespace segment_type;
using test::expect_near_vec;

double area(const SegmentCorners& c) { return norm(cross(c[1] - c[0], c[2] - c[1])) / 2.0; }
Vec3 corner_order_normal(const SegmentCorners& c) { return unit(cross(c[1] - c[0], c[2] - c[1])); }

TriangleToSplit flat(const Vec3& a, const Vec3& b, const Vec3& c) {
  TriangleToSplit t;
  t.type = flat_triangle;
  t.corners = {a, b, c, Vec3{}};
  return t;
}

// A quarter of a disc of radius 4 about the origin in the plane z = 0, as an
// end disc triangle: side 1 from (4,0,0) to (0,4,0) is the rim arc.
TriangleToSplit disc_end(const Vec3& c3 = {0, 0, 0}) {
  TriangleToSplit t;
  t.type = end_disc_triangle;
  t.corners = {Vec3{4, 0, 0}, Vec3{0, 4, 0}, c3, Vec3{0, 0, 0}};
  return t;
}

TEST(TriangleSplits, HalvingCutsTheLongestSideAndKeepsOrientation) {
  const auto parent = flat({0, 0, 0}, {1, 0, 0}, {0, 3, 0});  // longest side: corner 2 to 3
  const auto out = SUBTRI2(parent);
  const Vec3 M{0.5, 1.5, 0};
  expect_near_vec(out.corners[0][2], M, 1e-15);  // child 1: corner i2 = 3 replaced
  expect_near_vec(out.corners[1][1], M, 1e-15);  // child 2: corner i1 = 2 replaced
  EXPECT_NEAR(area(out.corners[0]) + area(out.corners[1]), area(parent.corners), 1e-15);
  for (const auto& c : out.corners) expect_near_vec(corner_order_normal(c), {0, 0, 1}, 1e-15);
  EXPECT_EQ(out.types[0], flat_triangle);
  EXPECT_EQ(out.types[1], flat_triangle);
}

TEST(TriangleSplits, HalvingEndTriangleAcrossOtherSideGivesOnePlainChild) {
  // Corner 3 far out makes side 2 (corner 2 to 3) the longest.
  const auto out = SUBTRI2(disc_end({-1, -8, 0}));
  EXPECT_EQ(out.types[0], end_disc_triangle);  // keeps corners 1, 2: the arc
  EXPECT_EQ(out.types[1], flat_triangle);
  expect_near_vec(out.corners[0][3], {0, 0, 0}, 0.0);  // circle centre kept
}

TEST(TriangleSplits, HalvingAcrossTheArcKeepsTheEndCodeAndPutsThePointOnTheRim) {
  TriangleToSplit t = disc_end({0.5, 0.5, 0});
  const auto out = SUBTRI2(t);
  EXPECT_EQ(out.types[0], end_disc_triangle);
  EXPECT_EQ(out.types[1], end_disc_triangle);
  const Vec3 M = out.corners[0][1];
  EXPECT_NEAR(norm(M), 4.0, 1e-14);
  EXPECT_NEAR(M.x, M.y, 1e-14);

  // End spherical triangle with a sphere offset: the new rim point lies at
  // the circle radius plus the offset from the circle centre.
  t.type = end_spherical_triangle;
  test::set_sphere(t.curvature, 5.0, {0, 0, -3});
  t.sphere_offset = 0.25;
  const auto sph = SUBTRI2(t);
  EXPECT_NEAR(norm(sph.corners[0][1]), 4.25, 1e-14);
}

struct QuarterCase {
  const char* name;
  Vec3 a, b, c;
};

TEST(TriangleSplits, QuarteringCoversTheParent) {
  const QuarterCase cases[] = {
      {"median split", {0, 0, 0}, {4, 0, 0}, {1.5, 3, 0}},
      {"slim triangle", {0, 0, 0}, {10, 0, 0}, {9, 1, 0}},
      {"slim, second side longer", {0, 0, 0}, {10, 0, 0}, {1, 1, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto parent = flat(c.a, c.b, c.c);
    const auto out = SUBTRI4(parent);
    double sum = 0.0;
    for (const auto& child : out.corners) {
      EXPECT_GT(area(child), 0.0);
      sum += area(child);
    }
    EXPECT_NEAR(sum, area(parent.corners), 1e-13);
  }
}

TEST(TriangleSplits, QuarteringEndTriangleKeepsArcPartsAsSideOne) {
  for (const Vec3 c3 : {Vec3{0, 0, 0}, Vec3{0.3, 0.2, 0}}) {
    const auto out = SUBTRI4(disc_end(c3));
    int with_arc = 0;
    for (std::size_t m = 0; m < 4; ++m) {
      const auto& child = out.corners[m];
      expect_near_vec(child[3], {0, 0, 0}, 0.0);
      if (out.types[m] == end_disc_triangle) {
        ++with_arc;
        // Side 1 of the child runs along the rim.
        EXPECT_NEAR(norm(child[0]), 4.0, 1e-13);
        EXPECT_NEAR(norm(child[1]), 4.0, 1e-13);
      } else {
        EXPECT_EQ(out.types[m], flat_triangle);
      }
    }
    EXPECT_GE(with_arc, 1);
  }
}

}  // namespace
}  // namespace tyx
