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

// The values of the first crossing of the first test plane: x, y, z, vx,
// vy, vz, energy, potential, radius, time.
std::vector<double> crossing_values(const std::string& rays) {
  std::vector<double> v;
  const std::size_t at = rays.find("At test plane");
  if (at == std::string::npos) return v;
  const std::size_t line = rays.find('\n', at) + 1;
  std::istringstream in(rays.substr(line, rays.find('\n', line) - line));
  for (double x = 0.0; in >> x;) v.push_back(x);
  return v;
}

// The program's constants and its exact start speed of 100 eV.
constexpr double m = 9.109534e-31, e = 1.602189e-19, c = 299790000.0, c2 = 8.98740441e16, q_over_m = 1.758805e11;
double start_speed() {
  const double k = 100.0 * e / (m * c2);
  return std::sqrt(2.0 * e * 100.0 / m) * std::sqrt(1.0 + k / 2.0) / (1.0 + k);
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

TEST(OscillatingPlatesBatchRun, ElectronIsDeflectedByTheClosedFormOfTheOscillatingField) {
  const BatchRun run = batch_run({.data_file = "oscillating_plates.dat",
                                  .data = file_text(std::string(TYX_TEST_DATA_DIR) + "/rays3d/oscillating_plates.dat"),
                                  .ray_file = "oscillating_plates.ray"});
  ASSERT_EQ(run.code, 0) << run.errors;
  const std::vector<double> v = crossing_values(run.rays);
  ASSERT_EQ(v.size(), 10u) << run.rays;

  const double speed = start_speed();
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

// The upper plate's voltage of line sections: 0 but for a triangular pulse
// of 20 V from 0.5 ms to 0.500002 ms (its peak at the middle, t_m) while
// the electron is between the plates (it starts at x = -30 mm 1.7e-6 ms
// before the pulse); the test plane is x = 10 mm. The pulse leaves the ray
// the transverse speed kappa A (kappa = (e / gamma m) / 8 mm, A = 20 V x
// 1e-6 ms the pulse's area), 4.4e5 m/s, and the deflection kappa A (t - t_m)
// at the plane. The fields are static (and nil) after the pulse, and the
// ray's energy is conserved from there: conserved from its start, the
// 0.55 eV the pulse gave it would be taken away again and its speed
// rescaled. Steps of 0.1 mm (120 across the pulse): the corners of the
// pulse make a Bulirsch-Stoer step across them err more than its estimate.
TEST(OscillatingPlatesBatchRun, PulseOfAVoltageLeavesTheElectronItsTransverseSpeedAndEnergy) {
  const double s1 = 0.5, s2 = 0.500002, peak = 20.0, t0 = 0.49999831;
  std::string text = file_text(std::string(TYX_TEST_DATA_DIR) + "/rays3d/oscillating_plates.dat");
  text = replaced(text, "0 0 0 0             lower plate: V0, V1, period (ms), phase (rad)\n",
                  "0 0 0 0 0 0 0 0 0 0 0   lower plate: V0, levels, times, repeat time, start (ms)\n");
  text = replaced(text, "0 0.2 1e-4 0.7      upper plate: V0, V1, period (ms), phase (rad)\n",
                  "0 0 0 0 20 0.5 0.5 0.5 0.500001 0.500002 0   upper plate: V0, levels, times, repeat time, start\n");
  text = replaced(text, "\n1e-3   final time (ms)", "\n1.0    final time (ms)");
  text = replaced(text, "\n2           0           =max step", "\n0.1         0           =max step");
  text = replaced(text, "\n1 0 0 30      a,b,c,d", "\n1 0 0 10      a,b,c,d");
  text = replaced(text, "\n-30 0 0 1 0 0 100 1.3e-5 ", "\n-30 0 0 1 0 0 100 0.49999831 ");
  const BatchRun run =
      batch_run({.data_file = "oscillating_plates.dat", .data = text, .ray_file = "oscillating_plates.ray"});
  ASSERT_EQ(run.code, 0) << run.errors;
  const std::vector<double> v = crossing_values(run.rays);
  ASSERT_EQ(v.size(), 10u) << run.rays;

  const double speed = start_speed();
  const double kappa = q_over_m * std::sqrt(1.0 - speed * speed / (c * c)) / 8.0;
  const double A = peak * (s2 - s1) / 2.0;
  const double t = t0 + 40.0 / speed;
  const double deflection = kappa * A * (t - 0.5 * (s1 + s2));
  ASSERT_GT(deflection, 1.0);
  EXPECT_NEAR(v[2], deflection, 1e-4 * deflection);
  EXPECT_NEAR(v[5], kappa * A, 1e-4 * kappa * A);
  // The speed along the plates stays the start speed (a rescaling to the
  // start energy would take 0.27 % off it).
  EXPECT_NEAR(v[3], speed, 1e-5 * speed);
  EXPECT_NEAR(v[9], t, 1e-6 * t);
  // The energy the pulse gave stays: 100 eV and the transverse speed's share.
  const double gained = 0.5 * m * kappa * A * kappa * A / e;
  EXPECT_NEAR(v[6], 100.0 + gained, 0.01 * gained);
}

}  // namespace
}  // namespace tyx::rays3d_testing
