// The thinness test of a triangle: refuses a flat (or nearly flat) triangle
// and gives the aspect ratio of the others, longest side over the height on
// it. A triangle whose ratio exceeds 5 is "thin": the final subdivision then
// splits it four ways instead of in halves, marked by a negative thinness
// sign.
#pragma once

#include <span>

#include "common/session.hpp"
#include "common/vec3.hpp"

namespace tyx {

inline constexpr double thin_triangle_ratio = 5.0;

struct ThinnessResult {
  double ratio = 0.0;  // longest side / height on it
  int thin = 0;        // 1 when the ratio exceeds 5 or the sign was negative
};

// Tests the triangle with corners p[0..2] (mm). `sign` is the thinness sign
// of the segment; it is made negative when the triangle is thin. A flat
// triangle (area below 0.001 times the square of the half perimeter) is
// reported through the error box (throws RunAborted).
ThinnessResult TEST_THINNESS(Session& session, std::span<const Vec3, 3> p, double& sign);

}  // namespace tyx
