// A user interface for the charge-solution tests: records the boxes and the
// progress windows, and can close a progress window (as the user would)
// after a given number of updates of its bar.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/session.hpp"

namespace tyx::test {

struct ProgressRecord {
  std::string caption;
  std::vector<std::string> statuses;
  std::vector<double> fractions;
  int updates_since_status = 0;  // bar updates since the status last began with the close status
  bool closed = false;           // the window was destroyed by its owner
  bool closed_by_user = false;   // the close box was used
};

class RecordingUserInterface : public UserInterface {
 public:
  // Close the first window with this caption after this many bar updates
  // (-1: never), counted from the last status that begins with
  // close_status ("" counts from the opening of the window).
  std::string close_caption = "Calculating surface charges";
  std::string close_status;
  int close_after_updates = -1;
  // Only the window of this number among those with the caption (counted
  // from 1); 0: any of them.
  int close_window_number = 0;

  std::vector<std::string> error_texts;
  std::vector<std::string> pause_texts;
  std::vector<ProgressRecord> windows;

  void error_box(const MessageLines& lines) override { error_texts.push_back(lines.text()); }
  void pause_box(const MessageLines& lines) override { pause_texts.push_back(lines.text()); }
  void stop_box(const MessageLines& lines, bool) override { error_texts.push_back(lines.text()); }
  int choice_box(const std::string&, const MessageLines& lines, const std::vector<std::string>&,
                 int default_button) override {
    pause_texts.push_back(lines.text());
    return default_button;
  }
  bool cathode_box(const MessageLines&) override { return false; }
  void yield() override {}
  void request_program_end(int) override {}

  std::unique_ptr<ProgressWindow> open_progress(const std::string& caption, const std::string& status,
                                                std::function<int()> on_close) override {
    windows.push_back(ProgressRecord{caption, {status}, {}, 0, false, false});
    return std::make_unique<Window>(*this, windows.size() - 1, std::move(on_close));
  }

 private:
  // The number of window `index` among the windows with its caption.
  int number_of(std::size_t index) const {
    int number = 0;
    for (std::size_t k = 0; k <= index; ++k) number += windows[k].caption == windows[index].caption ? 1 : 0;
    return number;
  }

  class Window : public ProgressWindow {
   public:
    Window(RecordingUserInterface& ui, std::size_t index, std::function<int()> on_close)
        : ui_(ui), index_(index), on_close_(std::move(on_close)) {}
    ~Window() override { ui_.windows[index_].closed = true; }
    void set_status(const std::string& text) override {
      ProgressRecord& w = ui_.windows[index_];
      w.statuses.push_back(text);
      if (!ui_.close_status.empty() && text.rfind(ui_.close_status, 0) == 0) w.updates_since_status = 0;
    }
    void set_fraction(double fraction) override {
      ProgressRecord& w = ui_.windows[index_];
      w.fractions.push_back(fraction);
      ++w.updates_since_status;
      const bool counting = ui_.close_status.empty() || w.statuses.back().rfind(ui_.close_status, 0) == 0;
      if (!w.closed_by_user && on_close_ && w.caption == ui_.close_caption && counting &&
          ui_.close_after_updates >= 0 && w.updates_since_status > ui_.close_after_updates &&
          (ui_.close_window_number == 0 || ui_.number_of(index_) == ui_.close_window_number)) {
        if (on_close_() == 0) w.closed_by_user = true;
      }
    }

   private:
    RecordingUserInterface& ui_;
    std::size_t index_;
    std::function<int()> on_close_;
  };
};

}  // namespace tyx::test
