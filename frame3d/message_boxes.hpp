// The message boxes of tyx3d as window descriptions: the error box, the
// warning (pause) box, the final stop box in its modal and modeless forms,
// the cathode box, the data builder's "Warning" box and its Yes/No question,
// and the choice box of the calculation code.
//
// Every box shows lines 1 to n of its message buffer, n being the last line
// that holds a non-blank character; blank lines between are shown empty. A
// message line is the program's own text: its colour and bold mark-up is
// interpreted (split_markup), everything else, a "%" of a quoted data line or
// a file name included, is shown as it stands.
#pragma once

#include <string>
#include <vector>

#include "common/message_lines.hpp"
#include "platform/gui_description.hpp"

namespace tyx::frame3d {

inline constexpr const char* error_caption = "Error message and advice for restarting";
inline constexpr const char* pause_caption = "Pause message";
inline constexpr const char* stop_caption = "Stop message";
inline constexpr const char* cathode_caption = "Cathode message";
inline constexpr const char* cathode_check_label = "Do not show this screen in next 10 runs";
inline constexpr const char* warning_caption = "Warning";

// Adds lines 1 to shown_count() of `lines`, each followed by a new line.
void add_message_lines(gui::Description& d, const MessageLines& lines);

gui::Description describe_error_box(const MessageLines& lines);
gui::Description describe_pause_box(const MessageLines& lines);
// The modal stop box ("Apologies: " at the start of line 1).
gui::Description describe_stop_box(const MessageLines& lines);
// The modeless stop box: OK runs `on_ok`; the box's keep-open control.
gui::Description describe_modeless_stop_box(const MessageLines& lines, gui::Action on_ok, int& control);
gui::Description describe_cathode_box(const MessageLines& lines, int& do_not_show);
// A box of `caption` with the lines and a centred row of buttons; the
// default button is `default_button` (0-based).
gui::Description describe_choice_box(const std::string& caption, const MessageLines& lines,
                                     const std::vector<std::string>& buttons, int default_button);
// The data builder's boxes: "Warning" with the text's lines and OK; a
// question of centred lines with Yes and No.
gui::Description describe_warning_box(const std::string& text);
gui::Description describe_yes_no_box(const std::vector<std::string>& lines, bool default_yes);

}  // namespace tyx::frame3d
