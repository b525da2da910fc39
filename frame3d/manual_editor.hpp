// The manual editor: a data file edited as text in the Editor window inside
// the main window, searched with Find, saved, and run without saving (the
// Run command writes the text to scratch.tmp first).
//
// The file is read and written by its name exactly as chosen; an
// upper-case copy serves only to recognise the supplied and template files.
// Closing the editor with unsaved changes asks whether to save them: Yes
// writes the file (a failure keeps the editor and its text), No drops the
// changes, and closing the question any other way keeps the editor.
#pragma once

#include <cstddef>
#include <string>

#include "frame3d/frame_core.hpp"

namespace tyx::frame3d {

struct Tyx3dState;

inline constexpr const char* editor_caption = "Editor";
inline constexpr const char* data_file_filter = "*.dat";

// File > Open for manual editing: the file chosen through the selector is
// loaded into the Editor window.
int EDIT_FILE_OPEN(Tyx3dState& state);
// The editor's Save and Save As (the platform's own save dialog).
int EDIT_FILE_SAVE(Tyx3dState& state);
int EDIT_FILE_SAVE_AS(Tyx3dState& state);
// Closes the manual editor (asking about its changes) or, when the data
// builder holds the data, the data builder; sets close_permitted. Also the
// Editor window's closure call-back: returns 1, the routine closes the
// window itself when the close goes on.
int CLOSE_EDIT_BOX(Tyx3dState& state);

// Withdraws the voltage re-run that the voltage editing asked for (every
// file command and every edit of the text).
void withdraw_voltage_rerun(Tyx3dState& state);

}  // namespace tyx::frame3d
