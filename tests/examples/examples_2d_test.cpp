// Every bundled example of tyx2d (examples/*_rz.dat, *_xz.dat) run in batch
// mode by the built tyx2d, each in a scratch directory of its own, and the
// figure that examples/README.md names for it checked against the closed
// form within the error stated there: the charge and V(r) of concentric
// spheres, the logarithmic potential of coaxial tubes, the uniform field of
// a planar capacitor, the far-side axis crossing of the spherical analyser,
// the axial field of a current loop with an electron along its axis, and
// the focal point of the two-tube lens, whose picture must show the rays.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/bitmap_file.hpp"
#include "tests/examples/example_run.hpp"

namespace tyx::examples2d {
namespace {

using namespace examples_testing;

// The data builder's notes on standard error in a batch run: the file it
// opened and the files it saved. Anything else there is a question, a
// warning or an error box.
bool builder_note(const std::string& line) {
  for (const char* start : {"File opened by data-builder: ", "The file ", "The ray output file "})
    if (line.rfind(start, 0) == 0) return true;
  return false;
}

// The example ends normally, asks nothing, and is a file as the data
// builder writes it (opening and saving it changes nothing).
void expect_clean_run(const ExampleRun& run) {
  EXPECT_EQ(run.exit_code, 0) << run.errors;
  std::istringstream errors(run.errors);
  for (std::string line; std::getline(errors, line);) EXPECT_TRUE(builder_note(line)) << line;
  EXPECT_EQ(run.scratch, run.original);
  ASSERT_FALSE(run.ray.empty());
}

// The rows of numbers after the first line containing `text` (passing over
// the lines without numbers between them), up to the first line without.
std::vector<std::vector<double>> rows_after(const ExampleRun& run, const std::string& text, int n = 0) {
  std::size_t i = 0;
  for (; i < run.ray.size(); ++i)
    if (run.ray[i].find(text) != std::string::npos && n-- == 0) break;
  std::vector<std::vector<double>> rows;
  for (++i; i < run.ray.size(); ++i) {
    const std::vector<double> row = numbers_of(run.ray[i]);
    if (!row.empty()) {
      rows.push_back(row);
    } else if (!rows.empty()) {
      break;
    }
  }
  return rows;
}

// The rows of a request of values along a line: the numbers after the
// column heading that ends with `last_heading`.
std::vector<std::vector<double>> line_values(const ExampleRun& run, const std::string& last_heading) {
  return rows_after(run, last_heading);
}

ExampleRun run_example(const std::string& example, const std::string& ray_file) {
  return ExampleRun(example, ray_file, "tyx2d");
}

// Concentric spheres of 10 mm at 100 V and 20 mm at 0 V, above z = 0 with
// their mirror images: the listed segments of the inner sphere carry half
// of 4 pi eps0 V R1 R2 / (R2 - R1); between the spheres V = 100 (20/r - 1).
TEST(Examples2D, ConcentricSpheresCarryTheirChargeAndFollowVOfR) {
  const ExampleRun run = run_example("concentric_spheres_rz.dat", "spheres.ray");
  expect_clean_run(run);
  const int h = run.find_last("Number and middle coordinates of segment, charge, cumulative charge:");
  ASSERT_GE(h, 0);
  double inner = 0.0;
  int segments = 0;
  for (const auto& row : run.rows_from(h + 1)) {
    ASSERT_EQ(row.size(), 5u);
    ++segments;
    if (std::hypot(row[1], row[2]) < 15.0) inner += row[3];
  }
  EXPECT_EQ(segments, 60);
  const double expected = 4 * pi * eps0 * 100.0 * 0.010 * 0.020 / 0.010;
  EXPECT_NEAR(2.0 * inner, expected, 1e-4 * expected);

  const auto rows = line_values(run, "potential");
  ASSERT_EQ(rows.size(), 9u);
  for (const auto& row : rows) {
    ASSERT_EQ(row.size(), 3u);
    EXPECT_NEAR(row[2], 100.0 * (20.0 / std::hypot(row[0], row[1]) - 1.0), 0.01) << row[0];
  }
}

// Potentials and fields along a line across the gap, against closed forms.
TEST(Examples2D, PotentialsAndFieldsAcrossAGapMatchTheClosedForms) {
  struct Case {
    std::string example, ray_file;
    double (*potential)(double a, double z);  // V at (r or x, z) in mm
    double (*field)(double a, double z);      // |E| in V/mm
    double tolerance;                         // V, as examples/README.md states it
  };
  const std::vector<Case> cases{
      // 1000 ln(15/r) / ln 3 V and 1000 / (r ln 3) V/mm half-way along the tubes.
      {"coaxial_cylinders_rz.dat", "coax.ray", [](double r, double) { return 1000.0 * std::log(15.0 / r) / std::log(3.0); },
       [](double r, double) { return 1000.0 / (r * std::log(3.0)); }, 0.02},
      // 100 (1 - z/10) V and 10 V/mm between wide strips.
      {"planar_capacitor_xz.dat", "capacitor.ray", [](double, double z) { return 100.0 * (1.0 - z / 10.0); },
       [](double, double) { return 10.0; }, 0.002},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.example);
    const ExampleRun run = run_example(c.example, c.ray_file);
    expect_clean_run(run);
    const auto rows = line_values(run, "etotal (V/mm)");
    ASSERT_EQ(rows.size(), 9u);
    for (const auto& row : rows) {
      ASSERT_EQ(row.size(), 6u);
      const double V = c.potential(row[0], row[1]), E = c.field(row[0], row[1]);
      EXPECT_NEAR(row[2], V, c.tolerance) << row[0] << " " << row[1];
      // The field to the same fraction of its size as the potential of the
      // voltage between the electrodes.
      EXPECT_NEAR(row[5], E, 1e-4 * E) << row[0] << " " << row[1];
    }
  }
}

// An electron with the circular-orbit energy at r0 = 15 mm, started on the
// axis at 10 degrees to the tangent, is on a Kepler ellipse of semi-major
// axis r0 and eccentricity sin a: it crosses the axis on the far side at
// r0 / (2 / cos^2 a - 1) from the centre.
TEST(Examples2D, SphericalAnalyserCrossesTheFarAxisAtTheKeplerPoint) {
  const ExampleRun run = run_example("spherical_analyser_rz.dat", "analyser.ray");
  expect_clean_run(run);
  const auto summary = rows_after(run, "Summary information on rays at 1st test plane:");
  ASSERT_EQ(summary.size(), 1u);
  ASSERT_EQ(summary[0].size(), 8u);
  const double a = 10.0 * pi / 180.0, r0 = 15.0;
  const double expected = r0 / (2.0 / std::pow(std::cos(a), 2) - 1.0);
  EXPECT_NEAR(summary[0][4], 0.0, 1e-9);
  EXPECT_NEAR(summary[0][5], expected, 5e-4 * expected);
}

// The axial field of a loop of radius a carrying I, mu0 I a^2 / (2 (a^2 +
// z^2)^1.5), and an electron along the axis, which it does not deflect: it
// reaches the test plane 120 mm on after 120 mm / v, its energy unchanged.
TEST(Examples2D, CurrentLoopHasItsAxialFieldAndLeavesAnAxialElectronAlone) {
  const ExampleRun run = run_example("current_loop_rz.dat", "loop.ray");
  expect_clean_run(run);
  const double mu0 = 4e-7 * pi, I = 1000.0, radius = 0.020;
  const auto B = line_values(run, "btotal (tesla)");
  ASSERT_EQ(B.size(), 13u);
  for (const auto& row : B) {
    ASSERT_EQ(row.size(), 5u);
    const double z = row[1] * 1e-3;
    const double expected = mu0 * I * radius * radius / (2.0 * std::pow(radius * radius + z * z, 1.5));
    EXPECT_NEAR(row[3], expected, 1e-5 * expected) << row[1];
    EXPECT_EQ(row[2], 0.0);
  }
  // In a magnetic field the ray is non-meridional: its lines hold r cos(phi),
  // r, z, phi, vr, vz, vphi, energy, potential and time.
  const auto crossing = rows_after(run, "At test plane");
  ASSERT_FALSE(crossing.empty());
  ASSERT_EQ(crossing[0].size(), 10u);
  const double gamma = 1.0 + 1000.0 / electron_rest_energy;
  const double v = light_speed * std::sqrt(1.0 - 1.0 / (gamma * gamma));
  EXPECT_EQ(crossing[0][1], 0.0);
  EXPECT_NEAR(crossing[0][2], 60.0, 1e-9);
  EXPECT_EQ(crossing[0][6], 0.0);
  EXPECT_NEAR(crossing[0][7], 1000.0, 1e-3);
  EXPECT_NEAR(crossing[0][9], 0.120 / v * 1e3, 1e-5 * 0.120 / v * 1e3);
}

// The two-tube lens of tyx3d's main job, as a rotationally symmetric
// system: tubes of radius 5 mm at 100 V (0 to 40 mm) and 400 V (41 to 101
// mm), electrons of 100 eV. The image-side focal point of the lens
// properties and the axis crossing of the paraxial ray, against the
// paraxial ray equation over the axial potential of two tubes with a 1 mm
// linear gap; the tubes' own open gap puts the focus a little further out.
TEST(Examples2D, TwoTubeLensFocusesAtTheParaxialFocalPoint) {
  const ExampleRun run = run_example("two_tube_lens_rz.dat", "lens.ray");
  expect_clean_run(run);
  const TwoTubeAxialPotential V(5.0, 1.0, 40.5, 100.0, 400.0);
  const double expected = paraxial_focus(V, 0.0, 15.0, 80.0);
  EXPECT_NEAR(expected, 73.60, 0.01);
  const double gap_centre = 40.5, focal_distance = expected - gap_centre;

  // f1, f2, F1, F2: F2 is the image-side focal point, z in mm; f2 / f1 is
  // the square root of the ratio of the end potentials.
  const int h = run.find("f1,2, F1,2 =");
  ASSERT_GE(h, 0);
  const std::vector<double> f = numbers_of(run.ray[static_cast<std::size_t>(h)].substr(12));
  ASSERT_EQ(f.size(), 4u);
  EXPECT_NEAR(f[3] - gap_centre, focal_distance, 0.01 * focal_distance);
  EXPECT_NEAR(f[1] / f[0], 2.0, 0.01);

  // The rays at the test plane z = 80 mm: the axis crossing ("extrap z")
  // of the paraxial ray at the focal point, of the outer rays earlier.
  const auto summary = rows_after(run, "Summary information on rays at 1st test plane:");
  ASSERT_EQ(summary.size(), 4u);
  for (const auto& row : summary) ASSERT_EQ(row.size(), 8u);
  EXPECT_NEAR(summary[0][6] - gap_centre, focal_distance, 0.01 * focal_distance);
  EXPECT_LT(summary[3][6], summary[0][6] - 3.0);

  // The axial potentials: 100 V deep in the first tube, 400 V in the second.
  const auto axis = rows_after(run, "7-point differentiation is used");
  ASSERT_EQ(axis.size(), 28u);
  for (const auto& row : axis) {
    const double z = row[0] * 1e3;
    if (z < 10.0 || z > 90.0) continue;  // the open ends
    EXPECT_NEAR(row[1], V.at(z)[0], 3.0) << z;
  }
}

// The planar diode, gap D = 2 mm at V = 1000 V, the builder's own file: after
// its eight iterations the rays starting within 2 mm of the middle (x = 0.25
// to 1.75 mm) carry the Child density (4 eps0 / 9) sqrt(2 e / m) V^1.5 / D^2
// = 18.45 mA/mm^2 within the 1 % examples/README.md states (the bundled
// subdivision gives -0.92 %).
TEST(Examples2D, PlanarDiodeCarriesTheChildCurrentDensityWithinOnePercent) {
  const ExampleRun run = run_example("planar_diode_xz.dat", "diode.ray");
  expect_clean_run(run);
  const double eps0 = 8.8541878128e-12, e = 1.602189e-19, m = 9.109534e-31;
  const double child = 4.0 * eps0 / 9.0 * std::sqrt(2.0 * e / m) * std::pow(1000.0, 1.5) / 4e-6 * 1e-3;
  EXPECT_NEAR(child, 18.45, 0.005);
  int sections = 0;
  for (const std::string& line : run.ray)
    if (line.find("Summary information on rays at 2nd test plane (for cathodes):") != std::string::npos) ++sections;
  ASSERT_EQ(sections, 9) << "the first pass and eight iterations";
  // Initial x, z, angle, energy; final x, angle, extrapolated z, current, time, area.
  const auto rows = rows_after(run, "Summary information on rays at 2nd test plane (for cathodes):", sections - 1);
  ASSERT_EQ(rows.size(), 16u);
  for (std::size_t k = 0; k < 4; ++k) {
    ASSERT_EQ(rows[k].size(), 10u);
    EXPECT_NEAR(rows[k][0], 0.25 + 0.5 * static_cast<double>(k), 1e-9);
    EXPECT_NEAR(-rows[k][7] / rows[k][9], child, 0.01 * child) << k;
  }
}

// The picture the lens's view lines name (z across, r upwards): the field
// of view -6 to 6 mm by 0 to 101 mm made square about its centre with the
// larger extent, 101 mm, and 5 per cent added on each side, so the tubes'
// walls at r = +-5 mm lie 10 / 111.1 of the height apart about the middle;
// the four rays between them start at z = 15 mm, converge to the axis near
// the focus and spread again behind it.
TEST(Examples2D, LensPictureShowsTheTubesAndTheRays) {
  const ExampleRun run = run_example("two_tube_lens_rz.dat", "lens.ray");
  expect_clean_run(run);
  gui::Image p;
  ASSERT_NO_FATAL_FAILURE(read_run_picture(run, "lens.bmp", p));
  const auto key = colour_key;
  const int white = key(gui::colour::white);
  // The tubes' colour: the most frequent one that is not the background.
  std::map<int, int> counts;
  for (int x = 0; x < p.width; ++x)
    for (int y = 0; y < p.height; ++y)
      if (const int c = key(p.pixel(x, y)); c != white) ++counts[c];
  ASSERT_FALSE(counts.empty());
  int tubes = -1, most = 0;
  for (const auto& [c, n] : counts)
    if (n > most) tubes = c, most = n;
  // Its rows: the two walls.
  std::vector<int> wall_rows;
  for (int y = 0; y < p.height; ++y) {
    int n = 0;
    for (int x = 0; x < p.width; ++x) n += key(p.pixel(x, y)) == tubes ? 1 : 0;
    if (2 * n > p.width) wall_rows.push_back(y);
  }
  ASSERT_GE(wall_rows.size(), 2u);
  const int top = wall_rows.front(), bottom = wall_rows.back();
  const double view_mm = 1.1 * 101.0;
  EXPECT_NEAR(bottom - top, p.height * 10.0 / view_mm, 2.0);
  EXPECT_NEAR((top + bottom) / 2.0, p.height / 2.0, 2.0);
  const double axis_row = (top + bottom) / 2.0, pixels_per_mm_r = (bottom - top) / 10.0;
  // The rays: any other colour, between the walls only.
  auto ray_spread = [&](int x) {
    double spread = -1.0;
    for (int y = 0; y < p.height; ++y) {
      const int c = key(p.pixel(x, y));
      if (c == white || c == tubes) continue;
      EXPECT_GT(y, top);
      EXPECT_LT(y, bottom);
      spread = std::max(spread, std::fabs(y - axis_row) / pixels_per_mm_r);
    }
    return spread;
  };
  // The columns of z: the walls' ends are at 0 and 101 mm.
  int left = p.width, right = -1;
  for (int x = 0; x < p.width; ++x)
    if (key(p.pixel(x, top)) == tubes) left = std::min(left, x), right = std::max(right, x);
  ASSERT_LT(left, right);
  EXPECT_NEAR(right - left, p.width * 101.0 / view_mm, 2.0);
  auto column_of = [&](double z) { return static_cast<int>(std::lround(left + z * (right - left) / 101.0)); };
  EXPECT_LT(ray_spread(column_of(10.0)), 0.0);              // before the rays start
  EXPECT_NEAR(ray_spread(column_of(20.0)), 3.0, 0.2);       // the outer ray, 3 mm off the axis
  EXPECT_LT(ray_spread(column_of(72.5)), 0.5);              // near the focus
  EXPECT_GT(ray_spread(column_of(98.0)), 1.0);              // spreading again behind it
}

}  // namespace
}  // namespace tyx::examples2d
