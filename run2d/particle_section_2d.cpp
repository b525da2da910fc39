// The particle section of tyx2d's input data file: the particle line ("el"
// electron, "co" another particle with a line of charge number and mass
// number, "va" electrons of variable mass, whose charge and mass come with
// each ray), found among the lines after the focus section, and the energy
// line (kinetic energies, or 't' total energies with the potential at which
// the particles would be at rest).
#include <cmath>
#include <string>

#include "geometry3d/data_line_helpers.hpp"
#include "run2d/mainpr_phases_2d.hpp"
#include "run3d/input_lines.hpp"
#include "run3d/option_checks.hpp"

namespace tyx::run2d {

namespace {

// The first line whose first two characters are "el", "co" or "va"; the
// lines before it are passed over.
std::string find_particle_line(Session& session, Run2DState& state) {
  std::string record;
  while (session.units.read_record(channel::input_data, record) == fio::IoStat::ok) {
    const std::string kind = columns(record, 1, 2);
    if (kind == "el" || kind == "co" || kind == "va") return kind;
  }
  stop_with_message(session, state.message_lines,
                    "Cannot find a line that starts with el or co or va\n"
                    "Search for \"masses\" in the Help menu.");
}

void read_energy_line(Session& session, Run2DState& state) {
  std::string line = read_input_line(session, state.message_lines, line_buffer_length);
  ParticleSettings& p = state.particle;
  const bool x_in_column_3 = column(line, 3) == 'x';
  p.energy_check_off = x_in_column_3 ? 1 : 0;
  std::string rest;
  PARSE_STRING(session, line, 1, rest);
  if (column(line, 1) != 't') {
    p.energy_potential = 1.0e10;
    return;
  }
  read_line_values(session, state.message_lines, x_in_column_3 ? columns(line, 4, line.size()) : rest,
                   p.energy_potential);
}

}  // namespace

void particle_section(Session& session, Run2DState& state) {
  MessageLines& lines = state.message_lines;
  ParticleSettings& p = state.particle;
  ParticleConstants& c = state.particle_constants;
  const std::string kind = find_particle_line(session, state);
  mainpr::check_variable_mass_secondaries(session, lines, kind, state.secondary_limits.secondary_species_differs);
  if (kind == "el") {
    mainpr::set_electron(p, c, 0);
  } else if (kind == "co") {
    mainpr::read_charge_and_mass(session, lines, p, c, state.printing_level, state.general.output_headers);
  } else {
    // Variable mass keeps the mass number of the run.
    const double mass_number = p.mass_number;
    mainpr::set_electron(p, c, 1);
    p.mass_number = mass_number;
    if (state.rays.step_region_letter == 'n') {
      stop_with_message(session, lines,
                        "Cannot use the variable mass option together with the \n"
                        "option to change step lengths according to the energy.");
    }
  }
  if (state.secondary_limits.secondary_species_differs != 0) {
    p.primary_mass_number = p.mass_number;
    p.primary_charge_number = c.charge_number;
  }
  if (std::fabs(p.charge_to_mass) > 1.0) mainpr::set_cathode_factors(p, c);
  read_energy_line(session, state);
}

}  // namespace tyx::run2d
