// A user interface for tests: records every box and progress window that
// the code under test opens, and answers choice and cathode boxes from a
// script (default: the default button, no tick).
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "common/session.hpp"

namespace tyx::testing {

// Appends each box call to a public list and returns at once, so the code under test runs on
// without a user and the test reads the lists afterwards. Answers come from the front of queues
// that the test fills beforehand. A progress window writes into a record that it shares with the
// recorder. Nothing here locks, so simultaneous calls from several threads would race on the
// lists.
struct ProgressRecord {
  std::string caption;
  std::string status;
  std::vector<double> fractions;
  // Set by the window's destructor; calling on_close leaves it unchanged.
  bool closed = false;
  // Stored but not called here; a test can call it to play the user closing the window.
  std::function<int()> on_close;
};

struct ChoiceRecord {
  std::string caption;
  MessageLines lines;
  std::vector<std::string> buttons;
  int default_button = 0;
};

class RecordingUserInterface : public UserInterface {
 public:
  void error_box(const MessageLines& lines) override { errors.push_back(lines); }
  void pause_box(const MessageLines& lines) override { pauses.push_back(lines); }
  void stop_box(const MessageLines& lines, bool modal) override {
    stops.push_back(lines);
    stop_modal.push_back(modal);
  }
  int choice_box(const std::string& caption, const MessageLines& lines, const std::vector<std::string>& buttons,
                 int default_button) override {
    choices.push_back({caption, lines, buttons, default_button});
    // Each scripted answer serves one box: with answers {1} and default 0, the first box returns 1
    // and the second 0. The answer is not checked against the number of buttons.
    if (choice_answers.empty()) return default_button;
    const int answer = choice_answers.front();
    choice_answers.pop_front();
    return answer;
  }
  bool cathode_box(const MessageLines& lines) override {
    cathode_boxes.push_back(lines);
    if (cathode_ticks.empty()) return false;
    const bool tick = cathode_ticks.front();
    cathode_ticks.pop_front();
    return tick;
  }
  std::unique_ptr<ProgressWindow> open_progress(const std::string& caption, const std::string& status,
                                                std::function<int()> on_close) override {
    // Shared ownership keeps the record readable after the caller has destroyed its window.
    auto record = std::make_shared<ProgressRecord>();
    record->caption = caption;
    record->status = status;
    record->on_close = std::move(on_close);
    progress.push_back(record);
    return std::make_unique<Window>(record);
  }
  void yield() override { ++yields; }
  // Only notes the code and returns, so the test process goes on.
  void request_program_end(int exit_code) override { end_requests.push_back(exit_code); }

  // The text of error box i ("" when there is none).
  std::string error_text(std::size_t i = 0) const { return i < errors.size() ? errors[i].text() : std::string(); }
  std::string pause_text(std::size_t i = 0) const { return i < pauses.size() ? pauses[i].text() : std::string(); }

  std::vector<MessageLines> errors;
  std::vector<MessageLines> pauses;
  std::vector<MessageLines> stops;
  // Entry i belongs to stops[i]; stop_box extends both together.
  std::vector<bool> stop_modal;
  std::vector<ChoiceRecord> choices;
  std::deque<int> choice_answers;  // button index, or -1 for Escape
  std::vector<MessageLines> cathode_boxes;
  std::deque<bool> cathode_ticks;
  std::vector<std::shared_ptr<ProgressRecord>> progress;
  int yields = 0;
  std::vector<int> end_requests;

 private:
  class Window : public ProgressWindow {
   public:
    explicit Window(std::shared_ptr<ProgressRecord> r) : record_(std::move(r)) {}
    ~Window() override { record_->closed = true; }
    // Overwrites the opening or previous status, whereas the fractions keep their whole sequence,
    // unclamped.
    void set_status(const std::string& text) override { record_->status = text; }
    void set_fraction(double f) override { record_->fractions.push_back(f); }

   private:
    std::shared_ptr<ProgressRecord> record_;
  };
};

}  // namespace tyx::testing
