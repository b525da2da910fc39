// The fields a ray of tyx2d moves through, as the tracer asks for them: the
// potential and the electric field at a point (r, z) of the meridional
// plane (x, z in planar systems) and a time.
//
// Behind the interface stand the direct sums of the ring or strip segment
// charges with their reflection images (POTENTIAL and ELECFIELD of the
// field library); tests put closed-form fields behind it. Points are in
// mm, times in ms, potentials in V, fields in V/mm.
//
// Time. Oscillating or user-supplied voltages are set for a time by
// `voltages_at` (the tracer does so once per step, or the derivative routine
// at every evaluation at the tightest accuracies); the fields then come from
// those voltages. The ray's current time is kept apart (`ray_time`): the
// tracer sets it when the ray starts, at the start of every step attempt
// and at the end of every step, and a pulsed beam's space charge takes its
// tubes' window around it (not around the times of the evaluations inside
// a step).
//
// The mesh method. The first ray of a set starts the node caches at its
// start point (`start_mesh`); `improve_near_axis` then fits the radial mesh
// fields near the axis when the run asks for it and returns the number of
// Ray coordinates records its field cache keeps in front of the rays (0 when
// the improvement is off). Sources without a mesh do nothing.
#pragma once

#include <array>

namespace tyx::rays2d {

class RayFieldSource2D {
 public:
  virtual ~RayFieldSource2D() = default;

  // Sets the time-dependent voltages to their values at time t; false when
  // the user routine for time-dependent voltages reports a failure. Sources
  // without time-dependent voltages do nothing.
  virtual bool voltages_at(double t) { return true; }
  // The ray's current time t (see the head of this file); sources without
  // ray space charge ignore it.
  virtual void ray_time(double /*t*/) {}

  virtual double potential(double r, double z, double t) = 0;
  // (Er, Ez) or (Ex, Ez).
  virtual std::array<double, 2> electric_field(double r, double z, double t) = 0;

  // The cathode start: the potential by the direct sums with the
  // near-electrode correction off, at the requested inaccuracy `inaccuracy`
  // (the thresholds of that inaccuracy for this one evaluation); and the
  // requested inaccuracy of a cathode set from now on. Sources without those
  // settings give `potential` and ignore the change.
  virtual double cathode_potential(double r, double z, double t, double /*inaccuracy*/) { return potential(r, z, t); }
  virtual void requested_inaccuracy_changed(double /*inaccuracy*/) {}

  // The mesh start of a set (see the head of this file).
  virtual void start_mesh(double /*r*/, double /*z*/) {}
  virtual int improve_near_axis(int /*print_level*/, int /*space_charge_iteration*/) { return 0; }
};

}  // namespace tyx::rays2d
