// The user interface of the frames (tyx3d and tyx2d) on the window layer: the message boxes,
// choice boxes, progress windows and the yield that the calculation code
// asks for (tyx::UserInterface), and the warning boxes and questions of the
// data builder (builder3d::BuilderUi).
//
// In batch mode no box is shown: the text a box would have shown goes to
// standard error, questions take their default answer, and progress windows
// are opened minimised.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "builder3d/builder_ui.hpp"
#include "common/session.hpp"

namespace tyx::frame3d {

struct FrameCore;

class FrameUserInterface : public UserInterface, public builder3d::BuilderUi {
 public:
  explicit FrameUserInterface(FrameCore& state) : state_(state) {}

  // ---- UserInterface
  void error_box(const MessageLines& lines) override;
  void pause_box(const MessageLines& lines) override;
  void stop_box(const MessageLines& lines, bool modal) override;
  int choice_box(const std::string& caption, const MessageLines& lines, const std::vector<std::string>& buttons,
                 int default_button) override;
  bool cathode_box(const MessageLines& lines) override;
  std::unique_ptr<ProgressWindow> open_progress(const std::string& caption, const std::string& status,
                                                std::function<int()> on_close) override;
  void yield() override;
  void request_program_end(int exit_code) override;

  // ---- BuilderUi
  void warning(const std::string& text) override;
  bool ask_yes_no(const std::vector<std::string>& lines, bool default_yes) override;
  void console(const std::string& text) override;

  // Error boxes shown so far (the Run command tells an error of a repeated
  // run from a restart choice by it).
  int error_boxes_shown = 0;
  // The program is to end once control is back in the event loop.
  bool end_requested = false;
  int end_code = 0;
  // Keep-open control of the modeless stop box (-1 while it is open).
  int stop_box_open = 0;

 private:
  bool batch() const;
  FrameCore& state_;
};

}  // namespace tyx::frame3d
