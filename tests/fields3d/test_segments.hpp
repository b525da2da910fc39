// Flat test segments with every element the field routines read, built as
// the segment properties pass builds them: local frame, normal oriented away
// from the origin, quadrature points, local corner coordinates, second
// moments, error coefficients, projection axes and plane constant.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "common/vec3.hpp"
#include "common/whole_numbers.hpp"
#include "geometry3d/segment_tables.hpp"

namespace tyx::test {

inline void set_frame_and_common(SegmentRecord& r, const std::array<Vec3, 4>& X, int corners, int v1, int v2) {
  for (int c = 0; c < 4; ++c) r.set_vec(seg::corner1 + 3 * c, c < corners ? X[static_cast<std::size_t>(c)] : Vec3{});
  Vec3 centre{};
  for (int c = 0; c < corners; ++c) centre += X[static_cast<std::size_t>(c)];
  centre /= corners;
  r.set_vec(seg::centre, centre);
  r(seg::curvature_row) = 1.1;
  double radius = 0.0;
  for (int c = 0; c < corners; ++c) radius = std::max(radius, distance(centre, X[static_cast<std::size_t>(c)]));
  r(seg::radius) = radius;
  r(seg::voltage1) = stored(v1);
  r(seg::voltage2) = stored(v2);
  const Vec3 u = X[1] - X[0];
  const Vec3 w = X[2] - X[1];
  const Vec3 n = cross(u, w);
  const Vec3 axis1 = unit(u);
  const Vec3 axis2 = unit(cross(n, u));
  Vec3 normal = unit(n);
  if (dot(centre, normal) < 0.0) normal = -normal;  // away from the origin
  r.set_vec(seg::axis1, axis1);
  r.set_vec(seg::axis2, axis2);
  r.set_vec(seg::normal, normal);
  r(seg::local_x1) = dot(axis1, X[0] - centre);
  r(seg::local_x2) = dot(axis1, X[1] - centre);
  r(seg::local_x3) = dot(axis1, X[2] - centre);
  r(seg::local_y1) = dot(axis2, X[0] - centre);
  r(seg::local_y3) = dot(axis2, X[2] - centre);
  r(seg::area) = corners == 3 ? 0.5 * norm(n) : norm(n);
  int j1 = 0;
  for (int a = 1; a < 3; ++a)
    if (std::fabs(normal[a]) > std::fabs(normal[j1])) j1 = a;
  const int p1 = (j1 + 1) % 3 + 1;
  const int p2 = (j1 + 2) % 3 + 1;
  r(seg::projection_axis1) = p1 + 0.1;
  r(seg::projection_axis2) = p2 + 0.1;
  r(seg::plane_constant) = dot(normal, X[0]);
  r(seg::colour) = 1.1;
  r(seg::electrode_number) = 1.1;
  r(seg::thinness_sign) = 1.0;
  r(seg::field_number1) = 1.1;
  r(seg::field_number2) = 1.1;
  r(seg::gradient_direction) = 1.1;
}

// A flat triangle (type code 1) at voltage numbers v1, v2.
inline SegmentRecord flat_triangle(const Vec3& c1, const Vec3& c2, const Vec3& c3, int v1 = 1, int v2 = 1) {
  SegmentRecord r;
  r(seg::type_code) = 1.1;
  const std::array<Vec3, 4> X{c1, c2, c3, Vec3{}};
  set_frame_and_common(r, X, 3, v1, v2);
  static constexpr double W[7][3] = {{0.3333333, 0.33333333, 0.33333333}, {0.797427, 0.1012865, 0.1012865},
                                     {0.1012865, 0.797427, 0.1012865},    {0.1012865, 0.1012865, 0.797427},
                                     {0.0597159, 0.4701421, 0.4701421},   {0.4701421, 0.0597159, 0.4701421},
                                     {0.4701421, 0.4701421, 0.0597159}};
  for (int q = 0; q < 7; ++q) r.set_vec(seg::quadrature_point(q + 1), W[q][0] * c1 + W[q][1] * c2 + W[q][2] * c3);
  const double L1 = distance(c1, c2), L2 = distance(c2, c3), L3 = distance(c3, c1);
  const double Lmin = std::min({L1, L2, L3});
  const double S = L1 + L2 + L3;
  const bool rule6 = (S - Lmin) / Lmin < 2.6;
  r(seg::quadrature_rule) = rule6 ? 6.1 : 7.1;
  const double P = (L1 * L1 + L2 * L2 + L3 * L3) / 36.0;
  const double h = 2.0 * r(seg::area) / L1;
  r(seg::half_polar_moment) = P / 2.0;
  r(seg::half_y_moment) = h * h / 36.0;
  r(seg::half_x_moment) = (P - h * h / 18.0) / 2.0;
  r(seg::monopole_error) = rule6 ? 0.5 : 2.0;
  r(seg::quadrupole_error) = rule6 ? 32.0 : 40.0;
  return r;
}

// A flat rectangle (type code 4) with corners c1, c2, c3 and
// c4 = c1 + (c3 - c2).
inline SegmentRecord flat_rectangle(const Vec3& c1, const Vec3& c2, const Vec3& c3, int v1 = 1, int v2 = 1) {
  SegmentRecord r;
  r(seg::type_code) = 4.1;
  const Vec3 c4 = c1 + (c3 - c2);
  const std::array<Vec3, 4> X{c1, c2, c3, c4};
  set_frame_and_common(r, X, 4, v1, v2);
  const Vec3 u = c2 - c1;
  const Vec3 w = c3 - c2;
  double aspect = norm(u) / norm(w);
  const bool u_long = aspect > 1.0;
  if (!u_long) aspect = 1.0 / aspect;
  std::vector<Vec3> pts;
  if (aspect < 3.0) {
    r(seg::quadrature_rule) = 9.1;
    const double G[3] = {0.1127017, 0.5, 0.8872983};
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) pts.push_back(c1 + G[i] * u + G[j] * w);
    std::rotate(pts.begin(), pts.begin() + 4, pts.begin() + 5);  // centre first
    r(seg::quadrupole_error) = 5.0;
  } else {
    r(seg::quadrature_rule) = 5.1;
    const double H[5] = {0.0469101, 0.2307653, 0.5, 0.7692347, 0.9530899};
    const Vec3 lg = u_long ? u : w;
    const Vec3 sh = u_long ? w : u;
    for (int p = 0; p < 5; ++p) pts.push_back(c1 + 0.5 * sh + H[p] * lg);
    std::rotate(pts.begin(), pts.begin() + 2, pts.begin() + 3);
    r(seg::quadrupole_error) = 7.2;
  }
  for (std::size_t q = 0; q < pts.size(); ++q) r.set_vec(seg::quadrature_point(static_cast<int>(q) + 1), pts[q]);
  const double a = norm2(u) / 12.0, b = norm2(w) / 12.0;
  r(seg::half_polar_moment) = (a + b) / 2.0;
  r(seg::half_x_moment) = a / 2.0;
  r(seg::half_y_moment) = b / 2.0;
  r(seg::monopole_error) = 2.0;
  return r;
}

}  // namespace tyx::test
