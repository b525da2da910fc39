// tyx2d: the 2D analysis program (rotational r-z and planar x-z systems).
// With a data file on the command line it runs that file without any
// window (batch mode); otherwise it opens its main window.
#include <iostream>
#include <string>
#include <vector>

#include "frame2d/startup.hpp"
#include "frame2d/tyx2d_state.hpp"

int main(int argc, char** argv) {
  using namespace tyx::frame2d;
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  if (tyx::frame3d::asks_for_help(arguments)) {
    std::cout << usage_text_2d;
    return 0;
  }
  const StartupEnvironment environment = tyx::frame3d::environment_of_arguments(arguments);

  // A batch run needs no display and is refused before anything is written
  // when its names cannot be taken; an interactive start needs a display.
  const tyx::frame3d::BatchCommand command = tyx::frame3d::parse_batch_arguments(arguments);
  const bool batch = command.batch_mode != 0;
  if (batch) {
    const std::string refusal = tyx::frame3d::batch_command_refusal(command, batch_program_2d());
    if (!refusal.empty()) {
      std::cerr << refusal << '\n';
      return 1;
    }
  }
  const tyx::gui::BackendKind backend = tyx::gui::choose_backend(batch);
  if (!batch && backend == tyx::gui::BackendKind::headless) {
    std::cerr << "tyx2d: no display can be opened. " << usage_text_2d;
    return 1;
  }
  return tyx::frame3d::run_program_body("tyx2d", [&] {
    Tyx2dState state(backend, environment);
    return MAIN(state);
  });
}
