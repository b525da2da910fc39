// Flat test segments as the final subdivision leaves them (type code,
// corners, centre, radius, voltage numbers, ...), completed by the segment
// properties pass, and a few electrode shapes made of them.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <utility>
#include <vector>

#include "common/constants.hpp"
#include "common/vec3.hpp"
#include "common/whole_numbers.hpp"
#include "geometry3d/segment_properties.hpp"
#include "geometry3d/segment_tables.hpp"

namespace tyx::test {

// Flat segments never read the curvature table.
inline const CurvatureTable& flat_rows() {
  static const CurvatureTable table;
  return table;
}

inline SegmentRecord flat_segment(int code, const std::array<Vec3, 4>& X, int v1, int v2) {
  SegmentRecord r;
  const int corners = segment_type::corner_count(code);
  r(seg::type_code) = stored(code);
  Vec3 centre{};
  for (int c = 0; c < 4; ++c) r.set_vec(seg::corner1 + 3 * c, c < corners ? X[static_cast<std::size_t>(c)] : Vec3{});
  for (int c = 0; c < corners; ++c) centre += X[static_cast<std::size_t>(c)];
  centre /= corners;
  r.set_vec(seg::centre, centre);
  r(seg::curvature_row) = 1.1;
  double radius = 0.0;
  for (int c = 0; c < corners; ++c) radius = std::max(radius, distance(centre, X[static_cast<std::size_t>(c)]));
  r(seg::radius) = radius;
  r(seg::voltage1) = stored(v1);
  r(seg::voltage2) = stored(v2);
  r(seg::colour) = 1.1;
  r(seg::electrode_number) = 1.1;
  r(seg::thinness_sign) = 1.0;
  r(seg::field_number1) = 1.1;
  r(seg::field_number2) = 1.1;
  r(seg::gradient_direction) = 1.1;
  segment_properties(r, flat_rows());
  return r;
}

// A flat triangle (type code 1) at voltage numbers v1, v2.
inline SegmentRecord flat_triangle(const Vec3& c1, const Vec3& c2, const Vec3& c3, int v1 = 1, int v2 = 1) {
  return flat_segment(segment_type::flat_triangle, {c1, c2, c3, Vec3{}}, v1, v2);
}

// A flat rectangle (type code 4) with corners c1, c2, c3 and
// c4 = c1 + (c3 - c2).
inline SegmentRecord flat_rectangle(const Vec3& c1, const Vec3& c2, const Vec3& c3, int v1 = 1, int v2 = 1) {
  return flat_segment(segment_type::flat_rectangle, {c1, c2, c3, c1 + (c3 - c2)}, v1, v2);
}

// A sphere of radius R about the origin made of flat triangles: an
// icosahedron whose faces are split into four `level` times, the new corners
// pushed out onto the sphere.
inline std::vector<SegmentRecord> sphere_segments(double R, int level, int voltage = 1) {
  const double t = (1.0 + std::sqrt(5.0)) / 2.0;
  std::vector<Vec3> v{{-1, t, 0}, {1, t, 0}, {-1, -t, 0}, {1, -t, 0}, {0, -1, t}, {0, 1, t},
                      {0, -1, -t}, {0, 1, -t}, {t, 0, -1}, {t, 0, 1}, {-t, 0, -1}, {-t, 0, 1}};
  for (Vec3& p : v) p = R * unit(p);
  std::vector<std::array<int, 3>> f{{0, 11, 5}, {0, 5, 1},  {0, 1, 7},   {0, 7, 10}, {0, 10, 11},
                                    {1, 5, 9},  {5, 11, 4}, {11, 10, 2}, {10, 7, 6}, {7, 1, 8},
                                    {3, 9, 4},  {3, 4, 2},  {3, 2, 6},   {3, 6, 8},  {3, 8, 9},
                                    {4, 9, 5},  {2, 4, 11}, {6, 2, 10},  {8, 6, 7},  {9, 8, 1}};
  for (int l = 0; l < level; ++l) {
    std::map<std::pair<int, int>, int> mid;
    const auto middle = [&](int a, int b) {
      const auto key = std::minmax(a, b);
      const auto it = mid.find(key);
      if (it != mid.end()) return it->second;
      v.push_back(R * unit(v[static_cast<std::size_t>(a)] + v[static_cast<std::size_t>(b)]));
      return mid[key] = static_cast<int>(v.size()) - 1;
    };
    std::vector<std::array<int, 3>> g;
    for (const auto& [a, b, c] : f) {
      const int ab = middle(a, b), bc = middle(b, c), ca = middle(c, a);
      g.push_back({a, ab, ca});
      g.push_back({b, bc, ab});
      g.push_back({c, ca, bc});
      g.push_back({ab, bc, ca});
    }
    f = g;
  }
  std::vector<SegmentRecord> out;
  for (const auto& [a, b, c] : f)
    out.push_back(flat_triangle(v[static_cast<std::size_t>(a)], v[static_cast<std::size_t>(b)],
                                v[static_cast<std::size_t>(c)], voltage, voltage));
  return out;
}

// Charges of a uniformly charged shell of segments of total charge
// R / 8.987552e9 (C x 1e-3 per mm), proportional to the segment areas, so
// that the ideal sphere of radius R would be at 1 V and at R / r outside.
inline std::vector<double> uniform_shell_charges(const std::vector<SegmentRecord>& segs, double R) {
  double area = 0.0;
  for (const SegmentRecord& s : segs) area += s(seg::area);
  std::vector<double> q;
  for (const SegmentRecord& s : segs) q.push_back(R / coulomb_factor * s(seg::area) / area);
  return q;
}

// A tube of radius R about the z axis from z0 to z1, as a prism of `around`
// flat rectangles in each of `along` rings.
inline std::vector<SegmentRecord> tube_segments(double R, double z0, double z1, int around, int along,
                                                int voltage = 1) {
  std::vector<SegmentRecord> out;
  for (int k = 0; k < along; ++k) {
    const double za = z0 + (z1 - z0) * k / along;
    const double zb = z0 + (z1 - z0) * (k + 1) / along;
    for (int i = 0; i < around; ++i) {
      const double a = two_pi * i / around, b = two_pi * (i + 1) / around;
      const Vec3 p1{R * std::cos(a), R * std::sin(a), za};
      const Vec3 p2{R * std::cos(b), R * std::sin(b), za};
      const Vec3 p3{R * std::cos(b), R * std::sin(b), zb};
      out.push_back(flat_rectangle(p1, p2, p3, voltage, voltage));
    }
  }
  return out;
}

}  // namespace tyx::test
