// Routines of the ray tracer, its plug-in glue and the space-charge code
// that the potential and field routines call. The field library cannot link
// the tracer and the space-charge code (they are built on it), so they are
// reached through this record of functions, which the run driver fills with
// the real routines. The wave form of oscillating voltages is the field library's own
// (fields3d/wave_form.hpp); the segment-crossing test is the
// tracer's own (geometry3d/step_segment_hit.hpp); the space-charge entries are
// bound to the run's space charge by `bind_space_charge_field`
// (spacecharge3d/space_charge.hpp) and stay empty, adding nothing, where no
// space charge is bound. The
// user routine's entries are the plug-in glue's (plugin_glue/, below this
// library), bound to the program's glue and session by the second
// constructor.
#pragma once

#include <array>
#include <functional>

#include "common/session.hpp"
#include "common/vec3.hpp"
#include "fields3d/wave_form.hpp"
#include "geometry3d/step_segment_hit.hpp"
#include "records3d/general_options.hpp"
#include "fields3d/neighbour_records.hpp"
#include "fields3d/reflection_images.hpp"
#include "plugin_glue/plugin_glue.hpp"

namespace tyx {

struct NeighbourServices {
  // Segment-crossing test of the ray tracer: whether the straight step from
  // A to B crosses the plane normal . x = plane_constant inside the segment
  // (inside test in the two projection coordinates, axes 1..3, within the
  // tolerance), and at which fraction of the step.
  std::function<SegmentHit(const SegmentCorners& corners, const Vec3& normal, double tolerance,
                           double plane_constant, int axis1, int axis2, const Vec3& A, const Vec3& B,
                           int mode)>
      hit_segment;
  // Time-dependent part (V) of one applied voltage at `time` (ms), from the
  // 11 oscillation parameters the caller copied into the slots.
  std::function<double(const std::array<double, GeneralOptions::waveform_slots>& slots, double time)>
      wave_form;
  // The user routine of the plug-in custom3d, through the glue: mode 1
  // (time-dependent voltages, USERVOLTS), mode 2 (user electric field,
  // USERELEC) and mode 0 (user magnetic field, USERBC); each works on the
  // block in place and stops the run when the routine cannot be called.
  std::function<void(UserRoutineBlock& block)> user_volts;
  std::function<void(UserRoutineBlock& block)> user_elec;
  std::function<void(UserRoutineBlock& block)> user_bc;
  // Potential (V) and field (V/mm) of the ray space charge at a point
  // (empty: no space charge).
  std::function<double(const Vec3& point, const SymmetryIntegers& s)> spch_v;
  std::function<Vec3(const Vec3& point, const SymmetryIntegers& s, int iteration)> spch_e;

  // Without plug-in glue (tests, benchmarks): there is no user routine, so
  // the voltages and the magnetic field come back with the routine's failure
  // mark (block(9) = 2e9, on which every caller stops) and the electric
  // field with "no user field at this point" (out(1) = 2e9).
  NeighbourServices();
  // The user routine of the program's plug-in glue; errors stop the run
  // through `session`.
  NeighbourServices(Session& session, PluginGlue& glue);
};

}  // namespace tyx
