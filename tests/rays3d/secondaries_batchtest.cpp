// Batch runs of tyx3d with secondaries: an electron of 100 eV between two
// plates at 0 V (z = 0 and z = 10) produces secondaries of 5 eV along the
// normal with a factor of 2 at four hits (the fourth ends the ray); the
// limit of 50 generations; a Poisson draw of no particle from a small
// empirical yield.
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

BatchRun run_fixture(const std::string& name, int threads = 0) {
  return batch_run({.data = file_text(std::string(TYX_TEST_DATA_DIR) + "/rays3d/secondaries/" + name + ".dat"),
                    .environment = threads > 0 ? "OMP_NUM_THREADS=" + std::to_string(threads) : ""});
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(SecondariesBatchRun, CurrentDoublesAndSecondariesLeaveAlongTheNormalAtFiveElectronvolts) {
  const BatchRun run = run_fixture("plates_nc");
  ASSERT_EQ(run.code, 0) << run.errors;
  const std::vector<std::string> lines = lines_of(run.rays);
  const std::string head = "Current after collision = ";
  std::vector<double> currents;
  const double speed = std::sqrt(2.0 * 5.0 * 1.602189e-19 / 9.109534e-31);
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    if (lines[i].rfind(head, 0) != 0) continue;
    currents.push_back(std::stod(lines[i].substr(head.size())));
    // The secondary at the hit: x, y, z, vx, vy, vz, energy, potential, rho, t.
    std::istringstream point(lines[i + 1]);
    std::vector<double> v(10);
    for (double& x : v) point >> x;
    ASSERT_TRUE(point) << lines[i + 1];
    const double plate = currents.size() % 2 == 1 ? 10.0 : 0.0;
    EXPECT_EQ(v[2], plate) << lines[i + 1];
    EXPECT_EQ(v[3], 0.0);
    EXPECT_EQ(v[4], 0.0);
    // Away from the plate, towards the side the primary came from.
    EXPECT_NEAR(v[5], plate > 5.0 ? -speed : speed, 1e-6 * speed) << lines[i + 1];
    EXPECT_EQ(v[6], 5.0);
  }
  EXPECT_EQ(currents, (std::vector<double>{-2.0e-3, -4.0e-3, -8.0e-3, -1.6e-2}));
  EXPECT_NE(run.rays.find("The total of the multiplied currents (before symmetry reflections) is \n-1.600E-02 mA\n"),
            std::string::npos);
}

int count_of(const std::string& text, const std::string& word) {
  int n = 0;
  for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++n;
  return n;
}

TEST(SecondariesBatchRun, FiftyGenerationsStopTheRayWithOneMessage) {
  const BatchRun run = run_fixture("plates_fifty");
  ASSERT_EQ(run.code, 0) << run.errors;
  EXPECT_EQ(count_of(run.rays, "Current after collision = -1.00E-03"), 50);
  EXPECT_EQ(count_of(run.rays, "Secondaries are not allowed to be produced\nmore than  50 times.\n"), 1) << run.rays;
}

TEST(SecondariesBatchRun, OneAndEightThreadsWriteTheSameRayOutputFile) {
  const BatchRun one = run_fixture("plates_nc", 1);
  const BatchRun eight = run_fixture("plates_nc", 8);
  ASSERT_EQ(one.code, 0) << one.errors;
  ASSERT_EQ(eight.code, 0) << eight.errors;
  // (The timing lines of the charge solution aside.)
  auto traced = [](const std::string& rays) {
    std::string kept;
    for (const std::string& line : lines_of(rays)) {
      if (line.find(" secs") == std::string::npos) kept += line + "\n";
    }
    return kept;
  };
  EXPECT_NE(traced(one.rays).find("Current after collision"), std::string::npos);
  EXPECT_EQ(traced(one.rays), traced(eight.rays));
}

TEST(SecondariesBatchRun, PoissonDrawOfNoParticleUnderTheEmpiricalLawEndsTheRay) {
  const BatchRun run = run_fixture("plates_empirical");
  ASSERT_EQ(run.code, 0) << run.errors;
  EXPECT_EQ(count_of(run.rays, "Current after collision = "), 1) << run.rays;
  EXPECT_EQ(count_of(run.rays, "Current after collision =  0.00E+00"), 1) << run.rays;
}

}  // namespace
}  // namespace tyx::rays3d_testing
