// deflex3's gas-cell build: a step that ends in the slab 0 < z <= 10 mm
// collides with probability dz x 0.001 x n x sigma (here n sigma = 1000 per
// m, so a step of 2 mm always collides); a collision absorbs the ray one
// time in four or turns its direction by the table's angle (0.3 rad) in a
// random azimuth at kept speed. Every step ending in the slab appends
// "z_lo z_hi z_a" to output.dat.
#include <cmath>
#include <sstream>

#include "tests/plugins/plugin_test_support.hpp"

namespace tyx {
namespace {

using testing::PluginWorkingDirectory;
using testing::ScatteringBuild;
using testing::norm3;

TEST(GasCell, CollisionsAbsorbOrTurnByTheTableAngle) {
  PluginWorkingDirectory dir;
  dir.copy("gas_cell.dat", "gas_cell.dat");
  ScatteringBuild cell("gas_cell", "gas_cell.dat");
  const std::array<double, 3> v{3.0e5, -2.0e5, 1.0e6};
  const double speed = norm3(v.data());
  int absorbed = 0;
  constexpr int calls = 400;
  for (int n = 0; n < calls; ++n) {
    cell.step({0, 0, 3.0}, v, 0.0, {0.5, -0.3, 5.0}, v, 2.0e-6);
    ASSERT_TRUE(cell.call()) << cell.error();
    ASSERT_EQ(cell.block.event, 1);
    if (cell.block.ends == 1) {
      ++absorbed;
      continue;
    }
    const double* out = cell.block.out.data();
    EXPECT_EQ(out[0], 0.5);
    EXPECT_EQ(out[2], 5.0);
    EXPECT_EQ(out[6], 2.0e-6);
    ASSERT_NEAR(norm3(out + 3), speed, 1e-9 * speed);
    const double cosine = (out[3] * v[0] + out[4] * v[1] + out[5] * v[2]) / (speed * speed);
    ASSERT_NEAR(std::acos(cosine), 0.3, 1e-9);
  }
  EXPECT_NEAR(static_cast<double>(absorbed) / calls, 0.25, 0.06);
  std::istringstream lines(testing::file_text("output.dat"));
  int count = 0;
  for (std::string line; std::getline(lines, line); ++count) ASSERT_EQ(line, "0 10 5");
  EXPECT_EQ(count, calls);
}

TEST(GasCell, OnlyStepsEndingInTheSlabCollide) {
  PluginWorkingDirectory dir;
  dir.copy("gas_cell.dat", "gas_cell.dat");
  ScatteringBuild cell("gas_cell", "gas_cell.dat");
  struct Case {
    double z0, z1;
    bool inside;
  };
  for (const Case c : {Case{8.0, 10.0, true}, Case{-2.0, 0.0, false}, Case{8.0, 12.0, false}, Case{12.0, 9.0, true}}) {
    const double vz = c.z1 > c.z0 ? 1e6 : -1e6;
    cell.step({0, 0, c.z0}, {0, 0, vz}, 0.0, {0, 0, c.z1}, {0, 0, vz}, 1e-6);
    ASSERT_TRUE(cell.call()) << cell.error();
    // A step backwards along z never collides.
    EXPECT_EQ(cell.block.event, c.inside && c.z1 > c.z0 ? 1 : 0) << c.z0 << " -> " << c.z1;
  }
  EXPECT_EQ(testing::file_text("output.dat"), "0 10 10\n0 10 9\n");
  // A ray that ends the step moving along -z has the polar angle pi: the
  // scattered direction is the table direction with its x and z components
  // reversed, at the angle 0.3 to -z.
  int scattered = 0;
  for (int n = 0; n < 40; ++n) {
    cell.step({0, 0, 3.0}, {0, 0, 1e6}, 0.0, {0, 0, 5.0}, {0, 0, -1e6}, 1e-6);
    ASSERT_TRUE(cell.call());
    if (cell.block.ends == 1) continue;
    ++scattered;
    EXPECT_NEAR(cell.block.out[5], -1e6 * std::cos(0.3), 1e-6);
    EXPECT_NEAR(std::hypot(cell.block.out[3], cell.block.out[4]), 1e6 * std::sin(0.3), 1e-6);
  }
  EXPECT_GT(scattered, 20);
}

TEST(GasCell, ATableWithoutAnglesIsAnErrorOfTheDataFile) {
  PluginWorkingDirectory dir;
  dir.write("gas_cell.dat", "3 1e20 1e-17 0 10 0\n");
  ScatteringBuild cell("gas_cell", "gas_cell.dat");
  cell.step({0, 0, 3.0}, {0, 0, 1e6}, 0.0, {0, 0, 5.0}, {0, 0, 1e6}, 1e-6);
  EXPECT_FALSE(cell.call());
  EXPECT_NE(cell.error().find("Error in scattering data file gas_cell.dat:\nthe number of angles must be 1 to 9994."),
            std::string::npos)
      << cell.error();
}

}  // namespace
}  // namespace tyx
