// Helpers of the dialog tests: a builder holding a file, the editors on a
// window layer, and a help launcher that records the topics it was asked
// for.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "builder3d/editors/builder_editors.hpp"
#include "test_support.hpp"

namespace tyx::builder3d::testing {

inline std::filesystem::path example(const std::string& name) {
  return std::filesystem::path(TYX_SOURCE_DIR) / "examples" / name;
}

struct EditorBench {
  explicit EditorBench(gui::BackendKind kind = gui::BackendKind::headless) : gui(kind) {
    int n = 3000;
    HOST_INIT(builder, n);
    editors.launch_help = [this](std::string_view topic) {
      topics.emplace_back(topic);
      return launch_result;
    };
  }

  // Opens `text` as the data file `name` in the working directory.
  int open(const std::string& name, const std::string& text) {
    write_file(name, text);
    return HOST_FO(builder, settings, CurrentDataFile{name, static_cast<int>(name.size())});
  }

  bool save_as(const std::string& name) {
    return HOST_SAVEAS(builder, settings, CurrentDataFile{name, static_cast<int>(name.size())});
  }

  gui::Gui gui;
  RecordingBuilderUi ui;
  DataBuilder builder{ui};
  BuilderSettings settings;
  BuilderEditors editors{gui, builder, settings};
  std::vector<std::string> topics;  // asked of the help launcher
  int launch_result = 0;
};

}  // namespace tyx::builder3d::testing
