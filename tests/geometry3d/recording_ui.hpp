// A user interface for tests: records the error boxes and the progress
// windows that a routine opens.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "common/session.hpp"

namespace tyx::test {

// Held by shared_ptr from both the interface and the open window, so a test can still read it
// after the routine has destroyed its window. status keeps the latest text, fractions the whole
// sequence.
struct ProgressRecord {
  std::string caption;
  std::string status;
  std::vector<double> fractions;
  bool closed = false;
};

class RecordingUserInterface : public UserInterface {
 public:
  void error_box(const MessageLines& lines) override { errors.push_back(lines.text()); }
  void pause_box(const MessageLines& lines) override { pauses.push_back(lines.text()); }
  // Filed under errors like error_box; the flag is dropped, so a test cannot tell the two apart.
  void stop_box(const MessageLines& lines, bool) override { errors.push_back(lines.text()); }
  int choice_box(const std::string&, const MessageLines&, const std::vector<std::string>&, int d) override {
    // The default button answers at once, so a routine that asks goes on without a user.
    return d;
  }
  bool cathode_box(const MessageLines&) override { return false; }
  std::unique_ptr<ProgressWindow> open_progress(const std::string& caption, const std::string& status,
                                                std::function<int()>) override {
    progress.push_back(std::make_shared<ProgressRecord>());
    progress.back()->caption = caption;
    progress.back()->status = status;
    return std::make_unique<Window>(progress.back());
  }
  void yield() override {}
  void request_program_end(int) override {}

  std::vector<std::string> errors;
  std::vector<std::string> pauses;
  std::vector<std::shared_ptr<ProgressRecord>> progress;

 private:
  class Window : public ProgressWindow {
   public:
    explicit Window(std::shared_ptr<ProgressRecord> r) : record_(std::move(r)) {}
    // Destruction is what marks the window closed, also when an exception such as RunAborted
    // unwinds the routine that holds it.
    ~Window() override { record_->closed = true; }
    void set_status(const std::string& text) override { record_->status = text; }
    void set_fraction(double f) override { record_->fractions.push_back(f); }

   private:
    std::shared_ptr<ProgressRecord> record_;
  };
};

}  // namespace tyx::test
