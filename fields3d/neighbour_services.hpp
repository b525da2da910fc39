// Routines of the ray tracer, its plug-in glue and the space-charge code
// that the potential and field routines call. The field library cannot link
// those subsystems (they are built on it), so they are reached through this
// record of functions, which the run driver fills with the real routines.
// The wave form of oscillating voltages is the field library's own
// (fields3d/wave_form.hpp); every other entry holds a stand-in until its
// subsystem is built, which keeps the routine's contract in its simplest
// form, and says so below.
#pragma once

#include <array>
#include <functional>

#include "common/vec3.hpp"
#include "fields3d/wave_form.hpp"
#include "records3d/general_options.hpp"
#include "fields3d/neighbour_records.hpp"
#include "fields3d/reflection_images.hpp"

namespace tyx {

// Result of the segment-crossing test.
struct SegmentHit {
  int hit = 0;            // 1 when the step from A to B crosses the segment
  double fraction = 0.0;  // where along the step it meets the segment's plane
};

// Corners of a flat segment: three points (a triangle, corner_count 3) or the
// first three corners of a parallelogram (corner_count 4).
struct SegmentCorners {
  int corner_count = 3;
  std::array<Vec3, 4> corner{};
};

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
  // User plug-in, mode 1 (time-dependent voltages) and mode 2 (user
  // electric field); both work on the block in place.
  std::function<void(UserRoutineBlock& block)> user_volts;
  std::function<void(UserRoutineBlock& block)> user_elec;
  // Potential (V) and field (V/mm) of the ray space charge at a point.
  std::function<double(const Vec3& point, const SymmetryIntegers& s)> spch_v;
  std::function<Vec3(const Vec3& point, const SymmetryIntegers& s, int iteration)> spch_e;

  NeighbourServices();
};

namespace standin {

// The ray tracer's crossing test, as the tracer's step tests define it:
// parametric coordinates of the crossing along corner 1 - corner 2 and
// corner 3 - corner 2, with the tracer's tolerances.
SegmentHit HIT_SEGMENT(const SegmentCorners& corners, const Vec3& normal, double tolerance,
                       double plane_constant, int axis1, int axis2, const Vec3& A, const Vec3& B, int mode);

// No plug-in library is loaded yet: the time-dependent voltages report the
// failure of the user routine (block value 9 above 1e9), so that a run with
// user-supplied time dependence stops with the user-routine error instead of
// going on with the voltages the block last held; the user field answers
// "no field at this point" (out(1) above 1e9).
void USERVOLTS(UserRoutineBlock& block);
void USERELEC(UserRoutineBlock& block);

// No ray space charge.
double SPCH_V(const Vec3& point, const SymmetryIntegers& s);
Vec3 SPCH_E(const Vec3& point, const SymmetryIntegers& s, int iteration);

}  // namespace standin

}  // namespace tyx
