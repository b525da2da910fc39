// Every bundled example of examples/ run in batch mode by the built tyx3d,
// each in a scratch directory of its own, and the figure that
// examples/README.md names for it checked against the closed-form answer
// within the error stated there: capacitances and potentials of spheres,
// plates and tubes, the far-axis crossing of the spherical analyser, the
// helix in a uniform magnetic field, and the focus of the two-tube lens,
// whose picture file must show the tubes and the rays.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <numbers>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>

#include "platform/bitmap_file.hpp"
#include "tests/examples/example_run.hpp"

namespace tyx {
namespace {

using namespace examples_testing;

// Each example ends normally and asks nothing (batch mode would write any
// question or warning box to standard error), and it is a file as the data
// builder writes it, so that opening and saving it changes nothing.
void expect_clean_run(const ExampleRun& run) {
  EXPECT_EQ(run.exit_code, 0) << run.errors;
  EXPECT_EQ(run.errors, "");
  EXPECT_EQ(run.scratch, run.original);
  ASSERT_FALSE(run.ray.empty());
}

double charge_within(const std::vector<std::vector<double>>& charges, double radius) {
  double q = 0.0;
  for (const auto& row : charges) {
    if (row.size() < 6) continue;
    if (std::hypot(row[1], row[2], row[3]) < radius) q += row[4];
  }
  return q;
}

TEST(Examples, ChargesOfTheSpheresMatchTheirCapacitances) {
  struct Case {
    std::string example, ray_file;
    double inside_radius;  // mm: the segments of the charged sphere
    double expected;       // C
    double tolerance;      // relative, as examples/README.md states it
  };
  const std::vector<Case> cases{
      // 4 pi eps0 R V for R = 10 mm, V = 1 V.
      {"isolated_sphere.dat", "sphere.ray", 11.0, 4 * pi * eps0 * 0.010 * 1.0, 0.005},
      // 4 pi eps0 V R1 R2 / (R2 - R1) for R1 = 10 mm, R2 = 20 mm, V = 100 V.
      {"spherical_analyser.dat", "analyser.ray", 15.0, 4 * pi * eps0 * 100.0 * 0.010 * 0.020 / 0.010, 0.005},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.example);
    const ExampleRun run(c.example, c.ray_file);
    expect_clean_run(run);
    const auto charges = run.segment_charges();
    ASSERT_FALSE(charges.empty());
    const double q = charge_within(charges, c.inside_radius);
    EXPECT_NEAR(q, c.expected, c.tolerance * c.expected);
  }
}

TEST(Examples, PotentialsAlongALineMatchTheClosedForms) {
  struct Case {
    std::string example, ray_file;
    double (*potential)(double x, double y, double z);  // V at a point in mm
    double tolerance;                                   // V, as examples/README.md states it
    std::size_t points;
  };
  const std::vector<Case> cases{
      // 100 (20 / r - 1) V: 0.3 % of the 100 V between the spheres.
      {"spherical_analyser.dat", "analyser.ray",
       [](double x, double y, double z) { return 100.0 * (20.0 / std::hypot(x, y, z) - 1.0); }, 0.3, 5},
      // 1000 ln(15 / r) / ln 3 V: 1 % of the 1000 V between the tubes.
      {"coaxial_cylinders.dat", "coax.ray",
       [](double x, double y, double) { return 1000.0 * std::log(15.0 / std::hypot(x, y)) / std::log(3.0); }, 10.0,
       5},
      // 100 (1 - z / 10) V on the axis of the plates: 0.1 % of 100 V.
      {"parallel_plates.dat", "plates.ray", [](double, double, double z) { return 100.0 * (1.0 - z / 10.0); }, 0.1,
       5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.example);
    const ExampleRun run(c.example, c.ray_file);
    expect_clean_run(run);
    const auto rows = run.potentials_along_line();
    ASSERT_EQ(rows.size(), c.points);
    for (const auto& row : rows) {
      ASSERT_EQ(row.size(), 4u);
      EXPECT_NEAR(row[3], c.potential(row[0], row[1], row[2]), c.tolerance)
          << "at " << row[0] << " " << row[1] << " " << row[2];
    }
  }
}

// The spherical analyser: in V(r) = 100 (20/r - 1) V an electron of k times
// the circular-orbit energy 1000 V mm / r0, started along y at (r0, 0, 0),
// is at the far point of its Kepler ellipse half a turn later, on the far
// side of the x axis at r1 = r0 k / (2 - k); the time to get there is half
// the period, pi sqrt(a^3 / mu) with a = (r0 + r1) / 2.
TEST(Examples, SphericalAnalyserCrossesTheFarAxisAtTheKeplerRadius) {
  const ExampleRun run("spherical_analyser.dat", "analyser.ray");
  expect_clean_run(run);
  const auto summary = run.test_plane_summary();
  ASSERT_EQ(summary.size(), 1u);
  ASSERT_GE(summary[0].size(), 15u);
  const double r0 = 15.0, k = 73.333333 / (1000.0 / r0);
  const double r1 = r0 * k / (2.0 - k);
  const double x = summary[0][8];
  EXPECT_NEAR(-x, r1, 0.005 * r1);
  EXPECT_NEAR(summary[0][9], 0.0, 1e-6);
  // mu = e/m x 2000 V mm, in m^3/s^2.
  const double mu = elementary_charge / electron_mass * 2000.0 * 1e-3;
  const double a = (r0 + r1) / 2.0 * 1e-3;
  const double half_period_ms = pi * std::sqrt(a * a * a / mu) * 1e3;
  EXPECT_NEAR(summary[0][14], half_period_ms, 0.005 * half_period_ms);
}

// An electron of 100 keV at 45 degrees to a uniform field of 0.1 T: helix
// radius gamma m v_perp / (e B), period 2 pi gamma m / (e B). The test
// plane is half a turn along the axis, where the electron is a diameter
// away from its start on the far side of the circle's centre (-r, 0).
TEST(Examples, ElectronHelixHasTheRelativisticRadiusAndPeriod) {
  const ExampleRun run("electron_helix.dat", "helix.ray");
  expect_clean_run(run);
  const auto summary = run.test_plane_summary();
  ASSERT_EQ(summary.size(), 1u);
  ASSERT_GE(summary[0].size(), 15u);
  const double B = 0.1;
  const double gamma = 1.0 + 1e5 / electron_rest_energy;
  const double beta_gamma = std::sqrt(gamma * gamma - 1.0);
  const double radius_mm = electron_mass * light_speed * beta_gamma * std::sqrt(0.5) / (elementary_charge * B) * 1e3;
  const double period_ms = 2 * pi * gamma * electron_mass / (elementary_charge * B) * 1e3;

  const double x = summary[0][8], y = summary[0][9], t = summary[0][14];
  // The radius from the distance to the start, a diameter.
  EXPECT_NEAR(std::hypot(x, y) / 2.0, radius_mm, 1e-4 * radius_mm);
  // The period from the angle turned about the centre of the circle in the
  // time to the plane: the electron turns anticlockwise, from the start
  // (r, 0) seen from the centre to nearly (-r, 0).
  double turned = std::atan2(y, x + radius_mm);
  if (turned < 0) turned += 2 * pi;
  const double measured_period = 2 * pi * t / turned;
  EXPECT_NEAR(measured_period, period_ms, 1e-3 * period_ms);
  // Far from the non-relativistic period, which is 16 % shorter.
  EXPECT_GT(measured_period, 1.1 * 2 * pi * electron_mass / (elementary_charge * B) * 1e3);
}

// The geometry of examples/two_tube_lens.dat.
constexpr double tube_radius = 5.0, gap = 1.0, gap_centre = 40.5, plane_z = 74.0, start_z = 15.0;

TEST(Examples, TwoTubeLensFocusesAtTheParaxialFocus) {
  const ExampleRun run("two_tube_lens.dat", "lens.ray");
  expect_clean_run(run);
  const TwoTubeAxialPotential V(tube_radius, gap, gap_centre, 0.0, 300.0);
  const double expected = paraxial_focus(V, 100.0, start_z, plane_z);
  // The closed form itself, against the figure examples/README.md gives.
  EXPECT_NEAR(expected, 73.60, 0.01);

  const auto summary = run.test_plane_summary();
  ASSERT_EQ(summary.size(), 7u);
  for (const auto& row : summary) ASSERT_GE(row.size(), 15u);
  // The first ray, 0.25 mm off the axis, is the paraxial one: its focus
  // z - x vz / vx, measured from the gap's centre, within 1.5 %.
  const auto& ray = summary[0];
  const double focus = ray[10] - ray[8] * ray[13] / ray[11];
  EXPECT_NEAR(focus - gap_centre, expected - gap_centre, 0.015 * (expected - gap_centre));
  // Rays further out cross the axis earlier: spherical aberration.
  const auto& outer = summary[5];
  EXPECT_LT(outer[10] - outer[8] * outer[13] / outer[11], focus - 1.0);
  // The rays in the plane y = 0 stay in it, and mirror rays mirror.
  for (const auto& row : summary) EXPECT_NEAR(row[9], 0.0, 1e-9);
  EXPECT_NEAR(summary[1][8], -summary[2][8], 1e-9);

  // The potentials along the axis: 0 V deep in the first tube and 300 V in
  // the second, half-way at the gap's centre, as the closed form has it.
  const auto axis = run.potentials_along_line();
  ASSERT_EQ(axis.size(), 28u);
  for (const auto& row : axis) {
    const double z = row[2];
    if (z < 10.0 || z > 90.0) continue;  // the open ends
    EXPECT_NEAR(row[3], V.at(z)[0], 3.0) << "z " << z;
  }
}

// The picture of the final ZX view (z across, x upwards) that the lens
// example's field-of-view line names: the first tube (z 0 to 40 mm) and
// the second (41 to 101 mm) in colours of their own, side by side at the
// scale of their lengths, and the rays inside them in other colours, from
// their start at z = 15 mm to the end, narrower at the focus than at the
// start.
TEST(Examples, LensPictureShowsTheTubesAndTheFocusedRays) {
  const ExampleRun run("two_tube_lens.dat", "lens.ray");
  expect_clean_run(run);
  gui::Image p;
  ASSERT_NO_FATAL_FAILURE(read_run_picture(run, "lens.bmp", p));
  const auto key = colour_key;
  const int white = key(gui::colour::white);
  // The most frequent colour other than the background in a band of columns.
  auto dominant = [&](int x0, int x1) {
    std::map<int, int> counts;
    for (int x = x0; x < x1; ++x)
      for (int y = 0; y < p.height; ++y)
        if (const int c = key(p.pixel(x, y)); c != white) ++counts[c];
    int best = -1, most = 0;
    for (const auto& [c, n] : counts)
      if (n > most) best = c, most = n;
    return best;
  };
  const int first = dominant(0, p.width / 5);
  const int second = dominant(p.width - p.width / 5, p.width);
  ASSERT_GE(first, 0);
  ASSERT_GE(second, 0);
  ASSERT_NE(first, second);
  // Each tube's walls, edge-on at x = +-5 mm, are the outermost rows in
  // which its colour runs along much of the picture (the rays, within 3 mm
  // of the axis, may share a tube's colour); the tube's ends are the ends
  // of its colour in the wall row.
  struct Extent {
    int x0 = 1 << 30, x1 = -1, y0 = 1 << 30, y1 = -1;
  };
  auto walls = [&](int colour) {
    std::vector<int> count(static_cast<std::size_t>(p.height), 0);
    for (int y = 0; y < p.height; ++y)
      for (int x = 0; x < p.width; ++x) count[static_cast<std::size_t>(y)] += key(p.pixel(x, y)) == colour ? 1 : 0;
    const int most = *std::max_element(count.begin(), count.end());
    Extent e;
    for (int y = 0; y < p.height; ++y)
      if (2 * count[static_cast<std::size_t>(y)] >= most) e.y0 = std::min(e.y0, y), e.y1 = std::max(e.y1, y);
    for (int x = 0; x < p.width; ++x)
      if (key(p.pixel(x, e.y0)) == colour) e.x0 = std::min(e.x0, x), e.x1 = std::max(e.x1, x);
    return e;
  };
  const Extent a = walls(first), b = walls(second);
  ASSERT_GE(a.x1, 0);
  ASSERT_GE(b.x1, 0);
  ASSERT_LT(a.x1, b.x0);  // the first tube left of the second, with the gap between
  EXPECT_EQ(a.y0, b.y0);  // the same radius
  EXPECT_EQ(a.y1, b.y1);
  const double pixels_per_mm = (b.x1 - a.x0) / 101.0;
  EXPECT_NEAR(a.x1 - a.x0, 40.0 * pixels_per_mm, 3.0);
  EXPECT_NEAR(b.x1 - b.x0, 60.0 * pixels_per_mm, 3.0);
  EXPECT_NEAR(a.y1 - a.y0, 10.0 * pixels_per_mm, 3.0);  // the diameter, at the same scale
  const double axis_row = (a.y0 + a.y1) / 2.0;

  // The rays: pixels of neither the background nor the tubes, inside the tubes.
  auto column_of = [&](double z) { return static_cast<int>(std::lround(a.x0 + z * pixels_per_mm)); };
  auto ray_spread = [&](int x) {
    double spread = -1.0;
    for (int y = a.y0 + 2; y <= a.y1 - 2; ++y) {
      const int c = key(p.pixel(x, y));
      if (c != white && c != first && c != second) spread = std::max(spread, std::fabs(y - axis_row));
    }
    return spread;
  };
  int ray_pixels_outside = 0;
  for (int x = 0; x < p.width; ++x)
    for (int y = 0; y < p.height; ++y) {
      const int c = key(p.pixel(x, y));
      if (c != white && c != first && c != second && (y < a.y0 || y > a.y1)) ++ray_pixels_outside;
    }
  EXPECT_EQ(ray_pixels_outside, 0);
  EXPECT_LT(ray_spread(column_of(10.0)), 0.0);  // before the rays start
  const double at_start = ray_spread(column_of(20.0));
  const double at_focus = ray_spread(column_of(72.0));
  // At z = 20 mm the outer rays are 3 mm off the axis.
  EXPECT_NEAR(at_start, 3.0 * pixels_per_mm, 2.0);
  EXPECT_GE(at_focus, 0.0);
  EXPECT_LT(at_focus, 0.5 * at_start);
  EXPECT_GE(ray_spread(column_of(100.0)), 0.0);  // the rays reach the end of the second tube

  // The first test plane, z = 74 mm, near the focus: the black markers of
  // the rays' crossings on it, close to the axis; none where there is no
  // test plane.
  auto black_near = [&](double z) {
    int n = 0;
    const int half_row = static_cast<int>(std::lround(1.0 * pixels_per_mm));
    for (int x = column_of(z) - 3; x <= column_of(z) + 3; ++x)
      for (int y = static_cast<int>(axis_row) - half_row; y <= static_cast<int>(axis_row) + half_row; ++y)
        n += p.pixel(x, y) == gui::colour::black ? 1 : 0;
    return n;
  };
  EXPECT_GT(black_near(plane_z), 5);
  EXPECT_EQ(black_near(60.0), 0);
}

// A planar diode with a cathode far above its space-charge limit: after the
// iterations the four rays next to the middle of the cathode carry the Child
// current density (4 eps0 / 9) sqrt(2 e / m) V^1.5 / D^2 of the 2 mm gap at
// 1000 V.
TEST(Examples, PlanarDiodeCarriesTheChildCurrentDensityWithinOnePercent) {
  const ExampleRun run("planar_diode.dat", "diode.ray");
  expect_clean_run(run);
  const double D = 2.0e-3, V = 1000.0;
  const double child = 4.0 * eps0 / 9.0 * std::sqrt(2.0 * elementary_charge / electron_mass) * std::pow(V, 1.5) /
                       (D * D) * 1.0e-3;  // mA/mm^2
  EXPECT_NEAR(child, 18.45, 0.01);
  // The last summary of the cathode rays: initial x, y, z, vx, vy, vz,
  // energy, current (mA), ..., source area (mm^2).
  const int h = run.find_last("Summary information on rays at 2nd test plane (for cathodes):");
  ASSERT_GE(h, 0);
  int central = 0;
  for (const auto& row : run.rows_from(h + 2)) {
    ASSERT_EQ(row.size(), 16u);
    if (std::hypot(row[0], row[1]) > 2.0) continue;
    ++central;
    EXPECT_NEAR(-row[7] / row[15] / child, 1.0, 0.01) << row[0] << " " << row[1];
  }
  EXPECT_EQ(central, 4);
}

}  // namespace
}  // namespace tyx
