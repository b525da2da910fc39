// Helpers of the frame's tests: a fresh working directory per test (the
// start-up files, the exchange file and the builder's working files live in
// the working directory), a frame started on the headless window layer with
// an injected date and command line, a recording run driver, and the
// comparison of a recorded menu with the rows of its table.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "frame3d/startup.hpp"
#include "frame3d/tyx3d_state.hpp"
#include "tests/support/scratch_dir.hpp"

namespace tyx::frame3d::testing {

inline const Date test_day{2024, 3, 15};

// Makes a scratch directory the working directory for the life of the object.
class WorkingDirectory {
 public:
  WorkingDirectory() : previous_(std::filesystem::current_path()) { std::filesystem::current_path(dir_.path); }
  ~WorkingDirectory() {
    std::error_code ignored;
    std::filesystem::current_path(previous_, ignored);
  }
  WorkingDirectory(const WorkingDirectory&) = delete;
  WorkingDirectory& operator=(const WorkingDirectory&) = delete;
  std::string file(const std::string& name) const { return dir_.file(name); }
  const std::filesystem::path& path() const { return dir_.path; }

 private:
  tyx::testing::ScratchDir dir_;
  std::filesystem::path previous_;
};

inline std::filesystem::path fixture(const std::string& name) {
  return std::filesystem::path(TYX_TEST_DATA_DIR) / "frame3d" / name;
}

// One call of the run driver as the Run command made it.
struct DriverCall {
  std::string run_name;
  std::string shown_name;
  bool run_file_existed = false;
  bool input_open = false;
};

// A run driver that records its calls and does what the test asks of the
// run: results to leave, an error box to show, a restart choice to make.
struct RecordingDriver {
  std::vector<DriverCall> calls;
  RunResults results;
  int errors_to_show = 0;    // the next runs end with an error box
  int restarts_to_ask = 0;   // the next runs end with a restart choice
  bool open_run_files = false;  // leaves channels 3 and 4 open, as a run does
  int field_outputs = 0;        // calls of the field output repeated after a run
  int field_output_level = -1;  // its printing level
  std::function<void(Tyx3dState&)> during_run;

  RunDriver driver() {
    return [this](Tyx3dState& s, const std::string& run_name, const std::string& shown_name) {
      calls.push_back({run_name, shown_name, std::filesystem::exists(run_name), false});
      s.session.flags.abort_run = 0;
      if (open_run_files) {
        s.session.units.open(channel::input_data, run_name, {.status = fio::OpenStatus::old});
        s.session.units.open(channel::processed_data, "run.proc", {.status = fio::OpenStatus::unknown});
      }
      // A repeated run reaches the geometry reader, which clears the
      // restart flag, unless it fails before.
      if (s.session.flags.quickview_rerun != 0 && errors_to_show == 0) s.session.flags.quickview_rerun = 0;
      if (during_run) during_run(s);
      if (restarts_to_ask > 0) {
        --restarts_to_ask;
        s.session.flags.quickview_rerun = 1;
        abort_run_now(s.session);
      }
      if (errors_to_show > 0) {
        --errors_to_show;
        MessageLines lines;
        lines.set(1, "A recorded error of the run");
        STOP_MESSAGE2(s.session, lines);
      }
      s.run_results = results;
    };
  }
};

// A stand-in for pathpick that answers from a script: each start takes the
// next reply ("" cancel, a path, or `no_reply` to leave the request in the
// exchange file as a selector that wrote nothing would).
struct ScriptedSelector {
  static constexpr const char* no_reply = "\x01";
  std::vector<std::string> replies;
  std::vector<std::string> requests;  // the exchange file as the selector found it
  bool can_start = true;
  std::string start_reply_raw;  // written as it stands by the next start, when not empty

  SelectorStart start() {
    return [this] {
      requests.push_back(tyx::testing::file_text("TYX_SELECT_FILE.TXT"));
      if (!can_start) return platform::ProgramOutcome{false, 2, -1};
      if (!start_reply_raw.empty()) {
        tyx::testing::make_file("TYX_SELECT_FILE.TXT", start_reply_raw);
        start_reply_raw.clear();
        return platform::ProgramOutcome{true, 0, 0};
      }
      std::string reply = replies.empty() ? std::string() : replies.front();
      if (!replies.empty()) replies.erase(replies.begin());
      if (reply != no_reply) {
        std::string line = "0";
        if (!reply.empty()) {
          line = "1 \"";
          for (char c : reply) line += c == '"' ? std::string("\"\"") : std::string(1, c);
          line += "\"";
        }
        tyx::testing::make_file("TYX_SELECT_FILE.TXT", line + "\n");
      }
      return platform::ProgramOutcome{true, 0, 0};
    };
  }
};

// A frame started on the headless window layer in a fresh working directory.
// The concentric spheres example as spheres.dat in the working directory,
// with the start-up files that keep the welcome and tips boxes out of a
// start in real windows.
inline void spheres_without_start_up_boxes() {
  tyx::testing::make_file("splash.ini", "-50\n0\n");
  tyx::testing::make_file("splash2.ini", "-1\n");
  std::filesystem::copy_file(std::filesystem::path(TYX_SOURCE_DIR) / "examples" / "sphere_in_sphere.dat",
                             "spheres.dat");
}

struct StartedFrame {
  explicit StartedFrame(Date today = test_day, std::string command_line = {}) {
    state = std::make_unique<Tyx3dState>(gui::BackendKind::headless, StartupEnvironment{std::move(command_line), today});
    state->gui.set_screen_size({1920, 1080});
    state->run_driver = driver.driver();
    state->field_output = [this](Tyx3dState&, int level) {
      ++driver.field_outputs;
      driver.field_output_level = level;
    };
    state->start_selector = selector.start();
  }
  // The start-up shows the welcome, warning, advice and citation boxes
  // unless splash.ini holds a negative count; an interactive start of a
  // test that is about something else gets such a file first (when it has
  // none of its own), so that its modal boxes are the test's own.
  void start() {
    if (quiet_start && state->environment.command_line.empty() && !std::filesystem::exists("splash.ini")) {
      tyx::testing::make_file("splash.ini", "-50\n0\n");
    }
    // Without a splash2.ini of the test's own the tips box is kept out of
    // the start-up (tip number -1), unless `show_tips` is set.
    if (!show_tips && !std::filesystem::exists("splash2.ini")) tyx::testing::make_file("splash2.ini", "-1\n");
    MAIN(*state);
  }
  Tyx3dState& s() { return *state; }

  RecordingDriver driver;
  ScriptedSelector selector;
  std::unique_ptr<Tyx3dState> state;
  bool quiet_start = true;
  bool show_tips = false;
};

// One row of a menu table: the label as the menu format writes it ("~" for
// an item with a grey state, "#" for one with a check state, "|" for a
// separator), and its states (-1: no such state).
struct MenuRow {
  std::string format_label;
  int enabled;
  int checked;
};

inline void expect_menu(const gui::Node& menu, const std::vector<MenuRow>& rows) {
  ASSERT_EQ(menu.children.size(), rows.size()) << "menu " << menu.label;
  for (std::size_t k = 0; k < rows.size(); ++k) {
    const gui::Node& item = menu.children[k];
    const MenuRow& row = rows[k];
    if (row.format_label == "|") {
      EXPECT_EQ(item.kind, "separator") << "row " << k << " of " << menu.label;
      continue;
    }
    std::string label = row.format_label;
    bool has_grey = false;
    bool has_check = false;
    while (!label.empty() && (label[0] == '~' || label[0] == '#')) {
      (label[0] == '~' ? has_grey : has_check) = true;
      label.erase(0, 1);
    }
    EXPECT_EQ(item.label, label) << "row " << k << " of " << menu.label;
    EXPECT_EQ(item.state.count("enabled") == 1, has_grey) << label;
    EXPECT_EQ(item.state.count("checked") == 1, has_check) << label;
    if (has_grey) {
      EXPECT_EQ(item.get("enabled"), std::to_string(row.enabled)) << label;
    }
    if (has_check) {
      EXPECT_EQ(item.get("checked"), std::to_string(row.checked)) << label;
    }
  }
}

// The menu bar entry `label` of the main window.
inline gui::Node menu_of(Tyx3dState& s, const std::string& label) {
  const gui::Node tree = s.gui.snapshot(s.windows.main_window);
  const gui::Node* bar = tree.find("", "menu_bar");
  if (bar == nullptr) {
    ADD_FAILURE() << "no menu bar";
    return {};
  }
  for (const gui::Node& n : bar->children) {
    if (n.label == label) return n;
  }
  ADD_FAILURE() << "no menu " << label;
  return {};
}

inline std::vector<std::string> menu_bar_labels(Tyx3dState& s) {
  const gui::Node tree = s.gui.snapshot(s.windows.main_window);
  std::vector<std::string> out;
  if (const gui::Node* bar = tree.find("", "menu_bar")) {
    for (const gui::Node& n : bar->children) out.push_back(n.label);
  }
  return out;
}

// The texts of a recorded window, one per text node, in order.
inline void collect_texts(const gui::Node& n, std::vector<std::string>& out) {
  if (n.kind == "text") out.push_back(n.label);
  for (const gui::Node& c : n.children) collect_texts(c, out);
}
inline std::vector<std::string> texts_of(const gui::Node& window) {
  std::vector<std::string> out;
  collect_texts(window, out);
  return out;
}

}  // namespace tyx::frame3d::testing
