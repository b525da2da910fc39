// The name of the user routine's data file in a run with user-supplied time
// dependence, and the word that tells the user routine whether the name has
// changed since the previous such run.
//
// Directly after the voltage lines a 't' run may hold two lines: "z" in
// column 1 (the rest a comment), then the name from column 1 up to its first
// blank. Without the "z" line the name is "clock3d.dat" and the line read
// goes back to the magnetic field section. The user library itself was
// loaded before the voltage lines, when the letter 't' was seen; it is not
// loaded again here, and a run that asks for no user routine loads none.
#include <string>

#include "run3d/input_lines.hpp"
#include "run3d/mainpr_phases.hpp"

namespace tyx::mainpr {

namespace {

constexpr int unit4 = channel::input_data;

// The name-changed word of the block (word 752): 1.1 when the name differs
// from that of the previous user time-dependence run, -2.0 when it is the
// same.
constexpr int name_changed_word = 752;
constexpr double name_changed = 1.1;
constexpr double name_unchanged = -2.0;

}  // namespace

void read_user_time_dependence_lines(Session& session, Run3DState& state) {
  if (state.voltages.time_dependence_letter != 't') return;
  UserRoutineBlock& block = state.user_block;

  // A file that ends here goes to the format-error stop, as every other
  // line of the run driver that cannot be read.
  const std::string line = read_input_line(session, state, 79);
  if (column(line, 1) == 'z') {
    block.user_file_1 = first_word(read_input_line(session, state, 128));
  } else {
    session.units.backspace(unit4);
    block.user_file_1 = "clock3d.dat";
  }

  const bool previous_name = block.user_file_2_given != 0 || !block.user_file_2.empty();
  if (previous_name && block.user_file_1 == block.user_file_2) {
    block.value(name_changed_word) = name_unchanged;
  } else {
    block.user_file_2 = block.user_file_1;
    block.user_file_2_given = 1;
    block.value(name_changed_word) = name_changed;
  }
}

}  // namespace tyx::mainpr
