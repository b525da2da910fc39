// The focus section of tyx2d's input data file: the focus line ('y' in
// column 1 switches stepping or the focus iteration on; column 2 's' steps
// a voltage, else it names the measure of the focus size; column 3 'w'
// weights rays by their currents, 'z' maximises the current within a
// radius), then either the stepping line or the focus iteration: the
// variables (voltages, or with magnetic field elements the four magnetic
// scale factors numbered after the last voltage line), the centre of the
// focus ('s' given, 'S' given per range of rays, 'T' free per range, 'f'
// free), the rays considered, the tolerance and iteration limit, the size
// penalty and the voltage and angle constraints. A given centre (r, 0, z)
// must lie on one of the first two test planes and is moved onto it.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "common/count_limits.hpp"
#include "common/fortran_format.hpp"
#include "geometry3d/data_line_helpers.hpp"
#include "geometry3d/format_error_report.hpp"
#include "run2d/mainpr_phases_2d.hpp"
#include "run2d/voltage_echo_2d.hpp"
#include "run3d/input_lines.hpp"
#include "run3d/option_checks.hpp"

namespace tyx::run2d {

namespace {

using Centre = std::array<double, 2>;  // r (or x), z

constexpr const char* variable_count_heading = "Number of variable voltages for the focus iteration\n";

// A message to the information box, the ray output file and the error box,
// whose box also shows the last line read (read again after a step back).
[[noreturn]] void stop_showing_line(Session& session, Run2DState& state, const std::string& text) {
  write_info(session, text);
  write_ray_output(session, text);
  MessageLines& lines = state.message_lines;
  CLEAR_S(lines);
  lines.set_records(1, text);
  session.units.backspace(channel::input_data);
  std::string record;
  if (session.units.read_record(channel::input_data, record) != fio::IoStat::ok) record.clear();
  const int next = lines.shown_count() + 1;
  lines.set(next, "Last data line is:");
  lines.set(next + 1, fixed_text(record, 80));
  STOP_MESSAGE2(session, lines);
}

void read_focus_line(Session& session, Run2DState& state) {
  FocusSettings& f = state.focus;
  std::string line = read_input_line(session, state.message_lines, line_buffer_length);
  state.focus_run.focus_letter = column(line, 1);
  f.size_measure = column(line, 2);
  f.current_weighting = 0;
  f.maximise_current = 0;
  const char option = column(line, 3);
  if (option == 'w') f.current_weighting = 1;
  if (option == 'z') {
    f.maximise_current = 1;
    line.replace(0, 3, "   ");
    read_line_values(session, state.message_lines, line, f.acceptance_radius, f.grading_radius);
  }
}

void read_stepping_line(Session& session, Run2DState& state) {
  FocusRun2d& s = state.focus_run;
  read_input_values(session, state.message_lines, s.step_voltage_number, s.step_count, s.step_initial_value,
                    s.step_increment);
  if (s.step_voltage_number < 1 || s.step_voltage_number > state.voltages.voltage_count) {
    const std::string text = "Voltage number is out of range for the stepping option";
    write_info(session, text);
    if (state.general.output_headers == 1) write_ray_output(session, text);
    CLEAR_S(state.message_lines);
    state.message_lines.set(1, text);
    STOP_MESSAGE2(session, state.message_lines);
  }
}

void check_variable_count(Session& session, Run2DState& state) {
  MessageLines& lines = state.message_lines;
  const AppliedVoltages& a = state.voltages;
  const int m = state.focus.variable_count;
  if (state.magnetic.scale.magnetic_field_present != 'y') {
    if (a.voltages_related == 0 && m > a.voltage_count) {
      stop_with_message(session, lines, std::string(variable_count_heading) + "is greater than the number of voltages.");
    }
    if (a.voltages_related != 0 && m > a.voltage_line_count - a.voltage_count) {
      stop_with_message(session, lines,
                        std::string(variable_count_heading) +
                            "is greater than the number of source voltages.\n"
                            "Search for \"related voltages\" in Help.");
    }
  }
  if (m > FocusSettings::max_variables) {
    stop_with_message(session, lines, "Number of variable voltages > maximum allowed, 20");
  }
  if (m < 1) {
    stop_with_message(session, lines,
                      "Number of variable voltages < 1\n"
                      "Are you using an old version of veda2z07?\n"
                      "\n"
                      "When TYX is installed on a computer that already has\n"
                      " the older versions of the data files it is not \n"
                      "possible to overwrite them because they are read-only.\n"
                      "So it is necessary to change their attributes to -r.\n"
                      "For more information contact TYX Ltd.");
  }
  if (state.electrodes.charge.zero_total_charge == 'y') {
    stop_with_message(session, lines,
                      "The \"zero total charge\" option must be disabled\n"
                      "when the automatic focusing option is used.\n"
                      "Go to \\databuilder\\segments\\advanced options.");
  }
}

// Variable number k: a voltage (a source voltage when voltages are
// related) or, with magnetic field elements, T + 1 to T + 4 for the four
// scale factors, which start from their present values.
void check_variable(Session& session, Run2DState& state, int k) {
  MessageLines& lines = state.message_lines;
  AppliedVoltages& a = state.voltages;
  MagneticScale& m = state.magnetic.scale;
  const int n = a.voltage_count;
  const int T = a.voltage_line_count;
  const bool related = a.voltages_related != 0;
  const auto refuse = [&](const char* second_line) {
    stop_with_message(session, lines, std::string("The voltage number of a variable voltage for focus\n") + second_line);
  };
  // No voltage has a number below 1.
  if (k < 1) refuse("iteration is out of range.");
  if (m.magnetic_field_present == 'y') {
    if (related && k <= n) refuse("iteration is not the number of a source voltage.");
    // Four scale factors at most: a factor listed twice would be a fifth.
    if (k > T + 4 || (k > T && m.magnetic_variable_count == 4)) {
      stop_with_message(session, lines,
                        "The number of a variable scaling factor for a magnetic' field component\n"
                        "in a focus iteration is out of range.");
    }
    if (k <= T) return;
    m.magnetic_variable_count += 1;
    m.magnetic_variables_used = 1;
    m.magnetic_variable_list[static_cast<std::size_t>(m.magnetic_variable_count - 1)] = k;
    m.magnetic_variable_slot(k) = m.magnetic_variable_count;
    a.voltage(k) = m.scale_factor[static_cast<std::size_t>(k - T - 1)];
    return;
  }
  if (related && (k <= n || k > T)) refuse("iteration is not the number of a source voltage.");
  if (!related && k > n) refuse("iteration is out of range.");
}

void read_variables(Session& session, Run2DState& state) {
  FocusSettings& f = state.focus;
  read_input_values(session, state.message_lines, f.variable_count);
  check_variable_count(session, state);
  MagneticScale& m = state.magnetic.scale;
  m.magnetic_variable_count = 0;
  m.magnetic_variables_used = 0;
  for (int i = 1; i <= f.variable_count; ++i) {
    read_input_values(session, state.message_lines, f.variable_numbers(i), f.excursions(i));
    check_variable(session, state, f.variable_numbers(i));
  }
}

// The centre moved onto the nearer of the first two test planes, along the
// axis of the plane's larger coefficient; a centre farther than 1e-5 of the
// general reference length from both stops the run.
Centre centre_on_plane(Session& session, Run2DState& state, const Centre& c) {
  const TestPlanes2d& t = state.test_planes;
  const int considered = std::min(t.count, 2);
  double d = 1.0e10;
  std::array<double, 3> plane{0.0, 0.0, 0.0};
  for (int i = 1; i <= considered; ++i) {
    const auto& p = t.planes[static_cast<std::size_t>(i - 1)];
    const double v = p[0] * c[0] + p[1] * c[1] - p[2];
    if (std::fabs(v) < std::fabs(d)) {
      d = v;
      plane = {p[0], p[1], p[2]};
    }
  }
  const double tolerance = 1.0e-5 * state.geometry.reference_length;
  if (std::fabs(d) > tolerance) {
    static const fio::Format message(
        "('The specified centre of the focus does not lie in the beam section'/"
        "'-ie on the first test plane when there is no cathode'/"
        "'or on the second test plane when there is a cathode.'/"
        "'In more detail: the value of a*r+b*z-c is ',1P,E8.1,', which is non-zero,'/"
        "'where a,b,c =',3E14.6/"
        "'and r,z =',2E14.6/"
        "'(more exactly, the absolute value is greater than'/"
        "'the reference value used by the program, ',E8.1,')')");
    stop_with_message(session, state.message_lines,
                      fio::write(message, d, plane[0], plane[1], plane[2], c[0], c[1], tolerance));
  }
  Centre moved = c;
  if (std::fabs(plane[1]) > std::fabs(plane[0])) {
    moved[1] -= d / plane[1];
  } else {
    moved[0] -= d / plane[0];
  }
  return moved;
}

void set_centre(FocusSettings& f, int ray, const Centre& c) {
  f.focus_centres(1, ray) = c[0];
  f.focus_centres(2, ray) = 0.0;
  f.focus_centres(3, ray) = c[1];
}

int rays_to_focus(Session& session, Run2DState& state, const std::string& rest) {
  int n = 0;
  read_line_values(session, state.message_lines, rest, n);
  if (n < 1 || n > most_rays_2d) {
    stop_with_message(session, state.message_lines,
                      fio::write("('The number of rays to be focussed is',I7/"
                                 "'which is greater than the maximum allowed',I7/"
                                 "'Search for \"maximum...\" in the Help menu.')",
                                 n, most_rays_2d));
  }
  return n;
}

void read_given_ranges(Session& session, Run2DState& state, int n) {
  FocusSettings& f = state.focus;
  int previous_last = 0;
  while (previous_last < n) {
    int first = 0;
    int last = 0;
    Centre c{};
    read_input_values(session, state.message_lines, first, last, c[0], c[1]);
    mainpr::check_focus_range(session, state.message_lines, first, last, previous_last, n);
    const Centre moved = centre_on_plane(session, state, c);
    for (int ray = first; ray <= last; ++ray) set_centre(f, ray, moved);
    previous_last = last;
  }
}

// A free focus in a planar system with reflections: the images of the
// rays are not known yet, so no reflection plane may cross the first test
// plane (with x = 0 a plane with a z term, with z = 0 one with an x term).
void check_free_focus_reflections(Session& session, Run2DState& state) {
  if (state.geometry_kind != 'p') return;
  const auto& p = state.test_planes.planes[0];
  const double a = std::fabs(p[0]);
  const double b = std::fabs(p[1]);
  const double c = std::fabs(p[2]);
  const auto refuse = [&](const char* axis) {
    stop_with_message(session, state.message_lines,
                      std::string(axis) +
                          "=0 reflection plane passes through first test plane,\n"
                          "so a free focus is not allowed because reflection\n"
                          "symmetries of rays are not known at this stage.");
  };
  if (state.geometry.symmetry[0] != 0 && b > 1.0e-4 * (a + c)) refuse("x");
  if (state.geometry.symmetry[1] != 0 && a > 1.0e-4 * (b + c)) refuse("z");
}

void read_centre(Session& session, Run2DState& state) {
  FocusSettings& f = state.focus;
  std::string line = read_input_line(session, state.message_lines, line_buffer_length);
  std::string rest;
  PARSE_STRING(session, line, 1, rest);
  f.centre_kind = column(line, 1);
  state.focus_run.rays_to_focus = 0;
  switch (f.centre_kind) {
    case 's': {
      Centre c{};
      read_line_values(session, state.message_lines, rest, c[0], c[1]);
      const Centre moved = centre_on_plane(session, state, c);
      for (int ray = 1; ray <= most_rays_2d; ++ray) set_centre(f, ray, moved);
      break;
    }
    case 'S':
      state.focus_run.rays_to_focus = rays_to_focus(session, state, rest);
      read_given_ranges(session, state, state.focus_run.rays_to_focus);
      break;
    case 'T':
      state.focus_run.rays_to_focus = rays_to_focus(session, state, rest);
      mainpr::read_free_groups(session, state.message_lines, f, state.focus_run.rays_to_focus);
      check_free_focus_reflections(session, state);
      break;
    case 'f':
      check_free_focus_reflections(session, state);
      break;
    default:
      stop_showing_line(session, state,
                        "Wrong letter used in specifying type of centre of focus.\n"
                        "Search for \"focus\" in the Help menu.");
  }
}

void read_constraints(Session& session, Run2DState& state) {
  MessageLines& lines = state.message_lines;
  FocusSettings& f = state.focus;
  read_input_values(session, lines, f.voltage_limit_count, f.angle_limit_count);
  if (f.voltage_limit_count >= 8) stop_with_message(session, lines, "Too many voltage constraints (maximum is 7)");
  if (f.angle_limit_count >= 2) stop_with_message(session, lines, "Too many angle constraints (maximum is 1)");
  // A constraint names a voltage line, or with magnetic field elements one
  // of the scale factors after them.
  const int top = state.voltages.voltage_line_count + (state.magnetic.scale.magnetic_field_present == 'y' ? 4 : 0);
  for (int i = 1; i <= f.voltage_limit_count; ++i) {
    std::string line;
    if (!mainpr::read_voltage_limit(session, lines, f.voltage_limits(i), line, top,
                                    state.voltage_section.offset_voltage)) {
      stop_showing_line(session, state,
                        " Wrong letter for type of constraint.\n"
                        "Search for \"focusing...\" in the Help menu.");
    }
  }
  if (f.angle_limit_count >= 1) {
    std::array<double, 3>& d = f.angle_direction;
    d = {0.0, 0.0, 0.0};
    read_input_values(session, lines, d[0], d[2], f.angle_factor, f.angle_limit);
    const double s = d[0] * d[0] + d[2] * d[2];
    if (!(s > 1.0e-6)) {
      stop_with_message(session, lines,
                        "Direction cosines for constraints are all zero or small.\n"
                        "Search for \"focussing...\" in the Help menu.");
    }
    const double length = std::sqrt(s);
    d[0] /= length;
    d[2] /= length;
  }
}

void read_focus_iteration(Session& session, Run2DState& state) {
  MessageLines& lines = state.message_lines;
  FocusSettings& f = state.focus;
  read_variables(session, state);
  read_centre(session, state);

  read_input_values(session, lines, f.rays_considered);
  if (f.centre_kind == 'S' && f.rays_considered > state.focus_run.rays_to_focus) {
    stop_with_message(session, lines,
                      fio::write("('The number of rays to be considered for the focus is',I7/"
                                 "'which is greater than the number entered earlier,',I7)",
                                 f.rays_considered, state.focus_run.rays_to_focus));
  }
  if (f.rays_considered < 2) stop_with_message(session, lines, "At least 2 rays must used for optimising the focus.");
  read_input_values(session, lines, f.tolerance, f.trial_limit);
  // The run phase compares its trial counter with twice the limit.
  if (f.trial_limit < 0 || f.trial_limit > most_focus_iterations) {
    report_number_out_of_range(session, focus_iterations_limit_text);
  }
  if (f.trial_limit != 0 && f.trial_limit < 2 * f.variable_count) {
    mainpr::warn_of_few_iterations(session, lines, f.variable_count, state.printing_level >= 0);
  }
  read_input_values(session, lines, f.maximum_distance, f.penalty_factor);
  limit_data_reals(session, {f.maximum_distance, f.penalty_factor});
  read_constraints(session, state);

  state.focus_run.iteration_switch = 1;
  if (state.rays.reuse_rays == 1) f.trial_limit = 0;
}

}  // namespace

void focus_section(Session& session, Run2DState& state) {
  FocusSettings& f = state.focus;
  FocusRun2d& run = state.focus_run;
  read_focus_line(session, state);
  run.iteration_switch = 0;
  if (run.focus_letter != 'y') {
    f.trial_limit = 0;
  } else if (f.size_measure == 's') {
    read_stepping_line(session, state);
    f.trial_limit = 0;
  } else {
    read_focus_iteration(session, state);
  }
  f.focus_trial_flag = -f.trial_limit;

  if (state.printing_level >= 0) write_second_voltage_echo(session, state);
  if (state.printing_level == 3 && state.general.output_headers == 1) {
    const std::string text = "The fields in V/mm will also be output.";
    write_ray_output(session, text);
    write_info(session, text);
  }
}

}  // namespace tyx::run2d
