#include "fields3d/segment_integrals.hpp"

#include <cmath>

#include "common/whole_numbers.hpp"

namespace tyx {

std::span<const double> quadrature_rule_weights(int rule) {
  switch (rule) {
    case 5: return quadrature_weights::rectangle5;
    case 9: return quadrature_weights::rectangle9;
    default: return quadrature_weights::triangle7;  // rules 6 and 7
  }
}

static int corner_count(const SegmentRecord& seg) {
  return is_rectangle_code(whole(seg(seg::type_code))) ? 4 : 3;
}

// Closer than this many segment radii to the segment's plane or to the line
// of one of its sides, the exact field takes the point as lying on it. On
// the plane the component across it is the mean of its values on the two
// sides, 0; the field along it grows as the logarithm of the distance from
// a side, and on the side and at the corners, where it would be infinite,
// the side's logarithm is taken at this distance.
constexpr double contact_distance = 1.0e-12;

static Vec3 corner(const SegmentRecord& seg, int c) { return seg.vec(seg::corner1 + 3 * (c - 1)); }

// Triangle: sum over the sides of ln((S + a)/(S - a))/a, S the sum of the
// distances from the centroid to the side's ends, a the side's length; the
// centroid lies at 2 area/(3 a) from each side. Rectangle a x b with
// diagonal d: 2 (b ln((d + a)/b) + a ln((d + b)/a)) / (a b).
double PTLMID(const SegmentRecord& seg) {
  const Vec3 G = seg.vec(seg::centre);
  const Vec3 X1 = corner(seg, 1), X2 = corner(seg, 2), X3 = corner(seg, 3);
  if (is_rectangle_code(whole(seg(seg::type_code)))) {
    const double a = distance(X1, X2);
    const double b = distance(X2, X3);
    const double d = distance(X1, X3);
    return 2.0 * (b * std::log((d + a) / b) + a * std::log((d + b) / a)) / (a * b);
  }
  const std::array<Vec3, 3> X{X1, X2, X3};
  double sum = 0.0;
  for (int c = 0; c < 3; ++c) {
    const Vec3& Xb = X[static_cast<std::size_t>((c + 1) % 3)];
    const Vec3& Xc = X[static_cast<std::size_t>((c + 2) % 3)];
    const double a = distance(Xb, Xc);
    const double S = distance(Xb, G) + distance(Xc, G);
    sum += std::log((S + a) / (S - a)) / a;
  }
  return (2.0 / 3.0) * sum;
}

bool exact_in_plane(double s, double dn, double e) {
  const double h = std::fabs(dn) / s;
  return 0.1 * e > h || h < 1.0e-6;
}

bool ptlexa_in_plane(const SegmentRecord& seg, double dn, double e) { return exact_in_plane(seg(seg::radius), dn, e); }

double PTLEXA(const SegmentRecord& seg, double x, double y, double z, double e) {
  const Vec3 d = Vec3{x, y, z} - seg.vec(seg::centre);
  if (ptlexa_in_plane(seg, dot(d, seg.vec(seg::normal)), e)) return PTLIPL(seg, x, y, z);
  return PTLOPL(seg, x, y, z);
}

// In the plane the potential is a sum over the sides c of
// (h_c / area) ln((l + r1 + r2)/(r1 + r2 - l)), h_c the signed distance of
// the point from the side's line, l the side's length and r1, r2 the
// distances to its ends. Sides on whose line the point lies give nothing.
double PTLIPL(const SegmentRecord& seg, double x, double y, double z) {
  const int k = corner_count(seg);
  const Vec3 P{x, y, z};
  const Vec3 n = seg.vec(seg::normal);
  std::array<double, 4> r{}, l{}, T{};
  double Atot = 0.0;
  for (int c = 1; c <= k; ++c) {
    const Vec3 Xc = corner(seg, c);
    const Vec3 Xn = corner(seg, c == k ? 1 : c + 1);
    const Vec3 R = P - Xc;
    const Vec3 E = Xc - Xn;
    const std::size_t i = static_cast<std::size_t>(c - 1);
    r[i] = norm(R);
    l[i] = norm(E);
    T[i] = 0.5 * dot(n, cross(R, E));
    Atot += std::fabs(T[i]);
  }
  double sum = 0.0;
  for (int c = 0; c < k; ++c) {
    const std::size_t i = static_cast<std::size_t>(c);
    if (!(std::fabs(T[i]) > 1.0e-6 * Atot)) continue;
    const double r1 = r[i];
    const double r2 = r[static_cast<std::size_t>((c + 1) % k)];
    sum += (T[i] / l[i]) * std::log((l[i] + r2 + r1) / (r2 + r1 - l[i]));
  }
  return std::fabs(2.0 * sum / seg(seg::area));
}

// Off the plane the double integral of 1/r over the segment is taken in
// local coordinates about the foot of the perpendicular, in units of the
// normal distance w, from the primitives BASINT and BASINR at the corners
// (exact_potential_lanes.cpp, with the C library's log and atan2).
double PTLOPL(const SegmentRecord& seg, double x, double y, double z) {
  return exact_segment_potential(exact_potential_segment(seg), Vec3{x, y, z});
}

// The field of unit charge spread over the flat polygon, in the local frame
// (x along the first axis, y along the second, z along their cross product;
// the corners run counter-clockwise about z) with the point at (p, q, z):
// E = (1/area) integral of (P - X)/|P - X|^3 over the polygon. Its in-plane
// part is, by the divergence theorem, a sum over the sides of the side's
// outward normal m times the integral of 1/|P - X| along the side,
//   lambda = ln((R1 + R2 + L)/(R1 + R2 - L)),
// and its normal part is sign(z) Omega, Omega the solid angle that the
// polygon subtends at P, a sum over the sides of the angle
//   beta = atan(P0 l2 / (R0^2 + |z| R2)) - atan(P0 l1 / (R0^2 + |z| R1))
// with l1, l2 the coordinates of the side's ends along it, measured from the
// foot of P on the side's line, P0 the distance of the foot of P in the
// plane from that line (positive on the inner side), R0^2 = P0^2 + z^2 and
// R1, R2 the distances of P from the ends. Both are evaluated without the
// cancellation that makes the difference of nearly equal values lose digits
// far from the segment, near its plane and near its edges:
//   R1 + R2 - L = (R1 + l1) + (R2 - l2), each bracket formed as
//   R0^2 / (R1 - l1) or R0^2 / (R2 + l2) where it would cancel, and
//   lambda = ln(1 + 2 L / (R1 + R2 - L));
//   beta = atan2(P0 L (R0^2 + |z| Q / (R1 + R2)), D1 D2 + P0^2 l1 l2),
//   D = R0^2 + |z| R, Q = R1 R2 - l1 l2 + R0^2 (a sum of positive terms;
//   R1 R2 - l1 l2 = R0^2 (R0^2 + l1^2 + l2^2)/(R1 R2 + l1 l2) when l1 l2 > 0),
// from atan a - atan b = arg((1 + i a)(1 - i b)). The sides are computed
// side by side, several segments at a time: exact_field_lanes.cpp.
ExactSegmentFrame exact_segment_frame(const SegmentRecord& seg) {
  ExactSegmentFrame f;
  f.G = seg.vec(seg::centre);
  f.u = seg.vec(seg::axis1);
  f.v = seg.vec(seg::axis2);
  f.k = cross(f.u, f.v);
  const double x1 = seg(seg::local_x1), x2 = seg(seg::local_x2), x3 = seg(seg::local_x3);
  const double y1 = seg(seg::local_y1), y3 = seg(seg::local_y3);
  f.n = corner_count(seg);
  if (f.n == 4) {
    f.cx = {x1, x2, x2, x1};
    f.cy = {y1, y1, y3, y3};
  } else {
    f.cx = {x1, x2, x3, 0.0};
    f.cy = {y1, y1, y3, 0.0};
  }
  for (int c = 0; c < f.n; ++c) {
    const std::size_t a = static_cast<std::size_t>(c);
    const std::size_t b = static_cast<std::size_t>((c + 1) % f.n);
    f.nx[a] = f.cx[b];
    f.ny[a] = f.cy[b];
    const double ex0 = f.cx[b] - f.cx[a], ey0 = f.cy[b] - f.cy[a];
    f.L[a] = std::hypot(ex0, ey0);
    f.ex[a] = ex0 / f.L[a];
    f.ey[a] = ey0 / f.L[a];
  }
  f.normal = seg.vec(seg::normal);
  f.s = seg(seg::radius);
  f.contact = contact_distance * seg(seg::radius);
  f.area = seg(seg::area);
  f.inv_area = 1.0 / f.area;
  return f;
}

Vec3 exact_segment_field(const SegmentRecord& seg, const Vec3& P) {
  return exact_segment_field(exact_segment_frame(seg), P);
}

Vec3 exact_segment_field(const ExactSegmentFrame& f, const Vec3& P) {
  const ExactSegmentFrame* frames[1] = {&f};
  Vec3 E;
  exact_segment_fields(frames, 1, P, &E);
  return E;
}

// BASINT(A, B, C) = C ln((R + x)/sqrt(C^2 + 1)) + atan2(R, A C - B)
//                   + (A/beta) ln(A B/beta + C beta + R),
// x = A + B C, R = sqrt(x^2 + C^2 + 1), beta = sqrt(B^2 + 1); its derivative
// in C is asinh((A + B C)/sqrt(1 + C^2)), the integral across the triangle at
// height t = C. BASINR(A, C) = C ln((A + R)/sqrt(C^2 + 1)) + A ln(C + R)
// + atan2(R, A C), R = sqrt(A^2 + C^2 + 1); its mixed second derivative is
// 1/R. Both are evaluated in exact_potential_lanes.cpp.

// The mean of x y over a triangle with corners (x_i, y_i) about its centroid
// is sum x_i y_i / 12. The stored local coordinates are about the centre,
// which is the centroid; they are taken about their own mean all the same,
// so that the moment is the one about the centroid that the half x and half
// y moments also refer to.
double half_cross_moment(const SegmentRecord& seg) {
  if (is_rectangle_code(whole(seg(seg::type_code)))) return 0.0;
  const double y12 = seg(seg::local_y1);  // corners 1 and 2
  const double x1 = seg(seg::local_x1), x2 = seg(seg::local_x2), x3 = seg(seg::local_x3);
  const double y3 = seg(seg::local_y3);
  const double xm = (x1 + x2 + x3) / 3.0;
  const double ym = (2.0 * y12 + y3) / 3.0;
  const double sum_xy = (x1 - xm) * (y12 - ym) + (x2 - xm) * (y12 - ym) + (x3 - xm) * (y3 - ym);
  return sum_xy / 24.0;
}

QuadraturePointMoments quadrature_point_moments(const SegmentRecord& seg) {
  if (whole(seg(seg::quadrature_rule)) != 5) return {};
  const double Hx = seg(seg::half_x_moment);
  const double Hy = seg(seg::half_y_moment);
  // The points run along the long side; the width lies along the axis of the
  // smaller moment.
  if (Hx < Hy) return {Hx, Hx, 0.0};
  return {Hy, 0.0, Hy};
}

double PTLQUD(const SegmentRecord& seg, const Vec3& P) {
  const std::span<const double> W = quadrature_rule_weights(whole(seg(seg::quadrature_rule)));
  const QuadraturePointMoments pm = quadrature_point_moments(seg);
  const Vec3 u = seg.vec(seg::axis1);
  const Vec3 v = seg.vec(seg::axis2);
  double result = 0.0;
  for (std::size_t j = 0; j < W.size(); ++j) {
    const Vec3 d = P - seg.vec(seg::quadrature_point(static_cast<int>(j) + 1));
    const double r2 = norm2(d);
    const double inv_r = 1.0 / std::sqrt(r2);
    double moments = 0.0;
    if (pm.hp != 0.0) {
      const double a = dot(d, u) * inv_r;
      const double b = dot(d, v) * inv_r;
      const double M = a * a * pm.hx + b * b * pm.hy;
      moments = (3.0 * M - pm.hp) * (inv_r * inv_r);
    }
    result += (W[j] * inv_r) * (1.0 + moments);
  }
  return result;
}

}  // namespace tyx
