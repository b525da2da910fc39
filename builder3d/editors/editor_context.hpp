// What the dialogs of both data builders share: the editor context (the
// window layer, the user interface, the frame's settings, the help launcher
// and topic, the quick view and the tip on show), the Help button, the tips
// box, the printing-level range check and the time-dependence dialogs of a
// voltage. Each builder's editors derive from the context and add their own
// data.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "builder3d/builder_settings.hpp"
#include "builder3d/builder_ui.hpp"
#include "builder3d/voltages_section.hpp"
#include "platform/gui.hpp"

namespace tyx::builder3d {

namespace colour = gui::colour;

// Starts the help viewer on a topic: 0 when it started, else the system
// error code.
using HelpLauncher = std::function<int(std::string_view topic)>;

// The help launcher of the program: the help viewer started as a new
// process on the topic, without waiting for it.
int LaunchHelpInNewProcess(std::string_view topic);

struct EditorContext {
  EditorContext(gui::Gui& window_layer, BuilderUi& user_interface, BuilderSettings& frame_settings)
      : gui(window_layer), ui(user_interface), settings(frame_settings) {}
  EditorContext(const EditorContext&) = delete;
  EditorContext& operator=(const EditorContext&) = delete;

  gui::Gui& gui;
  BuilderUi& ui;
  BuilderSettings& settings;
  HelpLauncher launch_help = LaunchHelpInNewProcess;
  // The quick view of the electrode editor (a run of the electrodes only);
  // the frame gives it. Without one the button says it is not available.
  std::function<void()> quick_view;

  std::string requested_help_topic;  // the topic the next Help button opens
  int current_tip = 0;               // index 0..221 of the tip on show
  std::string tip_display;           // the tip text of the tips box
};

// Help button of every builder dialog: opens the requested topic; a failed
// start is reported with the topic. Returns 1 (the dialog stays open).
int global_help(EditorContext& editors);

inline constexpr int tip_count = 222;
// Row n (1..222) of the tips table: the tip text and its help topic.
const std::string& tip_text(int n);
const std::string& tip_topic(int n);

// The tips box opened at tip n (1..222). Returns the number of the tip on
// show when it closed, or -99 when "Do not show this screen for next 100
// times" was ticked. Another n shows nothing and is returned as it is.
int HINT(EditorContext& editors, int n);

// ---- the foot of a dialog --------------------------------------------------------

// The buttons under a builder dialog: OK (the default button), Cancel and
// Help, in that order. `check` runs when OK is pressed and may keep the
// dialog open (1), and so does `cancel_check` for Cancel; `cancel` false
// leaves the Cancel button out; `access_keys` labels the buttons "&OK",
// "&Cancel" and "&Help". `restore_topic`: the help topic requested before
// the dialog opened is requested again when it closes (else the dialog's
// topic stays).
struct DialogFoot {
  gui::Action check;
  gui::Action cancel_check;
  bool cancel = true;
  bool access_keys = false;
  bool restore_topic = false;
};

// Adds the foot to `d`, requests `topic` for its Help button (nullptr: the
// topic as it is) and runs the dialog modally. True when OK closed it;
// Cancel, the close box and Escape are all false.
bool run_dialog(EditorContext& editors, gui::Description d, const char* topic, const DialogFoot& foot = {});

// The OK check of the printing-level dialog on the reading error entered in
// percent: 0 (close) inside 0.00001 .. 5 percent, else the warning and 1.
int consistency_ok(BuilderUi& ui, double percent);

// The footnote editor on a builder's footnote (the free text after the last
// section); Cancel puts back the text held on entry. Returns 1.
int EDIT_FOOTNOTE(EditorContext& editors, std::string& footnote);

// ---- time dependence of a voltage ---------------------------------------------

// What the time-dependence dialogs edit: the shown voltage, the form of the
// whole section, and the file of the user-defined form.
struct TimeDependenceTarget {
  voltages& shown;
  TimeDependence& mode;
  std::string& timedata_file;
};

// The parameters of the sine and line-section forms; Cancel puts back the
// values shown.
void edit_sine_data(EditorContext& editors, voltages& shown);
void edit_linesection_data(EditorContext& editors, voltages& shown);
// The file of the user-defined form; Cancel puts back the name.
void edit_user_data(EditorContext& editors, std::string& timedata_file);
// The time-dependence choice of the shown voltage, then the parameters of
// the form chosen; Cancel puts back the voltage and the form. Returns 1.
int time_dependence_callback(EditorContext& editors, const TimeDependenceTarget& target);

// The voltage list of a voltages editor as it opens: its backup taken and
// the first voltage shown, or a cleared constant voltage when there is none.
void open_voltage_list(database<voltages>& list, voltages& shown);
// Insert and Add of a voltages editor make a cleared voltage, a constant
// one when the section (`form` as it is then) has no time dependence.
std::function<bool(voltages&)> new_voltage(const TimeDependence& form);

}  // namespace tyx::builder3d
