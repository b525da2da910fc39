// Batch runs of tyx3d on small beam fixtures between two plates at 0 V (a
// field-free region, first test plane z = 9): a disc beam whose 10 disc
// points become 9, a 3 x 3 to 3 x 3 rectangular beam, two lens
// coefficients of the straight drift, and a random rectangular beam of
// 9000 rays that must stop with the ray-count message. (The data builder,
// which reads every file before the run, keeps no thickness lines, so the
// thickness stops are tested on the tracer's own input.)
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/scratch_dir.hpp"

namespace tyx::rays3d_testing {
namespace {

using tyx::testing::file_text;
using tyx::testing::make_file;

struct BatchRun {
  int code = -1;
  std::string errors;
  std::string rays;  // the ray output file
};

BatchRun run_fixture(const std::string& name) {
  tyx::testing::ScratchDir dir;
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(dir.path);
  make_file("case.dat", file_text(std::string(TYX_TEST_DATA_DIR) + "/rays3d/beams/" + name + ".dat"));
  make_file("splash.ini", "-50\n0\n");
  make_file("splash2.ini", "-1\n");
  const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY " + std::string(TYX_BIN_DIR) +
                              "/tyx3d case.dat </dev/null >stdout.txt 2>stderr.txt";
  const int status = std::system(command.c_str());
  BatchRun run;
  run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.errors = file_text("stderr.txt");
  run.rays = file_text("plates.ray");
  std::filesystem::current_path(previous);
  return run;
}

TEST(BeamBatchRun, DiscBeamOfTenByOneBecomesNineRays) {
  const BatchRun run = run_fixture("disc_middle");
  EXPECT_EQ(run.code, 0) << run.errors;
  EXPECT_NE(run.rays.find("Subdivision numbers for disc and/or pupil have been reset to:    9    1"),
            std::string::npos)
      << run.rays;
}

TEST(BeamBatchRun, RectangularBeamOfThreeByThreeToThreeByThree) {
  const BatchRun run = run_fixture("rect_grid");
  EXPECT_EQ(run.code, 0) << run.errors;
}

TEST(BeamBatchRun, LensCoefficientsOfTheDrift) {
  // (x|x) = 1 and (x|cosx) = L, the 8.5 mm from the start to the test plane.
  const BatchRun x = run_fixture("lens_x");
  EXPECT_EQ(x.code, 0) << x.errors;
  EXPECT_NE(x.rays.find(" 1 0 0 0 0 0 0 (ie   x           )\n   1.000E+00   0.000E+00   0.000E+00   0.000E+00"),
            std::string::npos)
      << x.rays;
  const BatchRun cosx = run_fixture("lens_cosx");
  EXPECT_EQ(cosx.code, 0) << cosx.errors;
  EXPECT_NE(cosx.rays.find(" 0 0 0 1 0 0 0 (ie cosx          )\n   8.500E+00   0.000E+00   0.000E+00   1.000E+00"),
            std::string::npos)
      << cosx.rays;
}

TEST(BeamBatchRun, NineThousandRandomRaysStopWithTheRayCount) {
  const BatchRun run = run_fixture("rect_random_9000");
  EXPECT_EQ(run.code, 1);
  EXPECT_NE(run.errors.find("Total number of rays is  9000\nwhich is greater than the maximum allowed number  8000"),
            std::string::npos)
      << run.errors;
}

}  // namespace
}  // namespace tyx::rays3d_testing
