// The equations of motion of a ray: the time derivatives of its six state
// components under the Lorentz force of the electric field (segment charges,
// and the ray space charge as the field routines add it) and of the
// magnetic field, with time-dependent voltages, the optional mirror-image
// force on the particle, and the relativistic form once the speed calls for
// it. The integrator calls them for every substep, the tracer at every step
// start.
//
// Edges. A magnetic field component below 1e-15 T is read as +1e-15 T (and
// so stored in the kinematics record). The image force is left out within
// 1e-9 mm of the nearest surface, where its 1/d^2 has no meaning. A speed at
// or above the speed of light in relativistic mode, and a failure of the
// user routine for time-dependent voltages, stop the run with their
// messages (STOP_MESSAGE2).
#pragma once

#include <string_view>

#include "common/session.hpp"
#include "rays3d/ray_field_source.hpp"
#include "rays3d/ray_kinematics.hpp"

namespace tyx {

// What one evaluation of the equations of motion works on: the session (for
// the error stops), the fields, the switches of the pass and the kinematics
// record of the ray. `velocity_too_large_text`: the records of the stop at
// the speed of light (lines separated by newlines); empty for tyx3d's.
struct MotionContext {
  Session& session;
  RayFieldSource& fields;
  const MotionSwitches& switches;
  RayKinematics& kinematics;
  std::string_view velocity_too_large_text = {};
};

// dy/dt at (t, y): (vx, vy, vz) in mm/ms and the acceleration in (m/s)/ms.
//
// 1. With per-derivative time dependence the voltages are set for t (not
//    with the mesh method's common time factor, which the field routines
//    apply themselves).
// 2. The fields at the point are evaluated, unless the kinematics record
//    already holds them (fields_ready 'y') and the voltages did not change.
// 3. F = E + v x (0.001 B) (V/mm), plus the field of the image charge
//    8.987552e9 Z e / (2d)^2 x 1000 along the direction to the surface.
// 4. a = (q/m) F, or in relativistic mode (q / (gamma m0)) (F - v (v.F) / c^2)
//    with q/m = sqrt(1 - v^2/c^2) q/m0 stored in the record.
RayState DERIVS(MotionContext& m, double t, const RayState& y);

// The stop when the user routine for time-dependent voltages has failed
// ("Stopped because of an error in User-supplied" / "routine for
// time-dependent voltages"), to the information box, the ray output file and
// the error box.
[[noreturn]] void user_time_dependence_stop(Session& session);

}  // namespace tyx
