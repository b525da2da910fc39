// The applied voltages reported, then the particle section: the particle
// line ("el" electron, "co" any particle, "va" electron of variable mass;
// "i" in column 4 asks for mirror image forces), found among the lines that
// follow the option sections, for "co" the line of charge number and mass
// number, and the energy line (kinetic energies "k", or total energies "t"
// with the potential at which the particles would be at rest).
#include <cmath>
#include <string>

#include "common/constants.hpp"
#include "common/fortran_format.hpp"
#include "geometry3d/data_line_helpers.hpp"
#include "run3d/input_lines.hpp"
#include "run3d/mainpr_phases.hpp"
#include "run3d/option_checks.hpp"

namespace tyx::mainpr {

namespace {


// The first line that begins "el", "co" or "va"; the lines before it are
// passed over whatever they hold. The electron of variable mass cannot
// make secondaries of another species.
std::string find_particle_line(Session& session, Run3DState& state) {
  std::string record;
  while (session.units.read_record(channel::input_data, record) == fio::IoStat::ok) {
    const std::string kind = columns(record, 1, 2);
    check_variable_mass_secondaries(session, state.values.message_lines, kind,
                                    state.ray_limits.secondary_species_differs);
    if (kind == "el" || kind == "co" || kind == "va") return as_line_buffer(record, 80);
  }
  stop_with_message(session, state,
                    "Cannot find a line that starts with el or co or va\n"
                    "Search for \"masses...\" in the Help menu.");
}

bool image_forces_conflict(const Run3DState& state) {
  const char letter = state.voltages.time_dependence_letter;
  return state.switches.neumann_present != 0 || state.charge_options.improve_inverse != 0 || letter == 's' ||
         letter == 't' || state.switches.near_axis_option != 0 || state.ray_options.ray_method_letter == 'm' ||
         state.values.reflection_symmetry[3] != 0 || state.particle.variable_mass == 1;
}

void read_energy_line(Session& session, Run3DState& state) {
  std::string line = read_input_line(session, state, 120);
  const bool x_in_column_3 = column(line, 3) == 'x' || column(line, 3) == 'X';
  // The letter x keeps rays whose first step ends at a very small kinetic
  // energy, in both forms of the line.
  state.particle.energy_check_off = x_in_column_3 ? 1 : 0;
  std::string rest;
  PARSE_STRING(session, line, 1, rest);
  // Total energies from t or T in column 1, as the data builder reads the
  // line and shows it: a capital T traced as kinetic energies would run
  // another problem than the one the builder displays.
  const bool total_energies = column(line, 1) == 't' || column(line, 1) == 'T';
  if (!total_energies) {
    state.particle.energy_potential = 1.0e10;
    return;
  }
  if (x_in_column_3) rest = rest.substr(2);
  read_line_values(session, state, rest, state.particle.energy_potential);
}

}  // namespace

void read_particle_section(Session& session, Run3DState& state) {
  ParticleSettings& p = state.particle;
  report_applied_voltages(session, state);
  const std::string line = find_particle_line(session, state);
  const std::string kind = line.substr(0, 2);

  if (kind == "el") {
    set_electron(p, state.particle_constants, 0);
  } else if (kind == "co") {
    read_charge_and_mass(session, state.values.message_lines, p, state.particle_constants,
                         state.ray_options.print_level, state.general.output_headers);
  } else {
    set_electron(p, state.particle_constants, 1);
    if (state.ray_options.step_region_variable == 'n') {
      stop_with_message(session, state,
                        "Cannot use the variable mass option together with the \n"
                        "option to change step lengths according to the energy.");
    }
  }

  if (state.ray_limits.secondary_species_differs != 0) {
    p.primary_mass_number = p.mass_number;
    p.primary_charge_number = state.particle_constants.charge_number;
  }

  if (column(line, 4) == 'i') {
    if (image_forces_conflict(state)) {
      stop_with_message(session, state,
                        "The option to include mirror image forces in ray tracing\n"
                        "cannot be used together with:\n"
                        "neumann or dielectric calculations,\n"
                        "or improving matrix inverse,\n"
                        "or time-dependent or user-supplied voltages,\n"
                        "or the option to improve near-axis potentials,\n"
                        "or the mesh method of ray tracing,\n"
                        "or with x=y voltage symmetry or with variable particle mass.");
    }
    p.image_forces = 1;
  }

  if (std::abs(p.charge_to_mass) > 1.0) set_cathode_factors(p, state.particle_constants);

  read_energy_line(session, state);
}

}  // namespace tyx::mainpr
