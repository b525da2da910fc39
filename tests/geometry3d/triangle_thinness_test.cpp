/*
 * Calls TEST_THINNESS on single triangles and checks the ratio, the thin flag and the sign, which
 * is passed in and updated. A second test checks that triangles too flat for a usable ratio abort
 * the run with one error.
 */
#include "geometry3d/triangle_thinness.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "geometry_test_support.hpp"

namespace tyx {
namespace {

TEST(TriangleThinness, RatioIsLongestSideOverItsHeight) {
  struct Case {
    std::array<Vec3, 3> corners;
    double sign_in;
    double ratio;
    int thin;
    double sign_out;
  };
  const double h_equilateral = std::sqrt(3.0) / 2.0;
  // The second triangle has longest side sqrt(101) and twice its area is 10, so its height is 10 /
  // sqrt(101) and the ratio 10.1. The equilateral one gives about 1.155 and is not thin, unless
  // the sign is already -1 on entry.
  const Case cases[] = {
      {{Vec3{0, 0, 0}, Vec3{2, 0, 0}, Vec3{1, 0.01, 0}}, 1.0, 200.0, 1, -1.0},
      {{Vec3{0, 0, 0}, Vec3{10, 0, 0}, Vec3{0, 1, 0}}, 1.0, std::sqrt(101.0) * std::sqrt(101.0) / 10.0, 1, -1.0},
      {{Vec3{0, 0, 0}, Vec3{1, 0, 0}, Vec3{0.5, h_equilateral, 0}}, 1.0, 1.0 / h_equilateral, 0, 1.0},
      {{Vec3{0, 0, 0}, Vec3{1, 0, 0}, Vec3{0.5, h_equilateral, 0}}, -1.0, 1.0 / h_equilateral, 1, -1.0},
  };
  for (const Case& c : cases) {
    testing::RecordedSession recorded;
    double sign = c.sign_in;
    const ThinnessResult result = TEST_THINNESS(recorded.session, c.corners, sign);
    EXPECT_NEAR(result.ratio, c.ratio, 1e-9 * c.ratio);
    EXPECT_EQ(result.thin, c.thin);
    EXPECT_EQ(sign, c.sign_out);
  }
}

TEST(TriangleThinness, FlatAndCollapsedTrianglesStopTheRun) {
  // The first has ratio 2 / 0.001 = 2000; the others have no height at all.
  const std::array<std::array<Vec3, 3>, 3> flat = {{
      {Vec3{0, 0, 0}, Vec3{2, 0, 0}, Vec3{1, 0.001, 0}},
      {Vec3{0, 0, 0}, Vec3{1, 1, 1}, Vec3{2, 2, 2}},
      {Vec3{1, 1, 1}, Vec3{1, 1, 1}, Vec3{1, 1, 1}},
  }};
  for (const auto& corners : flat) {
    testing::RecordedSession recorded;
    double sign = 1.0;
    EXPECT_THROW(TEST_THINNESS(recorded.session, corners, sign), RunAborted);
    ASSERT_EQ(recorded.ui.errors.size(), 1u);
    EXPECT_EQ(recorded.ui.error_text(0).substr(0, 54), "A triangle has been found that is flat or nearly flat.");
  }
}

}  // namespace
}  // namespace tyx
