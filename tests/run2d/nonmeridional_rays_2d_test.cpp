// Batch runs of tyx2d with non-meridional rays ("non"), against closed
// forms:
// - a 100 eV electron started at the Larmor radius with only azimuthal and
//   axial velocity in a uniform Bz of 0.01 T circles about the axis: it
//   keeps r = gamma m v_perp / (e B), turns at v_perp / r and keeps its
//   energy, over some fourteen turns to the test plane;
// - with no field a skew ray stays straight: at the test plane x, y are the
//   start x and the start y plus (vy / vz) times the distance travelled;
// - with the lens field and no magnetic field a non-meridional ray started
//   without azimuthal speed takes the meridional ray's path.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/run2d/lens_batch_run.hpp"
#include "tests/run2d/run2d_harness.hpp"
#include "tests/support/program_run.hpp"

namespace tyx::run2d_testing {
namespace {

using NonRun = LensBatchRun;

NonRun non_batch_run(const std::string& text, const std::string& environment = "") {
  return lens_batch_run(text, environment);
}

// The rays' records at the test plane of the nearly-zero printing level:
// r, z, phi, cr, cz, cphi, energy, time, current for non-meridional rays,
// r, z, cr, cz, energy, time, current for meridional ones.
std::vector<std::vector<double>> test_plane_rows(const std::string& out) {
  return run2d_testing::test_plane_rows(out, 7, false);
}

std::string with_rays(std::string text, const std::string& keyword_and_rays) {
  const std::size_t a = text.find("non-meridional rays:\n") != std::string::npos ? text.find("non-meridional rays:\n")
                                                                                 : text.find("set of single rays:\n");
  const std::size_t b = text.find("last of this set of rays");
  return text.substr(0, a) + keyword_and_rays + text.substr(b);
}

std::string ray_line(double r, double vr, double vz, double vphi) {
  std::ostringstream line;
  line.precision(17);
  line << r << " -15 " << vr << " " << vz << " " << vphi << " 100 0       r,z,vr,vz,vphi,eV,I\n";
  return line.str();
}

constexpr double two_pi = 6.283185307179586;

// The 100 eV electron of larmor.dat in 0.01 T along z, its velocity's
// components in the ratio 1 : 2 (along z, across it), with the tracer's
// constants; 100 eV is relativistic enough at this accuracy for the exact
// speed and mass.
struct LarmorCircle {
  static constexpr double e = 1.602189e-19, m = 9.109534e-31, c = 299790000.0, B = 0.01, E = 100.0;
  double gamma = 1.0 + E * e / (m * 8.98740441e16);
  double v = c * std::sqrt(1.0 - 1.0 / (gamma * gamma));
  double v_perp = v / std::sqrt(1.25), v_z = 0.5 * v_perp;
  double r_larmor = 1000.0 * gamma * m * v_perp / (e * B);  // mm
  // How far the azimuth phi lies from the circle's at time t (ms), modulo
  // a turn.
  double azimuth_off(double phi, double t) const {
    double d = std::fmod(phi - v_perp / r_larmor * t, two_pi);
    return d - two_pi * std::round(d / two_pi);
  }
};

TEST(NonMeridionalRays2D, ElectronCirclesTheAxisAtTheLarmorRadius) {
  const LarmorCircle L;
  const double v_perp = L.v_perp, v_z = L.v_z, r_larmor = L.r_larmor, E = LarmorCircle::E;
  const NonRun run = non_batch_run(
      with_rays(fixture_text("larmor.dat"), "non-meridional rays:\n" + ray_line(r_larmor, 0.0, 0.5, 1.0)));
  ASSERT_EQ(run.code, 0) << run.err;
  const auto rows = test_plane_rows(run.out);
  ASSERT_EQ(rows.size(), 1u) << run.out;
  const auto& p = rows[0];
  ASSERT_EQ(p.size(), 9u);
  const double t = 135.0 / v_z;  // ms
  EXPECT_NEAR(p[0], r_larmor, 1e-4 * r_larmor);
  EXPECT_DOUBLE_EQ(p[1], 120.0);
  // Some fourteen turns, at v_perp / r: the azimuth modulo a turn.
  const double turned = v_perp / r_larmor * t;
  EXPECT_GT(turned, 13.0 * two_pi);
  EXPECT_NEAR(L.azimuth_off(p[2], t), 0.0, 1e-3);
  EXPECT_NEAR(p[3], 0.0, 1e-4);                   // no radial motion
  EXPECT_NEAR(p[4], 0.5 / std::sqrt(1.25), 1e-6);  // the pitch is kept
  EXPECT_NEAR(p[5], 1.0 / std::sqrt(1.25), 1e-6);
  EXPECT_NEAR(p[6], E, 1e-4);
  EXPECT_NEAR(p[7], t, 1e-6 * t);
}

// The Larmor circle printed at level a with five points interpolated in
// every step: every line, the blank-marked points inside the steps as the
// '*' step ends, lies on the closed form r = r_L, z = -15 + v_z t,
// phi = (v_perp / r_L) t (modulo a turn), with r cos(phi) first, also at
// the points inside the steps that cross phi = +-pi.
TEST(NonMeridionalRays2D, InterpolatedPointsOfTheLarmorCircleFollowItAcrossTheHalfTurn) {
  const LarmorCircle L;
  const double v_perp = L.v_perp, v_z = L.v_z, r_larmor = L.r_larmor;
  std::string text =
      with_rays(fixture_text("larmor.dat"), "non-meridional rays:\n" + ray_line(r_larmor, 0.0, 0.5, 1.0));
  text = replaced(text, "n    'n/p/m/a' for", "a    'n/p/m/a' for");
  ASSERT_NE(text.find("1 5              =max step,int pts"), std::string::npos);
  const NonRun run = non_batch_run(text);
  ASSERT_EQ(run.code, 0) << run.err;
  std::istringstream in(run.out);
  std::string line;
  while (std::getline(in, line) && line != "Ray number   1") {
  }
  std::getline(in, line);  // the column titles
  int inside = 0, accurate = 0, inside_near_half_turn = 0;
  double last_t = -1.0;
  while (std::getline(in, line) && line.rfind("Ray   1 is stopped", 0) != 0) {
    ASSERT_FALSE(line.empty());
    std::istringstream values(line.substr(1));
    std::vector<double> p;
    for (double x; values >> x;) p.push_back(x);
    ASSERT_EQ(p.size(), 10u) << line;
    const double t = p[9], phi = p[3];
    EXPECT_GT(t, last_t) << line;  // in time order
    last_t = t;
    // Five significant digits printed; the step inaccuracy is 1e-5.
    EXPECT_NEAR(p[1], r_larmor, 1e-4 * r_larmor) << line;
    EXPECT_NEAR(p[0], p[1] * std::cos(phi), 1e-4 * r_larmor) << line;
    EXPECT_NEAR(p[2], -15.0 + v_z * t, 2e-3) << line;
    EXPECT_NEAR(L.azimuth_off(phi, t), 0.0, 1e-3) << line;
    EXPECT_LE(std::fabs(phi), 3.1416) << line;
    EXPECT_NEAR(p[6], v_perp, 1e-4 * v_perp) << line;  // vphi
    if (line[0] == '*') {
      ++accurate;
    } else {
      ASSERT_EQ(line[0], ' ') << line;
      ++inside;
      if (std::fabs(phi) > 2.9) ++inside_near_half_turn;
    }
  }
  // The start line, then per step five inside points and the step end.
  EXPECT_GT(accurate, 100);
  EXPECT_EQ(inside, 5 * (accurate - 1));
  EXPECT_GT(inside_near_half_turn, 14);
}

TEST(NonMeridionalRays2D, SkewRayStaysStraightWithoutFields) {
  // Both tubes at 0 V and no magnetic field.
  std::string text = replaced(fixture_text("larmor.dat"), "u          uniform axial field\n0.01       tesla\n", "");
  text = with_rays(text, "non-meridional rays:\n" + ray_line(2.0, 0.0, 1.0, 0.02));
  const NonRun run = non_batch_run(text);
  ASSERT_EQ(run.code, 0) << run.err;
  const auto rows = test_plane_rows(run.out);
  ASSERT_EQ(rows.size(), 1u) << run.out;
  const auto& p = rows[0];
  ASSERT_EQ(p.size(), 9u);
  const double x = 2.0, y = 0.02 * 135.0, r = std::hypot(x, y), s = std::hypot(1.0, 0.02);
  EXPECT_NEAR(p[0], r, 1e-6 * r);
  EXPECT_NEAR(p[2], std::atan2(y, x), 1e-6);
  EXPECT_NEAR(p[3], 0.02 * (y / r) / s, 1e-7);  // radial cosine
  EXPECT_NEAR(p[4], 1.0 / s, 1e-7);
  EXPECT_NEAR(p[5], 0.02 * (x / r) / s, 1e-7);  // azimuthal cosine
  EXPECT_NEAR(p[6], 100.0, 1e-6);
}

TEST(NonMeridionalRays2D, RayWithoutAzimuthalSpeedTakesTheMeridionalPath) {
  const std::string lens = fixture_text("two_tube_rays.dat");
  const NonRun meridional = non_batch_run(lens);
  std::string non_rays = "non-meridional rays:\n";
  for (const double r : {0.25, 0.5, 1.0}) non_rays += ray_line(r, 0.0, 1.0, 0.0);
  non_rays += ray_line(0.5, 0.02, 1.0, 0.0);
  const NonRun non = non_batch_run(with_rays(lens, non_rays));
  ASSERT_EQ(meridional.code, 0) << meridional.err;
  ASSERT_EQ(non.code, 0) << non.err;
  const auto m = test_plane_rows(meridional.out);
  const auto n = test_plane_rows(non.out);
  ASSERT_EQ(m.size(), 4u) << meridional.out;
  ASSERT_EQ(n.size(), 4u) << non.out;
  for (std::size_t k = 0; k < 4; ++k) {
    ASSERT_EQ(n[k].size(), 9u);
    // r, z; the radial and axial cosines; energy; time. A ray that has
    // crossed the axis is at r > 0 on the far side, phi = pi.
    const double side = std::cos(n[k][2]);
    EXPECT_NEAR(std::fabs(side), 1.0, 1e-9) << k;
    // The two integrators agree to the step inaccuracy (1e-5) over the
    // 135 mm of the path.
    EXPECT_NEAR(n[k][0] * side, m[k][0], 1e-5 * 135.0) << k;
    EXPECT_DOUBLE_EQ(n[k][1], m[k][1]);
    EXPECT_NEAR(n[k][3] * side, m[k][2], 1e-5) << k;
    EXPECT_NEAR(n[k][4], m[k][3], 1e-5) << k;
    EXPECT_NEAR(n[k][5], 0.0, 1e-12) << k;
    EXPECT_NEAR(n[k][6], m[k][4], 1e-3) << k;
    EXPECT_NEAR(n[k][7], m[k][5], 1e-6 * m[k][5]) << k;
  }
}

// Rays side by side in a batch run: the files are those of one thread.
TEST(NonMeridionalRays2D, BatchRunWritesTheSameFileOnOneAndEightThreads) {
  std::string rays = "non-meridional rays:\n";
  for (int k = 0; k < 6; ++k) rays += ray_line(0.25 + 0.2 * k, 0.0, 1.0, 0.01 * k);
  std::string text = with_rays(fixture_text("two_tube_rays.dat"), rays);
  text = replaced(text, "n    'n/p/m/a' for 'nearlyzero/partial/most/all' printing level\n-6 6",
                  "m    'n/p/m/a' for 'nearlyzero/partial/most/all' printing level\n-6 6");
  std::string outputs[2];
  for (int k = 0; k < 2; ++k) {
    const NonRun run = non_batch_run(text, k == 0 ? "OMP_NUM_THREADS=1" : "OMP_NUM_THREADS=8");
    ASSERT_EQ(run.code, 0) << run.err;
    std::istringstream in(run.out);
    for (std::string line; std::getline(in, line);)
      if (line.find("Total time") == std::string::npos) outputs[k] += line + "\n";
  }
  EXPECT_NE(outputs[0].find("   r*cos(phi)    r(mm)        z(mm)        phi(rad)     "), std::string::npos)
      << outputs[0].substr(0, 3000);
  EXPECT_NE(outputs[0].find("Initial r,z(mm),phi,cr,cz,cphi,energy; Final r*cos(phi),r,z,phi,cr,cz,cphi,time(ms)\n"
                            "(where cx = direction cosine of x)"),
            std::string::npos);
  EXPECT_EQ(outputs[0], outputs[1]);
}

}  // namespace
}  // namespace tyx::run2d_testing
