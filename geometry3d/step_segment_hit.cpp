/*
 * Finds where the step meets the segment's plane, then solves for the meeting point's two in-plane
 * coordinates and tests them against the edges.
 */
#include "geometry3d/step_segment_hit.hpp"

#include <cmath>

namespace tyx {

SegmentHit HIT_SEGMENT(const SegmentCorners& corners, const Vec3& normal, double tolerance, double plane_constant,
                       int axis1, int axis2, const Vec3& A, const Vec3& B, int mode) {
  SegmentHit result;
  const double sA = dot(normal, A);
  const double sB = dot(normal, B);
  // Returning here keeps the next division away from a tiny divisor; fraction then stays 0.
  if (std::fabs(sB - sA) < tolerance) return result;
  const double f = (plane_constant - sA) / (sB - sA);
  result.fraction = f;
  const double f0 = mode == 1 ? 1.0e-4 : 0.0;
  if (!(f0 <= f && f <= 1.0)) return result;

  // The meeting point relative to corner 2, in the coordinates i1, i2.
  const int i1 = axis1 - 1;
  const int i2 = axis2 - 1;
  const Vec3 X = (1.0 - f) * A + f * B;
  const Vec3 w = X - corners.corner[1];
  const Vec3 e1 = corners.corner[0] - corners.corner[1];
  const Vec3 e2 = corners.corner[2] - corners.corner[1];
  double u = 0.0;
  double v = 0.0;
  // Eliminating v divides by e2[i1], so a tiny one needs the other branch: with e1 = (2,0), e2 =
  // (0,4), w = (1,1) it gives u = 0.5, v = 0.25.
  if (std::fabs(e2[i1]) >= tolerance) {
    u = (e2[i1] * w[i2] - e2[i2] * w[i1]) / (e1[i2] * e2[i1] - e1[i1] * e2[i2]);
    v = (w[i1] - u * e1[i1]) / e2[i1];
  } else {
    u = w[i1] / e1[i1];
    v = (w[i2] - u * e1[i2]) / e2[i2];
  }
  if (!(-1.0e-6 < u && u < 1.000001)) return result;
  if (-1.0e-6 <= v && v <= 1.000001 && (corners.corner_count != 3 || u + v <= 1.0001)) result.hit = 1;
  return result;
}

}  // namespace tyx
