/*
 * Lets the 3D integrator trace rays through fields known only in a plane. CartesianFieldSource2D
 * reduces each point to plane coordinates and turns the result back, NonMeridionalContext ties
 * that source to the 3D equations of motion, and the _3D functions forward to them.
 * cartesian_state and cylindrical_state convert the ray between the tracer's form and the
 * integrator's.
 */
#include "rays2d/non_meridional_integrator.hpp"

#include <cmath>

#include "fields2d/magnetic_field_2d.hpp"

namespace tyx::rays2d {

namespace {

// Points with x^2 + y^2 at or below this (mm^2) are on the axis.
constexpr double on_axis_rho2 = 1.0e-20;

constexpr std::string_view too_fast_for_mass_records =
    "When adjusting the mass the velocity has been found to be too large.\n"
    "Either the energy is too relativistic (in which case try a \n"
    "smaller inaccuracy or smaller maximum step length).\n"
    "Or this is the first step of a ray and the initial step \n"
    "length is too large (in which case search for \"step...\" in the Help menu).\n"
    "Or a low energy particle has suddenly entered a region of high field.\n"
    "Or the program is searching for the magnetic field at a\n"
    "point outside the range defined by the User.\n"
    "\n"
    "Or this is a space-charge re-run and the data file was\n"
    "not saved before re-running it.\n"
    "\n"
    "Or try changing the name of the processed data file.";

// (r, z) components turned about the axis to the Cartesian point p.
Vec3 turned(const Vec3& p, const std::array<double, 2>& rz) {
  const double rho2 = p.x * p.x + p.y * p.y;
  if (rho2 <= on_axis_rho2) return {0.0, 0.0, rz[1]};
  // Scales (x, y) to the length of the radial component: at (3, 4) with a component of 10, f is 2
  // and the result (6, 8).
  const double f = rz[0] / std::sqrt(rho2);
  return {p.x * f, p.y * f, rz[1]};
}

}  // namespace

double CartesianFieldSource2D::potential(const Vec3& p, double t) {
  // A planar run keeps the sign of x, while the rotational lookup below always gets a radius of 0
  // or more.
  if (planar_) return fields_.potential(p.x, p.z, t);
  return fields_.potential(std::sqrt(p.x * p.x + p.y * p.y), p.z, t);
}

Vec3 CartesianFieldSource2D::electric_field(const Vec3& p, double t) {
  if (planar_) {
    const std::array<double, 2> E = fields_.electric_field(p.x, p.z, t);
    return {E[0], 0.0, E[1]};
  }
  return turned(p, fields_.electric_field(std::sqrt(p.x * p.x + p.y * p.y), p.z, t));
}

Vec3 CartesianFieldSource2D::magnetic_field(const Vec3& p, double t) {
  if (magnetic_ == nullptr) return {};
  fields2d::FieldPair B{};
  const fields2d::FieldPair at{planar_ ? p.x : std::sqrt(p.x * p.x + p.y * p.y), p.z};
  fields2d::BFIELD(session_, magnetic_->items, magnetic_->scale, magnetic_->grid, at, B);
  if (planar_) return {B[0], 0.0, B[1]};
  return turned(p, B);
}

// Members are built in the order of their declaration, and motion is made from cartesian and
// switches, so it has to stay declared after both. The 'y' or 'n' switch follows the same null
// test as magnetic_field.
NonMeridionalContext::NonMeridionalContext(Session& session, RayFieldSource2D& fields,
                                           const RunMagneticItems* magnetic, RayKinematics& kinematics,
                                           char time_letter_effective, bool planar)
    : cartesian(session, fields, magnetic, planar),
      switches{time_letter_effective, 0, magnetic != nullptr ? 'y' : 'n', 0},
      motion{session, cartesian, switches, kinematics, too_fast_for_mass_records} {}

RayState DERIVS_3D(NonMeridionalContext& m, double t, const RayState& y3) { return DERIVS(m.motion, t, y3); }

RayState MMID_3D(NonMeridionalContext& m, const RayState& y3, const RayState& dydt3, double t0, double H, int n) {
  return MMID(m.motion, y3, dydt3, t0, H, n);
}

BulirschStoerStep BSSTEP_3D(NonMeridionalContext& m, BulirschStoerTables& tables, RayState& y3,
                            const RayState& dydt3, double& t, double h_try, double eps, const RayState& yscal3,
                            int ray_number) {
  return BSSTEP(m.motion, tables, y3, dydt3, t, h_try, eps, yscal3, ray_number);
}

RayState cartesian_state(const RayState& c) {
  // mm times rad/ms is already m/s, so the azimuthal speed w needs no factor.
  const double r = c[0], phi = c[2], vr = c[3], w = c[0] * c[5];
  const double cp = std::cos(phi), sp = std::sin(phi);
  // z and vz change places in the array, from 1 and 4 to 2 and 5. For r = 2, phi = pi/2, vr = 1
  // and phirate = 3, w is 6 and the result has x = 0, y = 2, vx = -6, vy = 1.
  return {r * cp, r * sp, c[1], vr * cp - w * sp, vr * sp + w * cp, c[4]};
}

RayState cylindrical_state(const RayState& y3, double phi_on_axis) {
  const double rho2 = y3[0] * y3[0] + y3[1] * y3[1];
  if (rho2 <= on_axis_rho2) {
    // On the axis the radial speed is the speed across it, along phi.
    const double cp = std::cos(phi_on_axis), sp = std::sin(phi_on_axis);
    // Only the velocity component along phi_on_axis is kept, with its sign: vx = 5 at phi = pi
    // gives vr = -5. Any component at right angles to it is dropped.
    return {std::sqrt(rho2), y3[2], phi_on_axis, y3[3] * cp + y3[4] * sp, y3[5], 0.0};
  }
  const double rho = std::sqrt(rho2);
  // atan2 gives phi between -pi and pi, so whole turns are not counted. The example of
  // cartesian_state comes back as vr = (2 x 1) / 2 = 1 and phirate = (2 x 6) / 4 = 3.
  return {rho, y3[2], std::atan2(y3[1], y3[0]), (y3[0] * y3[3] + y3[1] * y3[4]) / rho, y3[5],
          (y3[0] * y3[4] - y3[1] * y3[3]) / rho2};
}

}  // namespace tyx::rays2d
