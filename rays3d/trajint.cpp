#include "rays3d/trajint.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "common/fortran_format.hpp"
#include "geometry3d/data_line_helpers.hpp"
#include "rays3d/ray_information_input.hpp"
#include "rays3d/ray_pass_tables.hpp"
#include "rays3d/ray_set_lines.hpp"
#include "rays3d/run_control_poll.hpp"

namespace tyx {

namespace {

constexpr double full_pi = 3.141592653589793;
constexpr double stored_pi = 3.1415926535;
constexpr double high_voltage = 10000.0;  // V
// A ray carries current, and starts on a plane, within these.
constexpr double no_current = 1.0e-20;    // mA
constexpr double on_plane = 1.0e-20;      // mm
constexpr double no_set_current = 1.0e-10;  // mA

// The pass-level values, worked out at the entry of every pass. A run of
// high voltages traces in fields a tenth as inaccurate as its rays (but no
// finer than the smallest inaccuracy); the value in force at the start of
// the pass is kept for the rays of a cathode set.
PassSettings pass_settings(TracerRecords& r) {
  GeneralOptions& g = r.general;
  const ParticleConstants& particle = r.particle_constants;
  PassSettings s;
  s.accurate_step_marker = r.ray_options.print_level == 2 ? '*' : ' ';
  if (r.particle.variable_mass == 0 && particle.particle_mass > 0.0) {
    s.rest_charge_to_mass = particle.charge_number * elementary_charge / particle.particle_mass;
  }
  s.speed_of_light = speed_of_light;

  if (r.ray_options.max_abs_voltage >= high_voltage) {
    g.potential_inaccuracy = std::min(g.potential_inaccuracy, 0.1 * g.ray_inaccuracy);
    g.potential_inaccuracy = std::max(g.potential_inaccuracy, g.smallest_inaccuracy);
  }
  g.pass_potential_inaccuracy = g.potential_inaccuracy;

  // Time-dependent voltages are evaluated at every derivative evaluation
  // only for a fine ray accuracy. The ray accuracy itself is used as it
  // stands.
  const char letter = r.voltages.time_dependence_letter;
  s.per_derivative_time =
      g.ray_inaccuracy / g.inaccuracy_factor < 0.000999 && (letter == 's' || letter == 't') ? letter : 'n';

  double largest = 0.0;
  for (int k = 1; k <= r.voltages.voltage_count; ++k) largest = std::max(largest, std::abs(r.voltages.voltage(k)));
  r.ray_options.max_abs_voltage = largest;
  s.largest_voltage = largest;
  s.expected_energy_error = std::abs((g.potential_inaccuracy / g.inaccuracy_factor) * largest * particle.charge_number);
  return s;
}

void reset_pass_tables(TracerRecords& r) {
  RayPassState& p = r.pass;
  p.final_ray_values.fill(ray_pass::no_value);
  r.test_planes.focus_plane_currents.fill(0.0);
  // Only a coe pass asks for a lens coefficient.
  p.coefficient_set = 0;
  p.reference_cosines.fill(0.0);
  p.coefficient_differences.fill(0.0);
  p.coefficient_rays_reached = 0;
}

bool starts_on_reflection_plane(const RayPassState& p, int ray) {
  const double x = p.ray_source_table(1, ray);
  const double y = p.ray_source_table(2, ray);
  const double z = p.ray_source_table(3, ray);
  const std::array<int, 4>& s = p.ray_symmetries;
  return (s[0] != 0 && std::abs(x) < on_plane) || (s[1] != 0 && std::abs(y) < on_plane) ||
         (s[2] != 0 && std::abs(z) < on_plane) || (s[3] != 0 && std::abs(x - y) < on_plane);
}

void warn_reflected_start(Session& session) {
  warn_ray_pass(session,
                "Warning\n"
                "A ray that carries a non-zero current starts\n"
                "on a plane of reflection symmetry.\n"
                "It will therefore be reflected to itself,\n"
                "which effectively doubles the current.\n"
                "Is this intended?\n"
                "\n"
                "This message does not appear at low printing levels.");
}

// The checks made before every ray.
void check_before_ray(Session& session, const TracerRecords& r) {
  if (r.particle.variable_mass != 0 && r.pass.set_keyword == "coe") {
    stop_ray_pass(session,
                  "Particles of different mass are not allowed for the\n"
                  "coefficients option.\n"
                  "Search for \"variable mass...\" in the Help menu.");
  }
  const char letter = r.voltages.time_dependence_letter;
  if (r.cathode.cathode_kind[cathode::active] != 0 && (letter == 's' || letter == 't')) {
    stop_ray_pass(session, "Cannot have a cathode with time-varying voltages.");
  }
}

// The inaccuracy of potentials and fields for the next ray: rays started
// with zero energy and the rays of field-kind cathodes need the smallest
// one, thermionic cathode rays a tenth of the pass's.
void set_ray_field_inaccuracy(TracerRecords& r) {
  GeneralOptions& g = r.general;
  const CathodeData& c = r.cathode;
  const double smallest = g.smallest_inaccuracy * g.inaccuracy_factor;
  if (c.cathode_kind[cathode::active] == 0) {
    if (c.zero_energy_set == 1) g.potential_inaccuracy = smallest;
  } else if (c.cathode_kind[cathode::thermionic] != 0) {
    g.potential_inaccuracy = std::max(0.1 * g.pass_potential_inaccuracy, smallest);
  } else {
    g.potential_inaccuracy = smallest;
  }
}

// The field evaluation's cathode flags, from the set of the pass: while the
// rays of a cathode set are traced its near-surface search skips the
// cathode segments (the rays start close to them by design), and while a
// thermionic set has virtual cathode segments behind the real ones their
// charges join the potential and field. Set at every pass, so the flags
// follow the set being traced and stay for the space charge between the
// passes of an iteration; the run driver clears them at the start of a run.
void set_cathode_tracing_flags(CathodeData& c) {
  const bool active = c.cathode_kind[cathode::active] != 0;
  c.cathode_tracing = active ? 1 : 0;
  c.virtual_cathodes_in_use =
      active && c.cathode_kind[cathode::thermionic] != 0 && c.virtual_segment_count() > 0 ? 1 : 0;
}

}  // namespace

void TRAJINT(Session& session, TracerRecords& r, TracerFrame& frame, RaySetSources& sources, RayTracer& tracer) {
  RayPassState& p = r.pass;
  GeneralOptions& g = r.general;

  // ---- entry state
  RunControlPoll poll(session, frame, p);
  p.stop_run = 0;
  p.rays_aborted = 0;
  p.stopped_after_ray = 0;
  p.stopped_set_rays = 0;
  p.stopped_in_pass = 0;
  p.stopped_pass_limit = ray_pass::no_iteration;
  p.ray_record_count = 0;
  p.store_points = 1;
  r.ray_start_data.clear();
  const PassSettings settings = pass_settings(r);
  reset_pass_tables(r);
  PassTables tables;
  r.particle_constants.pi_value = r.switches.helical_option != 0 ? full_pi : stored_pi;

  // ---- the rays
  bool reflection_warned = false;
  for (int i = 1; i <= ray_pass::max_set_rays + 1; ++i) {
    TracedRay ray;
    ray.ray = i;
    ray.maximum_step = r.ray_options.requested_max_step;
    ray.initial_step = 0.25 * ray.maximum_step;

    if (i == 1) {
      read_ray_information(session, r, sources);
      set_cathode_tracing_flags(r.cathode);
    }
    const bool individual_rays = p.set_keyword == "set";

    if (!reflection_warned && p.pass_count == 1 && r.ray_options.print_level >= 1 &&
        i <= ray_pass::max_set_rays && std::abs(p.ray_source_table(8, i)) > no_current &&
        starts_on_reflection_plane(p, i)) {
      warn_reflected_start(session);
      reflection_warned = true;
    }
    check_before_ray(session, r);
    set_ray_field_inaccuracy(r);

    if (r.switches.reuse_previous_rays != 0) {
      if (!tracer.read_previous_ray(session, r, settings, tables, ray, poll)) break;
    } else {
      if (individual_rays) {
        std::string line = read_ray_set_line(session, p);
        std::string rest;
        PARSE_STRING(session, line, 1, rest);
        if (line[0] == 'l') {
          // "last of this set of rays"
          p.set_ray_count = i - 1;
          if (i == 1) stop_ray_pass(session, "No rays have been specified.");
          if (std::abs(p.ray_line_current_sum) < no_set_current) p.zero_current_set = 1;
          break;
        }
        if (i > ray_pass::max_set_rays) {
          stop_ray_pass(session, fio::write("('The number of rays being read-in exceeds the maximum',I7/"
                                            "'Search for \"maximum...\" in the Help menu.')",
                                            ray_pass::max_set_rays));
        }
        tracer.read_ray_line(session, r, i, line, rest);
      } else if (i > p.set_ray_count) {
        break;
      }
      tracer.trace_ray(session, r, settings, tables, ray, poll);
    }

    if (poll.stopped()) {
      p.stopped_after_ray = i;
      // Previously calculated rays: their count stands after the last of
      // them, which a stopped pass does not read.
      const bool count_known = r.switches.reuse_previous_rays == 0;
      if (individual_rays) {
        const int rest = skip_rest_of_set(session, p);
        if (count_known) p.stopped_set_rays = i + rest;
      } else if (count_known) {
        p.stopped_set_rays = p.set_ray_count;
      }
      report_user_stop(session, p);
      break;
    }
  }

  // ---- the end of the pass
  tracer.finish_pass(session, r, settings, tables);
  if (p.set_keyword == "fie" || p.set_keyword == "us2") g.potential_inaccuracy = g.pass_potential_inaccuracy;
}

}  // namespace tyx
