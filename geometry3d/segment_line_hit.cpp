// The crossing test of a straight line and a flat segment.
#include <cmath>

#include "geometry3d/segment_checks.hpp"

namespace tyx {

void HIT_SEGMENT2(int corner_count, std::span<const Vec3> corners, const Vec3& normal, double eps,
                  double plane_constant, int axis1, int axis2, const Vec3& P, const Vec3& Q, int& hit, int mode) {
  hit = 0;
  const double lo = mode == 1 ? -1e-4 : 0.01;
  const double hi = mode == 1 ? 1.0001 : 0.99;

  // Where the line meets the plane of the segment, as a fraction of P to Q.
  const double dP = dot(normal, P);
  const double dQ = dot(normal, Q);
  if (std::fabs(dQ - dP) < eps) return;  // parallel to the plane
  const double lambda = (plane_constant - dP) / (dQ - dP);
  if (lambda < 0.0 || lambda > 1.0) return;
  const Vec3 X = (1.0 - lambda) * P + lambda * Q;

  // Affine coordinates of X in the projection on the two axes, with corner
  // 2 as origin: X = corner 2 + alpha (corner 3 - corner 2) + beta (corner 1 - corner 2).
  const int a1 = axis1 - 1;
  const int a2 = axis2 - 1;
  const Vec3& c1 = corners[0];
  const Vec3& c2 = corners[1];
  const Vec3& c3 = corners[2];
  const double p1 = X[a1] - c2[a1];
  const double p2 = X[a2] - c2[a2];
  const double u1 = c3[a1] - c2[a1];
  const double u2 = c3[a2] - c2[a2];
  const double w1 = c1[a1] - c2[a1];
  const double w2 = c1[a2] - c2[a2];
  double alpha = 0.0;
  double beta = 0.0;
  if (std::fabs(u1) < eps) {
    beta = p1 / w1;
    alpha = (p2 - beta * w2) / u2;
  } else {
    beta = (u1 * p2 - u2 * p1) / (w2 * u1 - w1 * u2);
    alpha = (p1 - beta * w1) / u1;
  }
  const bool inside = lo < beta && beta < hi && lo <= alpha && alpha <= hi && (corner_count == 4 || alpha + beta <= hi);
  hit = inside ? 1 : 0;
}

}  // namespace tyx
