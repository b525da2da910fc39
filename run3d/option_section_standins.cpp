// STAND-INS for the option sections of the input data file whose readers
// are still to be built: the lines of the secondaries. Each reads its lines
// only so far as to leave the input data file where the next section
// begins, and stores what the later phases of this run driver test; none of
// them checks, reports or computes what its real reader will.
#include <span>
#include <string>
#include <vector>

#include "common/fortran_format.hpp"
#include "run3d/input_lines.hpp"
#include "run3d/mainpr_phases.hpp"

namespace tyx::mainpr {

namespace {

constexpr int unit4 = channel::input_data;

}  // namespace

// STAND-IN: with the secondaries options 's' and 'S' the secondary-emission
// parameter line, the multiplication line and, for 'S', the charge and
// mass line of the secondaries follow the electrode-hit option line; they
// are passed over, one line each, neither read nor checked.
void standin_secondaries_lines(Session& session, Run3DState& state, char option_letter) {
  const int lines = option_letter == 'S' ? 3 : 2;
  for (int k = 0; k < lines; ++k) read_input_line(session, state, 120);
}

}  // namespace tyx::mainpr
