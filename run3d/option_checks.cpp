/*
 * Reads, checks and stores the focus and particle options of a run, ending the run with a message
 * box when a value cannot be used. A ray range or a mass is checked before it is stored or divided
 * by, so the setters themselves test nothing. The cathode factors are derived from the
 * charge-to-mass ratio and the charge number, so a particle must have been set before they are
 * formed.
 */
#include "run3d/option_checks.hpp"

#include <algorithm>
#include <cmath>

#include "common/constants.hpp"
#include "common/fortran_format.hpp"
#include "run3d/input_lines.hpp"

namespace tyx::mainpr {

// Gaps are allowed, overlaps are not. With n = 10 and a previous group ending at 4, the range 7 to
// 10 passes and leaves rays 5 and 6 ungrouped, while 4 to 6 and 5 to 11 fail.
bool range_is_valid(int first, int last, int previous_last, int n) {
  return first > previous_last && first <= last && last <= n;
}

void check_focus_range(Session& session, MessageLines& lines, int first, int last, int previous_last, int n) {
  if (range_is_valid(first, last, previous_last, n)) return;
  stop_with_message(session, lines,
                    fio::write("('The range of rays to be focussed is',I7,' to',I7/"
                               "'One of these numbers is incorrect.'/"
                               "'Does the range overlap another range?'/"
                               "'Or is the second number too large?'/"
                               "'Search for \"focussing...\" in the Help menu.')",
                               first, last));
}

void read_free_groups(Session& session, MessageLines& lines, FocusSettings& f, int n) {
  // Starting from 0 makes the first group begin at ray 1 or later; with n = 0 no line is read and
  // the settings stay as they were.
  int previous_last = 0;
  int count = 0;
  // The loop must end: an accepted group ends beyond the one before it and not beyond n, so the
  // last ray climbs to n or the run stops.
  while (previous_last != n) {
    int first = 0;
    int last = 0;
    read_input_values(session, lines, first, last);
    check_focus_range(session, lines, first, last, previous_last, n);
    // Tested before the group is stored, so nothing is written past the last slot.
    if (++count > FocusSettings::max_groups) {
      stop_with_message(session, lines,
                        "The maximum number of multiple focus points is 20\n"
                        "when the points are free focus points.\n"
                        "Search for \"focussing...\" in the Help menu.");
    }
    f.group_first(count) = first;
    f.group_last(count) = last;
    f.group_count = count;
    previous_last = last;
  }
}

void warn_of_few_iterations(Session& session, MessageLines& lines, int variable_count, bool pause) {
  const std::string text =
      fio::write("('The maximum number of iterations for focusing that has ','been'/"
                 "'chosen is less than twice the number of variable ','voltages, ',I4/"
                 "'In general this is not recommended.'/"
                 "'(This pause message disappears at low printing levels.)'/"
                 "'Search for \"focus...\" in the Help menu.')",
                 variable_count);
  if (pause) {
    warn_with_message(session, lines, text);
    return;
  }
  // Without the pause a unit that is not open is passed over.
  for (int unit : {channel::info_box, channel::ray_output}) {
    if (session.units.is_open(unit)) session.units.write(unit, text);
  }
}

void check_stop_plane(Session& session, MessageLines& lines, int stop_at_plane, int stop_plane, int plane_count) {
  // The plane number matters only when the switch is 1. With no test planes every number is then
  // refused.
  if (stop_at_plane != 1 || (stop_plane >= 1 && stop_plane <= plane_count)) return;
  stop_with_message(session, lines,
                    fio::write("('The test plane at which rays are to be stopped, number',I4,','/"
                               "'is not one of the',I3,' test planes.')",
                               stop_plane, plane_count));
}

bool read_voltage_limit(Session& session, MessageLines& lines, VoltageLimit& v, std::string& line, int top,
                        double reference_voltage) {
  line = read_input_line(session, lines, 77);
  v.kind = line.substr(0, 5);
  // The match is case-sensitive. On false, the kind and the caller's line have already been
  // overwritten, but the three numbers have not.
  if (v.kind != "upper" && v.kind != "lower") return false;
  read_line_values(session, lines, columns(line, 6, 77), v.voltage, v.limit, v.penalty);
  // The size of the focus reads the voltage of this number.
  const double number = std::trunc(v.voltage);
  if (!(number >= 1.0 && number <= top)) {
    // The clamp keeps the number within the seven characters of the I7 field, minus sign included,
    // and within the range of an int.
    const int shown = static_cast<int>(std::clamp(number, -999999.0, 9999999.0));
    stop_with_message(session, lines,
                      fio::write("('The voltage number of a voltage constraint for focussing',I7/"
                                 "'is out of range: it must be from 1 to',I4)",
                                 shown, top));
  }
  // A voltage number typed as 3 is kept as 3.01, which still truncates to 3 after a small rounding
  // error.
  v.voltage += 0.01;
  // From here the limit is relative to the reference: 500 with a reference of 100 is stored as
  // 400.
  v.limit -= reference_voltage;
  return true;
}

void check_variable_mass_secondaries(Session& session, MessageLines& lines, std::string_view particle_kind,
                                     int secondary_species_differs) {
  if (particle_kind != "va" || secondary_species_differs != 1) return;
  stop_with_message(session, lines,
                    "The variable mass option is not allowed if the mass and charge\n"
                    "of the secondaries are different from those of the primaries.");
}

void set_electron(ParticleSettings& p, ParticleConstants& c, int variable_mass) {
  p.charge_to_mass = -electron_charge_to_mass;
  c.charge_number = -1.0;
  c.particle_mass = electron_mass;
  p.mass_number = electron_mass_number;
  p.variable_mass = variable_mass;
  p.charge_sign = -1.0;
}

// A is in atomic mass units, so the ratio of the amu to the electron mass converts it. For
// example, q = 2 with A = 4 gives half the charge-to-mass ratio of q = 1 with A = 1. A zero charge
// counts as positive.
void set_particle(ParticleSettings& p, ParticleConstants& c, double q, double A) {
  c.particle_mass = electron_mass * A * amu_over_electron_mass;
  p.charge_to_mass = q * electron_charge_to_mass / (A * amu_over_electron_mass);
  p.variable_mass = 0;
  p.charge_sign = q >= 0.0 ? 1.0 : -1.0;
  p.mass_number = A;
  c.charge_number = q;
}

void read_charge_and_mass(Session& session, MessageLines& lines, ParticleSettings& p, ParticleConstants& c,
                          int printing_level, int output_headers) {
  double q = 0.0;
  double A = 0.0;
  read_input_values(session, lines, q, A);
  // This must come before set_particle, which divides by A.
  if (std::abs(A) < 1e-10) stop_with_message(session, lines, "Mass of particle is zero.");
  set_particle(p, c, q, A);
  if (printing_level >= 1) {
    const std::string text = fio::write("('Particle has mass number (atomic weight)',1P,E10.3)", A) + "\n" +
                             fio::write("('charge number ',1P,E10.3)", q);
    session.units.write(channel::info_box, text);
    if (output_headers != 0) session.units.write(channel::ray_output, text);
  }
}

// The ratio must not be zero, since two factors grow without bound as it falls. At equal charge, a
// particle four times heavier has the second factor halved, the third multiplied by about 1.41 and
// the fourth doubled; the first does not depend on the particle.
void set_cathode_factors(ParticleSettings& p, const ParticleConstants& c) {
  const double m = std::abs(p.charge_to_mass);
  p.cathode_factor_1 = 1.0 / (coulomb_factor * 28.274337);
  p.cathode_factor_2 = std::sqrt(2.0 * m) * p.cathode_factor_1 * 1000.0;
  p.cathode_factor_3 = 266036.12 * std::pow(m, -0.25) / 31.622776601683793;
  p.cathode_factor_4 = std::sqrt(6.28318 / m);
  // The magnitude taken above has lost the sign, so it comes from the charge number.
  p.charge_sign = c.charge_number >= 0.0 ? 1.0 : -1.0;
}

}  // namespace tyx::mainpr
