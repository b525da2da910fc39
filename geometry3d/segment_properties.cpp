#include "geometry3d/segment_properties.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "common/whole_numbers.hpp"

namespace tyx {

namespace {

// Seven-point rule of degree 5 for triangles: weights of corners 1, 2, 3 of
// each point, with the digits the program has always stored.
constexpr std::array<std::array<double, 3>, 7> triangle_points = {{
    {0.3333333, 0.33333333, 0.33333333},
    {0.797427, 0.1012865, 0.1012865},
    {0.1012865, 0.797427, 0.1012865},
    {0.1012865, 0.1012865, 0.797427},
    {0.0597159, 0.4701421, 0.4701421},
    {0.4701421, 0.0597159, 0.4701421},
    {0.4701421, 0.4701421, 0.0597159},
}};

// Gauss-Legendre points on [0, 1]: three and five points.
constexpr std::array<double, 3> gauss3 = {0.1127017, 0.5, 0.8872983};
constexpr std::array<double, 5> gauss5 = {0.0469101, 0.2307653, 0.5, 0.7692347, 0.9530899};

// A triangle whose two longer sides exceed the shortest by this shape ratio
// or more gets the cautious error estimate of rule 7.
constexpr double triangle_shape_limit = 2.6;
// A rectangle this much longer than wide is integrated along its centre line.
constexpr double rectangle_aspect_limit = 3.0;

// Relative size of twice the area against the square of the longest side
// below which a segment counts as having no area.
constexpr double no_area_fraction = 1e-10;

void set_point(SegmentRecord& s, int q, const Vec3& p) { s.set_vec(seg::quadrature_point(q), p); }
Vec3 point(const SegmentRecord& s, int q) { return s.vec(seg::quadrature_point(q)); }

// Moves quadrature point `from` to the first place; points 1 .. from-1 move
// one place on. The first point of every rule is then its centre.
void move_to_front(SegmentRecord& s, int from) {
  const Vec3 centre = point(s, from);
  for (int q = from; q > 1; --q) set_point(s, q, point(s, q - 1));
  set_point(s, 1, centre);
}

// The point about which the normal is oriented outwards.
Vec3 orientation_point(int code, const CurvatureTable& curvature, int row) {
  using namespace segment_type;
  if (row < 1 || row > CurvatureTable::max_rows) return {};
  switch (code) {
    case spherical_triangle:
    case end_spherical_triangle:
      return curvature[row].vec(curv::point1);
    case conical_triangle:
    case cylindrical_rectangle:
    case end_conical_triangle:
      return curvature[row].vec(curv::point2);
    default:
      return {};
  }
}

void triangle_rule(SegmentRecord& s, const Vec3& c1, const Vec3& c2, const Vec3& c3) {
  for (int q = 1; q <= 7; ++q) {
    const auto& wq = triangle_points[static_cast<std::size_t>(q - 1)];
    set_point(s, q, wq[0] * c1 + wq[1] * c2 + wq[2] * c3);
  }
  set_point(s, 8, {});
  set_point(s, 9, {});

  const double L1 = distance(c1, c2);
  const double L2 = distance(c2, c3);
  const double L3 = distance(c3, c1);
  const double Lmin = std::min({L1, L2, L3});
  const double S = L1 + L2 + L3;
  // The two longer sides over the shortest: 2 for an equilateral triangle.
  const double shape_ratio = Lmin > 0.0 ? (S - Lmin) / Lmin : HUGE_VAL;
  const bool rule6 = shape_ratio < triangle_shape_limit;
  s(seg::quadrature_rule) = rule6 ? 6.1 : 7.1;

  // Second moments about the centroid, local x along side 1.
  const double P = (L1 * L1 + L2 * L2 + L3 * L3) / 36.0;
  const double h = L1 > 0.0 ? 2.0 * s(seg::area) / L1 : 0.0;  // height over side 1
  s(seg::half_polar_moment) = P / 2.0;
  s(seg::half_y_moment) = h * h / 36.0;
  s(seg::half_x_moment) = (P - h * h / 18.0) / 2.0;

  s(seg::monopole_error) = rule6 ? 0.5 : 2.0;
  s(seg::quadrupole_error) = rule6 ? 32.0 : 40.0;
}

void rectangle_rule(SegmentRecord& s, const Vec3& c1, const Vec3& u, const Vec3& w) {
  const double lu = norm(u);
  const double lw = norm(w);
  const bool u_long = lu > lw;  // lu / lw > 1.0
  const double aspect = u_long ? lu / lw : lw / lu;
  if (aspect < rectangle_aspect_limit) {
    s(seg::quadrature_rule) = 9.1;
    for (int i = 1; i <= 3; ++i) {
      for (int j = 1; j <= 3; ++j) {
        const double Gi = gauss3[static_cast<std::size_t>(i - 1)];
        const double Gj = gauss3[static_cast<std::size_t>(j - 1)];
        set_point(s, 3 * (i - 1) + j, c1 + Gi * u + Gj * w);
      }
    }
    move_to_front(s, 5);
  } else {
    s(seg::quadrature_rule) = 5.1;
    const Vec3& longer = u_long ? u : w;
    const Vec3& shorter = u_long ? w : u;
    for (int p = 1; p <= 5; ++p) {
      set_point(s, p, c1 + 0.5 * shorter + gauss5[static_cast<std::size_t>(p - 1)] * longer);
    }
    for (int p = 6; p <= 9; ++p) set_point(s, p, {});
    move_to_front(s, 3);
  }

  const double a = lu * lu / 12.0;
  const double b = lw * lw / 12.0;
  s(seg::half_polar_moment) = (a + b) / 2.0;
  s(seg::half_x_moment) = a / 2.0;
  s(seg::half_y_moment) = b / 2.0;
  s(seg::monopole_error) = 2.0;
  s(seg::quadrupole_error) = aspect < rectangle_aspect_limit ? 5.0 : 7.2;
}

// Coordinate numbers (1 x, 2 y, 3 z) of the two projection axes: the two
// coordinates after the one of the largest normal component, cyclically, so
// that projecting the segment on them never collapses it.
void projection_axes(SegmentRecord& s, const Vec3& normal) {
  int j1 = 1;
  for (int j = 2; j <= 3; ++j) {
    if (std::fabs(normal[j - 1]) > std::fabs(normal[j1 - 1])) j1 = j;
  }
  const int j2 = j1 % 3 + 1;
  const int j3 = j2 % 3 + 1;
  s(seg::projection_axis1) = stored(j2);
  s(seg::projection_axis2) = stored(j3);
}

}  // namespace

void segment_properties(SegmentRecord& s, const CurvatureTable& curvature) {
  const int code = whole(s(seg::type_code));
  const bool rectangle = segment_type::is_rectangle(code);
  const Vec3 c1 = s.vec(seg::corner1);
  const Vec3 c2 = s.vec(seg::corner2);
  const Vec3 c3 = s.vec(seg::corner3);
  const Vec3 centre = s.vec(seg::centre);

  const Vec3 u = c2 - c1;
  const Vec3 w = c3 - c2;
  const Vec3 n = cross(u, w);
  const Vec3 axis1 = unit(u);
  const Vec3 axis2 = unit(cross(n, u));
  Vec3 normal = unit(n);
  s(seg::area) = rectangle ? norm(n) : norm(n) / 2.0;

  // Orientation: away from the origin, the sphere centre or the axis point.
  // The axes keep the corner order, so a reversed segment has a left-handed
  // frame.
  const int row = whole(s(seg::curvature_row));
  const Vec3 O = segment_type::is_curved(code) ? orientation_point(code, curvature, row) : Vec3{};
  if (dot(centre - O, normal) < 0.0) normal = -normal;

  s.set_vec(seg::axis1, axis1);
  s.set_vec(seg::axis2, axis2);
  s.set_vec(seg::normal, normal);

  s(seg::local_x1) = dot(axis1, c1 - centre);
  s(seg::local_x2) = dot(axis1, c2 - centre);
  s(seg::local_x3) = dot(axis1, c3 - centre);
  s(seg::local_y1) = dot(axis2, c1 - centre);
  s(seg::local_y3) = dot(axis2, c3 - centre);

  if (rectangle) {
    rectangle_rule(s, c1, u, w);
  } else {
    triangle_rule(s, c1, c2, c3);
  }

  projection_axes(s, normal);
  s(seg::plane_constant) = dot(normal, c1);
}

void SEG_PROPS(SegmentTable& segments, const CurvatureTable& curvature, int count) {
  for (int i = 1; i <= count; ++i) segment_properties(segments[i], curvature);
}

bool segment_has_no_area(const SegmentRecord& s) {
  const int code = whole(s(seg::type_code));
  const int corners = segment_type::corner_count(code);
  std::array<Vec3, 4> c{s.vec(seg::corner1), s.vec(seg::corner2), s.vec(seg::corner3), s.vec(seg::corner4)};
  double longest = 0.0;
  for (int k = 0; k < corners; ++k) {
    for (int a = 0; a < 3; ++a) {
      if (!std::isfinite(c[static_cast<std::size_t>(k)][a])) return true;
    }
    const Vec3& next = c[static_cast<std::size_t>((k + 1) % corners)];
    longest = std::max(longest, distance(c[static_cast<std::size_t>(k)], next));
  }
  const double limit = no_area_fraction * longest * longest;
  // The corners that the properties use: sides 1 (corner 1 to 2) and 2
  // (corner 2 to 3); a rectangle is also cut along side 4.
  const Vec3 u = c[1] - c[0];
  const Vec3 w = c[2] - c[1];
  if (!(norm(cross(u, w)) > limit)) return true;
  if (corners == 4) {
    const Vec3 t = c[3] - c[0];
    if (!(norm(cross(u, t)) > limit)) return true;
  }
  return false;
}

}  // namespace tyx
