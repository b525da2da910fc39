// The maximum-step line and the lines it calls for. The maximum step bounds
// each step of the ray integration, as a length in mm or (entered negative)
// a duration in ms; the tracer divides or shortens steps further to meet
// the requested inaccuracy, so it is no integration length. The same line
// gives the points interpolated within each step for drawing and output
// (entered negative: every step first tries the full maximum step), the
// step regions (columns 18 and 19: by z, time or energy, and their count),
// and the option for nearly helical motion ("hh" in columns 21 and 22).
#include <algorithm>
#include <cmath>
#include <string>

#include "geometry3d/format_error_report.hpp"
#include "run3d/input_lines.hpp"
#include "run3d/mainpr_phases.hpp"
#include "run3d/option_reports.hpp"

namespace tyx::mainpr {

namespace {

constexpr int max_interpolation_points = 20;

void warn_of_small_step(Session& session, Run3DState& state) { warn_with_message(session, state, small_step_warning_text); }

void warn_of_regions_below_segments(Session& session, Run3DState& state) {
  warn_with_message(session, state,
                    "The option to change the maximum ray step lengths is active\n"
                    "and the minimum of all the values is less than the length\n"
                    "of the smallest segment (where the length is defined as\n"
                    "the maximum distance between the middle and a corner).\n"
                    "\n"
                    "The step length is NOT a differentiation or integration length.\n"
                    "The program divides each step length into a large number of shorter distances\n"
                    "to accurately trace the ray from the beginning to the end of the step.\n"
                    "\n"
                    "This message does not appear at lower printing levels.\n"
                    "See Help for further information.");
}

// The maximum step, the interpolation points and the helical switch.
void read_max_step_line(Session& session, Run3DState& state, const std::string& line) {
  RayOptions& r = state.ray_options;
  MainprValues& v = state.values;
  state.switches.helical_option = column(line, 21) == 'h' && column(line, 22) == 'h' ? 1 : 0;
  double s = 0.0;
  int n = 0;
  read_line_values(session, state, line, s, n);
  limit_data_reals(session, {s});
  v.quarter_step = 0.25 * std::abs(s);
  if (n < 0) {
    r.constant_step = 1;
    n = ~n;  // -n - 1: -1 gives 0 points, -4 gives 3
  } else {
    r.constant_step = 0;
  }
  if (n > max_interpolation_points) {
    n = max_interpolation_points;
    if (reports_at(state, 0)) report_option(session, state, "Number of interpolation steps has been reduced to 20");
  }
  if (n != 0 && state.secondaries.secondaries_on == 1) {
    n = 0;
    if (reports_at(state, 0)) {
      report_option(session, state,
                    "Number of interpolation steps has been reduced to 0\n"
                    "because when secondary rays are produced the path is\n"
                    "discontinuous at the electrode.");
    }
  }
  state.ray_limits.interpolation_points = n;
  if (s < 0.0) {
    r.step_is_length = 0;
    v.max_step = -s;
  } else {
    r.step_is_length = 1;
    v.max_step = s;
  }
  if (r.step_is_length == 1) limit_step_length(session, v.max_step, v.general_reference_length);
  if (r.step_is_length == 1 && reports_at(state, 0) && v.max_step < 0.001 * v.general_reference_length) {
    warn_of_small_step(session, state);
  }
}

// The step regions named in columns 18 and 19, each a line of initial
// value, final value and new maximum step.
void read_step_regions(Session& session, Run3DState& state, const std::string& line) {
  RayOptions& r = state.ray_options;
  const char variable = column(line, 18);
  if (variable == 'z' || variable == 't' || variable == 'n') {
    r.step_region_variable = variable;
    const char digit = column(line, 19);
    r.step_region_count = digit >= '1' && digit <= '9' ? digit - '0' : 1;
  } else {
    r.step_region_variable = ' ';
    r.step_region_count = 0;
  }

  double smallest_new_step = 1.0e10;
  for (int k = 1; k <= r.step_region_count; ++k) {
    read_input_values(session, state, r.step_region(k, 1), r.step_region(k, 2), r.step_region(k, 3));
    if (r.step_region(k, 3) > 0.0) {  // other regions are ignored by the tracer
      smallest_new_step = std::min(smallest_new_step, r.step_region(k, 3));
      if (r.step_region(k, 1) > r.step_region(k, 2)) {
        const std::string letter(1, r.step_region_variable);
        stop_with_message(session, state,
                          "One of the region in which the maximum step length is changed\n"
                          "has final " + letter + " < initial " + letter + ".");
      }
    }
  }

  const bool by_position_or_energy = r.step_region_variable == 'z' || r.step_region_variable == 'n';
  if (r.step_is_length == 1 && by_position_or_energy && r.step_region_count >= 1) {
    double smallest_segment = 1.0e10;
    for (int i = 1; i <= state.values.number_of_segments; ++i) {
      smallest_segment = std::min(smallest_segment, state.segments[i](seg::radius));
    }
    if (reports_at(state, 0) && smallest_segment > smallest_new_step) warn_of_regions_below_segments(session, state);
  }
  r.requested_max_step = state.values.max_step;
}

void read_helical_line(Session& session, Run3DState& state) {
  RunSwitches& sw = state.switches;
  const std::string line = read_input_line(session, state, 120);
  double step = 0.0;
  read_line_values(session, state, line, sw.helical_inaccuracy, step);
  sw.helical_step = std::abs(step);
  sw.helical_forced = step < 0.0 ? 1 : 0;
}

}  // namespace

void read_ray_steps(Session& session, Run3DState& state) {
  const std::string line = read_input_line(session, state, 120);
  read_max_step_line(session, state, line);
  read_step_regions(session, state, line);
  if (state.switches.helical_option == 1) read_helical_line(session, state);
}

}  // namespace tyx::mainpr
