// A batch run of tyx3d with the scattering option and the thin-lens build
// of deflex3 (one lens, f = 100 mm, at z = 50): four rays of a parallel
// beam of radius 2 mm in a field-free region cross the test plane z = 150,
// 100 mm behind the lens, on the axis.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "tests/rays3d/batch_run.hpp"
#include "tests/support/scratch_dir.hpp"

namespace tyx::rays3d_testing {
namespace {

using tyx::testing::file_text;

TEST(ScatteringBatchRun, ThinLensBringsAParallelBeamToTheAxisOneFocalLengthBehindIt) {
  const std::string data = std::string(TYX_TEST_DATA_DIR) + "/rays3d/scattering/";
  const BatchRun run = batch_run({.data = file_text(data + "thin_lens.dat"),
                                  .beside = {{"lens.dat", file_text(data + "lens.dat")}},
                                  .copied = {std::string(TYX_BIN_DIR) + "/deflex3/lens/deflex3.so"}});
  ASSERT_EQ(run.code, 0) << run.errors;
  const std::string& rays = run.rays;

  const double beam_radius = 2.0;
  // The speed of a 100 eV electron: c sqrt(1 - 1/gamma^2).
  const double c = 299790000.0;
  const double gamma = 1.0 + 100.0 * 1.602189e-19 / (9.109534e-31 * c * c);
  const double speed = c * std::sqrt(1.0 - 1.0 / (gamma * gamma));
  std::istringstream in(rays);
  int crossings = 0;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("At test plane", 0) != 0) continue;
    std::string values;
    std::getline(in, values);
    std::istringstream point(values);
    std::vector<double> v(10);
    for (double& x : v) point >> x;
    ASSERT_TRUE(point) << values;
    ++crossings;
    EXPECT_LT(std::fabs(v[0]), 1.0e-6 * beam_radius) << values;
    EXPECT_LT(std::fabs(v[1]), 1.0e-6 * beam_radius) << values;
    EXPECT_LT(v[8], 1.0e-6 * beam_radius) << values;  // rho
    EXPECT_EQ(v[2], 150.0);
    // The lens keeps the speed and the energy.
    EXPECT_NEAR(std::sqrt(v[3] * v[3] + v[4] * v[4] + v[5] * v[5]), speed, 1e-6 * speed) << values;
    EXPECT_NEAR(v[6], 100.0, 1e-6) << values;
  }
  EXPECT_EQ(crossings, 4) << rays;
}

}  // namespace
}  // namespace tyx::rays3d_testing
