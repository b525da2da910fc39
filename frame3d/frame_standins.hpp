// Commands of the frame that belong to its later parts: the manual editor,
// the voltage editing facility, printing and the clipboard, the welcome,
// information and completion boxes, and the description box of the supplied
// example files.
//
// STAND-INS: these are not part of the program yet. A menu command says in
// a "Warning" box that it is not built yet; the start-up and completion
// boxes and the example-file box show nothing; the manual editor is never
// open, so closing it only closes the data builder when that holds the data.
#pragma once

#include <string>

namespace tyx::frame3d {

struct Tyx3dState;

int EDIT_FILE_OPEN(Tyx3dState& state);
int EDIT_FILE_SAVE(Tyx3dState& state);
int EDIT_FILE_SAVE_AS(Tyx3dState& state);
int EDIT_MENU_STANDIN(Tyx3dState& state, const char* action);
int EDIT_VOLTS(Tyx3dState& state);
int CLIPBOARD_CALLBACK(Tyx3dState& state);
int PRINT_CALLBACK(Tyx3dState& state);
int ABOUT(Tyx3dState& state);

// Closes the manual editor (asking about its changes) or, when the data
// builder holds the data, the data builder; sets close_permitted.
void CLOSE_EDIT_BOX(Tyx3dState& state);
void move_manual_editor_window(Tyx3dState& state, int x, int y, int width, int height);

// The description box of a supplied benchmark or example file.
void TESTFILE_BOX(Tyx3dState& state, const std::string& name);

// The welcome, warning, advice and citation boxes of the start-up; returns
// the do-not-show flag of the welcome box.
int show_startup_boxes(Tyx3dState& state);

// The completion box after a run that ended without an error (the completion
// flags of splash3.ini decide whether it is shown).
void completion_step(Tyx3dState& state);

}  // namespace tyx::frame3d
