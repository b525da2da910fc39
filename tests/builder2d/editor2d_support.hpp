// Helpers of the 2D dialog tests: an empty 2D builder (or one holding a
// file), its editors on a window layer, and a help launcher that records
// the topics it was asked for.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "builder2d/editors/builder2d_editors.hpp"
#include "builder2d_harness.hpp"

namespace tyx::builder2d::testing {

struct EditorBench2d {
  explicit EditorBench2d(gui::BackendKind kind = gui::BackendKind::headless) : gui(kind) {
    initialise(builder);
    editors.launch_help = [this](std::string_view topic) {
      topics.emplace_back(topic);
      return 0;
    };
  }

  int open(const std::string& name, const std::string& text) {
    write_file(name, text);
    return HOST_FO(builder, named(name));
  }
  bool save_as(const std::string& name) { return HOST_SAVEAS(builder, named(name)); }

  gui::Gui gui;
  RecordingBuilderUi ui;
  DataBuilder2d builder{ui};
  builder3d::BuilderSettings settings;
  Builder2dEditors editors{gui, builder, settings};
  std::vector<std::string> topics;
};

}  // namespace tyx::builder2d::testing
