// The foil examples: deflex3's foil build through the glue and deflex2
// through its entry. A foil in the plane z = 0 absorbs a crossing ray with
// probability 1 - P or turns it by an angle whose tangent follows the
// triangular distribution on [0, s2] with its peak at s1 (3D; mean
// (s1 + s2) / 3) or the uniform one on [-s1, s1] (2D), keeping its speed.
// The fixture: material 1 (factor 0.99), P = 0.7, a = 0.1, b = 0.2, c = 0.5,
// so s1 = 0.99 x 0.1 x 0.2 / 0.5 = 0.0396 and s2 = 0.0495.
#include <cmath>

#include "tests/plugins/plugin_test_support.hpp"

namespace tyx {
namespace {

using testing::PluginWorkingDirectory;
using testing::ScatteringBuild;
using testing::norm3;

constexpr double s1 = 0.99 * 0.1 * 0.2 / 0.5;
constexpr double s2 = 1.25 * s1;

TEST(FoilScattering, CrossingRaysAreAbsorbedOrTurnedAtKeptSpeed) {
  PluginWorkingDirectory dir;
  dir.copy("foil.dat", "foil.dat");
  ScatteringBuild foil("foil", "foil.dat");
  const std::array<double, 3> v{2.0e5, -1.0e5, 1.0e6};
  foil.step({0.3, 0.4, -1.0}, v, 1.0e-6, {0.5, 0.3, 1.0}, v, 3.0e-6);
  const double speed = norm3(v.data());
  const std::array<double, 3> u{v[0] / speed, v[1] / speed, v[2] / speed};
  constexpr int crossings = 20000;
  int absorbed = 0;
  double tangent_sum = 0.0;
  double tangent_max = 0.0;
  for (int n = 0; n < crossings; ++n) {
    ASSERT_TRUE(foil.call()) << foil.error();
    if (foil.block.ends == 1) {
      ++absorbed;
      continue;
    }
    ASSERT_EQ(foil.block.event, 1);
    const double* out = foil.block.out.data();
    // On the foil, half way along the step, at the step's time there.
    ASSERT_NEAR(out[0], 0.4, 1e-12);
    ASSERT_NEAR(out[1], 0.35, 1e-12);
    ASSERT_EQ(out[2], 0.0);
    ASSERT_NEAR(out[6], 2.0e-6, 1e-18);
    ASSERT_NEAR(norm3(out + 3), speed, 1e-9 * speed);
    const double cosine = (out[3] * u[0] + out[4] * u[1] + out[5] * u[2]) / speed;
    const double tangent = std::tan(std::acos(std::min(cosine, 1.0)));
    tangent_sum += tangent;
    tangent_max = std::max(tangent_max, tangent);
  }
  const int passed = crossings - absorbed;
  EXPECT_NEAR(static_cast<double>(absorbed) / crossings, 1.0 - 0.7, 0.015);
  EXPECT_NEAR(tangent_sum / passed, (s1 + s2) / 3.0, 0.02 * (s1 + s2) / 3.0);
  EXPECT_LE(tangent_max, s2 * (1.0 + 1e-6));
  EXPECT_GT(tangent_max, 0.9 * s2);
  EXPECT_EQ(foil.block.store[0], 1.0);  // the file was read once
}

TEST(FoilScattering, OnlyStepsThatCrossThePlaneAreScattered) {
  PluginWorkingDirectory dir;
  dir.write("always.dat", "2 1.0 0.1 0.2 0.5\n");  // transmission 1: never absorbed
  ScatteringBuild foil("foil", "always.dat");
  struct Case {
    double z0, z1;
    bool crosses;
  };
  for (const Case c : {Case{-1.0, 0.0, true}, Case{0.0, 1.0, false}, Case{1.0, 0.0, true}, Case{0.0, -1.0, false},
                       Case{1.0, 2.0, false}, Case{2.0, -3.0, true}}) {
    const double vz = c.z1 > c.z0 ? 1.0e6 : -1.0e6;
    foil.step({0, 0, c.z0}, {0, 0, vz}, 0.0, {0, 0, c.z1}, {0, 0, vz}, 1.0e-6);
    foil.block.ends = 5;
    ASSERT_TRUE(foil.call()) << foil.error();
    EXPECT_EQ(foil.block.event, c.crosses ? 1 : 0) << c.z0 << " -> " << c.z1;
    EXPECT_EQ(foil.block.ends, 0);
    // A ray along -z is scattered like any other (the perpendicular
    // vectors are built on y there).
    if (c.crosses) {
      EXPECT_NEAR(norm3(foil.block.out.data() + 3), 1.0e6, 1e-3);
    }
  }
}

TEST(FoilScattering, FaultsOfTheDataFileStopTheRun) {
  struct Case {
    std::string text;
    std::string message;
  };
  const std::vector<Case> cases{
      {"", "Error, cannot locate scattering data file missing.dat"},
      {"5 0.7 0.1 0.2 0.5\n", "Error in scattering data file foil.dat:\nthe material index must be 0 to 4."},
      {"1 0.7 0.1 0.2 0\n", "Error in scattering data file foil.dat:\nc must not be 0."},
      {"1 0.7 0.1\n", "Error in scattering data file foil.dat:\nthe file ends before b."},
      {"1 0.7 abc 0.2 0.5\n", "Error in scattering data file foil.dat:\na is not a number: \"abc\"."},
      {"1.5 0.7 0.1 0.2 0.5\n", "Error in scattering data file foil.dat:\nthe material index is not a whole number"},
  };
  for (const Case& c : cases) {
    PluginWorkingDirectory dir;
    const std::string name = c.text.empty() ? "missing.dat" : "foil.dat";
    if (!c.text.empty()) dir.write(name, c.text);
    ScatteringBuild foil("foil", name + " comment after the name");
    foil.step({0, 0, -1}, {0, 0, 1e6}, 0.0, {0, 0, 1}, {0, 0, 1e6}, 1e-6);
    EXPECT_FALSE(foil.call()) << c.text;
    EXPECT_NE(foil.error().find("The User-supplied library deflex3 reported an error:\n" + c.message),
              std::string::npos)
        << foil.error();
    EXPECT_EQ(foil.block.event, 0);  // nothing came back
  }
}

TEST(FoilScattering2D, TurnsWithinTheMeridionalPlaneAtKeptSpeed) {
  PluginWorkingDirectory dir;
  dir.copy("foil.dat", "foil.dat");
  testing::LoadedLibrary library("deflex2");
  using Entry = int (*)(int, int*, int*, double*, double*, double*, double*, char*);
  const Entry deflex2 = library.entry<Entry>("deflex2");
  std::vector<double> store(10000, 0.0);
  PluginName name = plugin_name("foil.dat");
  // r, z, vr, vz, E, V, t, current, charge, mass, 0 / r, z, vr, vz, E, V, t
  std::array<double, 11> before{2.0, -0.5, 3.0e5, 1.0e6, 0, 0, 1.0e-6, -0.01, -1.0, 9.1e-31, 0};
  std::array<double, 7> after{2.2, 1.5, 3.0e5, 1.0e6, 0, 0, 5.0e-6};
  const double speed = std::hypot(3.0e5, 1.0e6);
  int absorbed = 0, passed = 0;
  double tangent_sum = 0.0, tangent_abs_sum = 0.0;
  for (int n = 0; n < 20000; ++n) {
    int stop = 0, take = 0;
    std::array<double, 8> result{};
    ASSERT_EQ(deflex2(1, &stop, &take, before.data(), after.data(), result.data(), store.data(), name.data()), 1);
    ASSERT_EQ(library.error(), "");
    if (stop == 1) {
      ++absorbed;
      continue;
    }
    ++passed;
    ASSERT_NEAR(result[0], 2.05, 1e-12);  // a quarter of the way
    ASSERT_EQ(result[1], 0.0);
    ASSERT_NEAR(result[4], 2.0e-6, 1e-18);
    ASSERT_EQ(result[5], -0.01);
    ASSERT_NEAR(std::hypot(result[2], result[3]), speed, 1e-9 * speed);
    // The signed tangent of the turn.
    const double cross = (3.0e5 * result[3] - 1.0e6 * result[2]) / (speed * speed);
    const double dot = (3.0e5 * result[2] + 1.0e6 * result[3]) / (speed * speed);
    const double t = -cross / dot;
    ASSERT_LE(std::fabs(t), s1 * (1 + 1e-6));
    tangent_sum += t;
    tangent_abs_sum += std::fabs(t);
  }
  EXPECT_NEAR(static_cast<double>(absorbed) / 20000, 0.3, 0.015);
  EXPECT_NEAR(tangent_abs_sum / passed, s1 / 2.0, 0.02 * s1);
  EXPECT_NEAR(tangent_sum / passed, 0.0, 0.02 * s1);
}

}  // namespace
}  // namespace tyx
