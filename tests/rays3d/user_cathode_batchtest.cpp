// Batch runs of tyx3d over two parallel plates whose lower plate is a
// cathode (16 segments of 25 mm^2, the upper plate 5 mm above at 1000 V),
// once with the built-in Child law (the) and once with a user law (us1)
// from a test library emitter3 in the working directory whose law 1 is
// Child's law over the gap the program hands it: every ray gets the same
// current from both, so the user law is loaded, called with each ray's gap
// and potential difference, and its current is the ray's. Without the
// library the run stops with exit code 1 naming it.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "tests/rays3d/batch_run.hpp"
#include "tests/support/scratch_dir.hpp"

namespace tyx::rays3d_testing {
namespace {

using tyx::testing::file_text;

BatchRun run_cathode(const std::string& set_lines, bool with_library) {
  std::string text = file_text(std::string(TYX_TEST_DATA_DIR) + "/run3d/plates_cathode.dat");
  const std::string the = "the   thermionic cathode, one ray from each segment\n";
  const std::size_t at = text.find(the);
  EXPECT_NE(at, std::string::npos);
  text.replace(at, the.size(), set_lines);
  BatchInput in{.data_file = "plates.dat", .data = text};
  if (with_library) in.copied.push_back(std::filesystem::path(TYX_RAYS3D_TEST_LIBRARIES_DIR) / "emitter3.so");
  return batch_run(in);
}

// The currents (mA) of the ray headers of the ray output file.
std::vector<double> ray_currents(const std::string& rays) {
  std::vector<double> currents;
  const std::regex header(R"(Ray number +\d+ +\(current=([-+0-9.E]+)mA)");
  for (std::sregex_iterator it(rays.begin(), rays.end(), header), end; it != end; ++it) {
    currents.push_back(std::stod((*it)[1].str()));
  }
  return currents;
}

TEST(UserCathodeBatchRun, UserChildLawGivesTheRaysTheBuiltInChildCurrents) {
  const BatchRun built_in = run_cathode("the   thermionic cathode, one ray from each segment\n", false);
  const BatchRun user = run_cathode("us1   user law, one ray from each segment\nchild.dat  its data file\n", true);
  ASSERT_EQ(built_in.code, 0) << built_in.errors;
  ASSERT_EQ(user.code, 0) << user.errors;
  const std::vector<double> expected = ray_currents(built_in.rays);
  const std::vector<double> got = ray_currents(user.rays);
  ASSERT_EQ(expected.size(), 16u) << built_in.rays;
  ASSERT_EQ(got.size(), expected.size()) << user.rays;
  for (std::size_t k = 0; k < got.size(); ++k) {
    EXPECT_LT(expected[k], 0.0);  // electrons
    // The headers show four digits.
    EXPECT_NEAR(got[k] / expected[k], 1.0, 1.0e-3) << "ray " << k + 1;
  }

  const BatchRun missing = run_cathode("us1   user law, one ray from each segment\nchild.dat  its data file\n", false);
  EXPECT_EQ(missing.code, 1);
  EXPECT_NE(missing.errors.find("Unable to call the dll function\ncmuser_cathode of emitter3"), std::string::npos)
      << missing.errors;
}

}  // namespace
}  // namespace tyx::rays3d_testing
