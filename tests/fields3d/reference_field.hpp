// Reference field of a uniformly charged flat polygon by numerical
// quadrature of the field integrals themselves (not a difference of
// potentials), independent of the closed forms under test.
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

#include "common/vec3.hpp"
#include "reference_potential.hpp"

namespace tyx::test {

// Field per unit charge, without the Coulomb factor (1/mm^2):
// (1/area) x the integral of (P - X)/|P - X|^3 over the flat convex polygon
// with the given corners, in polar coordinates (rho, theta) about the foot F
// of the perpendicular from P, w the height of P above the plane. Each side
// contributes the signed wedge from F; the radial integrals are closed:
//   normal:   w  int rho / (rho^2 + w^2)^(3/2) = sign(w) (1 - |w| / sqrt(rho^2 + w^2)),
//   in plane: -e(theta) int rho^2 / (rho^2 + w^2)^(3/2)
//             = -e(theta) (asinh(rho/|w|) - rho / sqrt(rho^2 + w^2)),
// e(theta) the in-plane unit vector from F. Towards the plane (w -> 0) the
// bracket tends to ln(2 rho) - ln|w| - 1; in the plane it is taken as
// ln(2 rho) - 1, without the infinite constant: over the closed outline the
// signed integral of e(theta) d theta is zero, so a constant adds nothing,
// as long as F does not lie on the outline, where the field in the plane is
// infinite. The normal part in the plane is 0, the mean of its two sides. The angle is integrated
// numerically along each side on panels graded towards the foot of F on
// the side's line; `refine` multiplies the number of panels (for an
// estimate of the reference's own error).
inline Vec3 fan_reference_field(const std::vector<Vec3>& corners, const Vec3& P, int refine = 1) {
  const Vec3 n = unit(cross(corners[1] - corners[0], corners[2] - corners[1]));
  const double w = dot(P - corners[0], n);
  const double aw = std::fabs(w);
  const double sw = w > 0.0 ? 1.0 : (w < 0.0 ? -1.0 : 0.0);
  const Vec3 F = P - w * n;
  double area2 = 0.0;  // twice the area
  for (std::size_t c = 1; c + 1 < corners.size(); ++c)
    area2 += dot(n, cross(corners[c] - corners[0], corners[c + 1] - corners[0]));
  Vec3 sum{};
  const double ratio = std::pow(1.5, 1.0 / refine);
  for (std::size_t c = 0; c < corners.size(); ++c) {
    const Vec3 A = corners[c];
    const Vec3 B = corners[(c + 1) % corners.size()];
    const Vec3 L = B - A;
    const double len = norm(L);
    const double d = dot(n, cross(A - F, L)) / len;
    if (std::fabs(d) < 1e-13 * len) continue;  // F on the side's line: the wedge is empty
    const double t0 = std::clamp(dot(F - A, L) / (len * len), 0.0, 1.0);
    std::vector<double> cuts{0.0, 1.0, t0};
    const int uniform = 16 * refine;
    for (int k = 0; k < uniform; ++k) cuts.push_back(k / static_cast<double>(uniform));
    for (double g = std::fabs(d) / len / 4.0; g < 1.0; g *= ratio) {
      cuts.push_back(t0 - g);
      cuts.push_back(t0 + g);
    }
    std::sort(cuts.begin(), cuts.end());
    Vec3 side{};
    for (std::size_t k = 0; k + 1 < cuts.size(); ++k) {
      const double a = std::max(0.0, cuts[k]), b = std::min(1.0, cuts[k + 1]);
      if (!(b > a)) continue;
      for (const auto& [u, wt] : gauss10()) {
        const double t = a + (b - a) * u;
        const Vec3 X = A + t * L;
        const Vec3 radial = X - F;
        const double rho2 = norm2(radial);
        const double rho = std::sqrt(rho2);
        const double R = std::sqrt(rho2 + w * w);
        const double dtheta = wt * (b - a) * d * len / rho2;
        const double normal = sw * rho2 / (R * (R + aw));  // 1 - |w| / R without cancellation
        const double in_plane = aw > 0.0 ? std::asinh(rho / aw) - rho / R : std::log(2.0 * rho) - 1.0;
        side += dtheta * (normal * n - (in_plane / rho) * radial);
      }
    }
    sum += side;
  }
  return sum / (0.5 * area2);
}

}  // namespace tyx::test
