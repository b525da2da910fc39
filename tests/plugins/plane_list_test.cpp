// deflex3's plane-list build: a ray whose step crosses a plane comes back
// to the side it came from, with its own kinetic energy E (probability 0.2)
// or S x table(j) + A, the speed v = sqrt(2 E' e/m) of an electron; a ray of
// E <= 10 S stops at the plane. The fixture: planes z = 10 and x = 3 (in
// that order), A = 2 eV, S = 1.5 eV, a table of one value 100: E' = 152 eV.
#include <cmath>

#include "tests/plugins/plugin_test_support.hpp"

namespace tyx {
namespace {

using testing::PluginWorkingDirectory;
using testing::ScatteringBuild;

constexpr double charge_to_mass = 1.758804e11;
double energy_of(const double* v) { return (v[0] * v[0] + v[1] * v[1] + v[2] * v[2]) / (2.0 * charge_to_mass); }

// Calls that do not cross a plane, to pass the pause after a scattering.
void step_elsewhere(ScatteringBuild& b) {
  b.step({0, 0, 0}, {0, 0, 1e6}, 0.0, {0, 0, 1}, {0, 0, 1e6}, 1e-6);
  ASSERT_TRUE(b.call()) << b.error();
  ASSERT_EQ(b.block.event, 0);
}

TEST(PlaneListScattering, RaysReturnToTheirSideWithTheirOwnOrTheTableEnergy) {
  PluginWorkingDirectory dir;
  dir.copy("planes.dat", "planes.dat");
  ScatteringBuild planes("plane_list", "planes.dat");
  int own = 0, table = 0;
  for (int n = 0; n < 400; ++n) {
    // Towards +z through z = 10; at 1000 eV.
    planes.step({1.0, 2.0, 9.0}, {0, 0, 1e7}, 1.0e-6, {1.5, 2.0, 11.0}, {0, 0, 1e7}, 3.0e-6);
    planes.block.ray(7) = 1000.0;
    ASSERT_TRUE(planes.call()) << planes.error();
    ASSERT_EQ(planes.block.ends, 0);
    ASSERT_EQ(planes.block.event, 1);
    const double* out = planes.block.out.data();
    ASSERT_NEAR(out[0], 1.25, 1e-12);
    ASSERT_EQ(out[1], 2.0);
    ASSERT_EQ(out[2], 10.0);
    ASSERT_NEAR(out[6], 2.0e-6, 1e-18);
    ASSERT_LE(out[5], 0.0);  // back to z < 10
    const double E = energy_of(out + 3);
    if (std::fabs(E - 1000.0) < 1e-9 * 1000.0) {
      ++own;
    } else {
      ASSERT_NEAR(E, 1.5 * 100.0 + 2.0, 1e-9 * 152.0);
      ++table;
    }
    // The call right after a scattering never scatters.
    planes.step({1.0, 2.0, 9.0}, {0, 0, 1e7}, 1.0e-6, {1.5, 2.0, 11.0}, {0, 0, 1e7}, 3.0e-6);
    ASSERT_TRUE(planes.call());
    ASSERT_EQ(planes.block.event, 0);
  }
  EXPECT_NEAR(own / 400.0, 0.2, 0.06);
  EXPECT_EQ(own + table, 400);
}

TEST(PlaneListScattering, SlowRaysStopAndTheLastCrossedPlaneActs) {
  PluginWorkingDirectory dir;
  dir.copy("planes.dat", "planes.dat");
  ScatteringBuild planes("plane_list", "planes.dat");
  step_elsewhere(planes);
  // E = 10 S stops; just above it the ray is scattered.
  planes.step({0, 0, 9.0}, {0, 0, 1e6}, 0.0, {0, 0, 11.0}, {0, 0, 1e6}, 1e-6);
  planes.block.ray(7) = 15.0;
  ASSERT_TRUE(planes.call());
  EXPECT_EQ(planes.block.ends, 1);
  EXPECT_EQ(planes.block.event, 0);
  planes.block.ray(7) = 15.0001;
  ASSERT_TRUE(planes.call());
  EXPECT_EQ(planes.block.ends, 0);
  EXPECT_EQ(planes.block.event, 1);
  step_elsewhere(planes);
  // Through z = 10 and x = 3 (towards -x): the x plane, later in the list, acts.
  planes.step({4.0, 0, 9.0}, {-1e6, 0, 1e6}, 0.0, {2.0, 0, 11.0}, {-1e6, 0, 1e6}, 1e-6);
  planes.block.ray(7) = 1000.0;
  ASSERT_TRUE(planes.call());
  ASSERT_EQ(planes.block.event, 1);
  EXPECT_EQ(planes.block.out[0], 3.0);
  EXPECT_GE(planes.block.out[3], 0.0);  // back to x > 3
  step_elsewhere(planes);
  // A plane at the very end of the step is crossed.
  planes.step({0, 0, 8.0}, {0, 0, 1e6}, 0.0, {0, 0, 10.0}, {0, 0, 1e6}, 1e-6);
  ASSERT_TRUE(planes.call());
  EXPECT_EQ(planes.block.event, 1);
}

TEST(PlaneListScattering, FaultsOfTheDataFileStopTheRun) {
  struct Case {
    std::string text;
    std::string message;
  };
  std::string many = "5\n";
  for (int i = 0; i < 1000; ++i) many += "x ";
  const std::vector<Case> cases{
      {"5\nz x\n10 3 2 1.5 1 100\n", "the file ends before the letter n that ends the plane letters."},
      {many + "n\n", "more than 999 planes"},
      {"5\nz n\n10 2 1.5 0\n", "the number of table values must be 1 to 1000."},
      {"5\nz n\n10 2 1.5 1001\n", "the number of table values must be 1 to 1000."},
      {"5\nz n\n10 2 1.5 3 1 2\n", "the file ends before a table value."},
  };
  for (const Case& c : cases) {
    PluginWorkingDirectory dir;
    dir.write("planes.dat", c.text);
    ScatteringBuild planes("plane_list", "planes.dat");
    EXPECT_FALSE(planes.call());
    EXPECT_NE(planes.error().find("Error in scattering data file planes.dat:\n" + c.message), std::string::npos)
        << planes.error();
  }
}

}  // namespace
}  // namespace tyx
