// The data builder's dialogs on the window layer: the editors that the
// Databuilder menu opens, their Help buttons, the tips box and the footnote
// editor.
//
// Every dialog edits the builder's records in place through their list
// operations; it copies what it edits when it opens and puts the copy back
// on Cancel. OK writes no file: the edits reach the data file with the next
// save. Modal dialogs return when they close; the electrode editor is
// modeless and works through its call-backs until its OK or Cancel.
//
// `BuilderEditors` is what the dialogs keep between calls: the requested
// help topic, the help launcher (a test puts a failing one here), the tip
// on show and the open electrode editor.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "builder3d/data_builder.hpp"
#include "platform/gui.hpp"

namespace tyx::builder3d {

namespace colour = gui::colour;

// Starts the help viewer on a topic: 0 when it started, else the system
// error code.
using HelpLauncher = std::function<int(std::string_view topic)>;

// The help launcher of the program: the help viewer started as a new
// process on the topic, without waiting for it.
int LaunchHelpInNewProcess(std::string_view topic);

struct BuilderEditors {
  BuilderEditors(gui::Gui& window_layer, DataBuilder& data, BuilderSettings& frame_settings)
      : gui(window_layer), builder(data), settings(frame_settings) {}

  gui::Gui& gui;
  DataBuilder& builder;
  BuilderSettings& settings;
  HelpLauncher launch_help = LaunchHelpInNewProcess;
  // The quick view of the electrode editor (a run of the electrodes only);
  // the frame gives it. Without one the button says it is not available.
  std::function<void()> quick_view;

  std::string requested_help_topic;  // the topic the next Help button opens
  int current_tip = 0;               // index 0..221 of the tip on show
  std::string tip_display;           // the tip text of the tips box

  // The electrode list editor: its keep-open control (-1 while it is open)
  // and window, and the text box showing the work record.
  int electrode_editor_open = 0;
  gui::WindowId electrode_window;
  std::string electrode_text;
  int goto_number = 0;
  int chosen_type = 1;  // the item selected in the type chooser (from 1)
};

// ---- help, tips and footnote -------------------------------------------------

// Help button of every builder dialog: opens the requested topic; a failed
// start is reported with the topic. Returns 1 (the dialog stays open).
int global_help(BuilderEditors& editors);
// The frame's help item of the builder: the topic "Welcome to TYX programs".
int BUILDER_HELP(BuilderEditors& editors);

inline constexpr int tip_count = 222;
// Row n (1..222) of the tips table: the tip text and its help topic.
const std::string& tip_text(int n);
const std::string& tip_topic(int n);

// The tips box opened at tip n (1..222). Returns the number of the tip on
// show when it closed, or -99 when "Do not show this screen for next 100
// times" was ticked. Another n shows nothing and is returned as it is.
int HINT(BuilderEditors& editors, int n);

// The footnote editor. Returns 1.
int EDIT_FOOTNOTE(BuilderEditors& editors);

// ---- header and printing level --------------------------------------------------

// The file-name dialog. Returns 1.
int GET_FILENAMES(BuilderEditors& editors);
// The printing-level dialog. Returns 1.
int PRINTING_LEVEL_CALLBACK(BuilderEditors& editors);
// The OK check of the printing-level dialog on the reading error entered in
// percent: 0 (close) inside 0.00001 .. 5 percent, else the warning and 1.
int consistency_ok(BuilderUi& ui, double percent);

// ---- symmetries ------------------------------------------------------------------

// The "Symmetries" dialog. Returns 1.
int EDIT_SYMMETRIES(BuilderEditors& editors);

// ---- segments and voltages -------------------------------------------------------

// The segment and charge information dialog. Returns 1.
int EDIT_SEGMENT_INFO(BuilderEditors& editors);
// The voltages editor "Editing applied voltages and magnetic fields". Returns 1.
int EDIT_VOLTAGES_CALLBACK(BuilderEditors& editors);

// ---- potentials and fields output ------------------------------------------------

// The dialog "Potentials and Fields" on the requests list. Returns 1.
int EDIT_ALONGLINE_CALLBACK(BuilderEditors& editors);
// The check of a request before a list button or OK: 1 valid; 0 refused
// after one box with every reason (each on a line of its own).
int check(const alongline& request, double consistency_error, BuilderUi& ui);

// ---- electrodes --------------------------------------------------------------------

// Opens the modeless electrode list editor (or brings the open one
// forward). Returns 1.
int EDIT_ELECTRODES(BuilderEditors& editors);

// The type dialog of the work record's type word ("cyl", "sph", ...).
// Returns 2 when cancelled (the caller restores the work record), else 1.
int open_type_dialog(BuilderEditors& editors, const std::string& type_word);

// The thin-triangle check of the triangle dialogs' OK: with 2 or 3
// subdivisions, a triangle whose longest side over its height onto that
// side exceeds half the header's side/length ratio gets 4 subdivisions and
// the warning. Returns 0.
int edit_triangle_check(Electrode& e, double side_length_ratio, BuilderUi& ui);

}  // namespace tyx::builder3d
