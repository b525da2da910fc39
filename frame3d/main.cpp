// tyx3d: the 3D analysis program. With a data file on the command line it
// runs that file without any window (batch mode); otherwise it opens its
// main window.
#include <chrono>
#include <ctime>
#include <iostream>
#include <string>

#include "frame3d/batch_mode.hpp"
#include "frame3d/startup.hpp"
#include "frame3d/tyx3d_state.hpp"

namespace {

tyx::frame3d::Date today() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

}  // namespace

int main(int argc, char** argv) {
  using namespace tyx::frame3d;
  StartupEnvironment environment;
  for (int k = 1; k < argc; ++k) {
    if (k > 1) environment.command_line += ' ';
    environment.command_line += argv[k];
  }
  environment.today = today();

  // A batch run needs no display; an interactive start needs one.
  std::string examined = environment.command_line.substr(0, name_field_length);
  while (!examined.empty() && examined.back() == ' ') examined.pop_back();
  const bool batch = examined.size() >= 2 && parse_batch_command(examined).batch_mode != 0;
  const tyx::gui::BackendKind backend = tyx::gui::choose_backend(batch);
  if (!batch && backend == tyx::gui::BackendKind::headless) {
    std::cerr << "tyx3d: no display can be opened. To run a data file without windows:\n"
                 "  tyx3d DATAFILE [DUMPFILE SWITCH]\n";
    return 1;
  }
  Tyx3dState state(backend, environment);
  return MAIN(state);
}
