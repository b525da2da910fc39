#include "geometry3d/segment_properties.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "segment_test_support.hpp"

namespace tyx {
namespace {

using test::expect_near_vec;
using test::make_segment;

constexpr int tri = segment_type::flat_triangle;
constexpr int rec = segment_type::flat_rectangle;

SegmentRecord with_properties(SegmentRecord s, const CurvatureTable& curvature) {
  segment_properties(s, curvature);
  return s;
}

SegmentRecord with_properties(SegmentRecord s) {
  const CurvatureTable flat;
  return with_properties(s, flat);
}

TEST(SegmentProperties, ClockwiseTriangleAboveOriginGetsUpwardNormal) {
  // Clockwise seen from +z: the corner order gives the normal -z.
  const auto s = with_properties(make_segment(tri, {{0, 0, 5}, {0, 1, 5}, {1, 0, 5}}));
  expect_near_vec(s.vec(seg::normal), {0, 0, 1}, 1e-15);
  EXPECT_NEAR(s(seg::plane_constant), 5.0, 1e-15);
  // The axes follow the corner order: first towards corner 2, second
  // (corner-order normal -z) x (first axis) = -z x y = +x.
  expect_near_vec(s.vec(seg::axis1), {0, 1, 0}, 1e-15);
  expect_near_vec(s.vec(seg::axis2), {1, 0, 0}, 1e-15);
}

TEST(SegmentProperties, TriangleInPlaneThroughOriginKeepsCornerOrderNormal) {
  const auto s = with_properties(make_segment(tri, {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}}));
  expect_near_vec(s.vec(seg::normal), {0, 0, -1}, 1e-15);
  EXPECT_NEAR(s(seg::plane_constant), 0.0, 1e-15);
}

struct TriangleRuleCase {
  const char* name;
  Vec3 c1, c2, c3;
  double rule, monopole, quadrupole;
};

TEST(SegmentProperties, TriangleShapeChoosesRuleAndErrorCoefficients) {
  const double h = std::sqrt(3.0) / 2.0;
  // Sides 1, 2 and 2.5: corner 3 placed by the law of cosines.
  const double x3 = (1.0 + 2.5 * 2.5 - 2.0 * 2.0) / 2.0;
  const double y3 = std::sqrt(2.5 * 2.5 - x3 * x3);
  const TriangleRuleCase cases[] = {
      {"equilateral, ratio 2.0", {0, 0, 0}, {1, 0, 0}, {0.5, h, 0}, 6.1, 0.5, 32.0},
      {"sides 1, 2, 2.5, ratio 4.5", {0, 0, 0}, {1, 0, 0}, {x3, y3, 0}, 7.1, 2.0, 40.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto s = with_properties(make_segment(tri, {c.c1, c.c2, c.c3}));
    EXPECT_DOUBLE_EQ(s(seg::quadrature_rule), c.rule);
    EXPECT_DOUBLE_EQ(s(seg::monopole_error), c.monopole);
    EXPECT_DOUBLE_EQ(s(seg::quadrupole_error), c.quadrupole);
    EXPECT_EQ(whole(s(seg::quadrature_rule)), static_cast<int>(c.rule));
  }
}

TEST(SegmentProperties, RightTriangleAreaAndHeightMoment) {
  // Right angle at corner 2, |u| = 3, |w| = 4.
  const auto s = with_properties(make_segment(tri, {{0, 0, 0}, {3, 0, 0}, {3, 4, 0}}));
  EXPECT_NEAR(s(seg::area), 6.0, 1e-14);
  EXPECT_NEAR(s(seg::half_y_moment), 16.0 / 36.0, 1e-14);
}

// Mean of x^2 and y^2 over a triangle about its centroid, from its local
// corner coordinates: (x1^2 + x2^2 + x3^2) / 12.
TEST(SegmentProperties, TriangleMomentsMatchCornerFormula) {
  const auto s = with_properties(make_segment(tri, {{0.3, -1.2, 2.0}, {2.1, 0.4, 1.1}, {-0.5, 1.7, 0.2}}));
  const double x1 = s(seg::local_x1), x2 = s(seg::local_x2), x3 = s(seg::local_x3);
  const double y1 = s(seg::local_y1), y3 = s(seg::local_y3);
  const double mean_x2 = (x1 * x1 + x2 * x2 + x3 * x3) / 12.0;
  const double mean_y2 = (y1 * y1 + y1 * y1 + y3 * y3) / 12.0;
  EXPECT_NEAR(s(seg::half_x_moment), mean_x2 / 2.0, 1e-12);
  EXPECT_NEAR(s(seg::half_y_moment), mean_y2 / 2.0, 1e-12);
  EXPECT_NEAR(s(seg::half_polar_moment), (mean_x2 + mean_y2) / 2.0, 1e-12);
  // Corner 2 has the local y of corner 1: the first axis runs along side 1.
  const Vec3 c = s.vec(seg::centre);
  EXPECT_NEAR(dot(s.vec(seg::axis2), s.vec(seg::corner2) - c), y1, 1e-12);
}

TEST(SegmentProperties, TriangleQuadraturePointsAreTheSevenPointRule) {
  const Vec3 c1{0, 0, 0}, c2{4, 0, 0}, c3{0, 2, 1};
  const auto s = with_properties(make_segment(tri, {c1, c2, c3}));
  expect_near_vec(s.vec(seg::quadrature_point(1)), (c1 + c2 + c3) / 3.0, 1e-6);
  expect_near_vec(s.vec(seg::quadrature_point(2)), 0.797427 * c1 + 0.1012865 * (c2 + c3), 1e-15);
  expect_near_vec(s.vec(seg::quadrature_point(7)), 0.4701421 * (c1 + c2) + 0.0597159 * c3, 1e-15);
  expect_near_vec(s.vec(seg::quadrature_point(8)), {}, 0.0);
  expect_near_vec(s.vec(seg::quadrature_point(9)), {}, 0.0);
}

TEST(SegmentProperties, LongRectangleUsesFivePointsOnItsCentreLine) {
  // 10 x 2 rectangle in the plane z = 1: aspect 5.
  const auto s = with_properties(make_segment(rec, {{0, 0, 1}, {10, 0, 1}, {10, 2, 1}, {0, 2, 1}}));
  EXPECT_DOUBLE_EQ(s(seg::quadrature_rule), 5.1);
  EXPECT_DOUBLE_EQ(s(seg::quadrupole_error), 7.2);
  EXPECT_NEAR(s(seg::area), 20.0, 1e-13);
  expect_near_vec(s.vec(seg::quadrature_point(1)), {5, 1, 1}, 1e-13);
  const double H[] = {0.0469101, 0.2307653, 0.7692347, 0.9530899};
  for (int p = 2; p <= 5; ++p) {
    expect_near_vec(s.vec(seg::quadrature_point(p)), {10 * H[p - 2], 1, 1}, 1e-13);
  }
  for (int p = 6; p <= 9; ++p) expect_near_vec(s.vec(seg::quadrature_point(p)), {}, 0.0);
}

TEST(SegmentProperties, SquarishRectangleUsesNinePointsCentreFirst) {
  const auto s = with_properties(make_segment(rec, {{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {0, 1, 0}}));
  EXPECT_DOUBLE_EQ(s(seg::quadrature_rule), 9.1);
  EXPECT_DOUBLE_EQ(s(seg::monopole_error), 2.0);
  EXPECT_DOUBLE_EQ(s(seg::quadrupole_error), 5.0);
  expect_near_vec(s.vec(seg::quadrature_point(1)), {1, 0.5, 0}, 1e-15);
  // Points 1 to 4 of the grid follow the centre; 6 to 9 stay in place.
  expect_near_vec(s.vec(seg::quadrature_point(2)), {2 * 0.1127017, 0.1127017, 0}, 1e-15);
  expect_near_vec(s.vec(seg::quadrature_point(5)), {1, 0.1127017, 0}, 1e-15);
  expect_near_vec(s.vec(seg::quadrature_point(9)), {2 * 0.8872983, 0.8872983, 0}, 1e-15);
  // Second moments of a 2 x 1 rectangle: a = 4/12, b = 1/12.
  EXPECT_NEAR(s(seg::half_x_moment), 4.0 / 24.0, 1e-15);
  EXPECT_NEAR(s(seg::half_y_moment), 1.0 / 24.0, 1e-15);
  EXPECT_NEAR(s(seg::half_polar_moment), 5.0 / 24.0, 1e-15);
}

TEST(SegmentProperties, ProjectionAxesFollowLargestNormalComponent) {
  struct Case {
    Vec3 normal;
    int axis1, axis2;
  };
  const Case cases[] = {{{0, 0, 1}, 1, 2}, {{0.6, 0, 0.8}, 1, 2}, {{0.8, 0, 0.6}, 2, 3}, {{0, -1, 0}, 3, 1}};
  for (const auto& c : cases) {
    // A triangle in the plane normal . x = 2 with that normal.
    const Vec3 n = c.normal;
    const Vec3 t1 = unit(cross(n, std::fabs(n.x) < 0.9 ? Vec3{1, 0, 0} : Vec3{0, 1, 0}));
    const Vec3 t2 = cross(n, t1);
    const Vec3 base = 2.0 * n;
    const auto s = with_properties(make_segment(tri, {base, base + t1, base + t2}));
    EXPECT_EQ(whole(s(seg::projection_axis1)), c.axis1);
    EXPECT_EQ(whole(s(seg::projection_axis2)), c.axis2);
    EXPECT_NEAR(s(seg::plane_constant), 2.0, 1e-14);
  }
}

TEST(SegmentProperties, CurvedSegmentsPointAwayFromTheirSurfaceReference) {
  CurvatureTable curvature;
  test::set_sphere(curvature[3000], 10.0, {5, 5, 5});
  test::set_axis(curvature[2999], 4.0, {0, 0, -3}, {0, 0, 7});
  // A spherical triangle near the top of the sphere, corners ordered so
  // that the corner-order normal points inward.
  const auto sph = with_properties(
      make_segment(segment_type::spherical_triangle, {{5, 5, 15}, {6, 5, 14.95}, {5, 6, 14.95}}, 3000), curvature);
  EXPECT_GT(sph.vec(seg::normal).z, 0.99);
  // A cylindrical piece on the +x side of the z axis.
  const auto cyl = with_properties(make_segment(segment_type::cylindrical_rectangle,
                                                {{4, 0, 0}, {4, 0, 1}, {3.9, 0.9, 1}, {3.9, 0.9, 0}}, 2999),
                                   curvature);
  EXPECT_GT(cyl.vec(seg::normal).x, 0.9);
}

TEST(SegmentProperties, FrameIsOrthonormal) {
  const auto s = with_properties(make_segment(tri, {{1, 2, 3}, {4, -1, 2}, {0, 5, -2}}));
  const Vec3 a1 = s.vec(seg::axis1), a2 = s.vec(seg::axis2), n = s.vec(seg::normal);
  EXPECT_NEAR(norm(a1), 1.0, 1e-15);
  EXPECT_NEAR(norm(a2), 1.0, 1e-15);
  EXPECT_NEAR(norm(n), 1.0, 1e-15);
  EXPECT_NEAR(dot(a1, a2), 0.0, 1e-15);
  EXPECT_NEAR(dot(a1, n), 0.0, 1e-15);
  EXPECT_NEAR(dot(a2, n), 0.0, 1e-15);
}

TEST(SegmentProperties, SegmentWithoutAreaIsRecognisedAndLeavesNoNaN) {
  const SegmentRecord cases[] = {
      make_segment(tri, {{0, 0, 0}, {0, 0, 0}, {1, 0, 0}}),        // coincident corners
      make_segment(tri, {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}}),        // corners on one line
      make_segment(tri, {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}}),        // one point
      make_segment(rec, {{0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {0, 0, 0}}),  // zero width
      make_segment(tri, {{NAN, 0, 0}, {1, 0, 0}, {0, 1, 0}}),      // not a number
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(segment_has_no_area(c));
    const auto s = with_properties(c);
    if (std::isnan(c(seg::corner1))) continue;
    for (int k = 1; k <= SegmentRecord::size; ++k) EXPECT_TRUE(std::isfinite(s(k))) << "element " << k;
  }
  EXPECT_FALSE(segment_has_no_area(make_segment(tri, {{0, 0, 0}, {1, 0, 0}, {0, 1e-3, 0}})));
  EXPECT_FALSE(segment_has_no_area(make_segment(rec, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}})));
}

}  // namespace
}  // namespace tyx
