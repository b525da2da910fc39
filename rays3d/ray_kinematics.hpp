// What the tracer and the equations of motion exchange for the ray being
// integrated, and the switches of a tracing pass that the equations read.
//
// The state of a ray has six components, fixed throughout the tracer:
// x, y, z in mm and vx, vy, vz in m/s, as functions of the time of flight t
// in ms. In these units dx/dt (mm/ms) is the velocity (m/s), and dv/dt in
// (m/s)/ms is (q/m) times the field in V/mm; only the magnetic term needs a
// factor, 0.001 v x B, because v x B is in V/m.
//
// `RayKinematics` belongs to the ray being traced (one per ray, never
// shared), so that rays can be traced side by side; `MotionSwitches` is set
// once per tracing pass and only read while rays run.
#pragma once

#include <array>
#include <cmath>

#include "common/constants.hpp"
#include "common/vec3.hpp"

namespace tyx {

// x, y, z (mm), vx, vy, vz (m/s).
using RayState = std::array<double, 6>;

// The speed (m/s) of kinetic energy E (eV) for rest mass m (kg), corrected
// for relativity when the classical speed is above `relativistic_above`
// (m/s; tyx3d's tracer 3e6, tyx2d's the speed fraction of its accuracy
// thresholds times 3e8).
inline double speed_of_energy(double E, double m, double relativistic_above) {
  const double v = std::sqrt(2.0 * elementary_charge * E / m);
  if (v <= relativistic_above) return v;
  const double r = elementary_charge * E / (m * speed_of_light_squared);
  return v * std::sqrt(1.0 + 0.5 * r) / (1.0 + r);
}

inline Vec3 position_of(const RayState& y) { return {y[0], y[1], y[2]}; }
inline Vec3 velocity_of(const RayState& y) { return {y[3], y[4], y[5]}; }
inline RayState ray_state(const Vec3& position, const Vec3& velocity) {
  return {position.x, position.y, position.z, velocity.x, velocity.y, velocity.z};
}

struct RayKinematics {
  // q/m (C/kg) of the acceleration: sqrt(1 - v^2/c^2) times the rest value,
  // set by the tracer at every step start and again by the equations of
  // motion at every evaluation in relativistic mode.
  double charge_to_mass = 0.0;
  double speed_of_light = tyx::speed_of_light;  // m/s
  // Non-zero: the relativistic equation of motion (the tracer decides at
  // every step start).
  int relativistic = 0;
  Vec3 field_e{};  // V/mm at the ray point
  Vec3 field_b{};  // T at the ray point
  // 'y': field_e and field_b already hold the fields at the point handed to
  // the equations of motion; 'n': they evaluate them themselves.
  char fields_ready = 'n';
  // charge_number x 1.602189e-19 / particle_mass (C/kg).
  double rest_charge_to_mass = 0.0;
  // The particle of this ray: its charge in elementary charges (negative for
  // electrons) and its rest mass (kg).
  double charge_number = -1.0;
  double particle_mass = electron_mass;
};

struct MotionSwitches {
  // 'n', or the time-dependence letter ('s' oscillating, 't' user-supplied)
  // when the time-dependent voltages are evaluated at every evaluation of
  // the equations of motion rather than once per step.
  char per_derivative_time = 'n';
  // 1: mesh method with oscillating voltages; the field routines apply the
  // oscillation as one time factor instead of recomputed segment charges.
  int common_time_factor = 0;
  // 'y' when the run has magnetic field items.
  char magnetic_field = 'n';
  // The mirror-image force on the particle.
  int image_force = 0;
};

}  // namespace tyx
