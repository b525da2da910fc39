// deflex3's collision builds: an encounter with a neighbouring ray turns
// the ray's velocity g in the centre-of-mass frame of the pair, so |g| stays
// what it was (Galilean below c/10, Lorentz above); the program adds the
// change of velocity in result words 3-5. The fixture: one region row over
// |z| <= 1 m whose largest counted impact parameter (10 m) every encounter
// beats, one sub-step per step.
#include <cmath>

#include "tests/plugins/plugin_test_support.hpp"

namespace tyx {
namespace {

using testing::PluginWorkingDirectory;
using testing::ScatteringBuild;

constexpr int N = 10;
constexpr double c = 299800000.0;

struct V {
  double x, y, z;
};
V minus(V a, V b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
double dot(V a, V b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
double length(V a) { return std::sqrt(dot(a, a)); }

// The velocity u seen from a frame moving with V (the standard addition of
// velocities; Galilean when `relativistic` is false).
V seen_from(V u, V Vf, bool relativistic) {
  if (!relativistic) return minus(u, Vf);
  const double s = length(Vf);
  const V n{Vf.x / s, Vf.y / s, Vf.z / s};
  const double gamma = 1.0 / std::sqrt(1.0 - s * s / (c * c));
  const double u_par = dot(u, n);
  const V u_perp{u.x - u_par * n.x, u.y - u_par * n.y, u.z - u_par * n.z};
  const double D = 1.0 - u_par * s / (c * c);
  const double g_par = (u_par - s) / D;
  return {g_par * n.x + u_perp.x / (gamma * D), g_par * n.y + u_perp.y / (gamma * D),
          g_par * n.z + u_perp.z / (gamma * D)};
}

// A step of ray `own` at constant velocity u with one neighbour of velocity wn.
void step_with_neighbour(ScatteringBuild& b, V u, V wn, int own, double density) {
  b.step({0, 0, 0.0}, {u.x, u.y, u.z}, 0.0, {0, 0, 0.001}, {u.x, u.y, u.z}, 1.0e-6);
  for (int k = 0; k < N; ++k) {
    b.block.ray_data[static_cast<std::size_t>(13 + 3 * k)] = 1.0e10;  // empty slots
    b.block.ray_data[static_cast<std::size_t>(13 + 10 * N + k)] = 0.1;
  }
  b.block.ray_data[12] = density;
  b.block.ray_data[13] = wn.x;
  b.block.ray_data[14] = wn.y;
  b.block.ray_data[15] = wn.z;
  b.block.ray_data[13 + 10 * N] = 2.1;
  b.block.ray_data[13 + 11 * N] = own + 0.1;
  b.block.ray_data[14 + 11 * N] = 1.0;
}

TEST(Collisions, AnEncounterKeepsTheSpeedInThePairFrame) {
  PluginWorkingDirectory dir;
  dir.copy("collision.dat", "collision.dat");
  ScatteringBuild collisions("collision", "collision.dat");
  struct Case {
    V u, wn;
    bool relativistic;
  };
  for (const Case& pair : {Case{{1.0e5, 0.0, 2.0e6}, {0.8e5, 1.0e4, 2.01e6}, false},
                           Case{{1.0e7, 0.0, 1.5e8}, {1.2e7, 1.0e6, 1.48e8}, true}}) {
    int turned = 0;
    for (int ray = 1; ray <= 50; ++ray) {
      step_with_neighbour(collisions, pair.u, pair.wn, ray, 1.0e-3);
      ASSERT_TRUE(collisions.call()) << collisions.error();
      ASSERT_EQ(collisions.block.ends, 0);
      ASSERT_EQ(collisions.block.event, 1);
      const double* out = collisions.block.out.data();
      const V u1{pair.u.x + out[3], pair.u.y + out[4], pair.u.z + out[5]};
      const V pair_velocity{(pair.u.x + pair.wn.x) / 2, (pair.u.y + pair.wn.y) / 2, (pair.u.z + pair.wn.z) / 2};
      const V g = seen_from(pair.u, pair_velocity, pair.relativistic);
      const V g1 = seen_from(u1, pair_velocity, pair.relativistic);
      ASSERT_NEAR(length(g1), length(g), 1e-8 * length(g));
      const double turn = std::acos(std::min(1.0, dot(g, g1) / (length(g) * length(g1))));
      if (turn > 1.0e-5) ++turned;
      // The ray ends the step where it was integrated to.
      EXPECT_EQ(out[2], 0.001);
      EXPECT_EQ(out[6], 1.0e-6);
    }
    EXPECT_GT(turned, 40);
  }
  EXPECT_EQ(testing::file_text("log.txt"), "Deflex3 output data\n");
}

TEST(Collisions, EmptyNeighbourSlotsAndSlowPairs) {
  PluginWorkingDirectory dir;
  dir.copy("collision.dat", "collision.dat");
  ScatteringBuild collisions("collision", "collision.dat");
  // The only neighbour's slot is empty: no encounter, the result not taken.
  step_with_neighbour(collisions, {1e5, 0, 2e6}, {1e10, 0, 0}, 1, 1e-3);
  ASSERT_TRUE(collisions.call());
  EXPECT_EQ(collisions.block.event, 0);
  // A pair at rest relative to each other meets at 1 m/s along z: the
  // change of velocity is perpendicular to z and at most 2 m/s.
  step_with_neighbour(collisions, {1e5, 0, 2e6}, {1e5, 0, 2e6}, 2, 0.0);
  ASSERT_TRUE(collisions.call());
  EXPECT_EQ(collisions.block.event, 1);
  const double* out = collisions.block.out.data();
  EXPECT_LE(std::hypot(out[3], out[4], out[5]), 2.0 + 1e-9);
  EXPECT_GT(std::hypot(out[3], out[4], out[5]), 0.0);
}

TEST(Collisions, TheLensAndCollisionBuildReturnsTheLensChangeOfVelocity) {
  PluginWorkingDirectory dir;
  dir.copy("lens_collision.dat", "lens_collision.dat");
  ScatteringBuild build("lens_collision", "lens_collision.dat");
  const std::array<double, 3> v{0.0, 0.0, 1.0e7};
  build.step({2.0, 0, 49.0}, v, 0.0, {2.0, 0, 51.0}, v, 2.0e-7);
  build.block.ray_data[13 + 10 * N] = 0.1;  // no neighbours: the lens alone
  ASSERT_TRUE(build.call()) << build.error();
  ASSERT_EQ(build.block.event, 1);
  const double* out = build.block.out.data();
  EXPECT_EQ(out[2], 50.0);
  const double vz1 = 1.0e7 / std::sqrt(1.0 + 0.02 * 0.02);
  EXPECT_NEAR(out[3], -0.02 * vz1, 1e-6);
  EXPECT_NEAR(out[5], vz1 - 1.0e7, 1e-6);
}

TEST(Collisions, FaultsOfTheDataFileStopTheRun) {
  struct Case {
    std::string text;
    std::string message;
  };
  std::string seven_rows = "log.txt\n7\n1\n7\n";
  for (int i = 0; i < 7; ++i) seven_rows += "-1 1 10 10 0 1\n";
  const std::vector<Case> cases{
      {seven_rows, "the number of region rows must be 1 to 6."},
      {"log.txt\n7\n1\n1\n0.5 0.5 10 10 0 1\n", "region row 1 has z_hi equal to z_lo."},
      {"log.txt\n7\n0\n1\n-1 1 10 10 0 1\n", "the number of sub-steps must be at least 1."},
      {"no/such/directory/log.txt\n7\n1\n1\n-1 1 10 10 0 1\n",
       "the log file \"no/such/directory/log.txt\" cannot be opened for appending."},
  };
  for (const Case& c : cases) {
    PluginWorkingDirectory dir;
    dir.write("collision.dat", c.text);
    ScatteringBuild collisions("collision", "collision.dat");
    step_with_neighbour(collisions, {1e5, 0, 2e6}, {1e5, 0, 2e6}, 1, 0.0);
    EXPECT_FALSE(collisions.call());
    EXPECT_NE(collisions.error().find("Error in scattering data file collision.dat:\n" + c.message), std::string::npos)
        << collisions.error();
  }
}

}  // namespace
}  // namespace tyx
