// The limits of the focus optimisation, after the focus centre: the rays
// considered, the tolerance and the largest number of iterations of the
// simplex search, the 'maximum distance' beyond which a ray counts with the
// 'penalty factor', and the constraints: up to 7 voltage limits ("upper" or
// "lower", voltage number, limit, penalty) and one angle limit (direction,
// conversion factor to a distance, limit).
#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "common/count_limits.hpp"
#include "common/fortran_format.hpp"
#include "geometry3d/format_error_report.hpp"
#include "run3d/input_lines.hpp"
#include "run3d/mainpr_phases.hpp"
#include "run3d/option_checks.hpp"
#include "run3d/option_reports.hpp"

namespace tyx::mainpr {

namespace {

void read_focus_voltage_limit(Session& session, Run3DState& state, VoltageLimit& v) {
  // The number must be a voltage line, or with a magnetic field one of the
  // scale factors after them.
  const int extra = state.magnetic_scale.magnetic_field_present == 'y' ? 4 : 0;
  const int top = state.voltages.voltage_line_count + extra;
  std::string line;
  if (!mainpr::read_voltage_limit(session, state.values.message_lines, v, line, top,
                                  state.charge_options.zero_charge_offset)) {
    stop_with_message(session, state,
                      "Wrong letter for type of focussing constraint.\n"
                      "Search for \"focus...\" in the Help menu.\n");
  }
}

void read_angle_limit(Session& session, Run3DState& state) {
  FocusSettings& f = state.focus;
  std::array<double, 3>& d = f.angle_direction;
  read_input_values(session, state, d[0], d[1], d[2], f.angle_factor, f.angle_limit);
  const double s = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
  if (s <= 1.0e-6) {
    stop_with_message(session, state,
                      "Direction cosines for constraints are all zero or small.\n"
                      "Search for \"constraints...\" in the Help menu.");
  }
  const double length = std::sqrt(s);
  for (double& c : d) c /= length;
}

}  // namespace

void read_focus_limits(Session& session, Run3DState& state) {
  FocusSettings& f = state.focus;
  // Each count is checked as it is read, before any product or loop sees it.
  read_input_values(session, state, f.rays_considered);
  if (f.rays_considered > most_focus_rays) report_number_out_of_range(session, focus_rays_limit_text);
  if (f.rays_considered < 2) stop_with_message(session, state, "At least 2 rays must used for optimising a focus.");
  read_input_values(session, state, f.tolerance, f.trial_limit);
  if (f.trial_limit < 0 || f.trial_limit > most_focus_iterations) {
    report_number_out_of_range(session, focus_iterations_limit_text);
  }
  if (2 * f.variable_count > f.trial_limit && f.trial_limit != 0) {
    warn_of_few_iterations(session, state.values.message_lines, f.variable_count, reports_at(state, 0));
  }
  read_input_values(session, state, f.maximum_distance, f.penalty_factor);
  limit_data_reals(session, {f.maximum_distance, f.penalty_factor});
  read_input_values(session, state, f.voltage_limit_count, f.angle_limit_count);
  if (f.voltage_limit_count > 7) {
    stop_with_message(session, state, "Too many voltage constraints for focussing (maximum is 7)");
  }
  if (f.angle_limit_count > 1) {
    stop_with_message(session, state, "Too many angle constraints for focussing (maximum is 1)");
  }
  for (int i = 1; i <= f.voltage_limit_count; ++i) read_focus_voltage_limit(session, state, f.voltage_limits(i));
  if (f.angle_limit_count > 0) read_angle_limit(session, state);

  state.switches.focus_active = 1;
  if (state.switches.reuse_previous_rays == 1) f.trial_limit = 0;
  f.focus_trial_flag = -f.trial_limit;
}

}  // namespace tyx::mainpr
