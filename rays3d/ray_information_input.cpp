#include "rays3d/ray_information_input.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <string_view>

#include "common/constants.hpp"
#include "common/count_limits.hpp"
#include "common/fortran_format.hpp"
#include "geometry3d/data_line_helpers.hpp"
#include "geometry3d/format_error_report.hpp"
#include "rays3d/ray_set_lines.hpp"

namespace tyx {

namespace {

constexpr std::array<std::string_view, 15> set_keywords{"set", "rep", "dis", "cyl", "rec", "coe", "the", "us1",
                                                        "fie", "us2", "ext", "zer", "ite", "non", "***"};

struct PulsedForm {
  std::string_view pulsed;
  std::string_view plain;
};
constexpr std::array<PulsedForm, 10> pulsed_forms{{{"Pyl", "cyl"},
                                                   {"Pet", "set"},
                                                   {"Phe", "the"},
                                                   {"Pie", "fie"},
                                                   {"Pxt", "ext"},
                                                   {"Per", "zer"},
                                                   {"Ps1", "us1"},
                                                   {"Ps2", "us2"},
                                                   {"Pec", "rec"},
                                                   {"Pwn", "own"}}};

// The particle counts as a non-electron beyond these differences.
constexpr double electron_mass_tolerance = 1.0e-33;  // kg
constexpr double electron_charge_tolerance = 0.001;
// Energies are total energies when the assumed initial potential is below this (V).
constexpr double kinetic_energy_potential = 1.0e9;
// Boltzmann's constant over the elementary charge, in K per eV.
constexpr double kelvin_per_electronvolt = 11604.4;
constexpr double smallest_current_density = 1.0e-7;  // mA/mm^2
constexpr double largest_damping = 0.98;
constexpr int max_segments = 3000;

bool is_one_of(std::string_view keyword, std::initializer_list<std::string_view> words) {
  return std::find(words.begin(), words.end(), keyword) != words.end();
}

// ---- the keyword line -------------------------------------------------------

std::string plain_keyword(std::string_view pulsed) {
  for (const PulsedForm& f : pulsed_forms) {
    if (f.pulsed == pulsed) return std::string(f.plain);
  }
  return std::string(pulsed);
}

// The pulsed form of a keyword line: the pulse length (ms) follows.
void read_pulse_length(Session& session, RayPassState& p) {
  p.pulsed_beam = 1;
  read_ray_set_values(session, p, p.pulse_length);
  if (p.pulse_length < 1.0e-11) stop_ray_pass(session, "The pulse length cannot be less than 1E-11 ms.");
  p.pulse_start_time = 0.0;
}

// The sub-keys of a fie or ext line in columns 25-26, with their number in
// columns 27-80; a us2 line clears them.
void read_field_sub_keys(Session& session, TracerRecords& r, const std::string& line) {
  CathodeData& c = r.cathode;
  const std::string& keyword = r.pass.set_keyword;
  if (keyword == "fie" || keyword == "us2") {
    c.field_distance_option = {};
    c.added_start_energy = {};
    c.fixed_start_energy = {};
  } else if (keyword == "ext") {
    c.field_distance_option = {};
  } else {
    return;
  }
  if (keyword == "us2") return;
  const std::string key = line_columns(line, 25, 26);
  KeyedValue* option = nullptr;
  if (key == "xm") option = &c.field_distance_option;
  if (keyword == "fie" && key == "xa") option = &c.added_start_energy;
  if (keyword == "fie" && key == "xs") option = &c.fixed_start_energy;
  if (option == nullptr) return;
  read_field_values(session, r.pass, line_columns(line, 27, 80), option->value);
  option->on = 1;
}

// The starting plane of a disc, cylinder or rectangular beam.
void read_starting_plane(Session& session, TracerRecords& r, const std::string& line) {
  RayPassState& p = r.pass;
  if (!is_one_of(p.set_keyword, {"dis", "cyl", "rec"})) return;
  const char axis = line_column(line, 5);
  if (axis == 'x' || axis == 'y' || axis == 'z') {
    p.axis_letter = axis;
    read_field_values(session, p, line_columns(line, 7, 80), p.plane_position);
  } else {
    p.axis_letter = ' ';
  }
  if (p.set_keyword == "rec" && (p.axis_letter == 'x' || p.axis_letter == 'y' || p.ray_symmetries[3] != 0)) {
    stop_ray_pass(session,
              "A rectangular beam can only start from a z plane\n"
              "and x=y symmetry is not allowed.");
  }
}

// The number in columns 1-2 of a line squeezed to its first non-blank
// character.
int leading_number(Session& session, const RayPassState& p, std::string& line) {
  std::string rest;
  PARSE_STRING(session, line, 1, rest);
  int n = 0;
  read_field_values(session, p, line_columns(line, 1, 2), n);
  return n;
}

// The colour line: a count, then that many colour numbers (1 to 16), each
// of one or two digits followed by a blank. They replace the ray colour
// rotation of the plots (recycle number `ray[0]`, rotation `ray[1..]`).
void read_colour_line(Session& session, TracerRecords& r) {
  constexpr int highest_colour = 16;
  const RayPassState& p = r.pass;
  RayColours& colours = r.ray_colours;
  std::string line = read_ray_set_line(session, p);
  const int n = leading_number(session, p, line);
  if (n < 1) {
    colours.ray[0] = 1;
    colours.ray[1] = 0;
    return;
  }
  const int count = std::min(n, RayColours::rotation_length);
  std::array<int, RayColours::rotation_length> rotation{};
  for (int j = 0; j < count; ++j) {
    line = padded_text(std::string_view(line).substr(std::min<std::size_t>(2, line.size())), ray_line_length);
    const int colour = leading_number(session, p, line);
    if (colour < 1 || colour > highest_colour) {
      stop_ray_pass(session, "The colour number must be in the range 1 to 16");
    }
    rotation[static_cast<std::size_t>(j)] = colour;
  }
  colours.ray[0] = count;
  std::copy(rotation.begin(), rotation.begin() + count, colours.ray.begin() + 1);
}

// ---- the sets ----------------------------------------------------------------

bool particle_is_electron(const TracerRecords& r) {
  return std::abs(r.particle_constants.particle_mass - electron_mass) <= electron_mass_tolerance &&
         std::abs(r.particle_constants.charge_number + 1.0) <= electron_charge_tolerance;
}

bool total_energies(const TracerRecords& r) { return r.particle.energy_potential < kinetic_energy_potential; }

void stop_for_total_energies(Session& session) {
  stop_ray_pass(session,
            "For cathode and zero initial kinetic energy options,\n"
            "energies must be entered as kinetic energies.\n"
            "Search for \"cathode...\" and \"kinetic...\"\n"
            "in the Help menu.");
}

// The inaccuracy of potentials and fields a cathode needs: a tenth of the
// pass's for thermionic emission, else the smallest allowed one. The value
// before the change is kept for the rays and for the end of the pass.
void tighten_field_inaccuracy(TracerRecords& r, bool thermionic) {
  GeneralOptions& g = r.general;
  const double smallest = g.smallest_inaccuracy * g.inaccuracy_factor;
  g.pass_potential_inaccuracy = g.potential_inaccuracy;
  g.potential_inaccuracy = thermionic ? std::max(0.1 * g.potential_inaccuracy, smallest) : smallest;
}

void cathode_set(Session& session, TracerRecords& r, RaySetSources& sources) {
  RayPassState& p = r.pass;
  CathodeData& c = r.cathode;
  const std::string keyword = p.set_keyword;
  const bool thermionic = is_one_of(keyword, {"the", "us1", "zer"});
  const bool field = is_one_of(keyword, {"fie", "us2"});
  const bool zer = keyword == "zer";

  if (zer && total_energies(r)) stop_for_total_energies(session);

  c.cathode_kind[cathode::active] = 1;
  if (thermionic) c.cathode_kind[cathode::thermionic] = 1;
  if (field) c.cathode_kind[cathode::field] = 1;
  if (zer) c.zero_energy_set = 1;

  // The data file of a user law: named before the plug-in is loaded for
  // us1, after it for us2.
  if (keyword == "us1") {
    c.user_cathode_law[cathode::thermionic_law] = 1;
    r.cathode_user.name = word_of(read_ray_set_line(session, p, 128), 128);
    sources.LOADCATHODE(session, r);
  } else if (keyword == "us2") {
    c.user_cathode_law[cathode::field_law] = 1;
    sources.LOADCATHODE(session, r);
    r.cathode_user.name = word_of(read_ray_set_line(session, p, 128), 128);
  }

  if (thermionic) c.cathode_kind[cathode::field] = 0;
  if (field) c.cathode_kind[cathode::thermionic] = 0;

  if (p.pass_count >= 1) {
    stop_ray_pass(session,
              "Rays starting at a cathode can only be called\n"
              "as the first set of rays");
  }

  // Room for the virtual cathode segments behind the real ones.
  if ((keyword == "the" || keyword == "us1") && r.segment_count < max_segments) {
    const std::size_t first = static_cast<std::size_t>(std::max(r.segment_count, 0));
    std::fill(r.segment_charges.begin() + static_cast<std::ptrdiff_t>(std::min(first, r.segment_charges.size())),
              r.segment_charges.end(), 0.0);
  }

  if (!zer && r.test_planes.test_plane_count < 2) {
    stop_ray_pass(session,
              "For calculations involving a cathode at least two test\n"
              "planes must be defined, the first to test the cathode\n"
              "and the second at the focal plane to collect results.\n"
              "Go to \"Test planes\" in the data-builder menu.\n"
              "Search for \"cathode, test plane...\" in the Help menu.");
  }

  const bool field_or_schottky = field || keyword == "ext";
  if (field_or_schottky && r.ray_options.ray_method_letter == 'm') {
    r.ray_options.ray_method_letter = 'd';
    const std::string note = std::string("Ray tracing method has been changed from\n") +
                             (field ? "mesh to direct for a field emission cathode"
                                    : "mesh to direct for an extended Schottky cathode");
    session.units.write(channel::info_box, note);
    if (r.general.output_headers == 1 && session.units.is_open(channel::ray_output)) {
      session.units.write(channel::ray_output, note);
    }
  }

  if (keyword == "ext" && !particle_is_electron(r)) {
    stop_ray_pass(session, "Particles must be electrons for extended Schottky emission");
  }

  if (total_energies(r)) stop_for_total_energies(session);

  if (field_or_schottky) {
    c.emission_constants = {0.0012, 6830900.0, 0.0015414, 9.7596e-8};
    if (field && !particle_is_electron(r)) {
      const double q = r.particle_constants.charge_number;
      const double mass_ratio = std::sqrt(r.particle_constants.particle_mass / electron_mass);
      c.emission_constants[1] = -(1.0 / q) * mass_ratio * 6830900.0;
      c.emission_constants[2] = q * q * q * 0.0015414;
      c.emission_constants[3] = 9.7596e-8 * q / mass_ratio;
    }
  }

  tighten_field_inaccuracy(r, keyword == "the" || keyword == "us1");

  sources.CATHODE_TRAJ(session, r);

  if (thermionic) {
    p.current_factor = 1.0;
    p.set_total_current = 0.0;
  }
  if (zer) {
    // The rays of a zer set are traced as an ordinary set.
    c.cathode_kind[cathode::active] = 0;
    c.cathode_kind[cathode::thermionic] = 0;
  } else if (r.focus.focus_trial_flag < 0) {
    r.focus.focus_trial_flag = 1;
  }
}

// The damping constant of an iteration: negative values become 0, values
// above 0.98 become 0.98 with a warning.
double checked_damping(Session& session, double damping) {
  if (damping < 0.0) return 0.0;
  if (damping > 1.0) {
    warn_ray_pass(session,
         "Warning\n"
         "The damping constant cannot be > 1.\n"
         "It has been reset to 0.98.");
    return largest_damping;
  }
  if (damping > largest_damping) {
    warn_ray_pass(session,
         "Warning\n"
         "The damping constant cannot be > 0.98.\n"
         "It has been reset to 0.98.");
    return largest_damping;
  }
  return damping;
}

// ite: the iteration of the cathode set before it. The iteration line is
// read at the ite line only; every pass of the iteration tightens the field
// inaccuracy again. An extended Schottky cathode, of neither kind, is
// iterated as a field-kind one (damping constant and iteration count).
void iterate_cathode(Session& session, TracerRecords& r) {
  RayPassState& p = r.pass;
  CathodeData& c = r.cathode;
  if (c.cathode_kind[cathode::active] == 0) {
    stop_ray_pass(session,
              "Iterative space_charge calculation can only\n"
              "be used when there is a cathode.\n"
              "Or have you interrupted a focus iteration?");
  }
  p.previous_total_current = p.set_total_current;
  const bool thermionic = c.cathode_kind[cathode::thermionic] != 0;

  if (p.last_pass == ray_pass::no_iteration) {
    double damping = 0.0;
    int n = 0;
    if (thermionic) {
      if (c.richardson_work_function >= 0.001) {
        read_ray_set_values(session, p, c.richardson_constant, damping, n);
        const double T = c.cathode_temperature;
        const double W = c.richardson_work_function;
        const double A = c.richardson_constant;
        c.maximum_current_density = std::exp(-W * kelvin_per_electronvolt / T) * T * T * A * 10.0;
      } else {
        read_ray_set_values(session, p, c.maximum_current_density, damping, n);
      }
      c.maximum_current_density = std::abs(c.maximum_current_density);
      if (c.maximum_current_density <= smallest_current_density) {
        stop_ray_pass(session,
                  "Maximum cathode current density must be greater than 0.0000001mA/sqmm\n"
                  "(because of overflow problems with the langmuir calculations)");
      }
      c.maximum_current_density *= r.particle.charge_sign;
      // The rays of the set start with the currents of the new density.
      const double scale = c.maximum_current_density / c.cathode_current_density;
      for (int i = 1; i <= p.set_ray_count; ++i) p.ray_source_table(8, i) *= scale;
      c.cathode_current_density = c.maximum_current_density;
    } else {
      read_ray_set_values(session, p, damping, n);
    }
    // The count is checked as read: the last pass it gives must stay below
    // the mark of a set without iterations.
    if (n < 0 || n > most_set_iterations || p.pass_count + n - 1 >= ray_pass::no_iteration) {
      report_number_out_of_range(session, set_iterations_limit_text, p.input_unit);
    }
    if (r.switches.special_stochastic != 0) r.stochastic_start = n;
    c.damping_constant = checked_damping(session, damping);
    p.last_pass = p.pass_count + n - 1;
    p.current_factor = 1.0;
  }

  tighten_field_inaccuracy(r, thermionic);
}

[[noreturn]] void wrong_letters_stop(Session& session, const RayPassState& p) {
  const std::string text =
      "Wrong letters for type of ray information\n"
      "ie not: set, rep(eat), ite(rate), dis(c), coe(fficients),\n"
      "the(rmionic), fie(ld emission), ext(ended Schottky)\n"
      "or zer(o initial kinetic energy).\n"
      "\n"
      "Have you stopped the rays during an iteration?\n"
      "\n"
      "Search for \"ray information...\" in the Help menu.";
  MessageLines lines;
  CLEAR_S(lines);
  write_message_everywhere(session, lines, text);
  lines.set(9, "Last 2 data lines are:");
  // The line before the keyword line and the keyword line itself.
  session.units.backspace(p.input_unit);
  session.units.backspace(p.input_unit);
  for (int k = 10; k <= 11; ++k) {
    std::string record;
    if (session.units.read_record(p.input_unit, record) != fio::IoStat::ok) record.clear();
    lines.set(k, padded_text(record, 80));
  }
  STOP_MESSAGE2(session, lines);
}

void dispatch_set(Session& session, TracerRecords& r, RaySetSources& sources) {
  RayPassState& p = r.pass;
  const std::string& keyword = p.set_keyword;
  if (keyword == "rep") {
    if (p.pass_count == 0) stop_ray_pass(session, "Cannot repeat rays before first set of rays!");
    read_ray_set_values(session, p, p.current_factor);
    p.set_total_current = 0.0;
  } else if (keyword == "dis" || keyword == "cyl") {
    sources.ROUND_BEAM(session, r);
    p.current_factor = 1.0;
    p.set_total_current = 0.0;
  } else if (keyword == "rec") {
    sources.RECTANGULAR_BEAM(session, r);
    p.current_factor = 1.0;
    p.set_total_current = 0.0;
  } else if (keyword == "coe") {
    if (p.pass_count != 0) stop_ray_pass(session, "Cannot evaluate lens coefficients during a space-charge iteration.");
    p.set_ray_count = 2;
    sources.LENS_TRAJ(session, r);
    if (total_energies(r)) {
      stop_ray_pass(session,
                "For coefficients option, energies must be\n"
                "entered as kinetic energies.\n"
                "Search for \"coefficients...\" and \"kinetic...\"\n"
                "in the Help menu.");
    }
    p.current_factor = 0.0;
    p.set_total_current = 0.0;
  } else if (keyword == "set") {
    if (p.pass_count != 0 && r.cathode.cathode_kind[cathode::active] != 0) {
      stop_ray_pass(session,
                "Cannot have new set of rays during\n"
                "a space-charge iteration with a cathode.");
    }
    if (p.pass_count == 0 && r.focus.focus_run == 0) p.set_ray_count = 0;
    p.set_total_current = 0.0;
    p.ray_line_current_sum = 0.0;
  } else if (is_one_of(keyword, {"the", "us1", "fie", "us2", "ext", "zer"})) {
    cathode_set(session, r, sources);
  } else if (keyword == "ite") {
    iterate_cathode(session, r);
  } else if (r.switches.reuse_previous_rays == 0) {
    wrong_letters_stop(session, p);  // non, ***
  }
}

}  // namespace

bool is_set_keyword(std::string_view keyword) {
  return std::find(set_keywords.begin(), set_keywords.end(), keyword) != set_keywords.end();
}

void read_ray_information(Session& session, TracerRecords& r, RaySetSources& sources) {
  RayPassState& p = r.pass;
  if (p.last_pass != ray_pass::no_iteration) {
    p.set_keyword = "ite";
    dispatch_set(session, r, sources);
    return;
  }

  std::string line = read_keyword_line(session, p);
  std::string keyword = line_columns(line, 1, 3);
  if (line_column(line, 1) == 'P') {
    keyword = plain_keyword(keyword);
    read_pulse_length(session, p);
  }
  // Lines that are not a keyword line are passed over, without looking for
  // a pulsed form or an own line in them.
  while (!is_set_keyword(keyword)) {
    line = read_ray_set_line(session, p);
    keyword = line_columns(line, 1, 3);
  }
  p.set_keyword = keyword;

  if (p.pulsed_beam == 1 && r.ray_options.ray_method_letter == 'm') {
    stop_ray_pass(session,
              "The pulsed-beam option cannot be used with \n"
              "the mesh method for potentials and fields.\n"
              "The direct method must be used.");
  }
  if (line_column(line, 5) == 'n' && line_column(line, 4) != 'i') p.last_pass = 0;
  read_field_sub_keys(session, r, line);
  read_starting_plane(session, r, line);
  if (!is_one_of(keyword, {"rep", "ite", "non", "***"}) && line_columns(line, 21, 23) == "col") {
    read_colour_line(session, r);
  }
  dispatch_set(session, r, sources);
}

}  // namespace tyx
