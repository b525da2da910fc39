// Batch runs of tyx3d on files whose lines the data builder passes over or
// would write back otherwise than the run reads them: each stops before the
// run with exit code 1 and names the line and what is wrong with it, and
// the data file is left as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "test_support.hpp"
#include "tests/support/program_run.hpp"

namespace tyx::builder3d {
namespace {

using testing::read_file;
using testing::ScopedWorkDir;
using testing::write_file;
using tyx::testing::run_tyx3d;

std::filesystem::path misread_dir() { return std::filesystem::path(TYX_TEST_DATA_DIR) / "builder3d" / "misread"; }

struct MisreadRun {
  const char* file;                  // under tests/data/builder3d/misread/
  std::vector<std::string> phrases;  // each of them stands on standard error
};

void PrintTo(const MisreadRun& c, std::ostream* os) { *os << c.file; }

const MisreadRun misread_runs[] = {
    // The count line after the plane line: the count is read from the plane
    // line, and the count line is passed over on the way to the particle
    // line.
    {"plane_lines_swapped.dat",
     {"Error, unknown particle type.", "Line 51: 1             nr test planes",
      "The line stands where the particle line (el, co or va in columns 1-2) is",
      "So the batch run stops before the run."}},
    {"symmetry_1000.dat",
     {"Line 5: 0 0 1000 0   voltage reflection symmetries", "A voltage reflection symmetry is 0, 1 or -1",
      "So the batch run stops before the run."}},
    // Ray symmetries that the builder would write otherwise than the run
    // reads them: 2 (written 1), and a ray symmetry in a plane without
    // voltage symmetry (cleared), at the end of the rays part and after the
    // magnetic field items.
    {"ray_symmetry_2.dat",
     {"Line 64: 2 0 0 0    symmetries of rays", "The ray symmetries are four whole numbers, each 0 or 1",
      "would write 1 0 0 0.", "So the batch run stops before the run."}},
    {"ray_symmetry_without_voltage_symmetry.dat",
     {"Line 64: 1 1 0 0    symmetries of rays", "A ray symmetry needs the voltages to be reflected in its plane",
      "So the batch run stops before the run."}},
    {"helix_ray_symmetry_without_voltage_symmetry.dat",
     {"Line 24: 1 0 0 0 n  symmetries of rays", "A ray symmetry needs the voltages to be reflected in its plane",
      "So the batch run stops before the run."}},
};

class MisreadLinesBatchRun3d : public ::testing::TestWithParam<MisreadRun> {};

TEST_P(MisreadLinesBatchRun3d, NamesTheLineAndLeavesTheFile) {
  const MisreadRun& c = GetParam();
  ScopedWorkDir dir;
  const std::string original = read_file(misread_dir() / c.file);
  write_file(c.file, original);
  EXPECT_EQ(run_tyx3d(c.file, {.time_limit_seconds = 120}), 1);
  const std::string errors = read_file("stderr.txt");
  for (const std::string& phrase : c.phrases) {
    EXPECT_NE(errors.find(phrase), std::string::npos) << phrase << "\n" << errors;
  }
  EXPECT_EQ(read_file(c.file), original);
  EXPECT_FALSE(std::filesystem::exists("scratch.tmp"));
  EXPECT_FALSE(tyx::testing::has_sanitizer_report(errors)) << errors;
}

INSTANTIATE_TEST_SUITE_P(Reproducers, MisreadLinesBatchRun3d, ::testing::ValuesIn(misread_runs),
                         [](const auto& info) { return tyx::testing::data_file_test_name(info.param.file); });

}  // namespace
}  // namespace tyx::builder3d
