// Batch runs of data files with extreme counts and mistakes, each the
// smallest file that once crashed the program, overflowed, filled the disk
// or ended with exit code 0 after an error: each now ends with exit code 1
// and a message that names the cause and the line, and leaves no large file
// behind. A run of the same file again gives the same message, not one about
// the files the first run left. And a binary file damaged between two runs
// is a fault of that file, whose files are deleted so that the next run
// solves again.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/frame3d/bad_input_fixtures.hpp"
#include "tests/frame3d/frame_test_support.hpp"
#include "tests/support/batch_run_checks.hpp"
#include "tests/support/program_run.hpp"

namespace tyx::frame3d {
namespace {

using testing::WorkingDirectory;
using tyx::testing::file_text;
using tyx::testing::largest_file_left;
using tyx::testing::largest_file_in_working_directory;

// Runs the built tyx3d without a display on `data_file` in the working
// directory, for at most a minute; returns the exit code, with standard
// output and standard error in files.
int run_tyx3d_timed(const std::string& data_file) {
  return tyx::testing::run_tyx3d(data_file, {.time_limit_seconds = 60});
}

struct BadInput {
  const char* file;
  std::vector<std::string> phrases;  // each of them stands on standard error
};

class BadInputFiles : public ::testing::TestWithParam<BadInput> {};

TEST_P(BadInputFiles, EndWithExitCode1AndTheirCauseAndLine) {
  const BadInput& c = GetParam();
  WorkingDirectory dir;
  std::filesystem::copy_file(bad_input(c.file), c.file);
  for (int run = 1; run <= 2; ++run) {
    EXPECT_EQ(run_tyx3d_timed(c.file), 1) << c.file << " run " << run;
    const std::string errors = file_text("stderr.txt");
    for (const std::string& phrase : c.phrases) {
      EXPECT_NE(errors.find(phrase), std::string::npos) << c.file << " run " << run << ": " << errors;
    }
    EXPECT_EQ(errors.find("A fault has been encountered"), std::string::npos) << c.file << ": " << errors;
    // Under the sanitizer build: no report of either sanitizer.
    EXPECT_EQ(errors.find("Sanitizer"), std::string::npos) << c.file << ": " << errors;
    EXPECT_EQ(errors.find("runtime error:"), std::string::npos) << c.file << ": " << errors;
    EXPECT_LE(largest_file_in_working_directory(), largest_file_left) << c.file;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Reproducers, BadInputFiles,
    ::testing::Values(
        BadInput{"grid_huge_ny.dat",
                 {"line 30 of the data file grid_huge_ny.dat", "from 0 to 9999 points along each axis"}},
        BadInput{"grid_nz_intmin.dat",
                 {"line 30 of the data file grid_nz_intmin.dat", "from 0 to 9999 points along each axis"}},
        BadInput{"line_points_intmax.dat",
                 {"line 32 of the data file line_points_intmax.dat", "from 0 to 99999 points"}},
        BadInput{"coax_100000_rings.dat", {"line 13 of the data file coax_100000_rings.dat", "at most 3000"}},
        BadInput{"subdiv_1e6.dat", {"line 14 of the data file subdiv_1e6.dat", "at most 3000"}},
        BadInput{"zone_subdiv_intmax.dat", {"line 14 of the data file zone_subdiv_intmax.dat", "at most 3000"}},
        BadInput{"subdiv_intmin.dat", {"line 14 of the data file subdiv_intmin.dat", "at most 3000"}},
        BadInput{"rect_subdiv_intmax.dat", {"line 14 of the data file rect_subdiv_intmax.dat", "at most 999 parts"}},
        // Counts within their limits whose segments the tables cannot hold:
        // the writer of the processed data file refuses the 3001st.
        BadInput{"hair_thin_tube_total.dat",
                 {"Number of segments or electrodes is greater than maximum allowed, 3000",
                  "This is electrode number     1"}},
        BadInput{"typo_keyword.dat",
                 {"line 9 of the data file does not begin an electrode",
                  "The data builder passed over or misread part of the data file"}},
        BadInput{"dup_voltage_line.dat",
                 {"a line giving the colour number of the electrode is expected",
                  "line 15 of the data file does not begin an electrode",
                  "The data builder passed over or misread part of the data file"}}),
    [](const ::testing::TestParamInfo<BadInput>& info) {
      std::string name = info.param.file;
      name = name.substr(0, name.find('.'));
      std::string out;
      for (char ch : name)
        if (ch != '_') out += ch;
      return out;
    });

TEST(BadInputFiles, AnIntegerOfTheBinaryFileThatIsNotANumberIsAFaultOfTheFile) {
  WorkingDirectory dir;
  std::filesystem::copy_file(bad_input("corrupt_binary_sphere.dat"), "sphere.dat");
  tyx::testing::make_file("points.txt", "15 0 0\n");
  ASSERT_EQ(run_tyx3d_timed("sphere.dat"), 0) << file_text("stderr.txt");
  // 64 bytes of 0xFF, NaN in eight values of a segment record and the
  // quadrature rule of the next.
  {
    std::fstream binary("sphere.yxx", std::ios::in | std::ios::out | std::ios::binary);
    binary.seekp(71018);
    const std::string ones(64, '\xff');
    binary.write(ones.data(), static_cast<std::streamsize>(ones.size()));
  }
  EXPECT_EQ(run_tyx3d_timed("sphere.dat"), 1);
  const std::string errors = file_text("stderr.txt");
  EXPECT_NE(errors.find("A fault has been encountered in reading one of the binary output files."), std::string::npos)
      << errors;
  EXPECT_EQ(file_text("stdout.txt").find("NaN"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists("sphere.yxx"));
  EXPECT_FALSE(std::filesystem::exists("sphere.pro"));
  // The next run solves again.
  EXPECT_EQ(run_tyx3d_timed("sphere.dat"), 0) << file_text("stderr.txt");
  EXPECT_NE(file_text("stdout.txt").find("Reading information on new electrodes"), std::string::npos);
}

}  // namespace
}  // namespace tyx::frame3d
