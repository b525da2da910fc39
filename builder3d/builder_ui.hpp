// What the 3D data builder asks of the user interface.
//
// Every message box of the data builder has the caption "Warning" and an OK
// button; its questions are boxes of centred lines with the buttons Yes and
// No. The frame implements this interface on the window layer; batch runs use
// `ConsoleBuilderUi` (texts on standard error, questions answered with their
// default), and tests use `RecordingBuilderUi`.
#pragma once

#include <deque>
#include <string>
#include <vector>

namespace tyx::builder3d {

class BuilderUi {
 public:
  virtual ~BuilderUi() = default;

  // A modal "Warning" box with `text` ("\n" breaks the lines) and OK.
  virtual void warning(const std::string& text) = 0;

  // A modal question: the centred `lines`, then the buttons Yes and No.
  // Returns true for Yes. `default_yes` is the answer of a box closed without
  // a choice, and the answer given in batch mode.
  virtual bool ask_yes_no(const std::vector<std::string>& lines, bool default_yes) = 0;

  // A modal question with the buttons Yes, No and Cancel: 1 for Yes, 0 for
  // No, -1 for Cancel; `default_answer` for a box closed without a choice
  // and in batch mode. An interface without a Cancel button asks Yes or No.
  virtual int ask_yes_no_cancel(const std::vector<std::string>& lines, int default_answer) {
    return ask_yes_no(lines, default_answer == 1) ? 1 : 0;
  }

  // A text printed on the console (not a box).
  virtual void console(const std::string& text) = 0;

  // Ends the program with `exit_code` once control is back in the event loop.
  virtual void request_program_end(int exit_code) = 0;
};

// Batch mode and command-line harnesses: every text goes to standard error.
class ConsoleBuilderUi : public BuilderUi {
 public:
  void warning(const std::string& text) override;
  bool ask_yes_no(const std::vector<std::string>& lines, bool default_yes) override;
  void console(const std::string& text) override;
  void request_program_end(int exit_code) override;

  bool end_requested = false;
  int end_code = 0;
};

// Tests: records every box and answers questions from a script.
class RecordingBuilderUi : public BuilderUi {
 public:
  void warning(const std::string& text) override { warnings.push_back(text); }
  bool ask_yes_no(const std::vector<std::string>& lines, bool default_yes) override;
  // Records the question with the others; takes its answer from `choices`.
  int ask_yes_no_cancel(const std::vector<std::string>& lines, int default_answer) override;
  void console(const std::string& text) override { console_texts.push_back(text); }
  void request_program_end(int exit_code) override { end_requests.push_back(exit_code); }

  std::vector<std::string> warnings;
  std::vector<std::vector<std::string>> questions;
  std::deque<bool> answers;  // taken in order; the default answer when empty
  std::deque<int> choices;   // the answers of the Yes, No, Cancel questions, likewise
  std::vector<std::string> console_texts;
  std::vector<int> end_requests;
};

}  // namespace tyx::builder3d
