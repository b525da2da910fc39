// STAND-INS of the data builder's editors and tips box (see the header).
#include "frame3d/builder_standins.hpp"

#include <array>
#include <string>

#include "frame3d/tyx3d_state.hpp"
#include "platform/process.hpp"

namespace tyx::frame3d {

namespace {

const char* editor_title(BuilderEditor editor) {
  static constexpr std::array<const char*, 12> titles{
      "File names",          "Printing levels and checks",
      "Symmetries",          "Edit electrodes",
      "Segments",            "Editing applied voltages and magnetic fields",
      "Potential and field information", "Test planes",
      "Setting up rays, space-charge, etc", "Tracing and screen options",
      "Focusing method",     "Footnotes"};
  return titles[static_cast<std::size_t>(editor)];
}

}  // namespace

int launch_builder_editor(Tyx3dState& state, BuilderEditor editor) {
  state.ui.warning(std::string("The data builder's editor \"") + editor_title(editor) + "\" is not built yet.");
  return 1;
}

int DATA_BUILDER_HELP(Tyx3dState& state) {
  if (platform::launch_help_topic("Welcome to TYX programs") != 0) {
    state.ui.warning("Warning, Unable to open requested help topic");
  }
  return 1;
}

int HINT(Tyx3dState&, int n) { return n; }

}  // namespace tyx::frame3d
