// The scattering call of every step: the user's scattering plug-in sees
// the ray at the start and at the end of the step and may end the ray,
// bring a stopped ray back, or replace its position, velocity, time,
// current, charge and mass at the end of the step (a scattering event).
//
// The record handed to the plug-in (`ScatterBlock`, ray data 1-based): 1-9
// the start of the step (x, y, z, vx, vy, vz, kinetic energy, potential,
// time), 10 the present current, 11 the charge number, 12 the mass (kg), 13
// the space-charge density at the middle of the step (stochastic option,
// else 0), 14-124 the stochastic data (else 0): 14-43 the velocities of 10
// nearest points of earlier rays, 44-53 their distances, 54-113 six slots
// per point whose first three are its position, 114-123 their ray numbers +
// 1e-6 (0 for an empty slot), 124 the present ray number + 1e-6; 125 the set's ray count + 1e-6
// under the stochastic option (negative under the special stochastic
// option on the first pass, 0 when the option is off), 126 the step number,
// 127 the ray number, 128 the set's ray count, 129 the pass, 130 the passes
// requested (0 until the end line), 131 the focus run + 1, 132 the focus
// run limit, 133 1.0 while the ray is alive (the plug-in may set it again),
// 134 1.0 after an electrode hit in this step, 135 1.0 after a secondary in
// this step, 136-138 the hit normal after either. The 10 values of `out`
// are zeroed before every call.
//
// Under the stochastic option the plug-in returns velocity increments, not
// velocities, and may not move the ray (an error that ends the run). A new
// speed gives the relativistic kinetic energy (gamma - 1) m c^2, and the
// energy it adds is kept by the energy balance of the later steps. A speed
// of 0.9999 c or more is an error that ends the run.
//
// The nearest points and the density come from the space charge of the
// last deposit through `SpaceChargeHooks`; without them (no space charge)
// the density is 0 and every slot is empty: distance, position and
// velocity 1.0e10, ray 0.
#pragma once

#include <array>
#include <functional>

#include "common/session.hpp"
#include "common/vec3.hpp"
#include "records3d/one_based.hpp"
#include "records3d/ray_pass_records.hpp"
#include "records3d/scatter_block.hpp"
#include "rays3d/ray_field_source.hpp"
#include "rays3d/tracer_frame.hpp"

namespace tyx {

// The 10 points of earlier rays nearest to a point, nearest first; a slot
// that holds no point has distance, position and velocity 1.0e10 and ray 0.
struct NearestRays {
  static constexpr int slots = 10;
  static constexpr double none = 1.0e10;
  std::array<Vec3, slots> velocity;  // m/s
  std::array<double, slots> distance;  // mm
  std::array<Vec3, slots> position;  // mm
  std::array<int, slots> ray{};
  NearestRays() {
    velocity.fill(Vec3{none, none, none});
    distance.fill(none);
    position.fill(Vec3{none, none, none});
  }
};

// The space charge that the stochastic option asks for: the density
// (C/m^3) at the middle of a step of a ray that started at `ray_start`, and
// the nearest points of the deposited rays to it. Empty functions: no
// space charge.
struct SpaceChargeHooks {
  std::function<double(const Vec3& middle, const Vec3& ray_start)> density;
  std::function<NearestRays(const Vec3& middle)> nearest;
  // Tube diameters that change by step region (zw, zv, zu): the density's
  // averaging radius (mm) is then chosen at every step, the base radius or
  // the positive radius of the last step region that holds the point
  // (index 0 is region 1), and handed to `set_averaging_radius`.
  int diameter_change = 0;
  double base_averaging_radius = 0.0;
  std::array<double, 9> region_averaging_radii{};
  std::function<void(double radius)> set_averaging_radius;
};

// What the scattering call reads of the run.
struct ScatterContext {
  Session& session;
  ScatterBlock& block;
  // Calls the plug-in (SCATTER through the glue).
  std::function<void(Session&, ScatterBlock&)> call;
  const SpaceChargeHooks& hooks;
  RayFieldSource& fields;
  RayPassState& pass;
  // The pass from which the stochastic option acts (a set of no current
  // sets it to 1).
  int& stochastic_start;
  int stochastic_option = 0;
  int special_stochastic = 0;
  int space_charge_tubes = 0;  // space charge in trajectory tubes
  int focus_run = 0;
  int focus_run_limit = 0;
  double reference_length = 1.0e10;
  int variable_particles = 0;
};

// The ray as the scattering call sees and changes it.
struct ScatterRay {
  int ray = 0;
  int step_number = 0;
  int alive = 1;
  int electrode_hit = 0;
  int secondary_produced = 0;
  Vec3 hit_normal{};
  Vec3 start_position{};   // where the ray started (mm)
  double charge_number = -1.0;
  double particle_mass = 0.0;      // kg
  double rest_charge_to_mass = 0.0;  // C/kg
  double energy_gain = 0.0;        // eV added by scattering events
  int mass_changed = 0;
  int scatter_event_step = 0;
};

// What the call did.
struct ScatterOutcome {
  int ends = 0;   // the plug-in ended the ray here
  int event = 0;  // the end point was replaced
};

// The scattering call of the step from `start` to `end`; `end` becomes the
// point the plug-in returned after an event.
ScatterOutcome scatter_step(ScatterContext& ctx, ScatterRay& ray, const RayPoint& start, RayPoint& end);

}  // namespace tyx
