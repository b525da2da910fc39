#include "geometry3d/surface_points.hpp"

#include <algorithm>
#include <cmath>

#include "geometry3d/polar_angles.hpp"

namespace tyx {

namespace {

// pi with the digits the cone development has always used.
constexpr double pi_as_written = 3.1415926535;
constexpr double two_pi_as_written = 2.0 * pi_as_written;

// Cone half-angles outside [1e-6, 1.570796] rad are treated as cylinders.
constexpr double smallest_cone_angle = 1e-6;
constexpr double largest_cone_angle = 1.570796;

// A point closer than this fraction of the side length to the apex, or to
// the axis, is taken as lying on it.
constexpr double on_axis_fraction = 1e-5;

// Point on the rim circle of an end conical triangle: Q moved radially in the
// rim plane until it lies on the cone (at most 10 fixed-point steps to a
// relative 1e-6).
Vec3 cone_rim_point(const Vec3& Q, const Vec3& circle_centre, const CurvatureRecord& row) {
  const double alpha = std::fabs(row(curv::radius_or_angle));
  const Vec3 V = row.vec(curv::point1);
  const Vec3 w = circle_centre - V;
  const double h = norm(w);
  const Vec3 w1 = w / h;
  const double tan_alpha = std::tan(alpha);
  const double rho = tan_alpha * h;  // rim radius
  const Vec3 d = Q - circle_centre;
  double s = 1.0;
  for (int iteration = 0; iteration < 10; ++iteration) {
    const Vec3 p = s * d;
    const double e = tan_alpha * dot(p, w1) + rho;  // cone radius at p
    const double dist = norm(cross(w1, p));         // distance of p from the axis
    const double ratio = e / dist;
    if (std::fabs(ratio - 1.0) <= 1e-6) break;
    s *= ratio;
  }
  return circle_centre + s * d;
}

// Q pushed out from `centre` to the distance `radius`.
Vec3 on_sphere(const Vec3& Q, const Vec3& centre, double radius) {
  const Vec3 d = Q - centre;
  return centre + d * (radius / norm(d));
}

// Point at fraction t along the arc of the cylinder about the axis from P1
// along u through A and B; the arc turns towards C when A and B are
// diametrically opposite.
Vec3 cylinder_point(const Vec3& A, const Vec3& B, const Vec3& C, const Vec3& P1, const Vec3& u, double t) {
  const Vec3 FA = P1 + dot(A - P1, u) * u;
  const Vec3 FB = P1 + dot(B - P1, u) * u;
  const Vec3 rA = unit(A - FA);
  const Vec3 rB = unit(B - FB);
  const double rho = norm(B - FB);
  const Vec3 e = cross(u, rA);
  const double th = std::acos(std::clamp(dot(rA, rB), -1.0, 1.0));
  const double rBe = dot(rB, e);
  double g = 1.0;
  if (std::fabs(rBe) > 1e-6) {
    g = rBe < 0.0 ? -1.0 : 1.0;
  } else {
    g = dot(C - P1, e) < 0.0 ? -1.0 : 1.0;
  }
  return (std::cos(th * t) * rA + g * std::sin(th * t) * e) * rho + t * FB + (1.0 - t) * FA;
}

// A corner of a conical segment in the cone's polar description: azimuth
// about the axis (0 to 2 pi) and distance from the axis.
struct ConePoint {
  double phi = 0.0;
  double r = 0.0;
};

ConePoint cone_coordinates(const Vec3& P, const Vec3& V, const LocalFrame& f, double side_length) {
  const Vec3 d = P - V;
  const Vec3 local{dot(d, f.e1), dot(d, f.e2), dot(d, f.e3)};
  const double rho = norm(local);
  ConePoint c;
  if (rho < on_axis_fraction * side_length) return c;
  const PolarAngles a = THEPHI(local / rho);
  c.phi = a.phi < 0.0 ? a.phi + two_pi_as_written : a.phi;
  c.r = std::fabs(std::sin(a.theta)) * rho;
  return c;
}

// Point at fraction t from A to B on the cone with apex V, unit axis u and
// half-angle alpha: on the straight line between A and B in the cone's
// development (the geodesic), at the fraction t of that line.
Vec3 cone_point(const Vec3& A, const Vec3& B, const Vec3& V, const Vec3& u, double alpha, double t,
                double side_length) {
  const PolarAngles axis = THEPHI(u);
  double sin_theta = std::sin(axis.theta);
  double sin_phi = std::sin(axis.phi);
  if (std::fabs(sin_theta) < 1e-5) sin_theta = 0.0;
  if (std::fabs(sin_phi) < 1e-5) sin_phi = 0.0;
  const LocalFrame f = local_frame(sin_theta, std::cos(axis.theta), sin_phi, std::cos(axis.phi));

  const ConePoint p1 = cone_coordinates(A, V, f, side_length);
  const ConePoint p2 = cone_coordinates(B, V, f, side_length);
  const double near_axis = on_axis_fraction * side_length;
  double dphi = p2.phi - p1.phi;

  double azimuth = 0.0;
  double r = 0.0;
  if (std::fabs(dphi) <= 1e-4 || p1.r < near_axis || p2.r < near_axis) {
    // Same generating line, or one end at the apex: straight along the line.
    azimuth = (std::fabs(dphi) > 1e-4 && p1.r < near_axis) ? p2.phi : p1.phi;
    r = (1.0 - t) * p1.r + t * p2.r;
  } else {
    // Bring the azimuth step into [0, pi] with a sense g.
    if (dphi > two_pi_as_written) dphi -= two_pi_as_written;
    if (dphi < -two_pi_as_written) dphi += two_pi_as_written;
    double g = 1.0;
    if (dphi >= 0.0) {
      if (dphi > pi_as_written) {
        dphi = two_pi_as_written - dphi;
        g = -1.0;
      }
    } else if (std::fabs(dphi) <= pi_as_written) {
      g = -1.0;
      dphi = std::fabs(dphi);
    } else {
      dphi += two_pi_as_written;
    }
    // In the development the two corners lie at polar angles 0 and psi; the
    // line between them is r = k / cos(gamma + beta), k the distance of the
    // line from the apex, and the fraction t along it is linear in
    // tan(gamma + beta).
    const double sin_alpha = std::sin(alpha);
    const double psi = sin_alpha * dphi;
    double beta = std::atan2(std::cos(psi) - p1.r / p2.r, std::sin(psi));
    if (beta < 0.0) beta += pi_as_written;
    const double k = p1.r * std::cos(beta);
    double gamma = std::atan((1.0 - t) * std::tan(beta) + t * std::tan(beta + psi)) - beta;
    if ((psi - gamma) / gamma < 0.0) gamma += pi_as_written * (psi - gamma < 0.0 ? -1.0 : 1.0);
    azimuth = p1.phi + g * gamma / sin_alpha;
    r = std::fabs(k / std::cos(gamma + beta));
  }
  return V + r * std::cos(azimuth) * f.e1 + r * std::sin(azimuth) * f.e2 +
         (r * std::cos(alpha) / std::sin(alpha)) * f.e3;
}

}  // namespace

Vec3 DIVIDE_LINE(int type, int arc, const Vec3& A, const Vec3& B, const Vec3& circle_centre,
                 const CurvatureRecord& curvature, const Vec3& C, double t, double side_length,
                 double sphere_offset) {
  using namespace segment_type;
  const Vec3 Q = (1.0 - t) * A + t * B;
  if (type == flat_triangle || (type == end_disc_triangle && arc == 0)) return Q;
  if (type == end_conical_triangle && arc == 1) return cone_rim_point(Q, circle_centre, curvature);
  if ((type == spherical_triangle || type == end_spherical_triangle) && arc == 0) {
    return on_sphere(Q, curvature.vec(curv::point1), std::fabs(curvature(curv::radius_or_angle)));
  }
  if ((type == end_spherical_triangle || type == end_disc_triangle) && arc == 1) {
    return on_sphere(Q, circle_centre, norm(A - circle_centre) + sphere_offset);
  }
  if ((type == conical_triangle || type == end_conical_triangle) && arc == 0) {
    const Vec3 P1 = curvature.vec(curv::point1);
    const Vec3 u = unit(curvature.vec(curv::point2) - P1);
    const double alpha = std::fabs(curvature(curv::radius_or_angle));
    if (alpha < smallest_cone_angle || alpha > largest_cone_angle) return cylinder_point(A, B, C, P1, u, t);
    return cone_point(A, B, P1, u, alpha, t, side_length);
  }
  return Q;
}

}  // namespace tyx
