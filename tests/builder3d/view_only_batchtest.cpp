// A view-only file (charge inaccuracy 0.999 or more) stays view-only on its
// way through the data builder: the batch run shows the electrodes and
// solves no charges, while the same file with the usual inaccuracy solves
// them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "test_support.hpp"
#include "tests/support/program_run.hpp"

namespace tyx::builder3d {
namespace {

using testing::read_file;
using testing::ScopedWorkDir;
using testing::write_file;

constexpr const char* solved_marker = "Total time for calculating surface charges";
constexpr const char* usual_line =
    "1e-07         n     0.001      Q inacc,non-0 total Q,improve matrix,import,diel inacc\n";

using tyx::testing::run_tyx3d;

std::string sphere_with(const std::string& inaccuracy_line) {
  std::string text = read_file(std::filesystem::path(TYX_SOURCE_DIR) / "examples" / "isolated_sphere.dat");
  const std::size_t at = text.find(usual_line);
  if (at == std::string::npos) return {};
  return text.replace(at, std::string(usual_line).size(), inaccuracy_line);
}

TEST(ViewOnlyBatchRun, ComputesNoChargesAndKeepsItsInaccuracyLine) {
  struct Case {
    const char* line;
    bool solves;
  };
  for (const Case& c : {Case{usual_line, true},
                        Case{"0.999         n     0.001      Q inacc,non-0 total Q,improve matrix,import,diel inacc\n",
                             false},
                        Case{"1             n     0.001      Q inacc,non-0 total Q,improve matrix,import,diel inacc\n",
                             false}}) {
    ScopedWorkDir dir;  // a fresh directory: no processed data of an earlier run
    const std::string original = sphere_with(c.line);
    ASSERT_FALSE(original.empty());
    write_file("view.dat", original);
    EXPECT_EQ(run_tyx3d("view.dat"), 0) << read_file("stderr.txt");
    EXPECT_EQ(read_file("scratch.tmp"), original) << c.line;
    const std::string output = read_file("stdout.txt");
    EXPECT_EQ(output.find(solved_marker) != std::string::npos, c.solves) << c.line << output;
  }
}

}  // namespace
}  // namespace tyx::builder3d
