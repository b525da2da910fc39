// A full run of tyx2d on a spherical analyser: ions of mass 100 in the
// 1/R field between concentric spheres, started on the axis 100 mm from the
// centre with the energy of the circular orbit there (75 eV) at an angle a
// to the tangent. Their orbit is a Kepler ellipse of semi-major axis r0 and
// eccentricity sin a, which crosses the axis again, opposite the start, at
// r0 / (2 / cos^2 a - 1) from the centre. The spheres are modelled above
// z = 0 with their mirror images below; the first test line is the axis.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "tests/run2d/run2d_harness.hpp"

namespace tyx::run2d_testing {
namespace {

TEST(SphericalAnalyser2D, RaysCrossTheAxisWhereTheKeplerEllipseDoes) {
  const double r0 = 100.0;
  for (const double degrees : {0.0, 10.0, 20.0}) {
    const double a = degrees * 3.14159265358979323846 / 180.0;
    Run2D run;
    run.trace_rays();
    std::ostringstream ray;
    ray.precision(17);
    ray << "1e-6 -100 " << std::cos(a) << " " << std::sin(a) << " 75 0         r,z,vr,vz,eV,I\n";
    const std::string text =
        replaced(fixture_text("spherical_analyser.dat"), "1e-6 -100 1 0 75 0         r,z,vr,vz,eV,I\n", ray.str());
    ASSERT_TRUE(run.run(text)) << run.error();
    const run2d::RunLoop2D& loop = *run.state.run_loop;
    ASSERT_EQ(loop.rays.ray_count, 1);
    const double cos2 = std::pow(std::cos(a), 2);
    EXPECT_NEAR(loop.rays.focus_plane_record(1, 1), 0.0, 1e-9) << degrees;
    EXPECT_NEAR(loop.rays.focus_plane_record(2, 1), r0 / (2.0 / cos2 - 1.0), 1e-6 * r0) << degrees;
  }
}

// The same as a user's batch run of tyx2d (through the data builder's
// scratch.tmp): at the printing level n the ray output file gives the
// ray's record at the test line, r and z first.
TEST(SphericalAnalyser2D, BatchRunWritesTheKeplerCrossing) {
  const double a = 10.0 * 3.14159265358979323846 / 180.0;
  std::ostringstream ray;
  ray.precision(17);
  ray << "1e-6 -100 " << std::cos(a) << " " << std::sin(a) << " 75 0         r,z,vr,vz,eV,I\n";
  const ProgramRun2D run("analyser.dat",
                         replaced(fixture_text("spherical_analyser.dat"),
                                  "1e-6 -100 1 0 75 0         r,z,vr,vz,eV,I\n", ray.str()),
                         {}, {}, "analyser.out");
  ASSERT_EQ(run.code, 0) << run.err;
  const std::string& out = run.out;
  double r = 1.0, z = 0.0;
  ASSERT_TRUE(batch_record_at_test_plane(out, r, z)) << out;
  EXPECT_NEAR(r, 0.0, 1e-6);
  EXPECT_NEAR(z, 100.0 / (2.0 / std::pow(std::cos(a), 2) - 1.0), 1e-4) << out;
}

}  // namespace
}  // namespace tyx::run2d_testing
