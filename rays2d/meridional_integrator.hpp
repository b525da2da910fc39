// The integrator of meridional rays of tyx2d: one adaptive Bulirsch-Stoer
// step (`BSSTEP`, the step of rays3d/bulirsch_stoer.hpp instantiated with
// the 2D derivatives) and the time derivatives of the ray state (`DERIVS`).
//
// The state is r (x), z (mm), phi, vr (vx), vz (m/s), phirate; phi and
// phirate are carried and stay 0 for meridional rays. Time is in ms, so a
// speed in m/s is a rate in mm per ms, and dv/dt in (m/s)/ms is the
// charge-to-mass factor times the field in V/mm.
//
// Edges. A step shrunk below 1e-30 stops the run with the underflow text of
// the shared step (ray number and time; the files of the run are kept). A
// relativistic evaluation at a speed of c or more, and a failure of the user
// routine for time-dependent voltages, stop the run with their messages.
#pragma once

#include <array>

#include "common/session.hpp"
#include "rays2d/ray_field_source_2d.hpp"
#include "rays3d/bulirsch_stoer.hpp"

namespace tyx::rays2d {

// The speed of light of the ray tracer (m/s).
inline constexpr double tracer_speed_of_light = 299790000.0;

// What the tracer and the derivatives exchange for the ray being integrated.
struct RayKinematics2D {
  double q_over_m = 0.0;        // charge-to-rest-mass ratio (C/kg)
  double q_over_gamma_m = 0.0;  // q_over_m x sqrt(1 - v^2/c^2)
  double c = tracer_speed_of_light;
  std::array<double, 2> field{};  // the electric field at the ray point (V/mm)
  int relativistic = 0;
  // 'y': `field` already holds the field at the first point of this
  // derivative evaluation; 'n': it is evaluated.
  char field_known = 'n';
};

struct MeridionalContext {
  Session& session;
  RayFieldSource2D& fields;
  RayKinematics2D& kinematics;
  // 'n', or 's' / 't' when the voltages follow time inside every
  // derivative evaluation.
  char time_letter_effective = 'n';
};

RayState DERIVS(MeridionalContext& m, double t, const RayState& y);

// One step from (t, y) with the derivatives dydt there, trying h_try (ms)
// first, to the step inaccuracy eps with the error scales yscal; y and t
// are advanced by the step done.
BulirschStoerStep BSSTEP(MeridionalContext& m, BulirschStoerTables& tables, RayState& y, const RayState& dydt,
                         double& t, double h_try, double eps, const RayState& yscal, int ray_number);

// The stop when the user routine for time-dependent voltages has failed.
[[noreturn]] void user_voltages_stop(Session& session);

}  // namespace tyx::rays2d
