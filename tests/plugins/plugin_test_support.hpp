// Loading the example libraries for their tests: a deflex3 build through the
// glue, as tyx3d calls it, or a library and its entry through the loader.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/plugin_loader.hpp"
#include "plugin_glue/plugin_glue.hpp"
#include "tests/support/recording_ui.hpp"
#include "tests/support/scratch_dir.hpp"

namespace tyx::testing {

inline std::filesystem::path plugin_fixture(const std::string& name) {
  return std::filesystem::path(TYX_TEST_DATA_DIR) / "plugins" / name;
}

// A scratch working directory for the life of a test (the libraries open
// their data files and write their logs there).
class PluginWorkingDirectory {
 public:
  PluginWorkingDirectory() : previous_(std::filesystem::current_path()) { std::filesystem::current_path(dir_.path); }
  ~PluginWorkingDirectory() {
    std::error_code ignored;
    std::filesystem::current_path(previous_, ignored);
  }
  PluginWorkingDirectory(const PluginWorkingDirectory&) = delete;
  PluginWorkingDirectory& operator=(const PluginWorkingDirectory&) = delete;

  // Copies fixture `name` into the directory as `as`.
  void copy(const std::string& name, const std::string& as) const {
    std::filesystem::copy_file(plugin_fixture(name), dir_.path / as);
  }
  void write(const std::string& name, const std::string& text) const { make_file((dir_.path / name).string(), text); }

 private:
  ScratchDir dir_;
  std::filesystem::path previous_;
};

// One build of deflex3 (bin/deflex3/<model>/deflex3.so) behind the glue,
// with a fresh scattering record whose data file is `data_file`.
struct ScatteringBuild {
  ScatteringBuild(const std::string& model, const std::string& data_file) : session(ui) {
    session.units.attach_sink(channel::info_box, [](std::string_view) {});
    glue.directories = {std::filesystem::path(TYX_BIN_DIR) / "deflex3" / model};
    EXPECT_NE(LOADSCAT(glue), nullptr) << glue.handles.deflex3.failure;
    block.scatter_file_name = data_file;
  }
  // One call; false when the glue stopped the run.
  bool call() {
    try {
      SCATTER(session, glue, block);
      return true;
    } catch (const RunAborted&) {
      return false;
    }
  }
  std::string error() const { return ui.error_text(ui.errors.empty() ? 0 : ui.errors.size() - 1); }

  // The step: the ray at its start and at its end (x, y, z mm; v m/s; time ms).
  void step(const std::array<double, 3>& p0, const std::array<double, 3>& v0, double t0,
            const std::array<double, 3>& p1, const std::array<double, 3>& v1, double t1) {
    for (int i = 0; i < 3; ++i) {
      block.ray_data[static_cast<std::size_t>(i)] = p0[static_cast<std::size_t>(i)];
      block.ray_data[static_cast<std::size_t>(3 + i)] = v0[static_cast<std::size_t>(i)];
      block.step_end[static_cast<std::size_t>(i)] = p1[static_cast<std::size_t>(i)];
      block.step_end[static_cast<std::size_t>(3 + i)] = v1[static_cast<std::size_t>(i)];
    }
    block.ray_data[8] = t0;
    block.step_end[8] = t1;
  }

  RecordingUserInterface ui;
  Session session;
  PluginGlue glue;
  ScatterBlock block;
};

// A library beside the programs (deflex2, emitter2, clock2d) and its entry.
struct LoadedLibrary {
  explicit LoadedLibrary(const std::string& name) {
    const std::vector<std::filesystem::path> directories{TYX_BIN_DIR};
    load = platform::load_plugin(name, directories);
    EXPECT_NE(load.handle, nullptr) << load.failure;
  }
  template <class Entry>
  Entry entry(const char* name) const {
    void* address = platform::plugin_entry(load.handle, name);
    EXPECT_NE(address, nullptr) << name;
    return reinterpret_cast<Entry>(address);
  }
  // The library's error text after the last call ("" when all went well).
  std::string error() const { return entry<const char* (*)()>(plugin_error_entry)(); }

  platform::PluginLoad load;
};

// A name as the programs hand it.
inline PluginName name_argument(const std::string& name) { return plugin_name(name); }

// The length of the three-vector at `v`, as the scattering tests check the
// speed of a ray that a plug-in turned.
inline double norm3(const double* v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

}  // namespace tyx::testing
