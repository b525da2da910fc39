/*
 * Routes the requests of the calculation code and the data builder to the window layer, or to
 * standard error in batch mode. A box method asks batch() first; in batch mode it returns without
 * opening a window, and a question returns its default answer. Otherwise it builds a description
 * and runs it modally, and the closing code becomes the answer. The modeless stop box and the
 * progress window outlast the call that opens them, so the variables they show are members and not
 * locals.
 */
#include "frame3d/frame_ui.hpp"

#include <iostream>

#include "common/message_markup.hpp"
#include "frame3d/message_boxes.hpp"
#include "frame3d/frame_core.hpp"

namespace tyx::frame3d {

namespace {

// A box written as text in batch mode: its caption, then its lines as a
// reader of the box sees them (without the colour and bold codes).
void write_to_standard_error(const std::string& caption, const std::string& text) {
  std::cerr << caption << ":\n";
  if (!text.empty()) std::cerr << without_markup(text) << '\n';
  std::cerr.flush();
}

// A progress window on the window layer. The window's variables live here,
// so the window may show them for as long as it is open; the window closes
// when the handle goes.
class GuiProgressWindow : public ProgressWindow {
 public:
  GuiProgressWindow(gui::Gui& gui, const std::string& caption, const std::string& status,
                    std::function<int()> on_close, bool minimised)
      : gui_(gui), status_(status) {
    // The description is given the members status_, fraction_ and control_, which are initialised
    // before this body runs; the parameter status would be gone once the caller's string is.
    gui::Description d = gui::progress_window(caption, status_, fraction_, control_, std::move(on_close));
    if (minimised) d.style(gui::Style::minimise);
    gui_.open(std::move(d));
  }
  ~GuiProgressWindow() override {
    // A control of 0 means that the window is no longer open, so there is nothing left to close.
    if (control_ != 0) {
      control_ = 0;
      gui_.update(control_);
    }
  }
  void set_status(const std::string& text) override {
    status_ = text;
    gui_.update(status_);
  }
  void set_fraction(double fraction) override {
    fraction_ = fraction;
    gui_.update(fraction_);
    // Unlike set_status, this also yields, so a long calculation that reports its progress gives
    // the window layer a turn.
    gui_.yield();
  }

 private:
  gui::Gui& gui_;
  std::string status_;
  double fraction_ = 0.0;
  int control_ = 0;
};

}  // namespace

bool FrameUserInterface::batch() const { return state_.session.flags.batch_mode != 0; }

void FrameUserInterface::error_box(const MessageLines& lines) {
  // Counted before the batch test, so an error that went to standard error counts as well.
  ++error_boxes_shown;
  if (batch()) {
    write_to_standard_error(error_caption, lines.text());
    return;
  }
  state_.gui.run_modal(describe_error_box(lines));
}

void FrameUserInterface::pause_box(const MessageLines& lines) {
  if (batch()) {
    write_to_standard_error(pause_caption, lines.text());
    return;
  }
  state_.gui.run_modal(describe_pause_box(lines));
}

void FrameUserInterface::stop_box(const MessageLines& lines, bool modal) {
  if (batch()) {
    write_to_standard_error(stop_caption, lines.text());
    return;
  }
  if (modal) {
    state_.gui.run_modal(describe_stop_box(lines));
    return;
  }
  // The modeless box stays up after the run has unwound; its OK ends the
  // program (STOP_CALLBACK).
  state_.gui.open(describe_modeless_stop_box(lines, [this] { return STOP_CALLBACK(state_); }, stop_box_open));
}

// Returns the zero-based index of the button, while the closing code counts from 1: with three
// buttons, code 2 gives 1, and code 0 or 4 gives -1. Batch mode returns default_button unchanged,
// so it has to be on the same zero-based scale.
int FrameUserInterface::choice_box(const std::string& caption, const MessageLines& lines,
                                   const std::vector<std::string>& buttons, int default_button) {
  if (batch()) {
    write_to_standard_error(caption, lines.text());
    return default_button;
  }
  const int code = state_.gui.run_modal(describe_choice_box(caption, lines, buttons, default_button));
  return code >= 1 && code <= static_cast<int>(buttons.size()) ? code - 1 : -1;
}

bool FrameUserInterface::cathode_box(const MessageLines& lines) {
  // Batch mode writes no text here and answers that the box may be shown again.
  if (batch()) return false;
  int do_not_show = 0;
  state_.gui.run_modal(describe_cathode_box(lines, do_not_show));
  return do_not_show == 1;
}

std::unique_ptr<ProgressWindow> FrameUserInterface::open_progress(const std::string& caption,
                                                                  const std::string& status,
                                                                  std::function<int()> on_close) {
  // The window keeps a reference to state_.gui, so the caller must drop the handle before the
  // state goes.
  return std::make_unique<GuiProgressWindow>(state_.gui, caption, status, std::move(on_close), batch());
}

void FrameUserInterface::yield() { state_.gui.yield(); }

void FrameUserInterface::request_program_end(int exit_code) {
  // Nothing ends here: the request is just recorded, and a later call replaces the exit code of an
  // earlier one.
  end_requested = true;
  end_code = exit_code;
}

void FrameUserInterface::warning(const std::string& text) {
  if (batch()) {
    write_to_standard_error(warning_caption, text);
    return;
  }
  state_.gui.run_modal(describe_warning_box(text));
}

bool FrameUserInterface::ask_yes_no(const std::vector<std::string>& lines, bool default_yes) {
  if (batch()) {
    std::string text;
    for (const std::string& line : lines) text += line + '\n';
    text += default_yes ? "(answered Yes)" : "(answered No)";
    write_to_standard_error(warning_caption, text);
    return default_yes;
  }
  const int code = state_.gui.run_modal(describe_yes_no_box(lines, default_yes));
  if (code == 1) return true;
  if (code == 2) return false;
  // A box closed with neither Yes (1) nor No (2) counts as the default answer.
  return default_yes;
}

void FrameUserInterface::console(const std::string& text) {
  std::cerr << text << '\n';
  std::cerr.flush();
}

}  // namespace tyx::frame3d
