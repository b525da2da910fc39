/*
 * Shows messages and ends runs by exception. With batch_mode set, the message routines write to
 * standard error themselves and leave session.ui alone; otherwise they go through session.ui. The
 * routines that end a run throw RunAborted, with 1 in batch mode and 0 interactively, so nothing
 * placed after a call to them runs.
 */
#include "common/session.hpp"

#include <iostream>
#include <new>

#include "common/message_markup.hpp"

namespace tyx {

namespace {

// A box written as text: its caption, then its lines as a reader of the box
// sees them (without the colour and bold codes).
void write_box_text(const char* caption, const MessageLines& lines) {
  std::cerr << caption << ":\n";
  const std::string text = without_markup(lines.text());
  if (!text.empty()) std::cerr << text << '\n';
  std::cerr.flush();
}

// Gives callers a real object to update, so they need no separate path for a missing window.
class NoProgressWindow : public ProgressWindow {
 public:
  void set_status(const std::string&) override {}
  void set_fraction(double) override {}
};

}  // namespace

void ConsoleUserInterface::error_box(const MessageLines& lines) {
  write_box_text("Error message and advice for restarting", lines);
}
void ConsoleUserInterface::pause_box(const MessageLines& lines) { write_box_text("Pause message", lines); }
void ConsoleUserInterface::stop_box(const MessageLines& lines, bool) { write_box_text("Stop message", lines); }
int ConsoleUserInterface::choice_box(const std::string& caption, const MessageLines& lines,
                                     const std::vector<std::string>&, int default_button) {
  write_box_text(caption.c_str(), lines);
  return default_button;
}
bool ConsoleUserInterface::cathode_box(const MessageLines& lines) {
  write_box_text("Cathode message", lines);
  // Answers as if the check box had been left unticked.
  return false;
}
std::unique_ptr<ProgressWindow> ConsoleUserInterface::open_progress(const std::string&, const std::string&,
                                                                    std::function<int()>) {
  return std::make_unique<NoProgressWindow>();
}

// ui points at this object's own member, so the pointer is good only while this Session lives.
Session::Session() : ui(&console_ui_) {
  units.attach_sink(channel::info_box, [](std::string_view record) {
    std::cout << record << '\n';
  });
}

// Delegating first keeps the info_box sink attached. The given interface is not owned and must
// outlive the session.
Session::Session(UserInterface& user_interface) : Session() { ui = &user_interface; }

void STOP_MESSAGE2(Session& session, const MessageLines& lines) {
  if (session.flags.batch_mode != 0) {
    write_box_text("Error message and advice for restarting", lines);
    throw RunAborted(1);
  }
  session.ui->error_box(lines);
  session.flags.abort_run = 1;
  throw RunAborted(0);
}

void stop_run_when_memory_runs_out(Session& session, const std::function<void()>& run) {
  try {
    run();
  } catch (const std::bad_alloc&) {
    MessageLines lines;
    CLEAR_S(lines);
    lines.set_records(1, out_of_memory_text);
    STOP_MESSAGE2(session, lines);
  }
}

void PAUSE_MESSAGE(Session& session, const MessageLines& lines) {
  if (session.flags.batch_mode != 0) {
    write_box_text("Pause message", lines);
    return;
  }
  session.ui->pause_box(lines);
}

void STOP_MESSAGE(Session& session, const MessageLines& lines) {
  if (session.flags.batch_mode != 0) {
    write_box_text("Stop message", lines);
    // The same cleanup as interactively: the next run must not find them.
    session.units.close(channel::processed_data, fio::CloseStatus::del);
    session.units.close(channel::binary, fio::CloseStatus::del);
    throw RunAborted(1);
  }
  // The text "Apologies: " at the start of line 1 selects the modal form.
  const bool modal = lines(1).compare(0, 11, "Apologies: ") == 0;
  // A modeless box returns at once, so the files below may be deleted while it is still on the
  // screen.
  session.ui->stop_box(lines, modal);
  session.units.close(channel::processed_data, fio::CloseStatus::del);
  session.units.close(channel::binary, fio::CloseStatus::del);
  session.flags.abort_run = 1;
  // Must come before the throw, which leaves this routine for good.
  session.ui->request_program_end(1);
  throw RunAborted(0);
}

void abort_run_now(Session& session) {
  session.flags.abort_run = 1;
  throw RunAborted(session.flags.batch_mode != 0 ? 1 : 0);
}

void write_message_everywhere(Session& session, MessageLines& lines, std::string_view records) {
  for (int unit : {channel::info_box, channel::ray_output}) {
    if (session.units.is_open(unit)) session.units.write(unit, records);
  }
  // Lines below the last record keep their old text, since the buffer is not cleared here.
  lines.set_records(1, records);
}

}  // namespace tyx
