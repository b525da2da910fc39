// A batch run of tyx3d through an oscillating voltage
// (tests/data/rays3d/oscillating_plates.dat): two square plates 8 mm apart,
// 120 mm wide (a quarter given, mirrored in x = 0 and y = 0), the upper at
// 0 V plus 0.2 V sin(2 pi t / 1e-4 ms + 0.7), the lower at 0 V; a 100 eV
// electron starts midway at x = -30 mm at t0 = 1.3e-5 ms along x and crosses
// the test plane x = 30 mm. Between the plates the field is uniform,
// -U(t) / 8 mm, so with kappa = (e / gamma m) 0.2 V / 8 mm the motion across
// the plates is
//   vz(t) = -kappa / w (cos(w t + p) - cos(w t0 + p)),
//   z(t) = kappa / w^2 (sin(w t0 + p) - sin(w t + p)) + kappa / w cos(w t0 + p) (t - t0),
// the same closed form as tyx2d's plates (tests/run2d/time_dependent_rays_2d_test.cpp).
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

TEST(OscillatingPlatesBatchRun, ElectronIsDeflectedByTheClosedFormOfTheOscillatingField) {
  const BatchRun run = batch_run({.data_file = "oscillating_plates.dat",
                                  .data = file_text(std::string(TYX_TEST_DATA_DIR) + "/rays3d/oscillating_plates.dat"),
                                  .ray_file = "oscillating_plates.ray"});
  ASSERT_EQ(run.code, 0) << run.errors;
  const std::size_t at = run.rays.find("At test plane");
  ASSERT_NE(at, std::string::npos) << run.rays;
  const std::size_t line = run.rays.find('\n', at) + 1;
  std::istringstream in(run.rays.substr(line, run.rays.find('\n', line) - line));
  std::vector<double> v;
  for (double x = 0.0; in >> x;) v.push_back(x);
  ASSERT_EQ(v.size(), 10u);  // x, y, z, vx, vy, vz, energy, potential, radius, time

  // The program's constants and its exact start speed of 100 eV.
  const double m = 9.109534e-31, e = 1.602189e-19, c = 299790000.0, c2 = 8.98740441e16, q_over_m = 1.758805e11;
  const double k = 100.0 * e / (m * c2);
  const double speed = std::sqrt(2.0 * e * 100.0 / m) * std::sqrt(1.0 + k / 2.0) / (1.0 + k);
  const double kappa = q_over_m * std::sqrt(1.0 - speed * speed / (c * c)) * 0.2 / 8.0;
  const double w = 6.283185307179586 / 1e-4, p = 0.7, t0 = 1.3e-5;
  const double t = t0 + 60.0 / speed;
  const double z = kappa / (w * w) * (std::sin(w * t0 + p) - std::sin(w * t + p)) + kappa / w * std::cos(w * t0 + p) * (t - t0);
  const double vz = -kappa / w * (std::cos(w * t + p) - std::cos(w * t0 + p));
  ASSERT_GT(z, 0.1);
  EXPECT_NEAR(v[2], z, 1e-4 * z);
  EXPECT_NEAR(v[5], vz, 1e-4 * vz);
  EXPECT_NEAR(v[9], t, 1e-6 * t);
}

}  // namespace
}  // namespace tyx::rays3d_testing
