// STAND-IN for the run driver `MAINPR`: the frame is complete up to the call
// of the run driver, which is not part of the program yet. The stand-in says
// so through the error box, so that no run looks as if it had been done.
#include "frame3d/run_driver.hpp"
#include "frame3d/tyx3d_state.hpp"

namespace tyx::frame3d {

RunDriver standin_run_driver() {
  return [](Tyx3dState& state, const std::string& run_name, const std::string& shown_name) {
    MessageLines lines;
    CLEAR_S(lines);
    lines.set(1, "The run driver of tyx3d is not built yet, so the data file");
    lines.set(2, shown_name);
    lines.set(3, "cannot be run (run file: " + run_name + ").");
    STOP_MESSAGE2(state.session, lines);
  };
}

}  // namespace tyx::frame3d
