// Help buttons, the foot of the dialogs, the tips box and the footnote editor.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "builder3d/editors/builder_editors.hpp"
#include "builder3d/editors/dialog_support.hpp"
#include "builder3d/editors/tips_table.hpp"
#include "platform/process.hpp"

namespace tyx::builder3d {

namespace {

constexpr const char* welcome_topic = "Welcome to TYX programs";
// A minimum, not a fixed limit: EDIT_FOOTNOTE raises it for longer text.
constexpr int footnote_capacity = 256000;

// The tip texts: rows 2 and 148 as the program has always shown them; every
// other row names its number and its help topic, and sends the reader to
// Help for the tip itself.
std::vector<std::string> make_tip_texts() {
  std::vector<std::string> texts;
  texts.reserve(tip_count);
  for (int n = 1; n <= tip_count; ++n) {
    std::string topic = tip_topics[static_cast<std::size_t>(n - 1)];
    const auto first = topic.find_first_not_of(' ');
    // A blank or empty topic is handled apart, because substr with npos as its start would throw.
    topic = first == std::string::npos ? std::string() : topic.substr(first);
    texts.push_back("Tip number " + std::to_string(n) + "\n\nThis tip is about: " + topic +
                    "\n\n\n\n\n\n\nClick on Help below for further information.\n");
  }
  // Positions are one less than tip numbers, so this replaces tip 2 and index 147 replaces tip
  // 148. The loop must have filled the vector first, and tip_count must be at least 148.
  texts[1] =
      "Tip number 2\n\nWhen setting up a new simulation,\nlook at the lists of test and example files \nto find "
      "the one that is the nearest and use it as a template.\n\n\n\n\nClick on Help below for further "
      "information.\n";
  texts[147] = "Tip number 148\n\nThe tips are listed in Help.\n\n\n\n\n\n\nClick on Help below for further information.\n";
  return texts;
}

const std::vector<std::string>& tip_texts() {
  // Built on the first call and kept until the program ends, so the references handed out by
  // tip_text stay valid.
  static const std::vector<std::string> texts = make_tip_texts();
  return texts;
}

}  // namespace

int LaunchHelpInNewProcess(std::string_view topic) { return platform::launch_help_topic(topic); }

// A launcher that is not set counts as a failure (-1), and any non-zero result brings up the
// warning. The return value is 1 either way.
int global_help(EditorContext& editors) {
  const int result = editors.launch_help ? editors.launch_help(editors.requested_help_topic) : -1;
  if (result != 0) {
    editors.ui.warning("Warning, Unable to open requested help topic\n" + editors.requested_help_topic);
  }
  return 1;
}

// The Help button reads requested_help_topic when pressed, so the topic is set before the dialog
// runs; a null topic keeps the current one. The result is false unless the OK handler has set
// accepted, whichever other way the dialog closes.
bool run_dialog(EditorContext& editors, gui::Description d, const char* topic, const DialogFoot& foot) {
  const std::string topic_before = editors.requested_help_topic;
  if (topic != nullptr) editors.requested_help_topic = topic;
  int accepted = 0;
  d.button(foot.access_keys ? "&OK" : "OK", accept_on_ok(accepted, foot.check), {.is_default = true});
  if (foot.cancel) d.button(foot.access_keys ? "&Cancel" : "Cancel", foot.cancel_check);
  d.button(foot.access_keys ? "&Help" : "Help", [&editors] { return global_help(editors); });
  editors.gui.run_modal(std::move(d));
  // The topic is shared through the editors, so without this an outer dialog's Help button would
  // open the inner dialog's topic.
  if (foot.restore_topic) editors.requested_help_topic = topic_before;
  return accepted != 0;
}

int BUILDER_HELP(BuilderEditors& editors) {
  editors.requested_help_topic = welcome_topic;
  return global_help(editors);
}

// Takes tip numbers from 1. For 0 the index wraps to a huge value, and at() throws instead of
// reading outside the vector.
const std::string& tip_text(int n) { return tip_texts().at(static_cast<std::size_t>(n - 1)); }

// Gives the topic exactly as in the table, with any leading spaces that the tip texts drop.
const std::string& tip_topic(int n) {
  static const std::vector<std::string> topics(tip_topics.begin(), tip_topics.end());
  return topics.at(static_cast<std::size_t>(n - 1));
}

// Takes and returns numbers from 1, while current_tip counts from 0. Starting at 5 and pressing
// Next twice returns 7; ticking the box returns -99 instead. A number out of range comes straight
// back with no dialog.
int HINT(EditorContext& editors, int n) {
  if (n < 1 || n > tip_count) return n;
  editors.current_tip = n - 1;
  editors.tip_display = tip_text(n);
  int do_not_show = 0;

  auto show_tip = [&editors](int index) {
    editors.current_tip = index;
    editors.tip_display = tip_text(index + 1);
    // The text area shows tip_display, so the string is changed first and the display refreshed
    // after it.
    editors.gui.update(editors.tip_display);
    return 1;
  };

  gui::Description d;
  d.caption("TYX - tips").escape_closes();
  d.text_area(editors.tip_display, {.width = 55, .rows = 10, .read_only = true});
  d.new_line();
  d.check_box("Do not show this screen for next 100 times", do_not_show);
  d.new_line();
  d.button("OK", {}, {.is_default = true});
  const auto next_hint = [&editors, show_tip] { return show_tip((editors.current_tip + 1) % tip_count); };
  const auto previous_hint = [&editors, show_tip] {
    // Adding tip_count before the remainder keeps the index from going negative: from 0 this gives
    // tip_count - 1, the last tip.
    return show_tip((editors.current_tip + tip_count - 1) % tip_count);
  };
  const auto help_hint = [&editors] {
    editors.requested_help_topic = tip_topic(editors.current_tip + 1);
    return global_help(editors);
  };
  d.button("Next tip", next_hint);
  d.button("Previous", previous_hint);
  d.button("Help", help_hint);
  editors.gui.run_modal(std::move(d));
  return do_not_show != 0 ? -99 : editors.current_tip + 1;
}

// Edits the caller's string in place and restores it from the copy unless OK was accepted.
int EDIT_FOOTNOTE(EditorContext& editors, std::string& footnote) {
  const std::string copy = footnote;
  // A footnote read from a file is never cut by the editor.
  const int capacity = std::max(footnote_capacity, static_cast<int>(copy.size()));
  gui::Description d;
  d.caption("Use ctrl+c, ctrl+x, ctrl+v to copy/cut/paste");
  d.text_area(footnote, {.width = 60, .rows = 20, .read_only = false, .max_length = capacity, .label = "Footnote"});
  d.new_line();
  int accepted = 0;
  d.button("OK", accept_on_ok(accepted), {.is_default = true});
  d.button("Cancel");
  editors.gui.run_modal(std::move(d));
  if (accepted == 0) footnote = copy;
  return 1;
}

int EDIT_FOOTNOTE(BuilderEditors& editors) { return EDIT_FOOTNOTE(editors, editors.builder.footnote); }

}  // namespace tyx::builder3d
