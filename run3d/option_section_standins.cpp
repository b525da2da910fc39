// STAND-INS for the option sections of the input data file whose readers
// are still to be built: the user time-dependence file name, the
// ray-tracing options and the run phase. Each reads its lines
// only so far as to leave the input data file where the next section
// begins, and stores what the later phases of this run driver test; none
// of them checks, reports or computes what its real reader will.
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

// STAND-IN: a run with user-supplied time dependence may name the data file
// of its user routine ("z" line and a name line); the name is kept in the
// user-routine block, nothing more.
void standin_user_time_dependence_lines(Session& session, Run3DState& state) {
  if (state.voltages.time_dependence_letter != 't') return;
  const std::string line = read_input_line(session, state, 79);
  if (column(line, 1) == 'z') {
    state.user_block.user_file_1 = first_word(read_input_line(session, state, 128));
  } else {
    session.units.backspace(unit4);
    state.user_block.user_file_1 = "clock3d.dat";
  }
}

// STAND-IN: the ray-tracing, test-plane and focus options are not read;
// the search for the particle line passes over their lines.
void standin_ray_tracing_options(Session&, Run3DState&) {}

// STAND-IN: no rays are traced yet; the run ends after the particle line.
void standin_run_phase(Session& session, Run3DState&) {
  session.units.write(channel::info_box,
                      "The rays of this data file are not traced: this version of the program has no ray tracer yet.");
}

}  // namespace tyx::mainpr
