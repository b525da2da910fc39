// Test harness of the 2D data builder: the bridge entries as the tyx2d frame
// calls them, in a fresh working directory (the working files backup.tmp and
// scratch.tmp are written there), with a recording user interface.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "builder2d/data_builder2d.hpp"
#include "tests/builder3d/test_support.hpp"

namespace tyx::builder2d::testing {

using builder3d::CurrentDataFile;
using builder3d::RecordingBuilderUi;
using builder3d::testing::read_file;
using builder3d::testing::ScopedWorkDir;
using builder3d::testing::write_file;

inline std::filesystem::path fixture(const std::string& name) {
  return std::filesystem::path(TYX_TEST_DATA_DIR) / "builder2d" / name;
}

inline std::string fixture_text(const std::string& name) { return read_file(fixture(name)); }

// The frame's name field: blank-padded to 128 characters, with the length.
inline CurrentDataFile named(const std::string& name) {
  std::string field = name;
  if (field.size() < 128) field.resize(128, ' ');
  return CurrentDataFile{field, static_cast<int>(name.size())};
}

// The text with the first occurrence of `from` replaced by `to`.
inline std::string with_change(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

class Builder2dTest : public ::testing::Test {
 protected:
  // Writes `text` as `name` in the working directory and opens it.
  int open_text(const std::string& text, const std::string& name = "input.dat") {
    write_file(name, text);
    return HOST_FO(builder, named(name));
  }
  int open_fixture(const std::string& fixture_name) { return open_text(fixture_text(fixture_name), fixture_name); }

  // The file the builder writes of its data now.
  std::string written() {
    EXPECT_EQ(HOST_TEMP_FILE(builder), 1);
    return read_file("scratch.tmp");
  }

  ScopedWorkDir dir;
  RecordingBuilderUi ui;
  DataBuilder2d builder{ui};
};

}  // namespace tyx::builder2d::testing
