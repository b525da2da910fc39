// Reference potentials of a uniformly charged flat polygon by numerical
// quadrature, independent of the closed forms under test.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "common/vec3.hpp"

namespace tyx::test {

// Gauss-Legendre nodes and weights on [0, 1], 10 points.
inline const std::array<std::pair<double, double>, 10>& gauss10() {
  static const std::array<std::pair<double, double>, 10> g = [] {
    const double x[5] = {0.1488743389816312, 0.4333953941292472, 0.6794095682990244, 0.8650633666889845,
                         0.9739065285171717};
    const double w[5] = {0.2955242247147529, 0.2692667193099963, 0.2190863625159820, 0.1494513491505806,
                         0.0666713443086881};
    std::array<std::pair<double, double>, 10> r{};
    for (int i = 0; i < 5; ++i) {
      r[static_cast<std::size_t>(2 * i)] = {0.5 * (1.0 - x[i]), 0.5 * w[i]};
      r[static_cast<std::size_t>(2 * i + 1)] = {0.5 * (1.0 + x[i]), 0.5 * w[i]};
    }
    return r;
  }();
  return g;
}

// (1/area) x the integral of 1/|P - X| over the flat convex polygon with the
// given corners, in polar coordinates about the foot F of the perpendicular
// from P: each side contributes the signed wedge from F, whose radial
// integral of rho / sqrt(rho^2 + w^2) is sqrt(R^2 + w^2) - w, and the angle
// is integrated numerically along the side (64 panels of 10 Gauss points).
inline double fan_reference_potential(const std::vector<Vec3>& corners, const Vec3& P) {
  const Vec3 n = unit(cross(corners[1] - corners[0], corners[2] - corners[1]));
  const double w = std::fabs(dot(P - corners[0], n));
  const Vec3 F = P - dot(P - corners[0], n) * n;
  double area2 = 0.0;  // twice the area
  for (std::size_t c = 1; c + 1 < corners.size(); ++c)
    area2 += dot(n, cross(corners[c] - corners[0], corners[c + 1] - corners[0]));
  double sum = 0.0;
  for (std::size_t c = 0; c < corners.size(); ++c) {
    const Vec3 A = corners[c];
    const Vec3 B = corners[(c + 1) % corners.size()];
    const Vec3 L = B - A;
    const double len = norm(L);
    // Signed distance of F from the side's line, in the plane.
    const double d = dot(n, cross(A - F, L)) / len;
    if (std::fabs(d) < 1e-13 * len) continue;  // F on the line: the wedge is empty
    // Panels along the side, graded geometrically towards the foot of F on
    // the side's line, where the integrand varies on the scale |d|.
    const double t0 = std::clamp(dot(F - A, L) / (len * len), 0.0, 1.0);
    std::vector<double> cuts{0.0, 1.0, t0};
    for (int k = 0; k < 16; ++k) cuts.push_back(k / 16.0);
    for (double g = std::fabs(d) / len / 4.0; g < 1.0; g *= 1.5) {
      cuts.push_back(t0 - g);
      cuts.push_back(t0 + g);
    }
    std::sort(cuts.begin(), cuts.end());
    double side = 0.0;
    for (std::size_t k = 0; k + 1 < cuts.size(); ++k) {
      const double a = std::max(0.0, cuts[k]), b = std::min(1.0, cuts[k + 1]);
      if (!(b > a)) continue;
      for (const auto& [u, wt] : gauss10()) {
        const double t = a + (b - a) * u;
        const Vec3 X = A + t * L;
        const double rho2 = norm2(X - F);
        // d theta = d |L| dt / rho^2 (signed by d).
        side += wt * (b - a) * (std::sqrt(rho2 + w * w) - w) * d * len / rho2;
      }
    }
    sum += side;
  }
  return sum / (0.5 * area2);
}

// The same integral by a plain two-dimensional midpoint rule on a fine
// triangular grid (n x n sub-triangles per triangle of the fan from corner
// 1); for points well away from the polygon.
inline double grid_reference_potential(const std::vector<Vec3>& corners, const Vec3& P, int n = 200) {
  double sum = 0.0;
  double area = 0.0;
  for (std::size_t c = 1; c + 1 < corners.size(); ++c) {
    const Vec3 A = corners[0], B = corners[c], C = corners[c + 1];
    const Vec3 e1 = (B - A) / n, e2 = (C - A) / n;
    const double a = 0.5 * norm(cross(e1, e2));
    for (int i = 0; i < n; ++i)
      for (int j = 0; i + j < n; ++j) {
        const Vec3 base = A + static_cast<double>(i) * e1 + static_cast<double>(j) * e2;
        sum += a / norm(P - (base + (e1 + e2) / 3.0));
        if (i + j + 1 < n) sum += a / norm(P - (base + (2.0 * e1 + 2.0 * e2) / 3.0));
        area += i + j + 1 < n ? 2.0 * a : a;
      }
  }
  return sum / area;
}

// The third-order (octupole) term of the multipole expansion, about the
// centroid G, of the potential of unit charge spread uniformly over a flat
// triangle: <5 t^3 - 3 |x|^2 t> / (2 r^4), t = x.d/r, d = P - G. Over a
// triangle the mean of x_a x_b x_c about the centroid is sum p_a p_b p_c / 30
// over its corners p (from the integrals of barycentric monomials), so the
// term is sum over the corners of (5 s^3 / r^7 - 3 |p|^2 s / r^5) / 60,
// s = d.p. A parallelogram is symmetric about its centre and has no third
// moments: 0 for four corners.
inline double octupole_potential(const std::vector<Vec3>& corners, const Vec3& P) {
  if (corners.size() != 3) return 0.0;
  const Vec3 G = (corners[0] + corners[1] + corners[2]) / 3.0;
  const Vec3 d = P - G;
  const double r2 = norm2(d);
  const double r5 = r2 * r2 * std::sqrt(r2);
  double sum = 0.0;
  for (const Vec3& c : corners) {
    const Vec3 p = c - G;
    const double sp = dot(d, p);
    sum += 5.0 * sp * sp * sp / (r5 * r2) - 3.0 * norm2(p) * sp / r5;
  }
  return sum / 60.0;
}

// Minus the gradient of octupole_potential.
inline Vec3 octupole_field(const std::vector<Vec3>& corners, const Vec3& P) {
  if (corners.size() != 3) return {};
  const Vec3 G = (corners[0] + corners[1] + corners[2]) / 3.0;
  const Vec3 d = P - G;
  const double r2 = norm2(d);
  const double r5 = r2 * r2 * std::sqrt(r2);
  const double r7 = r5 * r2;
  Vec3 grad{};
  for (const Vec3& c : corners) {
    const Vec3 p = c - G;
    const double sp = dot(d, p);
    grad += 5.0 * ((3.0 * sp * sp / r7) * p - (7.0 * sp * sp * sp / (r7 * r2)) * d) -
            3.0 * norm2(p) * ((1.0 / r5) * p - (5.0 * sp / r7) * d);
  }
  return (-1.0 / 60.0) * grad;
}

}  // namespace tyx::test
