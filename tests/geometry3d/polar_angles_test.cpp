/*
 * Checks how THEPHI turns a direction vector into polar angles at the poles, along the axes and
 * very close to a pole, with two calls of THPDBL beside it. The last test goes the other way and
 * builds a local frame from the angles, whose third axis must be the original direction.
 */
#include "geometry3d/polar_angles.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace tyx {
namespace {

TEST(PolarAngles, PolesAndAxes) {
  struct Case {
    Vec3 v;
    double theta, phi;
  };
  const Case cases[] = {
      {{0, 0, 1}, 0.0, 0.0},
      {{0, 0, -1}, 3.1415926535, 0.0},
      {{1, 0, 0}, std::acos(0.0), 0.0},
      {{0, 1, 0}, std::acos(0.0), std::atan2(1.0, 0.0)},
      {{-1, 0, 0}, std::acos(0.0), std::atan2(0.0, -1.0)},
      // Transverse parts below 1e-6: no azimuth, whatever their signs.
      {{-9e-7, -9e-7, 1}, std::asin(std::sqrt(2.0) * 9e-7), 0.0},
  };
  for (const auto& c : cases) {
    const PolarAngles a = THEPHI(c.v);
    EXPECT_NEAR(a.theta, c.theta, 2e-12);
    EXPECT_DOUBLE_EQ(a.phi, c.phi);
  }
  // The bound of 1e-15 asks for pi in full here, whereas THEPHI above must give 3.1415926535,
  // about 9e-11 less, to within 2e-12.
  EXPECT_NEAR(THPDBL({0, 0, -1}).theta, std::acos(-1.0), 1e-15);
  EXPECT_DOUBLE_EQ(THPDBL({-9e-7, 5e-7, -1}).phi, 0.0);
}

TEST(PolarAngles, SmallPolarAngleStaysAccurateNearThePole) {
  const double theta = 1e-7;
  const Vec3 v{std::sin(theta), 0.0, std::cos(theta)};
  // cos(1e-7) is just 5e-15 below 1, so an arccosine would miss this angle by something like
  // 1e-10; the bound needs the transverse part.
  EXPECT_NEAR(THEPHI(v).theta, theta, 1e-20);
  const Vec3 down{std::sin(theta), 0.0, -std::cos(theta)};
  EXPECT_NEAR(THEPHI(down).theta, 3.1415926535 - theta, 1e-15);
}

TEST(PolarAngles, AnglesRebuildTheDirection) {
  const Vec3 dirs[] = {unit(Vec3{1, 2, 3}), unit(Vec3{-2, 0.5, -0.1}), unit(Vec3{0.1, -0.05, -0.995})};
  for (const Vec3& v : dirs) {
    const PolarAngles a = THEPHI(v);
    const LocalFrame f = local_frame(std::sin(a.theta), std::cos(a.theta), std::sin(a.phi), std::cos(a.phi));
    EXPECT_NEAR(f.e3.x, v.x, 1e-9);
    EXPECT_NEAR(f.e3.y, v.y, 1e-9);
    EXPECT_NEAR(f.e3.z, v.z, 1e-9);
    EXPECT_NEAR(dot(f.e1, f.e2), 0.0, 1e-15);
    EXPECT_NEAR(dot(f.e1, f.e3), 0.0, 1e-15);
    EXPECT_NEAR(norm(cross(f.e1, f.e2) - f.e3), 0.0, 1e-15);
  }
}

}  // namespace
}  // namespace tyx
