/*
 * Builds the frame's message and Find boxes, answers the buttons that steer a ray-tracing run, and
 * decides when a menu command may run. Boxes are described in a gui::Description and handed to
 * run_modal, while Pause, Resume, Step and Stop leave a number in session.flags.run_control.
 * Commands wrapped by file_command are queued while run_in_progress is set; after_command empties
 * that queue once the flag is clear and then carries out a requested program end. Shared state
 * sits in one FrameCore, which the button and menu lambdas capture by reference, so it must
 * outlive them.
 */
#include "frame3d/frame_core.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "builder3d/data_builder.hpp"
#include "common/fortran_format.hpp"

namespace tyx::frame3d {

namespace {

using gui::Description;
using gui::Rgb;

constexpr Rgb core_red = gui::colour::red;

// Blanks are added on the right, and resize also cuts text longer than width, so the result has
// exactly width characters.
std::string padded_field(std::string text, std::size_t width) {
  text.resize(width, ' ');
  return text;
}

// Looks at the first 30 characters at most and drops trailing blanks only: " ab  " becomes " ab",
// and a blank field becomes an empty string.
std::string trimmed_find_text(const FrameCore& s) {
  const std::string& text = s.editor.find_text;
  return text.substr(0, LEN_TRIM(text, std::min(text.size(), find_text_length)));
}

void not_found_box(FrameCore& s) { show_ok_box(s, "", {not_found_text}); }

}  // namespace

// Gives only the frame of a box. The caller adds the lines, then the OK button, and runs it.
Description start_up_kind_box(const char* caption, double size, bool thin) {
  Description d;
  if (thin) d.style(gui::Style::thin_3d);
  d.caption(caption).escape_closes();
  d.font("Times New Roman", size);
  return d;
}

void add_centred_lines(Description& d, const std::vector<BoxTextLine>& lines) {
  for (const BoxTextLine& line : lines) {
    // An empty text becomes a bare line break, which is how the {""} entries of the boxes below
    // make blank rows.
    if (line.text.empty()) {
      d.new_line();
    } else {
      d.centre().text(line.text, line.colour, true).new_line();
    }
  }
}

void add_ok_button_9(Description& d) { d.centre().button("OK", {}, {.width = 9, .is_default = true}); }

// Unlike the start-up boxes, this one keeps the default font and does not centre its lines.
void show_ok_box(FrameCore& s, const char* caption, const std::vector<std::string>& lines) {
  gui::Description d;
  d.caption(caption);
  for (const std::string& line : lines) {
    if (line.empty()) {
      d.new_line();
    } else {
      d.text(line).new_line();
    }
  }
  d.centre().button("OK", {}, {.width = 9, .is_default = true});
  s.gui.run_modal(std::move(d));
}

// Counts within the first n characters, and substr clamps an n beyond the end. "ab  " gives 2 for
// n = 4 and 1 for n = 1. Only the blank is trimmed, so a trailing tab counts.
std::size_t LEN_TRIM(const std::string& text, std::size_t n) {
  const std::string_view head = std::string_view(text).substr(0, n);
  const std::size_t last = head.find_last_not_of(' ');
  return last == std::string_view::npos ? 0 : last + 1;
}

// The fields work on the settings in s.editor, which is where MY_FIND reads them when the Find
// button is pressed.
int FIND(FrameCore& s) {
  gui::Description d;
  d.style(gui::Style::no_maxminbox).caption(find_caption).escape_closes();
  d.text("Text: ").text_field(s.editor.find_text,
                              {.width = 20, .max_length = static_cast<int>(find_text_length), .label = "Text"});
  d.new_line();
  d.check_box("Match &case", s.editor.match_case);
  d.check_box("Search &backwards", s.editor.search_backwards);
  d.new_line().new_line();
  d.button("&Find", [&s] { return MY_FIND(s); }, {.width = 6, .is_default = true, .key = 'f'});
  d.button("&Close", {}, {.width = 6, .key = 'c'});
  s.gui.run_modal(std::move(d));
  return 1;
}

// Searches from the caret until a hit moves it in the chosen direction. Each further turn first
// steps the caret by the length of the needle, and a step of 0 ends the search, so the loop cannot
// stay in one place.
int MY_FIND(FrameCore& s) {
  const std::string needle = trimmed_find_text(s);
  // A blank Find text finds nothing: searched as a blank whose length is
  // 0, it would be found at the caret again and again.
  if (needle.empty()) {
    not_found_box(s);
    return 1;
  }
  gui::EditBuffer& text = s.editor.text;
  const bool backwards = s.editor.search_backwards != 0;
  // Stepping by the whole needle skips overlapping hits: after "aa" is found at the start of
  // "aaa", the search goes on from offset 2, not 1.
  const long step = static_cast<long>(needle.size());
  while (true) {
    const std::size_t from = text.caret;
    if (!s.gui.find_edit_string(text, needle, backwards, s.editor.match_case != 0, true)) {
      not_found_box(s);
      return 1;
    }
    // Example: with the caret at 10 on the last hit of "ab", the search finds 10 again, the caret
    // steps to 12, and a hit at 15 then ends the loop because 15 > 12.
    if (!backwards && text.caret > from) return 1;
    if (backwards && text.caret < from) return 1;
    // The match is where the last one left the caret: step over it. At an
    // end of the text there is nothing beyond it.
    if (s.gui.advance_edit_buffer(text, backwards ? -step : step) == 0) {
      not_found_box(s);
      return 1;
    }
  }
}

void SECOND_BOX(FrameCore& s) {
  Description d = start_up_kind_box(warned_caption);
  add_centred_lines(d, {{"Please be warned", core_red},
                    {""},
                    {"When you click on \"open\" or \"save-as\", then the folder containing"},
                    {"the data files might appear as an icon on the bottom bar of your screen,"},
                    {"instead of in the foreground."},
                    {"This is caused by recent changes in the Windows operating system"},
                    {"and we working on a more reliable method."},
                    {""}});
  add_ok_button_9(d);
  s.gui.run_modal(std::move(d));
}

void ADVICE_BOX(FrameCore& s) {
  Description d = start_up_kind_box(advice_caption);
  add_centred_lines(d, {{"First, data file names that include spaces cannot be read."},
                    {""},
                    {"General advice:"},
                    {""},
                    {"Segments in critical regions near the beam should be"},
                    {"significantly smaller than those in non-critical regions far from the beam"},
                    {"-the program cannot check for this."},
                    {""},
                    {"Segments should be smaller where the charge density is highest,"},
                    {"at edges and corners, if these are in critical regions."},
                    {""},
                    {"Electrodes that are not \"seen\" by the beam"},
                    {"should be omitted from the simulation."},
                    {""},
                    {"Finally, simulations involving space-charge and\\or cathodes"},
                    {"can be difficult, so it is important to look at"},
                    {"Help/index/space-charge\\general information, or"},
                    {"Help/index/cathodes\\general information."},
                    {""}});
  add_ok_button_9(d);
  s.gui.run_modal(std::move(d));
}

// The reference is this package's own documentation: there is no journal
// article of the package to point to.
void CITATION_BOX(FrameCore& s) {
  Description d = start_up_kind_box(citation_caption);
  // The lines in core_red are the reference to be quoted; the others explain it.
  add_centred_lines(d, {{"Finally, please remember to cite the TYX programs in all publications "},
                    {"for which the programs are used, in the form:"},
                    {"TYX: charged-particle optics by the boundary element method,", core_red},
                    {"the TYX developers,", core_red},
                    {"TYX package documentation (README.md and docs/architecture.md).", core_red},
                    {""},
                    {"This reference can also be found in Help\\index\\publications"},
                    {""}});
  add_ok_button_9(d);
  s.gui.run_modal(std::move(d));
}

// The boxes come one after another. do_not_show is local, so a choice made in the welcome box is
// dropped on return.
int ABOUT(FrameCore& s) {
  int do_not_show = 0;
  s.show_welcome_box(do_not_show, 1);
  SECOND_BOX(s);
  ADVICE_BOX(s);
  return 1;
}

// Values with 1 <= |v| < 100 are written fixed, others with an exponent, zero included: 12.5 gives
// 12.5000 and 250 gives 2.5000E+02. Either way the number takes 14 characters and 14 blanks
// follow.
std::string ray_value_field(double v) {
  static const fio::Format exponent("(1P,E14.4)");
  static const fio::Format fixed("(F14.4)");
  const double a = std::fabs(v);
  return padded_field(fio::write(a < 1.0 || a >= 100.0 ? exponent : fixed, v), 28);
}

// A focus parameter's value in 11 characters: (1P,E11.3) when |v| < 0.1 or
// |v| >= 100, else (F11.4).
std::string focus_value_field(double v) {
  // Static, so each format is built on the first call only.
  static const fio::Format exponent("(1P,E11.3)");
  static const fio::Format fixed("(F11.4)");
  const double a = std::fabs(v);
  // Both formats are 11 wide, so no padding is needed. 0.05 is written as 5.000E-02 and 0.1
  // already as 0.1000.
  return fio::write(a < 0.1 || a >= 100.0 ? exponent : fixed, v);
}

int CLOSURE_CONTROL() { return 1; }

// Ends the program, unlike the Stop button of the ray-tracing window. Both units are closed with
// delete status first, so their files do not remain. The exit code is the stored end_code if an
// end was requested, else 1.
int STOP_CALLBACK(FrameCore& s) {
  s.session.units.close(channel::processed_data, fio::CloseStatus::del);
  s.session.units.close(channel::binary, fio::CloseStatus::del);
  s.end_frame_program(s.ui.end_requested ? s.ui.end_code : 1);
  return 1;
}

// The callback does not wait; it only records the request. The values are 1 pause, 2 resume, 3
// step and 4 stop, and a later click overwrites an earlier one.
int PAUSE_CALLBACK(FrameCore& s) {
  s.session.flags.run_control = 1;
  return 1;
}

int CONTINUE_CALLBACK(FrameCore& s) {
  s.session.flags.run_control = 2;
  return 1;
}

int STEP_CALLBACK(FrameCore& s) {
  s.session.flags.run_control = 3;
  return 1;
}

gui::WindowId open_ray_tracing_window(FrameCore& s, RayTable& table, int& keep_open,
                                      const std::array<double, 2>& f) {
  gui::Description d;
  d.style(s.session.flags.batch_mode != 0
              ? gui::Style::no_border | gui::Style::no_maxbox | gui::Style::topmost | gui::Style::minimise
              : gui::Style::no_border | gui::Style::no_maxbox);
  d.caption(ray_tracing_caption);
  d.button("&Pause", [&s] { return PAUSE_CALLBACK(s); }, {.width = 6});
  d.button("&Resume", [&s] { return CONTINUE_CALLBACK(s); }, {.width = 6});
  d.button("&Step", [&s] { return STEP_CALLBACK(s); }, {.width = 6});
  // Stop is bound to ABORT_CALLBACK, which sets run_control to 4 and leaves the program running.
  d.button("St&op", [&s] { return ABORT_CALLBACK(s); }, {.width = 6});
  d.new_line();
  d.text_array(table.lines, table.attributes, 28, 14);
  d.keep_open(keep_open);
  // f holds the window position as fractions of the screen, and f[0] alone decides whether it
  // counts. On a 1000 by 800 screen, {0.25, 0.5} gives 250, 400, while f[0] = 0 selects both
  // defaults whatever f[1] is.
  const bool given = std::abs(f[0]) > 0.001;
  const gui::ScreenSize screen = s.gui.screen_size();
  d.position(static_cast<int>(screen.width * (given ? f[0] : 0.65)),
             static_cast<int>(screen.height * (given ? f[1] : 0.6)));
  return s.gui.open(std::move(d));
}

bool put_ray_status_line(RayTable& t, std::string_view text) {
  if (t.line < 1 || t.line > ray_table_lines) return false;
  // Cuts or pads to 40 characters, so every stored line keeps the width that the attribute array
  // is laid out for.
  auto padded = [](std::string_view v) {
    std::string out(v.substr(0, std::min<std::size_t>(ray_table_width, v.size())));
    out.resize(ray_table_width, ' ');
    return out;
  };
  t.lines[static_cast<std::size_t>(t.line - 1)] = padded(text);
  for (int k = t.line + 1; k <= ray_table_lines; ++k) t.lines[static_cast<std::size_t>(k - 1)] = padded("");
  t.line += 1;
  return true;
}

int ABORT_CALLBACK(FrameCore& s) {
  // Only the items of the data builder's own file: a file opened for
  // running keeps the builder's items grey, so that nothing acts on a
  // builder that holds no data.
  if (s.data_file.builder_holds_data) {
    s.data_file.close_builder = 1;
    s.data_file.save_builder = 1;
    s.data_file.save_as_builder = 1;
  }
  s.session.flags.run_control = 4;
  return 1;
}

// Runs the command at once, even during a run; after_command then returns without doing anything.
gui::Action frame_command(FrameCore& state, std::function<int()> command) {
  return [&state, command = std::move(command)] {
    const int result = command();
    after_command(state);
    return result;
  };
}
gui::Action file_command(FrameCore& state, std::function<int()> command) {
  return [&state, command = std::move(command)] {
    if (state.frame.run_in_progress != 0) {
      // The command is copied into the queue because the action may be called again. The caller
      // gets 1 at once, and the command's own result is later discarded.
      state.deferred_commands.push_back([command] { command(); });
      return 1;
    }
    const int result = command();
    after_command(state);
    return result;
  };
}

void after_command(FrameCore& s) {
  if (s.frame.run_in_progress != 0) return;
  if (!s.deferred_commands.empty()) {
    std::vector<std::function<void()>> commands;
    // Swapping first leaves the member empty, so a command that queues another does not disturb
    // the vector being walked; the new one waits for the next call.
    commands.swap(s.deferred_commands);
    for (auto& command : commands) {
      // Checked before each command, since the one before may have requested the end or closed the
      // main window. The rest are then dropped with the local vector.
      if (s.ui.end_requested || !s.gui.is_open(s.windows.main_window)) break;
      command();
    }
  }
  // While the stop box is open the request stays set, and a later call acts on it.
  if (s.ui.end_requested && s.ui.stop_box_open == 0) s.end_frame_program(s.ui.end_code);
}

// The focused window decides first: the editor, then the information box. With the focus
// elsewhere, an open editor is still copied from.
int EDIT_COPY(FrameCore& s) {
  if (s.frame.manual_editor_open == 1 && s.gui.focused() == s.editor.window) {
    s.gui.edit_copy(s.editor.text);
  } else if (s.gui.focused() == s.windows.info_box) {
    s.gui.copy_text_window(channel::info_box);
  } else if (s.frame.manual_editor_open == 1) {
    s.gui.edit_copy(s.editor.text);
  }
  return 1;
}

// Needs only an open editor; the focus is not looked at, and without an editor nothing happens.
int EDIT_CUT(FrameCore& s) {
  if (s.frame.manual_editor_open == 1) s.gui.edit_cut(s.editor.text);
  return 1;
}

int EDIT_PASTE(FrameCore& s) {
  if (s.frame.manual_editor_open == 1) s.gui.edit_paste(s.editor.text);
  return 1;
}

bool write_editor_scratch(FrameCore& s) {
  // A copy is written, so that the editor's own changed flag stays as it is.
  gui::EditBuffer copy = s.editor.text;
  // The text put in why goes no further; the caller learns only the result.
  std::string why;
  return gui::save_edit_file(copy, builder3d::scratch_file, why);
}

}  // namespace tyx::frame3d
