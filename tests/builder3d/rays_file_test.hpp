// The fixture of the rays-part tests: a data builder with its full lists in a
// fresh working directory, a text opened as the data file, and the file the
// builder writes from it for a run.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "builder3d/data_builder.hpp"
#include "test_support.hpp"

namespace tyx::builder3d::testing {

class RaysFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    int n = 3000;
    ASSERT_TRUE(HOST_INIT(builder, n));
  }
  // Writes `text` as the data file `name` and opens it.
  int open_text(const std::string& text, const std::string& name = "case.dat") {
    write_file(name, text);
    return HOST_FO(builder, settings, CurrentDataFile{name, 8});
  }
  // The builder's data as scratch.tmp.
  std::string scratch() {
    EXPECT_EQ(HOST_TEMP_FILE(builder, settings), 1);
    return read_file("scratch.tmp");
  }

  ScopedWorkDir dir;
  RecordingBuilderUi ui;
  DataBuilder builder{ui};
  BuilderSettings settings;
};

}  // namespace tyx::builder3d::testing
