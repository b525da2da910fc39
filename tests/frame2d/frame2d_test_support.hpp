// Helpers of the tyx2d frame's tests: a fresh working directory per test, a
// frame started on the headless window layer with an injected date, a
// scripted stand-in of the file selector, and the fixtures.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "frame2d/commands.hpp"
#include "frame2d/startup.hpp"
#include "frame2d/tyx2d_state.hpp"
#include "tests/support/scratch_dir.hpp"

namespace tyx::frame2d::testing {

inline const frame3d::Date test_day_2d{2025, 6, 30};

class WorkingDirectory2D {
 public:
  WorkingDirectory2D() : previous_(std::filesystem::current_path()) { std::filesystem::current_path(dir_.path); }
  ~WorkingDirectory2D() {
    std::error_code ignored;
    std::filesystem::current_path(previous_, ignored);
  }
  WorkingDirectory2D(const WorkingDirectory2D&) = delete;
  WorkingDirectory2D& operator=(const WorkingDirectory2D&) = delete;

 private:
  tyx::testing::ScratchDir dir_;
  std::filesystem::path previous_;
};

inline std::string fixture_2d(const std::string& name) {
  return (std::filesystem::path(TYX_TEST_DATA_DIR) / "frame2d" / name).string();
}

// Copies a fixture into the working directory under `as`.
inline void copy_fixture_2d(const std::string& name, const std::string& as) {
  std::filesystem::copy_file(fixture_2d(name), as, std::filesystem::copy_options::overwrite_existing);
}

// A stand-in of pathpick: each start answers with the next path ("" cancels).
struct SelectorScript {
  std::vector<std::string> replies;
  std::vector<std::string> requests;
  frame3d::SelectorStart start() {
    return [this] {
      requests.push_back(tyx::testing::file_text("TYX_SELECT_FILE.TXT"));
      std::string reply = replies.empty() ? std::string() : replies.front();
      if (!replies.empty()) replies.erase(replies.begin());
      std::string line = "0";
      if (!reply.empty()) {
        line = "1 \"";
        for (char c : reply) line += c == '"' ? std::string("\"\"") : std::string(1, c);
        line += "\"";
      }
      tyx::testing::make_file("TYX_SELECT_FILE.TXT", line + "\n");
      return platform::ProgramOutcome{true, 0, 0};
    };
  }
};

// A frame of tyx2d started headless; unless the test writes its own
// splash.ini and splash2.ini, the welcome boxes and the tip are kept out.
struct Frame2D {
  explicit Frame2D(frame3d::Date today = test_day_2d, std::string command_line = {}) {
    state = std::make_unique<Tyx2dState>(gui::BackendKind::headless,
                                         StartupEnvironment{std::move(command_line), today, std::nullopt});
    state->gui.set_screen_size({1600, 1000});
    state->start_selector = selector.start();
  }
  void start() {
    if (quiet && !std::filesystem::exists("splash.ini")) tyx::testing::make_file("splash.ini", "-50\n0\n");
    if (quiet && !std::filesystem::exists("splash2.ini")) tyx::testing::make_file("splash2.ini", "-5\n");
    WINDOWS_SETUP(*state);
  }
  Tyx2dState& s() { return *state; }
  // Open for running (the selector answers `name`), then Run.
  void open_and_run(const std::string& name) {
    selector.replies = {name};
    FILE_OPEN(*state);
    RUN(*state);
  }

  SelectorScript selector;
  std::unique_ptr<Tyx2dState> state;
  bool quiet = true;
};

inline std::vector<std::string> modal_captions(Tyx2dState& s) {
  std::vector<std::string> out;
  for (const gui::ModalRecord& r : s.gui.modal_log()) out.push_back(r.window.label);
  return out;
}

}  // namespace tyx::frame2d::testing
