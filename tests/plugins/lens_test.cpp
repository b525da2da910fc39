// deflex3's lens build: an ideal thin lens (Cs = Cc = 0) of focal length f
// at z = z_k turns a ray of slope m at radius r into slope m - r/f at its
// kept speed (each of x and y, for a ray in any azimuth); the spherical
// term adds to the meridional angle a third-order change, so for rays
// parallel to the axis the extra turn grows as r^3. The fixture: one lens
// at z = 50 mm, f = 100 mm, E0 = 1000 eV.
#include <cmath>

#include "tests/plugins/plugin_test_support.hpp"

namespace tyx {
namespace {

using testing::PluginWorkingDirectory;
using testing::ScatteringBuild;
using testing::norm3;

constexpr double f = 100.0;
constexpr double vz = 1.0e7;

// A step from z = 49 to z = 51 of a ray that is at (x, y) on the lens plane
// with slopes (mx, my).
void step_through(ScatteringBuild& b, double x, double y, double mx, double my) {
  const std::array<double, 3> v{mx * vz, my * vz, vz};
  b.step({x - mx, y - my, 49.0}, v, 0.0, {x + mx, y + my, 51.0}, v, 2.0e-7);
}

TEST(ThinLens, TurnsSlopeMIntoMMinusROverFAtKeptSpeed) {
  PluginWorkingDirectory dir;
  dir.copy("lens.dat", "lens.dat");
  ScatteringBuild lens("lens", "lens.dat");
  struct Ray {
    double x, y, mx, my;
  };
  for (const Ray r : {Ray{2.0, 0.0, 0.01, 0.0}, Ray{0.0, -3.0, 0.0, 0.02}, Ray{1.0, 1.5, -0.004, 0.003},
                      Ray{0.0, 0.0, 0.0, 0.0}, Ray{-4.0, 2.0, 0.0, 0.0}}) {
    step_through(lens, r.x, r.y, r.mx, r.my);
    ASSERT_TRUE(lens.call()) << lens.error();
    ASSERT_EQ(lens.block.event, 1);
    const double* out = lens.block.out.data();
    EXPECT_NEAR(out[0], r.x, 1e-12);
    EXPECT_NEAR(out[1], r.y, 1e-12);
    EXPECT_EQ(out[2], 50.0);
    EXPECT_NEAR(out[6], 1.0e-7, 1e-20);
    EXPECT_NEAR(out[3] / out[5], r.mx - r.x / f, 1e-12) << r.x << " " << r.y;
    EXPECT_NEAR(out[4] / out[5], r.my - r.y / f, 1e-12) << r.x << " " << r.y;
    const double speed = vz * std::sqrt(1.0 + r.mx * r.mx + r.my * r.my);
    EXPECT_NEAR(norm3(out + 3), speed, 1e-9 * speed);
  }
}

TEST(ThinLens, SphericalAberrationGrowsAsTheCubeOfTheRadius) {
  // The angle after the lens minus that of the ideal lens, for a ray
  // parallel to the axis at radius r.
  const auto extra_turn = [](double r) {
    PluginWorkingDirectory dir;
    dir.write("lens.dat", "1\n50.0 100.0 40.0 0 1000\n");
    ScatteringBuild lens("lens", "lens.dat");
    step_through(lens, r, 0.0, 0.0, 0.0);
    EXPECT_TRUE(lens.call()) << lens.error();
    const double* out = lens.block.out.data();
    return std::atan2(out[3], out[5]) - std::atan(-r / f);
  };
  const double d1 = extra_turn(0.5);
  const double d2 = extra_turn(1.0);
  const double d4 = extra_turn(2.0);
  EXPECT_LT(d1, 0.0);  // a stronger lens for outer rays
  EXPECT_NEAR(d2 / d1, 8.0, 0.01 * 8.0);
  EXPECT_NEAR(d4 / d2, 8.0, 0.01 * 8.0);
}

TEST(ThinLens, OnlyStepsThatReachThePlaneAreTurnedAndTheFirstLensActs) {
  PluginWorkingDirectory dir;
  dir.write("lens.dat", "2\n50.0 100.0 0 0 1000\n50.5 -20.0 0 0 1000\n");
  ScatteringBuild lens("lens", "lens.dat");
  const std::array<double, 3> v{0.0, 0.0, vz};
  // Ending exactly on the plane: turned; starting on it: not.
  lens.step({1, 0, 49.0}, v, 0.0, {1, 0, 50.0}, v, 1e-7);
  ASSERT_TRUE(lens.call());
  EXPECT_EQ(lens.block.event, 1);
  EXPECT_NEAR(lens.block.out[3] / lens.block.out[5], -1.0 / 100.0, 1e-12);
  lens.step({1, 0, 50.0}, v, 0.0, {1, 0, 50.2}, v, 1e-7);
  ASSERT_TRUE(lens.call());
  EXPECT_EQ(lens.block.event, 0);
  // Both planes within one step: the first lens of the file.
  lens.step({1, 0, 49.0}, v, 0.0, {1, 0, 51.0}, v, 1e-7);
  ASSERT_TRUE(lens.call());
  EXPECT_EQ(lens.block.out[2], 50.0);
  // Backwards through the plane.
  lens.step({1, 0, 51.0}, {0, 0, -vz}, 0.0, {1, 0, 50.2}, {0, 0, -vz}, 1e-7);
  ASSERT_TRUE(lens.call());
  EXPECT_EQ(lens.block.event, 1);
  EXPECT_EQ(lens.block.out[2], 50.5);
  EXPECT_LT(lens.block.out[5], 0.0);
  EXPECT_NEAR(lens.block.out[3] / lens.block.out[5], -1.0 / 20.0, 1e-12);
}

TEST(ThinLens, FaultsOfTheDataFileAndRaysWithoutAxialSpeedStopTheRun) {
  struct Case {
    std::string text;
    std::string message;
  };
  const std::vector<Case> cases{
      {"1\n50 0 0 0 1000\n", "Error in scattering data file lens.dat:\nthe focal length of lens 1 is 0."},
      {"1\n50 100 0 0 0\n", "Error in scattering data file lens.dat:\nthe nominal energy of lens 1 is 0."},
      {"10\n", "Error in scattering data file lens.dat:\nthe number of lenses must be 0 to 9."},
      {"2\n50 100 0 0 1000\n", "Error in scattering data file lens.dat:\nthe file ends before the plane position"},
  };
  for (const Case& c : cases) {
    PluginWorkingDirectory dir;
    dir.write("lens.dat", c.text);
    ScatteringBuild lens("lens", "lens.dat");
    step_through(lens, 1.0, 0.0, 0.0, 0.0);
    EXPECT_FALSE(lens.call());
    EXPECT_NE(lens.error().find(c.message), std::string::npos) << lens.error();
  }
  // The velocity along z is 0 where the step meets the plane.
  PluginWorkingDirectory dir;
  dir.copy("lens.dat", "lens.dat");
  ScatteringBuild lens("lens", "lens.dat");
  lens.step({1, 0, 49.0}, {0, 0, vz}, 0.0, {1, 0, 51.0}, {0, 0, -vz}, 1e-7);
  EXPECT_FALSE(lens.call());
  EXPECT_NE(lens.error().find("with no velocity along z"), std::string::npos) << lens.error();
}

}  // namespace
}  // namespace tyx
