// Batch runs of tyx2d on files whose lines the data builder passes over,
// reads otherwise than the run, or cannot hold: each stops before the run
// with exit code 1 and names the line and what is wrong with it, and the
// data file is left as it was. A value with more digits than the usual
// form is kept, so that the run reads the file's own numbers.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/builder3d/test_support.hpp"
#include "tests/support/program_run.hpp"

namespace tyx::builder2d {
namespace {

using builder3d::testing::has_line;
using builder3d::testing::read_file;
using builder3d::testing::ScopedWorkDir;
using builder3d::testing::write_file;
using tyx::testing::run_tyx2d;

std::filesystem::path misread_dir() { return std::filesystem::path(TYX_TEST_DATA_DIR) / "builder2d" / "misread"; }

constexpr const char* batch_stop = "So the batch run stops before the run.";

struct MisreadRun {
  const char* file;                  // under tests/data/builder2d/misread/
  int exit_code;
  std::vector<std::string> phrases;  // each of them stands on standard error
  std::vector<std::string> scratch;  // lines of scratch.tmp, the file the run read
};

void PrintTo(const MisreadRun& c, std::ostream* os) { *os << c.file; }

const MisreadRun misread_runs[] = {
    // The second tube without its type line: its four lines are passed over.
    {"keyword_deleted.dat",
     1,
     {"Line 14: 5 41 r and z of first end\n  The line does not begin an electrode (s, c, u or n in column 1),",
      "Line 17: 120 1  number of subdivisions", batch_stop},
     {}},
    // The count line twice: the consistency line becomes a passed-over line.
    {"count_line_twice.dat",
     1,
     {"Line 9: 0.001   0   allowed consistency error", "does not begin an electrode", batch_stop},
     {}},
    // Step regions whose letter is not in column 18: the region lines are
    // taken for the inaccuracy and test-plane lines, and the lines after
    // them are passed over on the way to the particle line.
    {"step_letter_shifted.dat",
     1,
     {"Error, unknown particle type.",
      "Line 52: 1         number of test planes, multiple crossings,stop at tstpln\n  The line stands where the "
      "particle line (el, co or va in columns 1-2) is",
      batch_stop},
     {}},
    {"symmetry_3.dat",
     1,
     {"Line 6: 3   voltage reflection symmetries in z=0 plane\n  A voltage reflection symmetry is 0, 1 or -1",
      batch_stop},
     {}},
    {"printing_letter_x.dat",
     1,
     {"Line 5: x         n/p/m/a", "The printing level is n, N, p, m or a in column 1", batch_stop},
     {}},
    {"ray_symmetry_half.dat",
     1,
     {"Line 62: 0 0.5     symmetries of rays", "The ray symmetries are two whole numbers, each 0 or 1", batch_stop},
     {}},
    {"velocity_limits_reversed.dat",
     1,
     {"Line 44: 1e+10 -1e+10    minimum and maximum vz", "The minimum velocity is greater than the maximum",
      batch_stop},
     {}},
    {"nan_inaccuracy.dat",
     1,
     {"Error, line 49 of the data file nan_inaccuracy.dat cannot be read:\n1e-07 NaN fractional inaccuracies",
      "The number NaN is not a finite number."},
     {}},
    {"cathode_count_intmin.dat",
     1,
     {"Error, line 49 of the data file cathode_count_intmin.dat cannot be read:\n-2147483648 1000",
      "The count of a cathode can be at most 1500 segments"},
     {}},
    // More digits than the usual forms write: the run reads them all.
    {"voltage_digits.dat", 0, {}, {"5.123456789 0 r and z of first end", "100.123456          first tube"}},
};

class MisreadLinesBatchRun : public ::testing::TestWithParam<MisreadRun> {};

TEST_P(MisreadLinesBatchRun, NamesTheLineAndLeavesTheFile) {
  const MisreadRun& c = GetParam();
  ScopedWorkDir dir;
  const std::string original = read_file(misread_dir() / c.file);
  write_file(c.file, original);
  EXPECT_EQ(run_tyx2d(c.file, {.time_limit_seconds = 120}), c.exit_code) << read_file("stderr.txt");
  const std::string errors = read_file("stderr.txt");
  for (const std::string& phrase : c.phrases) {
    EXPECT_NE(errors.find(phrase), std::string::npos) << phrase << "\n" << errors;
  }
  EXPECT_EQ(read_file(c.file), original);
  if (c.exit_code != 0) {
    EXPECT_FALSE(std::filesystem::exists("scratch.tmp"));
  }
  const std::string scratch = c.scratch.empty() ? std::string() : read_file("scratch.tmp");
  for (const std::string& line : c.scratch) EXPECT_TRUE(has_line(scratch, line)) << line << "\n" << scratch;
  EXPECT_FALSE(tyx::testing::has_sanitizer_report(errors)) << errors;
}

INSTANTIATE_TEST_SUITE_P(Reproducers, MisreadLinesBatchRun, ::testing::ValuesIn(misread_runs),
                         [](const auto& info) { return tyx::testing::data_file_test_name(info.param.file); });

}  // namespace
}  // namespace tyx::builder2d
