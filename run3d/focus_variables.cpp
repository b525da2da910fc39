// The variables of the automatic focusing, after the test planes: their
// number (1 to 20) and one line each with the variable's number and its
// excursion, the first change the simplex search makes to it. A number is
// an applied voltage (a source voltage when voltages are related), or, with
// a magnetic field, V + 1 to V + 4 (V the number of voltage lines): a
// magnetic scale factor, which starts from its present value. The simplex
// trial takes the voltages first and the scale factors after them, so the
// variables are kept in that order.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "run3d/input_lines.hpp"
#include "run3d/mainpr_phases.hpp"

namespace tyx::mainpr {

namespace {

constexpr const char* count_heading = "Number of variable voltages for the focus iteration\n";

[[noreturn]] void out_of_range(Session& session, Run3DState& state) {
  stop_with_message(session, state,
                    "The voltage number of a variable voltage for focus\n"
                    "iteration is out of range.");
}

[[noreturn]] void not_a_source(Session& session, Run3DState& state) {
  stop_with_message(session, state,
                    "The voltage number of a variable voltage for focus\n"
                    "iteration is not the number of a source voltage.");
}

[[noreturn]] void scale_factor_out_of_range(Session& session, Run3DState& state) {
  stop_with_message(session, state,
                    "The number of a variable scaling factor for a magnetic' field component\n"
                    "in a focus iteration is out of range.");
}

void check_count(Session& session, Run3DState& state) {
  const AppliedVoltages& a = state.voltages;
  const int count = state.focus.variable_count;
  const bool magnetic = state.magnetic_scale.magnetic_field_present == 'y';
  if (!magnetic && a.voltages_related == 0 && count > a.voltage_count) {
    stop_with_message(session, state, std::string(count_heading) + "is greater than the number of voltages.");
  }
  if (!magnetic && a.voltages_related != 0 && count > a.voltage_line_count - a.voltage_count) {
    stop_with_message(session, state,
                      std::string(count_heading) +
                          "is greater than the number of source voltages.\n"
                          "Search for \"related voltages\" in Help.");
  }
  if (count > FocusSettings::max_variables) {
    stop_with_message(session, state, std::string(count_heading) + "is greater than the maximum allowed, 20");
  }
  // The size of the focus is divided by the number of variables.
  if (count < 1) stop_with_message(session, state, std::string(count_heading) + "must be at least 1.");
}

// Checks variable number n; a magnetic scale factor is listed and starts
// from the present value of the factor it stands for.
void check_variable(Session& session, Run3DState& state, int n) {
  AppliedVoltages& a = state.voltages;
  MagneticScale& m = state.magnetic_scale;
  const int V = a.voltage_line_count;
  const int R = a.voltage_count;
  const bool related = a.voltages_related != 0;
  if (m.magnetic_field_present != 'y') {
    if (!related && (n < 1 || n > R)) out_of_range(session, state);
    if (related && (n < R + 1 || n > V)) not_a_source(session, state);
    return;
  }
  if (related && n <= R) not_a_source(session, state);
  if (!related && n < 1) out_of_range(session, state);
  if (n > V + 4) scale_factor_out_of_range(session, state);
  if (n <= V) return;
  // A number that the scaling line of this run gave no scale factor has no
  // value to start from.
  const int slot = state.magnetic_scale.scale_factor_slot(n);
  if (slot < 1) scale_factor_out_of_range(session, state);
  // Four scale factors at most: a factor listed twice would be a fifth.
  if (m.magnetic_variable_count == 4) scale_factor_out_of_range(session, state);
  m.magnetic_variable_count += 1;
  m.magnetic_variables_used = 1;
  m.magnetic_variable_list[static_cast<std::size_t>(m.magnetic_variable_count - 1)] = n;
  m.magnetic_variable_slot(n) = m.magnetic_variable_count;
  a.voltage(n) = m.scale_factor[static_cast<std::size_t>(slot - 1)];
}

}  // namespace

void read_focus_variables(Session& session, Run3DState& state) {
  FocusSettings& f = state.focus;
  read_input_values(session, state, f.variable_count);
  check_count(session, state);
  state.magnetic_scale.magnetic_variable_count = 0;
  for (int k = 1; k <= f.variable_count; ++k) {
    read_input_values(session, state, f.variable_numbers(k), f.excursions(k));
    check_variable(session, state, f.variable_numbers(k));
  }

  // Voltages first, scale factors after them, each in the order of their lines.
  const int V = state.voltages.voltage_line_count;
  std::vector<std::pair<int, double>> variables;
  for (int k = 1; k <= f.variable_count; ++k) variables.emplace_back(f.variable_numbers(k), f.excursions(k));
  std::stable_partition(variables.begin(), variables.end(), [V](const auto& v) { return v.first <= V; });
  for (int k = 1; k <= f.variable_count; ++k) {
    f.variable_numbers(k) = variables[static_cast<std::size_t>(k - 1)].first;
    f.excursions(k) = variables[static_cast<std::size_t>(k - 1)].second;
  }
}

}  // namespace tyx::mainpr
