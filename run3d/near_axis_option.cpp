// The near-axis option line and the hand-over to the potentials-and-fields
// section. With the option ("opti" in columns 1 to 4, as the data builder
// writes "option for improving near-axis field is activated") the electric
// field near an axis is taken from the user routine, which reads the two
// files named on the next two lines: the field routines ask it first at
// every point, and its library custom3d is loaded here; any other line is the
// first line of the potentials-and-fields section.
#include <string>

#include "run3d/input_lines.hpp"
#include "run3d/mainpr_phases.hpp"
#include "run3d/potentials_fields_output.hpp"

namespace tyx::mainpr {

int field_output_message_level(int printing_level) { return printing_level >= 1 ? 1 : 0; }

void read_near_axis_option_and_field_output(Session& session, Run3DState& state) {
  const std::string option = read_input_line(session, state, 4);
  if (option.compare(0, 4, "opti") == 0) {
    state.switches.near_axis_option = 1;
    // Each name runs from column 1 to the first blank.
    state.user_block.user_file_1 = first_word(read_input_line(session, state, 128));
    state.user_block.user_file_2 = first_word(read_input_line(session, state, 128));
    if (state.voltages.time_dependence_letter == 't') {
      state.switches.near_axis_option = 0;
      stop_with_message(session, state, "Cannot use near-axis option if there is User-defined \ntime dependence.");
    }
    state.field.user_field = 1;
    state.services->LOADLIB(session, state);
  } else {
    state.switches.near_axis_option = 0;
    state.field.user_field = 0;
    session.units.backspace(channel::input_data);
  }
  state.output.repeat_field_output = 0;
  OUTPUT_POTSFLDS(session, state, field_output_message_level(state.values.printing_level));
}

}  // namespace tyx::mainpr
