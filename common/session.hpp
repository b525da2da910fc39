// Program-wide services that every calculation routine reaches through one
// `Session`: the channel table, the run flags, and the user interface that
// shows message boxes and progress windows.
//
// Error convention. A routine that meets a fatal problem fills its own
// `MessageLines` and calls `STOP_MESSAGE2`. That shows the error box (in batch
// mode: writes the text to standard error), sets `abort_run`, and unwinds the
// run by throwing `RunAborted`. Only the Run command (and the batch driver)
// catch it; files that must be closed on the way out are closed by their
// owners. Warnings (`PAUSE_MESSAGE`) never throw. Routines that end a run by
// setting `abort_run` directly (the restart message, a cancelled charge
// solution) call `abort_run_now`, which throws the same exception.
//
// The calculation libraries depend only on this interface; each program's
// frame supplies the real user interface, built on the window layer.
#pragma once

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/message_lines.hpp"
#include "common/units.hpp"

namespace tyx {

// The run flags that every part of a program shares (integers where the
// programs test them).
struct RunFlags {
  int abort_run = 0;        // 1 after an error box until the Run command clears it
  int batch_mode = 0;       // non-zero: no box is shown, errors end the program
  int quickview_rerun = 0;  // set by the restart box: repeat the run after the abort
  int view_only_run = 0;    // set by the quick view: electrodes only
  int run_control = 0;      // 1 pause, 2 continue, 3 step, 4 abort (ray-tracing window)
  int charge_cancel = 0;    // 1: stop the charge solution
  double charge_progress = 1.01;  // progress fraction of the charge-solution windows
};

// Thrown to unwind a run after an error box. `exit_code` is the process exit
// code the batch driver ends with (1), or 0 when the run simply returns to the
// Run command.
struct RunAborted : std::exception {
  explicit RunAborted(int exit_code = 0) : exit_code(exit_code) {}
  const char* what() const noexcept override { return "run aborted"; }
  int exit_code;
};

// A progress window of a long calculation: a caption, one status line and a
// 20-character bar showing a fraction 0..1. Closed when the handle is
// destroyed, so it closes on every way out of the calculation.
class ProgressWindow {
 public:
  virtual ~ProgressWindow() = default;
  virtual void set_status(const std::string& text) = 0;
  // Shows `fraction` on the bar and lets pending events (such as a click on
  // the window's close box) run.
  virtual void set_fraction(double fraction) = 0;
};

// What the calculation code asks of the user interface. The frame of each
// program implements it on the window layer; tests use a recording one.
class UserInterface {
 public:
  virtual ~UserInterface() = default;

  // Modal boxes. `caption` is the box's caption; the lines are shown as the
  // message-box routines give them (colour and bold markup of the program's
  // own texts interpreted, everything else shown literally).
  virtual void error_box(const MessageLines& lines) = 0;
  virtual void pause_box(const MessageLines& lines) = 0;
  // The final stop box. The modal form returns when it is closed; the
  // modeless form returns at once.
  virtual void stop_box(const MessageLines& lines, bool modal) = 0;
  // A modal box with a row of buttons; returns the index of the button
  // pressed, or -1 when the box was closed otherwise (Escape, close box).
  virtual int choice_box(const std::string& caption, const MessageLines& lines,
                         const std::vector<std::string>& buttons, int default_button) = 0;
  // The cathode information box; returns true when its check box was ticked.
  virtual bool cathode_box(const MessageLines& lines) = 0;

  // A progress window; `on_close` runs when the user closes it and returns 0
  // to let it close (1 keeps it open). Created minimised in batch mode.
  virtual std::unique_ptr<ProgressWindow> open_progress(const std::string& caption,
                                                        const std::string& status,
                                                        std::function<int()> on_close) = 0;

  // Dispatches pending events and returns (the ray tracer calls it after
  // every drawn step).
  virtual void yield() = 0;

  // Ends the program once control is back in the event loop (the final stop).
  virtual void request_program_end(int exit_code) = 0;
};

// A user interface without windows: boxes are written to standard error,
// choice boxes take their default button, progress windows show nothing. Used
// in batch mode before a frame exists, and by command-line harnesses.
class ConsoleUserInterface : public UserInterface {
 public:
  void error_box(const MessageLines& lines) override;
  void pause_box(const MessageLines& lines) override;
  void stop_box(const MessageLines& lines, bool modal) override;
  int choice_box(const std::string& caption, const MessageLines& lines,
                 const std::vector<std::string>& buttons, int default_button) override;
  bool cathode_box(const MessageLines& lines) override;
  std::unique_ptr<ProgressWindow> open_progress(const std::string& caption,
                                                const std::string& status,
                                                std::function<int()> on_close) override;
  void yield() override {}
  void request_program_end(int exit_code) override { end_requested = true; end_code = exit_code; }

  bool end_requested = false;
  int end_code = 0;
};

struct Session {
  Session();
  explicit Session(UserInterface& ui);

  fio::Units units;
  RunFlags flags;
  UserInterface* ui;  // never null

 private:
  ConsoleUserInterface console_ui_;
};

// ---- the message-box routines ---------------------------------------------

// Error box. Interactive: shows the box, sets abort_run and throws
// RunAborted(0). Batch mode: writes the text to standard error and throws
// RunAborted(1); the batch driver ends the program with exit code 1.
[[noreturn]] void STOP_MESSAGE2(Session& session, const MessageLines& lines);

// Warning box; the run goes on. Batch mode: the text goes to standard error.
void PAUSE_MESSAGE(Session& session, const MessageLines& lines);

// Final stop box: shows the box (modal when line 1 starts "Apologies: "),
// closes the processed data file and the binary file with deletion, asks the
// frame to end the program, and unwinds the run. Batch mode: the text goes to
// standard error and the program ends with exit code 1.
[[noreturn]] void STOP_MESSAGE(Session& session, const MessageLines& lines);

// Ends the run from a routine that sets abort_run directly (no box of its
// own): sets abort_run and throws RunAborted (exit code 1 in batch mode).
[[noreturn]] void abort_run_now(Session& session);

// The text of an allocation that failed, in the error box of a run and in
// the message that ends a program (both programs).
inline constexpr const char* out_of_memory_text =
    "Error, unable to allocate sufficient memory:\n"
    "the memory, or the address space that the program may use, has run out.\n"
    "Fewer segments, rays or threads (OMP_NUM_THREADS) need less.";

// Runs `run`; when an allocation fails inside it (std::bad_alloc), the run
// ends as after any error: the error box of `out_of_memory_text` (standard
// error in batch mode), abort_run, and RunAborted to the caller's handler,
// from STOP_MESSAGE2. The run's own memory is given back on the way out, so
// that the program can go on.
void stop_run_when_memory_runs_out(Session& session, const std::function<void()>& run);

// Writes `records` (separated by '\n') to the information box and the ray
// output file and into `lines` from line 1 on: the usual triple of an error
// text of the calculation code. Units that are not open are skipped.
void write_message_everywhere(Session& session, MessageLines& lines, std::string_view records);

}  // namespace tyx
