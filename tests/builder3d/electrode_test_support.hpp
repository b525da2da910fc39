// Helpers of the electrode tests: a whole input data file around the
// entries of an electrode fixture, and a builder opened on it in a scratch
// directory that is the working directory (the builder writes backup.tmp and
// scratch.tmp there).
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "builder3d/data_builder.hpp"
#include "tests/support/scratch_dir.hpp"

namespace tyx::builder3d::electrode_tests {

// The header of the fixture files: three constant voltages, colours chosen
// per electrode (letter i), points of application outside an electrode
// allowed.
inline std::string header_lines(char colour_letter = 'i', unsigned allow_outside = 1) {
  return std::string("Electrode fixture\n"
                     "fixture.pro name of hidden output file, for processed data\n"
                     "fixture.ray  name of main ray output file, for ray data\n"
                     "p      ") +
         colour_letter +
         "  n/p/m/a for print level, cumulative, colour electrodes\n"
         "0 0 0 0   voltage reflection symmetries in x,y,z,x=y planes\n"
         "3     number of different voltages (time-independent)\n"
         "0.001  20    " +
         std::to_string(allow_outside) +
         "   allowed consistency error, side/length ratio check, allow outside zs\n"
         "a  apply inscribing correction (a/s/n=always/sometimes/never)\n";
}

// Everything after the electrode section.
inline const char* tail_lines() {
  return "0     -1 0.5    final nmbr segs, nmbr steps, weight\n"
         "1e-07               0.001      Q inacc,non-0 total Q,improve matrix,import,diel inacc\n"
         "end of segment information\n"
         "0.0000000E+00       earth\n"
         "1.0000000E+02       lens\n"
         "-2.5000000E+02      deflector\n"
         "n      no more magnetic fields from menu\n"
         "n n n        no more potentials and fields along a line\n"
         "no ray information\n";
}

// A whole data file with `entries` as its electrode section.
inline std::string data_file(const std::string& entries, char colour_letter = 'i', unsigned allow_outside = 1) {
  return header_lines(colour_letter, allow_outside) + entries + "end of electrode information\n" + tail_lines();
}

inline std::string entries_fixture(const std::string& name) {
  return tyx::testing::file_text(std::string(TYX_TEST_DATA_DIR) + "/builder3d/electrodes/" + name);
}

// A scratch directory that is the working directory while the object lives.
class WorkingDirectory {
 public:
  WorkingDirectory() : old_(std::filesystem::current_path()) { std::filesystem::current_path(scratch_.path); }
  ~WorkingDirectory() { std::filesystem::current_path(old_); }
  WorkingDirectory(const WorkingDirectory&) = delete;
  WorkingDirectory& operator=(const WorkingDirectory&) = delete;

 private:
  tyx::testing::ScratchDir scratch_;
  std::filesystem::path old_;
};

// A builder with its tables sized as the frame sizes them, opening files in
// its own working directory.
class BuilderOnFile : public ::testing::Test {
 protected:
  void SetUp() override {
    int n = 3000;
    ASSERT_TRUE(HOST_INIT(builder, n));
  }

  // Writes `text` as "data.dat" and opens it; returns HOST_FO's result.
  int open_text(const std::string& text) {
    tyx::testing::make_file("data.dat", text);
    return HOST_FO(builder, settings, CurrentDataFile{"data.dat", 8});
  }
  // scratch.tmp as a run would get it.
  std::string scratch() {
    EXPECT_EQ(HOST_TEMP_FILE(builder, settings), 1);
    return tyx::testing::file_text("scratch.tmp");
  }
  const Electrode& electrode(int k) const { return builder.electrodes.items[static_cast<std::size_t>(k)]; }

  WorkingDirectory directory;
  RecordingBuilderUi ui;
  DataBuilder builder{ui};
  BuilderSettings settings;
};

}  // namespace tyx::builder3d::electrode_tests
