// Test support for the geometry tests: a session whose boxes and
// information-box lines are recorded, and a fresh temporary directory per
// test.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "common/session.hpp"
#include "tests/support/recording_ui.hpp"

namespace tyx::testing {


// A session with a recording interface; the information box (unit 2) is
// recorded line by line.
struct RecordedSession {
  RecordingUserInterface ui;
  Session session{ui};
  std::vector<std::string> info_box;

  RecordedSession() {
    session.units.attach_sink(channel::info_box,
                              [this](std::string_view record) { info_box.emplace_back(record); });
  }

  std::string info_text() const {
    std::string out;
    for (const std::string& line : info_box) out += line + "\n";
    return out;
  }
};

// A fresh directory under the system's temporary directory, removed with
// everything in it at the end of the test.
class TempDir {
 public:
  TempDir() {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string("tyx_geometry3d_") + info->test_suite_name() + "_" + info->name();
    for (char& c : name) {
      if (c == '/') c = '_';
    }
    path_ = std::filesystem::temp_directory_path() / (name + "_" + std::to_string(::getpid()));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~TempDir() {
    std::error_code error;
    std::filesystem::remove_all(path_, error);
  }
  std::string file(const std::string& name) const { return (path_ / name).string(); }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

inline std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

inline void write_file(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

}  // namespace tyx::testing
