// tyx3d: the 3D analysis program. With a data file on the command line it
// runs that file without any window (batch mode); otherwise it opens its
// main window.
#include <iostream>
#include <string>
#include <vector>

#include "frame3d/batch_mode.hpp"
#include "frame3d/startup.hpp"
#include "frame3d/tyx3d_state.hpp"

int main(int argc, char** argv) {
  using namespace tyx::frame3d;
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  if (asks_for_help(arguments)) {
    std::cout << usage_text;
    return 0;
  }
  const StartupEnvironment environment = environment_of_arguments(arguments);

  // A batch run needs no display, and is refused before anything is
  // written when its names cannot be taken; an interactive start needs one.
  const BatchCommand command = parse_batch_arguments(arguments);
  const bool batch = command.batch_mode != 0;
  if (batch) {
    const std::string refusal = batch_command_refusal(command);
    if (!refusal.empty()) {
      std::cerr << refusal << '\n';
      return 1;
    }
  }
  const tyx::gui::BackendKind backend = tyx::gui::choose_backend(batch);
  if (!batch && backend == tyx::gui::BackendKind::headless) {
    std::cerr << "tyx3d: no display can be opened. " << usage_text;
    return 1;
  }
  return run_program_body("tyx3d", [&] {
    Tyx3dState state(backend, environment);
    return MAIN(state);
  });
}
