/*
 * Builds the descriptions of the program's message boxes without showing them; the caller hands
 * each one to the gui. Most boxes follow one pattern: style and caption, then the lines, then a
 * shared OK button, while the choice and Yes/No boxes add their own rows of buttons. Values passed
 * by non-const reference, such as the check box's variable, tie a box to the caller's data.
 */
#include "frame3d/message_boxes.hpp"

#include <utility>

namespace tyx::frame3d {

namespace {

using gui::ButtonOptions;
using gui::Description;
using gui::Style;

constexpr int ok_width = 9;

// "%nl%nl%cn%`9bt[OK]": two new lines and the centred default OK button.
void add_ok_button(Description& d, gui::Action action = {}) {
  // Without an action the button carries an empty one; only the modeless stop box passes its own.
  d.new_line().new_line().centre().button("OK", std::move(action), ButtonOptions{.width = ok_width, .is_default = true});
}

// The lines of a builder text ("\n" breaks them).
std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (true) {
    // Empty pieces are kept: "a\n\nb" gives "a", "" and "b", a final "\n" adds an empty last line,
    // and an empty text gives one empty line.
    const std::size_t end = text.find('\n', start);
    out.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return out;
}

}  // namespace

void add_message_lines(Description& d, const MessageLines& lines) {
  const int n = lines.shown_count();
  // The buffer is indexed from 1, so the loop includes n; a count of 0 adds nothing and the box
  // shows just its buttons.
  for (int k = 1; k <= n; ++k) d.message(lines(k)).new_line();
}

Description describe_error_box(const MessageLines& lines) {
  Description d;
  d.style(Style::no_maxminbox).caption(error_caption).escape_closes();
  add_message_lines(d, lines);
  add_ok_button(d);
  return d;
}

Description describe_pause_box(const MessageLines& lines) {
  Description d;
  d.caption(pause_caption).escape_closes();
  add_message_lines(d, lines);
  add_ok_button(d);
  return d;
}

Description describe_stop_box(const MessageLines& lines) {
  Description d;
  d.style(Style::no_maxminbox).caption(stop_caption).escape_closes();
  add_message_lines(d, lines);
  add_ok_button(d);
  return d;
}

Description describe_modeless_stop_box(const MessageLines& lines, gui::Action on_ok, int& control) {
  Description d;
  d.style(Style::no_maxminbox).caption(stop_caption).escape_closes();
  add_message_lines(d, lines);
  add_ok_button(d, std::move(on_ok));
  // The box stays up after the call that opens it has returned, so the caller's control variable
  // must live at least as long as the window.
  d.keep_open(control);
  return d;
}

Description describe_cathode_box(const MessageLines& lines, int& do_not_show) {
  Description d;
  d.caption(cathode_caption).escape_closes();
  add_message_lines(d, lines);
  d.new_line().centre().check_box(cathode_check_label, do_not_show);
  add_ok_button(d);
  return d;
}

Description describe_choice_box(const std::string& caption, const MessageLines& lines,
                                const std::vector<std::string>& buttons, int default_button) {
  Description d;
  d.style(Style::no_maxminbox).caption(caption);
  add_message_lines(d, lines);
  d.new_line().centre();
  for (std::size_t k = 0; k < buttons.size(); ++k) {
    // With default_button 1, the second button is the default; a value outside the row, such as
    // -1, leaves the box without one.
    d.button(buttons[k], {}, ButtonOptions{.is_default = static_cast<int>(k) == default_button});
  }
  return d;
}

Description describe_warning_box(const std::string& text) {
  Description d;
  d.caption(warning_caption).escape_closes();
  for (const std::string& line : split_lines(text)) d.text(line).new_line();
  add_ok_button(d);
  return d;
}

Description describe_yes_no_box(const std::vector<std::string>& lines, bool default_yes) {
  Description d;
  d.style(Style::thin_3d).caption(warning_caption);
  for (const std::string& line : lines) d.centre().text(line).new_line();
  d.new_line().centre();
  d.button("&Yes", {}, ButtonOptions{.width = 6, .is_default = default_yes, .key = 'y'});
  // The negation gives the question exactly one default button, whichever way default_yes is set.
  d.button("&No", {}, ButtonOptions{.width = 6, .is_default = !default_yes, .key = 'n'});
  return d;
}

}  // namespace tyx::frame3d
