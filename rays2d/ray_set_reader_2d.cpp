// The set reader of tyx2d's tracer: the per-call set-up, the keyword line
// of a ray set with its pulsed form and option columns, the colour line, the
// checks and source routines of each keyword, and the start values of each
// ray (a line of an individual set, or the start table of a generated one).
#include <algorithm>
#include <cmath>
#include <string_view>
#include <utility>

#include "common/constants.hpp"
#include "common/fortran_format.hpp"
#include "fields2d/accuracy_thresholds.hpp"
#include "geometry3d/data_line_helpers.hpp"
#include "rays2d/beam_sources_2d.hpp"
#include "rays2d/cathode_start_2d.hpp"
#include "rays2d/set_tracer_2d.hpp"
#include "rays3d/ray_set_lines.hpp"

namespace tyx::rays2d {

namespace {

constexpr std::array<std::string_view, 13> ray_set_keywords{"set", "bea", "the", "fie", "ext", "coe", "zer",
                                                            "us1", "us2", "non", "ite", "***", "rep"};
// The first ten set keywords. For "ite", "***" and "rep" the colours already in the records stay
// in force.
constexpr std::array<std::string_view, 10> colour_keywords{"set", "bea", "the", "fie", "ext",
                                                           "coe", "zer", "us1", "us2", "non"};

template <std::size_t N>
bool listed(const std::array<std::string_view, N>& words, std::string_view w) {
  // An exact, case-sensitive match, so "Set" is not found.
  return std::find(words.begin(), words.end(), w) != words.end();
}

// The colours of the set's rays from the colour line.
void read_colour_line(Session& session, RaySetRecords& rec) {
  // Reads one line: the count, then that many colours, each taken from the first two columns after
  // the line has been shifted.
  std::string line = read_ray_set_line(session, rec.pass);
  std::string rest;
  PARSE_STRING(session, line, 1, rest);
  int n = 0;
  read_field_values(session, rec.pass, line.substr(0, 2), n);
  // A count of zero or less draws the whole set in colour 0.
  if (n <= 0) {
    rec.colour_count = 1;
    rec.colours.fill(0);
    return;
  }
  // Colours listed beyond the sixteenth are ignored.
  n = std::min(n, 16);
  rec.colour_count = n;
  for (int k = 0; k < n; ++k) {
    // Drops the two columns just read. The min keeps substr from throwing on a short line, and the
    // padding restores the full length for the next parse.
    line = padded_text(line.substr(std::min<std::size_t>(2, line.size())), ray_line_length);
    PARSE_STRING(session, line, 1, rest);
    int colour = 0;
    read_field_values(session, rec.pass, line.substr(0, 2), colour);
    if (colour < 0 || colour > 15) stop_ray_pass(session, "The colour number must be in the range 0 to 15");
    rec.colours[static_cast<std::size_t>(k)] = colour;
  }
}

// The box of the electrodes of a call, in the plane of the system (x for r
// or x, y = 0): the segments' ends, mirrored in the planes of symmetry (r or
// x = 0 with `reflect_r`, z = 0 with `reflect_z`); a rotationally symmetric
// system (`geometry_kind` 'c') reaches from -r to r.
SpaceBox electrode_box_2d(const std::vector<SegmentEnds2D>& segments, int reflect_r, int reflect_z,
                          char geometry_kind) {
  const unsigned symmetric = geometry_kind == 'c' ? 1u : 0u;
  SpaceBox box;
  for (const SegmentEnds2D& s : segments) {
    for (const auto& [r, z] : {std::pair{s.r1, s.z1}, std::pair{s.r2, s.z2}}) {
      box.take(r, 0.0, z, symmetric);
      if (reflect_r != 0) box.take(-r, 0.0, z, symmetric);
      if (reflect_z != 0) box.take(r, 0.0, -z, symmetric);
      // With both reflections an end at (5, 20) also enters as (-5, 20), (5, -20) and (-5, -20).
      if (reflect_r != 0 && reflect_z != 0) box.take(-r, 0.0, -z, symmetric);
    }
  }
  return box;
}

// What ends the rays of a call besides the electrodes, in the guard's
// axes (r or x, the azimuthal direction, z): the limits of r and z, vr and
// vz, the stopping test line a r + b z = c, the final time and the longest
// step of the step regions; whether the fields are static. The fields of a
// planar system's endless strips fall off as the inverse distance.
RayEnds ray_ends_2d(const RaySetCall& c) {
  RayEnds e;
  const std::array<double, 8>& l = c.ray_limits;
  // `ray_limits` holds the four lower limits (position r, z, then velocity r, z) followed by the
  // four upper ones. The 1e300 leaves the azimuthal direction without a limit.
  e.position_low = {l[0], -1e300, l[1]};
  e.position_high = {l[4], 1e300, l[5]};
  e.velocity_low = {l[2], -1e300, l[3]};
  e.velocity_high = {l[6], 1e300, l[7]};
  // `stop_plane` counts from 1; zero or a number past the list means that no test line stops the
  // rays.
  if (c.stop_plane >= 1 && c.stop_plane <= std::ssize(c.test_planes)) {
    const TestPlane2D& line = c.test_planes[static_cast<std::size_t>(c.stop_plane - 1)];
    e.stop_planes.push_back({line[0], 0.0, line[1], line[2]});
  }
  e.final_time = c.final_time;
  e.longest_step = c.default_max_step;
  // The largest of all the step limits, so a region with finer steps does not lower it.
  for (const StepRegion& g : c.step_regions) e.longest_step = std::max(e.longest_step, g.max_step);
  e.step_as_length = c.step_as_length == 1;
  e.static_fields = c.time_letter != 's' && c.time_letter != 't';
  e.far_field_power = c.geometry_kind == 'p' ? 1 : 2;
  return e;
}

// The default colours of the rays (the palette's).
void default_colours(RaySetRecords& rec) {
  rec.colour_count = 16;
  for (int k = 0; k < 16; ++k) rec.colours[static_cast<std::size_t>(k)] = k;
}

}  // namespace

// Brings the per-call state in `rec_` and the tracer's own members into line with `call_`. The
// order matters: the voltage span of the previous call is used before it is recomputed, and the
// end-of-step tests are filled once the new span and energy tolerance are known.
void SetTracer::entry_setup() {
  RaySetRecords& r = rec_;
  r.ray_set_calls += 1;
  accurate_mark_ = call_.print_level >= 2 ? '*' : ' ';
  charge_number_ = call_.charge_number;
  mass_kg_ = electron_mass * call_.mass_number * amu_over_electron_mass;
  // A zero charge counts as positive.
  charge_sign_ = charge_number_ < 0.0 ? -1.0 : 1.0;
  q_over_m_ = charge_number_ * e_charge / mass_kg_;
  r.plot_on = 1;
  r.plot_stop_kind = 0;
  r.artificial_focus = 0;
  r.lens.coefficient_mode = 0;
  // A cathode's iteration emits by the law of its first pass (Langmuir
  // stays Langmuir).
  if (r.cathode_present == 0) r.cathode.thermal_velocities = 0;
  method_letter_ = call_.method_letter;
  // Positional, so the order must match the fields of HeaderStyle.
  style_ = {call_.geometry_kind, call_.output_headers, call_.comma_output};
  // With a magnetic field the rays leave the meridional plane.
  if (call_.magnetic != nullptr) {
    // `read_set_line` or `keyword_checks` may change these flags again for the chosen keyword.
    r.nonmeridional_flag = 1;
    r.meridional_flag = 0;
  }
  // Accuracy: a large voltage span of the previous call tightens the
  // requested inaccuracy.
  double requested = call_.requested_inaccuracy;
  if (r.voltage_span >= 10000.0) {
    // For a step inaccuracy of 1e-4 this asks for at most 1e-5. The floor is applied afterwards,
    // so a lowest inaccuracy of 2e-5 wins.
    requested = std::min(requested, 0.1 * call_.step_inaccuracy);
    requested = std::max(requested, call_.lowest_inaccuracy);
  }
  requested_inaccuracy_ = requested;
  // The relativistic speed fraction: T2 = sqrt(2e) of the thresholds of the
  // requested inaccuracy.
  relativistic_fraction_ = fields2d::accuracy_thresholds(requested, call_.lowest_inaccuracy).T2;
  // The time letter is kept just for tight steps: a step inaccuracy of 0.0015 gives 0.0005 and
  // keeps 's' or 't', while 0.003 gives 0.001 and leaves 'n'.
  r.time_letter_effective = 'n';
  if (call_.step_inaccuracy / 3.0 < 0.000999 && (call_.time_letter == 's' || call_.time_letter == 't'))
    r.time_letter_effective = call_.time_letter;
  // From here on the span belongs to this call. It is the largest size of a voltage with its
  // oscillation amplitudes added, not a difference between electrodes: -500 with an amplitude of
  // 200 counts as 700.
  r.voltage_span = 0.0;
  for (std::size_t k = 0; k < call_.voltages.size(); ++k) {
    double span = std::fabs(call_.voltages[k]);
    if (call_.time_letter == 's' && k < call_.oscillations.size()) {
      const auto& w = call_.oscillations[k];
      // Element 10 of the first row decides for all electrodes whether four amplitudes are summed
      // or one.
      const bool higher = !call_.oscillations.empty() && call_.oscillations[0][10] > 2.0;
      if (higher) {
        for (int i = 0; i < 4; ++i) span += std::fabs(w[static_cast<std::size_t>(i)]);
      } else {
        span += std::fabs(w[0]);
      }
    }
    r.voltage_span = std::max(r.voltage_span, span);
  }
  // A span of 1000 V at an inaccuracy of 0.003 gives a tolerance of 1.
  r.energy_tolerance = std::fabs(r.voltage_span * requested / 3.0);
  // A negative area makes the ray headers leave out current and area until a source sets one.
  std::fill(r.source_area.begin(), r.source_area.end(), -1.0);
  r.space_charge_iterations_off = 0;
  r.start_phi.fill(0.0);
  r.negative_r_ray = 0;
  r.plot_points.clear();
  std::fill(r.ray_plot_end.begin(), r.ray_plot_end.end(), 0);
  // Later calls keep the start table and the currents, because `generated_ray` takes its rays from
  // them when a set is repeated or iterated.
  if (r.ray_set_calls == 1) {
    r.ray_start.fill(1.0);
    for (int k = 1; k <= max_rays; ++k) r.ray_current(1, k) = 1.0;
  }
  // The end-of-step tests and their records.
  StepTestSetup2D& ts = tests_setup_;
  ts.geometry_kind = call_.geometry_kind;
  ts.segments = call_.segments;
  ts.prepare();
  ts.reflect_r = call_.reflect_r;
  ts.reflect_z = call_.reflect_z;
  ts.hit_test_on = call_.hit_test_on;
  ts.hits_allowed = call_.hits_allowed;
  ts.limits = call_.ray_limits;
  ts.final_time = call_.final_time;
  // Test lines beyond `max_test_planes` are dropped. The plane count and the record sizes below
  // come from this shortened list.
  ts.planes.assign(call_.test_planes.begin(),
                   call_.test_planes.begin() + std::min<std::ptrdiff_t>(max_test_planes, std::ssize(call_.test_planes)));
  ts.stop_plane = call_.stop_plane;
  ts.typical_length = call_.typical_length;
  ts.print_level = call_.print_level;
  ts.cathode_present = r.cathode_present;
  ts.allow_zero_field_start = call_.allow_zero_field_start;
  ts.energy_tolerance = r.energy_tolerance;
  ts.voltage_span = r.voltage_span;
  ts.charge_number = charge_number_;
  // One third of the requested inaccuracy in percent: 0.003 becomes 0.1.
  ts.inaccuracy_percent = requested / 3.0 * 100.0;
  ts.static_fields = call_.time_letter != 's' && call_.time_letter != 't';
  ts.output_headers = call_.output_headers;
  ts.comma_output = call_.comma_output;
  ts.secondaries = call_.secondaries;
  // Must follow the copy of the whole struct, which would otherwise overwrite the switch.
  ts.secondaries.secondaries_on = call_.secondaries_on;
  r.plane_count = static_cast<int>(ts.planes.size());
  r.ray_end_table.fill(not_set);
  r.focus_plane_record.fill(not_set);
  // Seven values for each ray and plane; `plane_phi` below holds two.
  r.plane_records.assign(static_cast<std::size_t>(7 * max_rays * r.plane_count), not_set);
  r.plane_crossing_currents.assign(static_cast<std::size_t>(max_rays * r.plane_count), 0.0);
  r.plane_phi.assign(static_cast<std::size_t>(2 * max_rays * r.plane_count), not_set);
  r.plane_currents.fill(0.0);
  r.ray_plane_flags.fill(0);
  guard_on_ = session_.flags.batch_mode != 0;
  electrode_box_ = electrode_box_2d(call_.segments, call_.reflect_r, call_.reflect_z, call_.geometry_kind);
  ray_ends_ = ray_ends_2d(call_);
  // One failing condition makes the set run serially. Oscillating voltages ('s') are allowed,
  // user-supplied ones ('t') are not. A charge and mass per ray would rewrite `charge_number_` and
  // `q_over_m_`, members of this one tracer, from ray to ray.
  parallel_ = call_.trace_in_parallel && static_cast<bool>(call_.make_worker_fields) && session_.flags.batch_mode != 0 &&
              call_.method_letter == 'd' && call_.time_letter != 't' && call_.secondaries_on == 0 &&
              call_.variable_charge_mass == 0 && call_.scattering_on == 0 && call_.reuse_saved_rays == 0;
}

// Finds the keyword and its option columns and stores them in the records. The lines it consumes
// are the keyword line, a pulse length if the set is pulsed and a colour line if asked for, in
// that order, so the ray data come next in the input.
void SetTracer::read_set_line() {
  RaySetRecords& r = rec_;
  RayPassState& p = r.pass;
  std::string line;
  // Any value other than 10000 continues an iteration: the keyword is "ite" and no input is read.
  if (call_.space_charge_iterations != 10000) {
    r.set_keyword = "ite";
    return;
  }
  line = read_keyword_line(session_, p);
  std::string keyword = line_columns(line, 1, 3);
  if (line_column(line, 1) == 'P') {
    if (call_.method_letter == 'm') {
      stop_ray_pass(session_,
                    "The pulsed-beam option cannot be used with \n"
                    "the mesh method for potentials and fields.\n"
                    "The direct method must be used.");
    }
    // A capital P in column 1 marks the pulsed spelling, which is replaced by its plain keyword so
    // that the later tests need one spelling.
    p.pulsed_beam = 1;
    for (const auto& [pulsed, plain] : pulsed_set_keywords_2d)
      if (keyword == pulsed) keyword = std::string(plain);
    // The length comes from the input after the keyword line; `line` still holds the keyword line,
    // whose option columns are read further down.
    read_ray_set_values(session_, p, p.pulse_length);
    if (p.pulse_length < 1.0e-11) stop_ray_pass(session_, "The pulse length cannot be less than 1E-11 ms.");
    p.pulse_start_time = 0.0;
  }
  // Passes over lines until one starts with a known keyword.
  while (!listed(ray_set_keywords, keyword)) {
    line = read_ray_set_line(session_, p);
    keyword = line_columns(line, 1, 3);
  }
  // Tested again because `pulsed_beam` lives in the pass state and may be set without a P on this
  // line.
  if (p.pulsed_beam == 1 && call_.method_letter == 'm') {
    stop_ray_pass(session_,
                  "The pulsed-beam option cannot be used with \n"
                  "the mesh method for potentials and fields.\n"
                  "The direct method must be used.");
  }
  r.set_keyword = keyword;
  if (line_column(line, 5) == 'n') r.space_charge_iterations_off = 1;
  if (keyword == "fie" || keyword == "ext") {
    r.fe_xm_given = 0;
    // "ext" clears just the xm option; xa and xs keep what an earlier set gave them.
    if (keyword == "fie") r.fe_xa_given = r.fe_xs_given = 0;
    // Columns 25 and 26 name the option, and its value stands in columns 27 to 80.
    const std::string sub = line_columns(line, 25, 26);
    const std::string field = line_columns(line, 27, 80);
    if (sub == "xm") {
      r.fe_xm_given = 1;
      read_field_values(session_, p, field, r.fe_xm);
    } else if (keyword == "fie" && sub == "xa") {
      r.fe_xa_given = 1;
      read_field_values(session_, p, field, r.fe_xa);
    } else if (keyword == "fie" && sub == "xs") {
      r.fe_xs_given = 1;
      read_field_values(session_, p, field, r.fe_xs);
    }
    // Overrides the out-of-plane flags that `entry_setup` sets for a magnetic field.
    r.meridional_flag = 1;
    r.nonmeridional_flag = 0;
  } else if (keyword == "us2") {
    r.fe_xm_given = r.fe_xa_given = r.fe_xs_given = 0;
    r.meridional_flag = 1;
    r.nonmeridional_flag = 0;
  } else if (keyword == "non") {
    r.nonmeridional_flag = 1;
    r.meridional_flag = 0;
    r.nonmeridional_plot_xy = line_columns(line, 36, 39) == "plot" ? 1 : 0;
    // The time letter must be blank here; any other letter, not just 's' or 't', is refused.
    if (call_.time_letter != ' ' || call_.reuse_saved_rays != 0 || call_.assumed_potential < 1.0e9) {
      stop_ray_pass(session_, std::string(call_.geometry_kind == 'c' ? "Cannot combine non-meridional option with"
                                                                      : "Cannot combine non-xz-plane option with") +
                                  "\nthe options for entering total energy, time dependence,\n"
                                  "use saved trajectories or focus iterations.");
    }
  } else if (keyword == "bea") {
    r.beam_z_letter = line_column(line, 5);
    if (r.beam_z_letter == 'z') {
      read_field_values(session_, p, line_columns(line, 7, 80), r.beam_z_value);
    } else {
      // Clears a 'z' left by an earlier beam; the old z value stays but no longer has its letter.
      r.beam_z_letter = ' ';
    }
  }
  if (listed(colour_keywords, keyword)) {
    // "col" in columns 21 to 23 announces that the next input line lists the colours.
    if (line_columns(line, 21, 23) == "col") {
      read_colour_line(session_, r);
    } else {
      default_colours(r);
    }
  }
}

// Prepares the ray count, the repeat factor and the total current for the keyword, or stops the
// run when it clashes with the other options. Afterwards the start values come from
// `individual_ray` for "set" and "non", and from the start table through `generated_ray` for
// generated sets.
void SetTracer::keyword_checks() {
  RaySetRecords& r = rec_;
  // A reference into the records, so it follows any change of `set_keyword`.
  const std::string& k = r.set_keyword;
  if (k == "set" || k == "non") {
    // `read_set_line` leaves the flag alone for "set", so one raised by a magnetic field shows up
    // here.
    if (k == "set" && r.nonmeridional_flag == 1) {
      stop_ray_pass(session_,
                    "You have chosen the \"Individual rays\" option\n"
                    "but have also specified a magnetic field,\n"
                    "so the motion is non-meridional (that is, out-of-plane).\n"
                    "Please use the option for single non-meridional rays.");
    }
    if (call_.space_charge_iteration > 0 && r.cathode_present == 1) {
      stop_ray_pass(session_, "Cannot have new set of rays during\na space-charge iteration with a cathode.");
    }
    // Later iterations and focus runs keep the count of the earlier pass, which `individual_ray`
    // can raise but lowers only at the closing line.
    if (call_.space_charge_iteration == 0 && call_.focus_run == 0) r.ray_count = 0;
    r.set_total_current = 0.0;
    if (k == "set") {
      r.meridional_flag = 1;
      r.nonmeridional_flag = 0;
    }
    individual_ = true;
    return;
  }
  if (k == "rep") {
    if (call_.space_charge_iteration == 0) stop_ray_pass(session_, "Cannot repeat rays before first set of rays");
    // The factor scales the tabulated currents in `generated_ray`: a current of 2 with factor 0.5
    // is traced as 1.
    read_ray_set_values(session_, r.pass, r.repeat_factor);
    r.set_total_current = 0.0;
    return;
  }
  if (k == "***") {
    if (call_.reuse_saved_rays == 0) {
      MessageLines lines;
      CLEAR_S(lines);
      write_message_everywhere(session_, lines,
                               "Either a focus iteration has been interrupted\n"
                               "or the wrong letters have been used for type of ray information\n"
                               "-in which case search for \"specifying rays...\" in Help.");
      // Steps back one record and reads it again, so the message can show the line that was not
      // understood.
      session_.units.backspace(r.pass.input_unit);
      std::string again;
      session_.units.read_record(r.pass.input_unit, again);
      lines.set(4, "Last data line is:");
      lines.set(5, padded_text(again, 80));
      STOP_MESSAGE2(session_, lines);
    }
    return;
  }
  if (k == "coe") {
    if (call_.space_charge_iteration > 0) {
      stop_ray_pass(session_, "Cannot evaluate lens coefficients during\na space-charge iteration.");
    }
    r.ray_count = 2;
    // A source routine supplied in `sources_` takes the place of the built-in one; "bea" below
    // works the same way.
    if (sources_.lens_traj) {
      sources_.lens_traj(session_);
    } else {
      LENS_TRAJ(session_, r);
    }
    if (call_.assumed_potential < kinetic_energy_potential) {
      stop_ray_pass(session_,
                    "For coefficients option, energies must\n"
                    "be entered as kinetic energies.\n"
                    "Go to \"Particle type\" in the data-builder menu.\n"
                    "Search for \"lens coefficients...\" in the Help menu.");
    }
    // With a zero factor `generated_ray` gives the two lens rays no current, unless a cathode is
    // present.
    r.repeat_factor = 0.0;
    r.set_total_current = 0.0;
    return;
  }
  if (k == "bea") {
    r.repeat_factor = 1.0;
    r.set_total_current = 0.0;
    if (sources_.define_beam) {
      sources_.define_beam(session_, r.ray_count);
    } else {
      DEFINE_BEAM(session_, r, call_);
    }
    return;
  }
  // The cathodes and their iteration.
  CathodeContext2D cathode = cathode_context();
  // The remaining keywords, "ite" among them, are handled together by the cathode set-up.
  cathode_keyword_setup(cathode, k);
}

// Reads ray k (from 1) from its own line, turns energy and direction into velocities and stores
// them in the start table. Returns false at the closing line.
bool SetTracer::individual_ray(int k, RayPoint7& point) {
  RaySetRecords& r = rec_;
  const std::string line = read_ray_set_line(session_, r.pass);
  // The last two lines are kept for the zero-velocity message, so the shift must come before the
  // new line is stored.
  last_lines_[0] = last_lines_[1];
  last_lines_[1] = line;
  // A line starting with 'l' closes the list; it is not a ray, hence the count k - 1.
  if (line_column(line, 1) == 'l') {
    r.ray_count = k - 1;
    if (k == 1) stop_ray_pass(session_, "No rays have been specified.");
    return false;
  }
  // The 3001st line is the one refused.
  if (k > max_rays) {
    stop_ray_pass(session_, fio::write(fio::Format("('Number of rays being read in is greater'/"
                                                   "'than the maximum allowed, ',I7/"
                                                   "'Search for \"maximum...\" in the Help menu.')"),
                                       max_rays));
  }
  const bool non = r.set_keyword == "non";
  double rr = 0, z = 0, vr = 0, vz = 0, vphi = 0, energy = 0, current = 0, q = 0, m = 0;
  if (non) {
    if (call_.variable_charge_mass == 1) {
      read_field_values(session_, r.pass, line, rr, z, vr, vz, vphi, energy, current, q, m);
    } else {
      read_field_values(session_, r.pass, line, rr, z, vr, vz, vphi, energy, current);
    }
  } else if (call_.variable_charge_mass == 1) {
    read_field_values(session_, r.pass, line, rr, z, vr, vz, energy, current, q, m);
  } else {
    read_field_values(session_, r.pass, line, rr, z, vr, vz, energy, current);
  }
  if (call_.variable_charge_mass == 1) {
    // Replaces the charge and mass set by `entry_setup` until the next ray; the table entries let
    // `generated_ray` restore them.
    charge_number_ = q;
    charge_sign_ = q < 0.0 ? -1.0 : 1.0;
    mass_kg_ = electron_mass * m * amu_over_electron_mass;
    q_over_m_ = q * electron_charge_to_mass / (m * amu_over_electron_mass);
    r.ray_charge_mass(1, k) = q;
    r.ray_charge_mass(2, k) = m;
  }
  if (non && call_.geometry_kind == 'c' && rr < 0.0) {
    stop_ray_pass(session_,
                  "In the non-meridional option the coordinates (r,phi,z) are used, where r >= 0.\n"
                  "The radius entered here is < 0, so please change the sign of r\n"
                  "and increase or decrease phi by pi, 180 degrees.\n"
                  "You might also need to change the sign of the radial velocity");
  }
  // The azimuthal term of the speed: the azimuthal velocity as entered.
  const double w = non ? vphi : 0.0;
  // A negative energy asks for the energy of the entered velocities, by the non-relativistic
  // formula: an electron at 1e6 m/s gets about 2.84 eV.
  if (energy < 0.0) energy = 0.5 * mass_kg_ * (vr * vr + vz * vz + w * w) / e_charge;
  const double speed0 = speed_of_energy(energy, mass_kg_, relativistic_fraction_ * 300000000.0);
  const double norm = std::sqrt(vr * vr + vz * vz + w * w);
  // The entered components give the direction and the energy gives the speed: (3, 4) with a speed
  // of 1e6 becomes 6e5 and 8e5. The factor 0 avoids a division by zero and leaves the case to the
  // test below.
  const double f = norm > 0.0 ? speed0 / norm : 0.0;
  vr *= f;
  vz *= f;
  double phirate = 0.0;
  if (non) {
    vphi *= f;
    if (call_.geometry_kind == 'c') {
      if (std::fabs(rr) > 1e-10) {
        // 1 m/s is 1 mm/ms, so dividing by r in mm gives rad/ms: 1000 m/s at 2 mm is 500.
        phirate = vphi / rr;
      } else if (std::fabs(vphi) > 0.0001) {
        stop_ray_pass(session_,
                      "The velocity in the phi direction is finite\n"
                      "while the radius is zero or very small, which\n"
                      "would give a large rate of change of phi.");
      }
    } else {
      // In a planar system the rate is the out-of-plane velocity itself, as `nonmeridional_values`
      // expects.
      phirate = vphi;
    }
  }
  // Made after scaling, so it catches a zero energy as well as a zero direction.
  const bool zero = std::fabs(vr) < 1e-6 && std::fabs(vz) < 1e-6 && (!non || std::fabs(vphi) < 1e-6);
  if (zero) {
    MessageLines lines;
    CLEAR_S(lines);
    write_message_everywhere(session_, lines,
                             non ? "All 3 velocity components of the ray are zero"
                                 : "Both velocity components of the ray are zero");
    lines.set(2, "Last 2 data lines are:");
    lines.set(3, padded_text(last_lines_[0], 80));
    lines.set(4, padded_text(last_lines_[1], 80));
    STOP_MESSAGE2(session_, lines);
  }
  if (call_.geometry_kind == 'c' && rr < 0.0) r.negative_r_ray = 1;
  r.ray_count = std::max(r.ray_count, k);
  // In static fields the current takes the sign of the charge, whatever sign was typed. With a
  // time letter the number is a start time and keeps its own sign.
  if (call_.time_letter != 's' && call_.time_letter != 't') current = std::fabs(current) * charge_sign_;
  r.ray_current(1, k) = current;
  r.ray_current(2, k) = current;
  // The columns are r, z, vr, vz, energy and current, the order in which `generated_ray` reads
  // them back.
  r.ray_start(1, k) = rr;
  r.ray_start(2, k) = z;
  r.ray_start(3, k) = vr;
  r.ray_start(4, k) = vz;
  r.ray_start(5, k) = energy;
  r.ray_start(6, k) = current;
  if (non) {
    // The line has no angle, so each non-meridional ray starts at phi = 0.
    r.start_phi(1, k) = 0.0;
    r.start_phi(2, k) = phirate;
  }
  // Potential and time are left at zero; the start time goes to `start_times`.
  point = {rr, z, vr, vz, energy, 0.0, 0.0};
  // With time-dependent voltages the last value of the line is the start time.
  r.start_times[static_cast<std::size_t>(k - 1)] =
      (call_.time_letter == 's' || call_.time_letter == 't') ? current : 0.0;
  return true;
}

// Delivers ray k from the start table, without reading input.
bool SetTracer::generated_ray(int k, RayPoint7& point) {
  RaySetRecords& r = rec_;
  // Past the last ray, false ends the set.
  if (r.ray_count < k) return false;
  point = {r.ray_start(1, k), r.ray_start(2, k), r.ray_start(3, k), r.ray_start(4, k), r.ray_start(5, k), 0.0,
           0.0};
  // Scales from the stored current, which stays unchanged, so repeating the set does not compound
  // the factor. Cathode rays keep the current already in the table.
  if (r.cathode_present == 0) r.ray_current(1, k) = r.repeat_factor * r.ray_start(6, k);
  r.ray_current(2, k) = r.ray_current(1, k);
  if (call_.variable_charge_mass == 1) {
    // Restores this ray's own charge and mass, since the members still hold those of the ray
    // before.
    const double q = r.ray_charge_mass(1, k), m = r.ray_charge_mass(2, k);
    charge_number_ = q;
    charge_sign_ = q < 0.0 ? -1.0 : 1.0;
    mass_kg_ = electron_mass * m * amu_over_electron_mass;
    q_over_m_ = q * electron_charge_to_mass / (m * amu_over_electron_mass);
  }
  // Cathode rays keep the start times of their emission.
  if (r.cathode_present == 0) {
    r.start_times[static_cast<std::size_t>(k - 1)] =
        (call_.time_letter == 's' || call_.time_letter == 't') ? r.ray_current(1, k) : 0.0;
  }
  return true;
}

void SetTracer::start_mesh_for_set(double r, double z) {
  mesh_started_ = true;
  // Must come before `improve_near_axis`, which fits the mesh fields started here.
  fields_.start_mesh(r, z);
  // Zero when the improvement is off or the source has no mesh.
  mesh_kept_records_ = fields_.improve_near_axis(call_.print_level, call_.space_charge_iteration);
}

}  // namespace tyx::rays2d
