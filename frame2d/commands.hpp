// The commands of tyx2d's menus: the File menu (data files opened for
// running, for the data builder and for manual editing; Close, Save, Save
// As, Copy graphics), the Databuilder menu's launchers, the manual editor's
// Edit menu, Run and Voltages.
//
// File names keep their spelling: the name is opened and saved as chosen;
// an upper-case copy only recognises the supplied and template files and
// is what the status line shows.
#pragma once

#include <string>

#include "frame2d/builder_bridge.hpp"

namespace tyx::frame2d {

struct Tyx2dState;

inline constexpr const char* run_prompt = "Select Run (Alt-R) to run file: ";
inline constexpr const char* builder_prompt = "Select Databuilder to build data, Run to run file:";
inline constexpr const char* editor_caption_2d = "Editor";

// The words of tyx2d's supplied files and of its template file.
bool is_supplied_file_2d(const std::string& name);
bool is_template_file_2d(const std::string& name);

int FILE_OPEN(Tyx2dState& state);
int CLOSE_CALLBACK(Tyx2dState& state);
int DATA_BUILDER_OPEN(Tyx2dState& state);
// The batch run's open: the data builder reads the data file of the command
// line and writes scratch.tmp, and the frame is left as after Open for
// running and databuilding, without its boxes. The exit code of the
// builder's batch open: 0 when the run may go on, 1 when the builder refused
// the file or read it only in part (its reason is on standard error).
int batch_builder_open(Tyx2dState& state);
int DATA_BUILDER_CLOSE(Tyx2dState& state);
int DATA_BUILDER_SAVE(Tyx2dState& state);
int DATA_BUILDER_SAVEAS(Tyx2dState& state);
int COPY_CALLBACK(Tyx2dState& state);
// Print graphics: the view on a page of the printer (plot_calls.cpp).
int PRINT_CALLBACK(Tyx2dState& state);
// The items of the Contours and Zoom menus and Palette, by the name of
// their call-back (plot_calls.cpp); an unknown name does nothing.
int PLOT_MENU_ITEM(Tyx2dState& state, const std::string& name);

// The manual editor.
int EDIT_FILE_OPEN(Tyx2dState& state);
int EDIT_FILE_SAVE(Tyx2dState& state);
int EDIT_FILE_SAVE_AS(Tyx2dState& state);
// The data to be run to scratch.tmp: the editor's text, or the data
// builder's data through HOST_TEMP_FILE. False when scratch.tmp could not
// be written.
bool SAVE_AS_TEMPORARY_FILE(Tyx2dState& state);

void ZEROISE_IFIRST_PARAXIAL(Tyx2dState& state);
void DISABLE_PARAXIAL_REUSE(Tyx2dState& state);
// The Databuilder menu's launchers: the editor, then (but for Lens
// properties and the items without a reset) paraxial_reuse = 0.
int launch_builder_editor(Tyx2dState& state, BuilderEditor2D editor);

// Run: one calculation, repeated at once while the restart dialog asks
// for it. A Run chosen while one runs does nothing.
int RUN(Tyx2dState& state);

// Voltages: the "Edit voltage facility".
int EDIT_VOLTS(Tyx2dState& state);

}  // namespace tyx::frame2d
