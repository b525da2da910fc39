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

namespace tyx::mainpr {

namespace {


// The first line that begins "el", "co" or "va"; the lines before it are
// passed over whatever they hold. The electron of variable mass cannot
// make secondaries of another species.
std::string find_particle_line(Session& session, Run3DState& state) {
  std::string record;
  while (session.units.read_record(channel::input_data, record) == fio::IoStat::ok) {
    const std::string kind = columns(record, 1, 2);
    if (kind == "va" && state.ray_limits.secondary_species_differs == 1) {
      stop_with_message(session, state,
                        "The variable mass option is not allowed if the mass and charge\n"
                        "of the secondaries are different from those of the primaries.");
    }
    if (kind == "el" || kind == "co" || kind == "va") return as_line_buffer(record, 80);
  }
  stop_with_message(session, state,
                    "Cannot find a line that starts with el or co or va\n"
                    "Search for \"masses...\" in the Help menu.");
}

void set_electron(Run3DState& state, int variable_mass) {
  ParticleSettings& p = state.particle;
  p.charge_to_mass = -electron_charge_to_mass;
  state.particle_constants.charge_number = -1.0;
  state.particle_constants.particle_mass = electron_mass;
  p.mass_number = electron_mass_number;
  p.variable_mass = variable_mass;
  p.charge_sign = -1.0;
}

void read_charge_and_mass(Session& session, Run3DState& state) {
  ParticleSettings& p = state.particle;
  double q = 0.0;
  double A = 0.0;
  read_input_values(session, state, q, A);
  if (std::abs(A) < 1e-10) stop_with_message(session, state, "Mass of particle is zero.");
  state.particle_constants.particle_mass = electron_mass * A * amu_over_electron_mass;
  p.charge_to_mass = q * electron_charge_to_mass / (A * amu_over_electron_mass);
  if (state.ray_options.print_level >= 1) {
    const std::string text = fio::write("('Particle has mass number (atomic weight)',1P,E10.3)", A) + "\n" +
                             fio::write("('charge number ',1P,E10.3)", q);
    session.units.write(channel::info_box, text);
    if (state.general.output_headers != 0) session.units.write(channel::ray_output, text);
  }
  p.variable_mass = 0;
  p.charge_sign = q >= 0.0 ? 1.0 : -1.0;
  p.mass_number = A;
  state.particle_constants.charge_number = q;
}

bool image_forces_conflict(const Run3DState& state) {
  const char letter = state.voltages.time_dependence_letter;
  return state.switches.neumann_present != 0 || state.charge_options.improve_inverse != 0 || letter == 's' ||
         letter == 't' || state.switches.near_axis_option != 0 || state.ray_options.ray_method_letter == 'm' ||
         state.values.reflection_symmetry[3] != 0 || state.particle.variable_mass == 1;
}

// The particle factors of the Child, Langmuir and field-emission laws, for
// the magnitude m of the charge-to-mass ratio (C/kg).
void set_cathode_factors(Run3DState& state) {
  ParticleSettings& p = state.particle;
  const double m = std::abs(p.charge_to_mass);
  p.cathode_factor_1 = 1.0 / (coulomb_factor * 28.274337);
  p.cathode_factor_2 = std::sqrt(2.0 * m) * p.cathode_factor_1 * 1000.0;
  p.cathode_factor_3 = 266036.12 * std::pow(m, -0.25) / 31.622776601683793;
  p.cathode_factor_4 = std::sqrt(6.28318 / m);
  p.charge_sign = state.particle_constants.charge_number >= 0.0 ? 1.0 : -1.0;
}

void read_energy_line(Session& session, Run3DState& state) {
  std::string line = read_input_line(session, state, 120);
  const bool x_in_column_3 = column(line, 3) == 'x' || column(line, 3) == 'X';
  // The letter x keeps rays whose first step ends at a very small kinetic
  // energy, in both forms of the line.
  state.particle.energy_check_off = x_in_column_3 ? 1 : 0;
  std::string rest;
  PARSE_STRING(session, line, 1, rest);
  if (column(line, 1) != 't') {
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
    set_electron(state, 0);
  } else if (kind == "co") {
    read_charge_and_mass(session, state);
  } else {
    set_electron(state, 1);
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

  if (std::abs(p.charge_to_mass) > 1.0) set_cathode_factors(state);

  read_energy_line(session, state);
}

}  // namespace tyx::mainpr
