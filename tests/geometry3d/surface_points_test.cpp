#include "geometry3d/surface_points.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "segment_test_support.hpp"

namespace tyx {
namespace {

using namespace segment_type;
using test::expect_near_vec;

CurvatureRecord sphere_row(double R, const Vec3& centre) {
  CurvatureRecord row;
  test::set_sphere(row, R, centre);
  return row;
}

CurvatureRecord axis_row(double value, const Vec3& p1, const Vec3& p2) {
  CurvatureRecord row;
  test::set_axis(row, value, p1, p2);
  return row;
}

TEST(SurfacePoints, FlatSidesStayStraight) {
  const Vec3 A{1, 2, 3}, B{3, 0, -1};
  const CurvatureRecord none;
  expect_near_vec(DIVIDE_LINE(flat_triangle, 0, A, B, {}, none, {}, 0.25, 4.0, 0.0), 0.75 * A + 0.25 * B, 1e-15);
  expect_near_vec(DIVIDE_LINE(end_disc_triangle, 0, A, B, {9, 9, 9}, none, {}, 0.5, 4.0, 0.0), (A + B) / 2.0, 1e-15);
}

TEST(SurfacePoints, SphereSidePointLiesOnTheSphere) {
  const Vec3 S{1, -2, 0.5};
  const double R = 7.0;
  const auto row = sphere_row(R, S);
  const Vec3 A = S + R * unit(Vec3{1, 0, 0});
  const Vec3 B = S + R * unit(Vec3{0, 1, 1});
  for (int code : {spherical_triangle, end_spherical_triangle}) {
    const Vec3 M = DIVIDE_LINE(code, 0, A, B, {}, row, {}, 0.5, R, 0.0);
    EXPECT_NEAR(distance(M, S), R, 1e-13);
    // Half way along the great circle: equal angles to both ends.
    EXPECT_NEAR(distance(M, A), distance(M, B), 1e-13);
  }
}

TEST(SurfacePoints, RimPointLiesAtCircleRadiusPlusSphereOffset) {
  const Vec3 cc{0, 0, 3};
  const double rim = 4.0;
  const double offset = 0.2;
  const Vec3 A = cc + Vec3{rim, 0, 0};
  const Vec3 B = cc + Vec3{0, rim, 0};
  const auto row = sphere_row(5.0, {0, 0, 0});
  const Vec3 M = DIVIDE_LINE(end_spherical_triangle, 1, A, B, cc, row, {}, 0.5, 5.0, offset);
  EXPECT_NEAR(distance(M, cc), rim + offset, 1e-13);
  EXPECT_NEAR(M.z, cc.z, 1e-14);
  const Vec3 D = DIVIDE_LINE(end_disc_triangle, 1, A, B, cc, CurvatureRecord{}, {}, 0.5, 5.0, 0.0);
  EXPECT_NEAR(distance(D, cc), rim, 1e-13);
  EXPECT_NEAR(D.x, D.y, 1e-13);
}

TEST(SurfacePoints, ConeRimPointLiesOnTheRimCircle) {
  // Cone with apex at the origin opening along +z, half-angle 0.4 rad; the
  // rim circle at height 5.
  const double alpha = 0.4;
  const auto row = axis_row(alpha, {0, 0, 0}, {0, 0, 10});
  const Vec3 cc{0, 0, 5};
  const double rho = 5.0 * std::tan(alpha);
  const Vec3 A{rho, 0, 5}, B{0, rho, 5};
  const Vec3 M = DIVIDE_LINE(end_conical_triangle, 1, A, B, cc, row, {}, 0.5, rho, 0.0);
  EXPECT_NEAR(M.z, 5.0, 1e-12);
  EXPECT_NEAR(std::hypot(M.x, M.y), rho, 1e-6 * rho);
  EXPECT_NEAR(M.x, M.y, 1e-12);
}

// Slant distance and developed angle of a point of the cone with apex at
// the origin and axis +z: the cone rolled out flat.
struct Developed {
  double s;
  double angle;
};
Developed develop(const Vec3& P, double alpha) {
  return {norm(P), std::atan2(P.y, P.x) * std::sin(alpha)};
}

TEST(SurfacePoints, ConeSidePointFollowsTheStraightLineOfTheDevelopment) {
  const double alpha = 0.5;
  const Vec3 axis = unit(Vec3{0, 0, 1});
  const auto row = axis_row(alpha, {0, 0, 0}, 10.0 * axis);
  auto on_cone = [&](double height, double phi) {
    const double r = height * std::tan(alpha);
    return Vec3{r * std::cos(phi), r * std::sin(phi), height};
  };
  const Vec3 A = on_cone(2.0, 0.1);
  const Vec3 B = on_cone(6.0, 1.3);
  const double side = distance(A, B);
  for (double t : {0.25, 0.5, 0.56699}) {
    const Vec3 P = DIVIDE_LINE(conical_triangle, 0, A, B, {}, row, {}, t, side, 0.0);
    // On the cone.
    EXPECT_NEAR(std::hypot(P.x, P.y), P.z * std::tan(alpha), 1e-12);
    // At fraction t of the straight line between A and B when rolled out.
    const Developed a = develop(A, alpha), b = develop(B, alpha), p = develop(P, alpha);
    const double ax = a.s * std::cos(a.angle), ay = a.s * std::sin(a.angle);
    const double bx = b.s * std::cos(b.angle), by = b.s * std::sin(b.angle);
    const double px = p.s * std::cos(p.angle), py = p.s * std::sin(p.angle);
    const double line = std::hypot(bx - ax, by - ay);
    EXPECT_NEAR(std::fabs((bx - ax) * (py - ay) - (by - ay) * (px - ax)) / line, 0.0, 1e-9);
    EXPECT_NEAR(std::hypot(px - ax, py - ay) / line, t, 1e-9);
  }
  // Along one generating line the point moves straight.
  const Vec3 A2 = on_cone(2.0, 0.7), B2 = on_cone(8.0, 0.7);
  expect_near_vec(DIVIDE_LINE(conical_triangle, 0, A2, B2, {}, row, {}, 0.5, 6.0, 0.0), (A2 + B2) / 2.0, 1e-12);
}

TEST(SurfacePoints, ConeOnAnOddAxisKeepsPointsOnTheCone) {
  const double alpha = 0.3;
  const Vec3 V{1, 2, -1};
  const Vec3 u = unit(Vec3{-1, 2, 0.5});
  const auto row = axis_row(alpha, V, V + 4.0 * u);
  // Two points on the cone, built in a frame of u.
  const Vec3 e1 = unit(cross(u, Vec3{0, 0, 1}));
  const Vec3 e2 = cross(u, e1);
  auto on_cone = [&](double h, double phi) {
    return V + h * u + h * std::tan(alpha) * (std::cos(phi) * e1 + std::sin(phi) * e2);
  };
  const Vec3 A = on_cone(3.0, -0.4), B = on_cone(5.0, 2.0);
  const Vec3 P = DIVIDE_LINE(end_conical_triangle, 0, A, B, {}, row, {}, 0.5, distance(A, B), 0.0);
  const double h = dot(P - V, u);
  EXPECT_NEAR(norm(P - V - h * u), h * std::tan(alpha), 1e-11);
  EXPECT_GT(h, 3.0);
}

TEST(SurfacePoints, ConeOfZeroAngleIsTreatedAsCylinder) {
  // A half-angle below 1e-6: the cylinder through A and B about the axis.
  const auto row = axis_row(0.0, {0, 0, 0}, {0, 0, 1});
  const Vec3 A{2, 0, 0}, B{0, 2, 4};
  const Vec3 M = DIVIDE_LINE(conical_triangle, 0, A, B, {}, row, {}, 0.5, 5.0, 0.0);
  expect_near_vec(M, {std::sqrt(2.0), std::sqrt(2.0), 2.0}, 1e-14);
  // Diametrically opposite ends: the arc turns towards the third corner.
  const Vec3 B2{-2, 0, 0};
  const Vec3 up = DIVIDE_LINE(conical_triangle, 0, A, B2, {}, row, {0, 1, 0}, 0.5, 4.0, 0.0);
  const Vec3 down = DIVIDE_LINE(conical_triangle, 0, A, B2, {}, row, {0, -1, 0}, 0.5, 4.0, 0.0);
  expect_near_vec(up, {0, 2, 0}, 1e-14);
  expect_near_vec(down, {0, -2, 0}, 1e-14);
}

}  // namespace
}  // namespace tyx
