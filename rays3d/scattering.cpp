#include "rays3d/scattering.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "common/constants.hpp"
#include "common/fortran_format.hpp"
#include "common/message_lines.hpp"

namespace tyx {

namespace {

constexpr double tag = 1.0e-6;                       // added to ray numbers and counts

[[noreturn]] void stop_with_lines(Session& session, const std::string& text) {
  MessageLines lines;
  CLEAR_S(lines);
  write_message_everywhere(session, lines, text);
  STOP_MESSAGE2(session, lines);
}

// Entries 14-124: the nearest points of earlier rays to the middle of the step.
void put_stochastic_data(ScatterBlock& b, const NearestRays& near, int ray) {
  for (int k = 0; k < NearestRays::slots; ++k) {
    const std::size_t s = static_cast<std::size_t>(k);
    b.ray(14 + 3 * k) = near.velocity[s].x;
    b.ray(15 + 3 * k) = near.velocity[s].y;
    b.ray(16 + 3 * k) = near.velocity[s].z;
    b.ray(44 + k) = near.distance[s];
    b.ray(54 + 6 * k) = near.position[s].x;
    b.ray(55 + 6 * k) = near.position[s].y;
    b.ray(56 + 6 * k) = near.position[s].z;
    b.ray(114 + k) = near.ray[s] != 0 ? near.ray[s] + tag : 0.0;  // an empty slot holds 0
  }
  b.ray(124) = ray + tag;
}

}  // namespace

ScatterOutcome scatter_step(ScatterContext& ctx, ScatterRay& ray, const RayPoint& start, RayPoint& end) {
  ScatterBlock& b = ctx.block;
  RayPassState& p = ctx.pass;
  const bool stochastic = ctx.stochastic_option != 0;
  const bool special = ctx.special_stochastic != 0;

  // 1. The ray data, the step end; ends, event and out cleared.
  b.ray_data.fill(0.0);
  for (int k = 1; k <= 8; ++k) b.ray(k) = start[static_cast<std::size_t>(k - 1)];
  b.ray(9) = start[9];  // the time (the point's radius is not handed over)
  b.ray(10) = p.ray_currents(2, ray.ray);
  b.ray(11) = ray.charge_number;
  b.ray(12) = ray.particle_mass;
  if (stochastic) {
    b.ray(125) = p.set_ray_count + tag;
    if (special && p.pass_count == 0) b.ray(125) = -b.ray(125);
  }
  b.ray(126) = ray.step_number;
  b.ray(127) = ray.ray;
  b.ray(128) = p.set_ray_count;
  b.ray(129) = p.pass_count;
  b.ray(130) = p.last_pass == ray_pass::no_iteration ? 0.0 : p.last_pass;
  b.ray(131) = ctx.focus_run + 1;
  b.ray(132) = ctx.focus_run_limit;
  b.ray(ScatterBlock::alive_entry) = ray.alive != 0 ? 1.0 : 0.0;
  b.ray(134) = ray.electrode_hit != 0 ? 1.0 : 0.0;
  b.ray(135) = ray.secondary_produced != 0 ? 1.0 : 0.0;
  if (ray.electrode_hit != 0 || ray.secondary_produced != 0) {
    b.ray(136) = ray.hit_normal.x;
    b.ray(137) = ray.hit_normal.y;
    b.ray(138) = ray.hit_normal.z;
  }
  for (int k = 0; k < ScatterBlock::step_end_length; ++k) b.step_end[static_cast<std::size_t>(k)] = end[static_cast<std::size_t>(k == 8 ? 9 : k)];
  b.ends = 0;
  b.event = 0;
  b.out.fill(0.0);

  // 2. The stochastic data, from the pass at which the option acts.
  bool call = true;
  if (stochastic) {
    if (p.zero_current_set != 0) ctx.stochastic_start = 1;
    if (p.pass_count < ctx.stochastic_start) {
      call = special;
    } else {
      if (ctx.space_charge_tubes == 0 && p.zero_current_set == 0) {
        stop_with_lines(ctx.session, "Stochastic version needs space-charge tube option.");
      }
      const Vec3 middle{0.5 * (start[0] + end[0]), 0.5 * (start[1] + end[1]), 0.5 * (start[2] + end[2])};
      put_stochastic_data(b, ctx.hooks.nearest ? ctx.hooks.nearest(middle) : NearestRays{}, ray.ray);
      if (p.zero_current_set == 0) {
        b.ray(13) = ctx.hooks.density ? ctx.hooks.density(middle, ray.start_position) : 0.0;
      }
    }
  }

  // 3. The plug-in.
  if (call) ctx.call(ctx.session, b);
  ScatterOutcome outcome;

  // 4. A ray brought back.
  if (std::fabs(b.ray(ScatterBlock::alive_entry) - 1.0) < 0.1) ray.alive = 1;

  // 5. The plug-in ends the ray.
  if (b.ends == 1) {
    b.ends = 0;
    b.event = 0;
    outcome.ends = 1;
    ray.alive = 0;
    return outcome;
  }
  if (b.event != 1) return outcome;

  // 6. A scattering event replaces the end of the step.
  outcome.event = 1;
  ray.scatter_event_step = ray.step_number;
  double moved = 0.0;
  for (int k = 0; k < 3; ++k) moved = std::max(moved, std::fabs(b.out[static_cast<std::size_t>(k)] - end[static_cast<std::size_t>(k)]));
  if (moved > 1.0e-10 * ctx.reference_length) {
    if (stochastic && !special) {
      stop_with_lines(ctx.session, "The position coordinates are not allowed to be\nchanged in the stochastic option.");
    }
    end[7] = ctx.fields.potential(Vec3{b.out[0], b.out[1], b.out[2]}, end[9]);
  }
  const Vec3 v_old{end[3], end[4], end[5]};
  Vec3 v_new{b.out[3], b.out[4], b.out[5]};
  if (stochastic) v_new = v_old + v_new;
  end[0] = b.out[0], end[1] = b.out[1], end[2] = b.out[2];
  end[3] = v_new.x, end[4] = v_new.y, end[5] = v_new.z;
  end[9] = b.out[6];
  p.ray_currents(2, ray.ray) = b.out[7];

  // The particle, when each ray has its own.
  if (ctx.variable_particles != 0) {
    const double Z = b.out[8];
    // The mass comes back as a mass number; a value below 1e-20 can only be
    // a mass in kg (the form of ray data entry 12, which the example
    // libraries hand back unchanged) and is taken as one.
    double A = b.out[9];
    if (std::fabs(A) < 1.0e-20) A /= electron_mass * amu_over_electron_mass;
    // A particle needs a mass: a mass of zero or below would give the ray
    // an infinite charge-to-mass ratio.
    if (!(A > 0.0)) {
      stop_with_lines(ctx.session, fio::write("('The User-supplied scattering function has given ray',I5,"
                                              "' a mass of',1P,E11.3,','/'which must be greater than zero.')",
                                              ray.ray, b.out[9]));
    }
    if (std::fabs(Z - p.ray_particles(1, ray.ray)) > 1.0e-5 || std::fabs(A - p.ray_particles(2, ray.ray)) > 1.0e-8) {
      p.ray_particles(1, ray.ray) = Z;
      p.ray_particles(2, ray.ray) = A;
      ray.charge_number = Z;
      ray.particle_mass = electron_mass * A * amu_over_electron_mass;
      ray.rest_charge_to_mass = Z * electron_charge_to_mass / (A * amu_over_electron_mass);
      ray.mass_changed = 1;
    }
  }

  // The kinetic energy of a new speed.
  const double v2_old = dot(v_old, v_old);
  const double v2_new = dot(v_new, v_new);
  const bool speed_changed = v2_old > 0.0 ? std::fabs(1.0 - v2_new / v2_old) > 1.0e-10 : v2_new > 0.0;
  if (speed_changed) {
    const double c2 = speed_of_light * speed_of_light;
    if (0.9999 * c2 < v2_new) {
      stop_with_lines(ctx.session,
                      "The User-supplied scattering function has given a velocity\n"
                      "that is greater than the velocity of light.");
    }
    const double E = (1.0 / std::sqrt(1.0 - v2_new / c2) - 1.0) * ray.particle_mass * c2 / elementary_charge;
    ray.energy_gain += E - end[6];
    end[6] = E;
  }
  return outcome;
}

}  // namespace tyx
