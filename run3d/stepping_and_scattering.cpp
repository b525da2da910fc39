// The two short lines that close the focus and scattering settings: with
// the stepping option ('s' in column 6 of the run option line) the voltage
// number, the number of steps, the first value and the step of the voltage
// stepped from run to run; with the scattering option the name of the file
// of the user's scattering control data (the line up to its first blank).
// Without automatic focusing the focus optimisation is off.
#include <string>

#include "run3d/input_lines.hpp"
#include "run3d/mainpr_phases.hpp"
#include "run3d/option_reports.hpp"

namespace tyx::mainpr {

void set_focus_off(Run3DState& state) {
  state.focus.trial_limit = 0;
  state.switches.focus_active = 0;
  state.focus.focus_trial_flag = 0;
}

void read_stepping_and_scattering_lines(Session& session, Run3DState& state) {
  MainprValues& v = state.values;
  if (state.focus.size_measure == 's') {
    read_input_values(session, state, v.step_voltage_number, v.step_count, v.step_initial_value, v.step_increment);
    if (v.step_voltage_number < 1 || v.step_voltage_number > state.voltages.voltage_count) {
      stop_with_message(session, state, "Voltage number is out of range for the stepping option");
    }
    state.focus.trial_limit = 0;
    state.switches.focus_active = 0;
  }
  if (state.switches.scattering_on == 1) {
    const std::string line = read_input_line(session, state, 120);
    state.scatter_block.scatter_file_name = fixed_text(first_word(line), ScatterBlock::name_length);
    if (reports_at(state, 0)) {
      report_option_file_first(session, state, "Scattering version.  File name is \n" + state.scatter_block.scatter_file_name);
    }
  }
}

}  // namespace tyx::mainpr
