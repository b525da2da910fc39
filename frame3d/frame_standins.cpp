// STAND-INS of the frame's later parts (see the header).
#include "frame3d/frame_standins.hpp"

#include <string>

#include "frame3d/file_commands.hpp"
#include "frame3d/tyx3d_state.hpp"

namespace tyx::frame3d {

namespace {

// Returns 1 after the warning, so the commands below need no result of their own.
int not_built(Tyx3dState& state, const std::string& what) {
  state.ui.warning(what + " is not built yet.");
  return 1;
}

}  // namespace

int EDIT_FILE_OPEN(Tyx3dState& state) { return not_built(state, "The manual editor"); }
int EDIT_FILE_SAVE(Tyx3dState& state) { return not_built(state, "The manual editor"); }
int EDIT_FILE_SAVE_AS(Tyx3dState& state) { return not_built(state, "The manual editor"); }
// Unlike its neighbours, it returns 1 without a warning.
int EDIT_MENU_STANDIN(Tyx3dState&, const char*) { return 1; }
int EDIT_VOLTS(Tyx3dState& state) { return not_built(state, "The voltage editing facility"); }
int CLIPBOARD_CALLBACK(Tyx3dState& state) { return not_built(state, "Copying graphics to the clipboard"); }
int PRINT_CALLBACK(Tyx3dState& state) { return not_built(state, "Printing graphics"); }
int ABOUT(Tyx3dState& state) { return not_built(state, "The About box"); }

// With builder data, closing is left to DATA_BUILDER_CLOSE, and close_permitted is not set here.
// Otherwise there is nothing to close, so the flag is set to 1, clearing a 0 left by an earlier
// close that did not complete.
void CLOSE_EDIT_BOX(Tyx3dState& state) {
  if (state.data_file.builder_holds_data) {
    DATA_BUILDER_CLOSE(state);
  } else {
    state.frame.close_permitted = 1;
  }
}

void move_manual_editor_window(Tyx3dState&, int, int, int, int) {}

void TESTFILE_BOX(Tyx3dState&, const std::string&) {}

// 0 means that the do-not-show flag is not set.
int show_startup_boxes(Tyx3dState&) { return 0; }

void completion_step(Tyx3dState&) {}

}  // namespace tyx::frame3d
