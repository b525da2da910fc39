// The checks and settings of the run options that both run drivers (tyx3d
// and tyx2d) make in the same way: the ray ranges of the focus groups, the
// stop plane, the voltage constraints of the focus optimisation, and the
// particle of a run with the factors of its emission laws. Library
// run3d_core, on common and records3d only.
#pragma once

#include <string>
#include <string_view>

#include "common/message_lines.hpp"
#include "common/session.hpp"
#include "records3d/particle_records.hpp"
#include "records3d/ray_option_records.hpp"

namespace tyx::mainpr {

// A group of rays first..last, after a group that ended at ray
// `previous_last`, in the rays 1 to n: the groups ascend without
// overlapping and none goes beyond ray n.
bool range_is_valid(int first, int last, int previous_last, int n);

// The free or given centres of a group first..last of the rays 1 to n
// after a group that ended at `previous_last`: a wrong range stops the run
// ("The range of rays to be focussed is" ... "Does the range overlap
// another range?").
void check_focus_range(Session& session, MessageLines& lines, int first, int last, int previous_last, int n);

// The free centres of groups of the rays 1 to n: one line "first last" per
// group until a group ends at ray n, each checked by `range_is_valid`; at
// most `FocusSettings::max_groups` groups. Stops the run on a wrong range or
// a 21st group.
void read_free_groups(Session& session, MessageLines& lines, FocusSettings& f, int n);

// The warning of a focus iteration limit below twice the number of
// variables: a pause box when `pause`, else the information box and the
// ray output file only.
void warn_of_few_iterations(Session& session, MessageLines& lines, int variable_count, bool pause);

// Rays that end at a test plane end at one of the `plane_count` planes:
// the tracer indexes the planes with the number. Stops the run otherwise.
void check_stop_plane(Session& session, MessageLines& lines, int stop_at_plane, int stop_plane, int plane_count);

// A voltage constraint line of the focus optimisation: its first 5
// characters the kind ("upper" or "lower"), then the voltage number, the
// limit and the penalty. `line` receives the line as read. False, with
// nothing else read, when the kind is neither (the caller's message);
// otherwise a voltage number outside 1 to `top` stops the run, the number
// is stored plus 0.01 and the limit less `reference_voltage`.
bool read_voltage_limit(Session& session, MessageLines& lines, VoltageLimit& v, std::string& line, int top,
                        double reference_voltage);

// The particles of the particle line: the electron (its variable-mass
// switch as given), and a particle of charge number q and mass number A
// (|A| at least 1e-10: the caller stops the run before).
void set_electron(ParticleSettings& p, ParticleConstants& c, int variable_mass);
void set_particle(ParticleSettings& p, ParticleConstants& c, double q, double A);

// The particle line "va" (electrons of variable mass) is refused with
// secondaries of their own mass and charge (crossing letter S): the
// tracer would not know which particle a primary ray is.
void check_variable_mass_secondaries(Session& session, MessageLines& lines, std::string_view particle_kind,
                                     int secondary_species_differs);

// The charge-and-mass line of "co" read and set: a mass number below 1e-10
// stops the run with "Mass of particle is zero."; from printing level 1 the
// particle goes to the information box and, with `output_headers`, the ray
// output file.
void read_charge_and_mass(Session& session, MessageLines& lines, ParticleSettings& p, ParticleConstants& c,
                          int printing_level, int output_headers);

// The particle factors of the Child, Langmuir and field-emission laws, for
// the magnitude of the charge-to-mass ratio (above 1 C/kg), and the charge
// sign again from the charge number.
void set_cathode_factors(ParticleSettings& p, const ParticleConstants& c);

}  // namespace tyx::mainpr
