// Whole runs of tyx2d's generated ray sets, as a user's batch run makes
// them (through the data builder's scratch.tmp), checked against closed
// forms:
// - a beam from a window at z = 0 (r 0 to 1) through a pupil at z = 10
//   (r 0 to 2) with uniform intensity: the re-use lines start the rays at the
//   centres of rings of equal area, r = R sqrt((2i - 1) / 2n), aimed at the
//   pupil points of equal area and their mirror images;
// - lens coefficients in a field-free tube: test line 1 at z = L; a ray
//   at angle theta to z moves L / cos^2 theta per unit of that angle and
//   keeps a change of its start radius;
// - cathodes in a wide gap between two discs (a uniform field V / D):
//   Fowler-Nordheim field emission, Child's law and Langmuir's law far below
//   the Child limit (the Richardson current) give each central ray the
//   law's current density times its ring area pi (r1 + r2) L.
// Every run ends its Ray coordinates file with the beam section at test
// line 1.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <vector>

#include "fields2d/point_field_2d.hpp"
#include "rays2d/beam_sources_2d.hpp"
#include "tests/run2d/run2d_harness.hpp"
#include "tests/support/program_run.hpp"

namespace tyx::run2d_testing {
namespace {

constexpr double pi = 3.14159265358979323846;

// A batch run of tyx2d on a fixture in a scratch directory of its own; the
// files it wrote are read before the directory goes.
using BatchRun2D = ProgramRun2D;

// The number of points of the beam section written after the last set of
// the run (n + 0.1, n points r z, the two ends of the line), right after
// that set's end (1.0e10, ray count + 0.1); -1 when there is none. The file
// is written from its first record at every pass, so after a space-charge
// iteration whose last pass was shorter the records of a longer earlier
// pass follow the section: the first set end followed by a section counts.
int beam_section_points(const std::vector<double>& v) {
  const auto tenth = [](double x) { return x > 0.0 && std::abs(x - std::floor(x) - 0.1) < 1e-9; };
  for (std::size_t i = 0; i + 2 < v.size(); ++i) {
    if (v[i] != 1.0e10 || !tenth(v[i + 1]) || !tenth(v[i + 2])) continue;
    const auto n = static_cast<std::size_t>(v[i + 2]);
    if (i + 3 + 2 * n + 4 <= v.size()) return static_cast<int>(n);
  }
  return -1;
}

// The rows of numbers that follow `heading` in `text` (after the heading's
// own label lines), `width` values each.
std::vector<std::vector<double>> rows_after(const std::string& text, const std::string& heading, int width) {
  std::vector<std::vector<double>> rows;
  const std::size_t at = text.find(heading);
  if (at == std::string::npos) return rows;
  std::istringstream lines(text.substr(at + heading.size()));
  std::string line;
  std::getline(lines, line);
  while (std::getline(lines, line)) {
    std::istringstream values(line);
    std::vector<double> row;
    double x = 0.0;
    while (values >> x) row.push_back(x);
    if (static_cast<int>(row.size()) == width && values.eof()) {
      rows.push_back(row);
    } else if (!rows.empty()) {
      break;
    }
  }
  return rows;
}

// The rows of the cathode summary at test line 2: initial r, z, angle,
// energy; final r, angle, extrapolated z, current (mA), time, area (mm^2).
std::vector<std::vector<double>> cathode_rows(const std::string& out) {
  return rows_after(out, "Summary information on rays at 2nd test plane (for cathodes):", 10);
}

TEST(GeneratedSetRuns2D, BeamWritesTheReuseLinesOfEqualAreaRings) {
  const BatchRun2D run("drift_beam.dat");
  ASSERT_EQ(run.code, 0) << run.err;
  const auto rows = rows_after(run.out, "re-use in an input data file, for beam option", 6);
  // Three window rings, each aimed at two pupil rings and their mirrors.
  ASSERT_EQ(rows.size(), 12u) << run.out;
  const double window_points = 3.0, pupil_points = 2.0;
  for (std::size_t k = 0; k < rows.size(); ++k) {
    const std::vector<double>& v = rows[k];
    const double i = static_cast<double>(k / 4 + 1);
    EXPECT_NEAR(v[0], 1.0 * std::sqrt((2.0 * i - 1.0) / (2.0 * window_points)), 1e-5) << k;
    EXPECT_EQ(v[1], 0.0);
    EXPECT_NEAR(std::hypot(v[2], v[3]), 1.0, 1e-5);
    // The aim point at z = 10 is a pupil ring centre, or its mirror.
    const double aim = std::abs(v[0] + 10.0 * v[2] / v[3]);
    const double j = std::round(0.5 * (aim * aim / 4.0 * 2.0 * pupil_points + 1.0));
    EXPECT_NEAR(aim, 2.0 * std::sqrt((2.0 * j - 1.0) / (2.0 * pupil_points)), 1e-4) << k;
    EXPECT_EQ(v[4], 1000.0);
    EXPECT_NEAR(v[5], -0.003 / 12.0, 1e-9);
  }
  // Every ray crosses test line 1 (no ray symmetries).
  EXPECT_EQ(beam_section_points(run.coordinates), 12);
}

// The coefficient of r at test line 1 on the varied start value, the
// increment product taken out: 1 for the start radius; for the angle theta
// to z the difference quotient L (tan(theta + h) - tan(theta)) / h of the
// straight rays, which tends to L / cos^2 theta (h = 1e-4: 12.5 within
// 6.3e-4 for tan theta = 0.5, L within 3e-8 for theta = 0).
double drift_angle_coefficient(double L, double tan_theta, double h) {
  const double theta = std::atan(tan_theta);
  return L * (std::tan(theta + h) - tan_theta) / h;
}

TEST(GeneratedSetRuns2D, LensCoefficientsOfAFieldFreeDrift) {
  const double L = 10.0;
  const struct {
    const char* ray;
    const char* orders;
    double coefficient;
  } cases[] = {
      {"1 0 0.5 1 1000", "1 0 0 0 0", 1.0},
      {"1 0 0 1 1000", "0 0 0 1 0", drift_angle_coefficient(L, 0.0, 1e-4)},
      {"1 0 0.5 1 1000", "0 0 0 1 0", drift_angle_coefficient(L, 0.5, 1e-4)},
  };
  EXPECT_NEAR(cases[1].coefficient, L, 1e-6);
  EXPECT_NEAR(cases[2].coefficient, L / 0.8, 1e-3);
  for (const auto& c : cases) {
    std::string text = replaced(fixture_text("drift_coe.dat"), "1 0 0.5 1 1000", c.ray);
    text = replaced(text, "0 0 0 1 0    orders", std::string(c.orders) + "    orders");
    const BatchRun2D batch("drift_coe.dat", text);
    ASSERT_EQ(batch.code, 0) << batch.err;
    const std::size_t at = batch.out.find("parameters:");
    ASSERT_NE(at, std::string::npos) << batch.out;
    std::istringstream row(batch.out.substr(batch.out.find('\n', at) + 1));
    std::string name;
    double on_r = 0.0;
    row >> name >> on_r;
    EXPECT_NEAR(on_r, c.coefficient, 1e-3 * c.coefficient) << c.orders << batch.out;
    EXPECT_GE(beam_section_points(batch.coordinates), 2);

    // The same run in place gives the coefficient to full precision.
    Run2D run;
    run.trace_rays();
    ASSERT_TRUE(run.run(text)) << run.error();
    const rays2d::RaySetRecords& rays = run.state.run_loop->rays;
    const rays2d::FocusDifferences2D f = rays2d::focus_differences(rays);
    ASSERT_EQ(f.rays_reached, 2);
    EXPECT_NEAR(f.differences[0] / rays.lens.coefficient_increment, c.coefficient, 1e-6) << c.orders;
  }
}

// The Fowler-Nordheim density (mA/mm^2) under the field E (V/mm) from work
// function W (eV), with the image-charge functions t(y) and v(y) of the
// Schottky lowering y = sqrt(E) c1 / W: a E^2 / (W t^2) exp(-b v W^1.5 / E).
double fowler_nordheim_density(double E, double W) {
  const double a = 1.5414e-3, b = 6.8309e6, c1 = 0.0012;
  const double y = std::sqrt(E) * c1 / W;
  const double t = 1.0 + 0.1107 * std::pow(y, 1.33);
  const double v = 1.0 - std::pow(y, 1.69) + 0.0028 * std::sin(6.2832 * y);
  return a * E * E / (W * t * t) * std::exp(-b * v * std::pow(W, 1.5) / E);
}

TEST(CathodeRuns2D, FieldEmissionIsTheFowlerNordheimCurrentOfEachRing) {
  const BatchRun2D run("fe_gap.dat");
  ASSERT_EQ(run.code, 0) << run.err;
  const auto rows = cathode_rows(run.out);
  ASSERT_EQ(rows.size(), 10u) << run.out;
  // 136100 V across 0.1 mm, W = 2 eV (y = 0.7); electrons: negative.
  const double J = fowler_nordheim_density(136100.0 / 0.1, 2.0);
  for (std::size_t k = 0; k < 5; ++k) {
    const double r1 = 0.025 * static_cast<double>(k), r2 = r1 + 0.025;
    const double area = pi * (r1 + r2) * 0.025;
    EXPECT_NEAR(rows[k][9], area, 1e-6 * area) << k;
    EXPECT_NEAR(rows[k][7], -J * area, 0.005 * J * area) << k;
  }
  EXPECT_NE(run.out.find("Information on the above cathode iteration   0"), std::string::npos);
  EXPECT_EQ(beam_section_points(run.coordinates), 20);
}

// The cathode start potentials and the rays are evaluated side by side in a
// batch run; the files are those of one thread (the time lines aside).
TEST(CathodeRuns2D, CathodeRunsAreTheSameOnOneAndEightThreads) {
  const auto without_time = [](std::string out) {
    for (std::size_t at = out.find("Total time for "); at != std::string::npos; at = out.find("Total time for ", at))
      out.erase(at, out.find('\n', at) - at);
    return out;
  };
  // The field-emission cathode takes fields at its segments, the Child-law
  // cathode potentials at its start points and segments.
  for (const char* fixture : {"fe_gap.dat", "child_gap.dat"}) {
    const BatchRun2D one(fixture, "", {.environment = "OMP_NUM_THREADS=1"});
    const BatchRun2D eight(fixture, "", {.environment = "OMP_NUM_THREADS=8"});
    ASSERT_EQ(one.code, 0) << one.err;
    ASSERT_EQ(eight.code, 0) << eight.err;
    EXPECT_EQ(without_time(one.out), without_time(eight.out)) << fixture;
    EXPECT_EQ(one.coordinates, eight.coordinates) << fixture;
  }
}

TEST(CathodeRuns2D, ChildLawCathodeEmitsTheChildDensityOfItsStartGap) {
  const BatchRun2D run("child_gap.dat");
  ASSERT_EQ(run.code, 0) << run.err;
  const auto rows = cathode_rows(run.out);
  ASSERT_EQ(rows.size(), 10u) << run.out;
  // The rays start 0.2 mm from the cathode, at 200 V of the uniform 1000 V/mm:
  // J = (4 eps0 / 9) sqrt(2 e / m) V^1.5 / d^2.
  const double eps0 = 8.8541878128e-12, e = 1.602189e-19, m = 9.109534e-31;
  const double d = 0.2e-3;
  const double J = 4.0 * eps0 / 9.0 * std::sqrt(2.0 * e / m) * std::pow(200.0, 1.5) / (d * d) * 1e-3;
  for (std::size_t k = 0; k < 5; ++k) {
    EXPECT_NEAR(rows[k][1], 0.2, 1e-9);
    const double r1 = 0.25 * static_cast<double>(k), r2 = r1 + 0.25;
    const double area = pi * (r1 + r2) * 0.25;
    EXPECT_NEAR(rows[k][7], -J * area, 0.005 * J * area) << k;
  }
  EXPECT_NE(run.out.find("Information on the above cathode iteration   0"), std::string::npos);
  EXPECT_NE(run.out.find("Total current that reaches 2nd (focus) test plane"), std::string::npos);
  EXPECT_EQ(beam_section_points(run.coordinates), 20);
  // The particles left the 0 V surface at rest: at the start point each has
  // the energy of the potential there (200 eV), moving along the normal.
  int rays = 0;
  for (std::size_t at = run.out.find("Ray number"); at != std::string::npos; at = run.out.find("Ray number", at + 1)) {
    const std::size_t line = run.out.find('\n', run.out.find('\n', at) + 1) + 1;
    double r = 0, z = 0, vr = 0, vz = 0, E = 0, V = 0;
    ASSERT_EQ(std::sscanf(run.out.c_str() + line, "%lf %lf %lf %lf %lf %lf", &r, &z, &vr, &vz, &E, &V), 6)
        << run.out.substr(at, 300);
    EXPECT_NEAR(E, V, 1e-9 * V) << run.out.substr(at, 300);
    EXPECT_NEAR(E, 200.0, 1.0);
    // The relativistic speed of that energy.
    const double c = 2.99792458e8, gamma = 1.0 + E * e / (m * c * c);
    EXPECT_NEAR(vz, c * std::sqrt(1.0 - 1.0 / (gamma * gamma)), 1e-5 * vz);
    EXPECT_EQ(vr, 0.0);
    ++rays;
  }
  EXPECT_EQ(rays, 10);
}

// The cathode summary at test line 2 of the run's last pass.
std::vector<std::vector<double>> last_cathode_rows(const std::string& out) {
  const std::string heading = "Summary information on rays at 2nd test plane (for cathodes):";
  const std::size_t at = out.rfind(heading);
  return at == std::string::npos ? std::vector<std::vector<double>>{} : rows_after(out.substr(at), heading, 10);
}

// The time of flight of a cathode ray of a Child diode (gap D at V) from
// the cathode to a distance z: the space-charge-limited flow goes as
// z = D (t / T)^3, T = 3 D / v_anode, so t = T (z / D)^(1/3) (ms, D mm).
double child_flight_time(double D, double V, double z) {
  const double v_anode = std::sqrt(2.0 * 1.602189e-19 * V / 9.109534e-31);
  return 3.0 * D / v_anode * std::cbrt(z / D);
}

// A planar diode, gap D = 1 mm at V = 1000 V, iterated 10 times with its
// space charge from an initial density below the Child density to a final
// maximum far above it (tests/data/run2d/child_diode_xz.dat): the ray at the
// middle carries the Child density (4 eps0 / 9) sqrt(2 e / m) V^1.5 / D^2
// times its area within 1 %, with the charge in cells and in tubes, and
// crosses test line 2 (z = 0.9 mm) at the Child flow's time of flight from
// the cathode within 1 % (the ray starts 0.2 mm out, at the start time of
// its emission law).
TEST(CathodeRuns2D, PlanarChildDiodeIteratesToTheChildDensity) {
  const double eps0 = 8.8541878128e-12, e = 1.602189e-19, m = 9.109534e-31;
  const double child = 4.0 * eps0 / 9.0 * std::sqrt(2.0 * e / m) * std::pow(1000.0, 1.5) / 1e-6 * 1e-3;  // mA/mm^2
  struct Case {
    const char* name;
    const char* space_charge;  // the space-charge line
  };
  for (const Case c : {Case{"cells", "y     calculate space-charges"}, Case{"tubes", "Y     calculate space-charges"}}) {
    std::string text = fixture_text("child_diode_xz.dat");
    const std::size_t at = text.find("y     calculate space-charges");
    ASSERT_NE(at, std::string::npos);
    text.replace(at, 29, c.space_charge);
    const BatchRun2D run("child_diode_xz.dat", text);
    ASSERT_EQ(run.code, 0) << c.name << run.err;
    EXPECT_NE(run.out.find("Information on the cathode iteration  10"), std::string::npos) << c.name;
    const auto rows = last_cathode_rows(run.out);
    ASSERT_EQ(rows.size(), 20u) << c.name << run.out.substr(run.out.size() - 3000);
    // The ray of the segment 0 .. 0.1 mm, area 0.1 mm per unit length.
    EXPECT_NEAR(rows[0][0], 0.05, 1e-9);
    EXPECT_NEAR(rows[0][9], 0.1, 1e-9);
    EXPECT_NEAR(-rows[0][7] / rows[0][9], child, 0.01 * child) << c.name;
    const double t = child_flight_time(1.0, 1000.0, 0.9);
    EXPECT_NEAR(rows[0][8], t, 0.01 * t) << c.name;
  }
}

// A cathode ray starts at the start time of its emission law: a final time
// before it (the flight through the cathode region, 4.8e-8 ms on the first
// pass of the diode), or a run traced backwards in time, stops the run.
TEST(CathodeRuns2D, FinalTimeBeforeTheCathodeStartTimeStopsTheRun) {
  for (const char* time_lines : {"+       direction of time, (+/-)\n1e-8       final time (ms)\n",
                                 "-       direction of time, (+/-)\n-1e-3      final time (ms)\n"}) {
    const std::string text = replaced(fixture_text("child_diode_xz.dat"),
                                      "+       direction of time, (+/-)\n1e-3       final time (ms)\n", time_lines);
    const BatchRun2D run("child_diode_xz.dat", text);
    EXPECT_NE(run.err.find("Final time limit is not consistent with initial time."), std::string::npos)
        << time_lines << run.err;
    EXPECT_NE(run.out.find("Are you trying to trace backwards from a cathode, or have"), std::string::npos) << time_lines;
  }
}

// The coefficient rays are one particle's: a run of variable particles
// ("va") with a coefficient set stops before its first ray.
TEST(CoefficientRuns2D, VariableParticlesAreRefused) {
  const std::string text = replaced(fixture_text("drift_coe.dat"),
                                    "el      'el' for electron; or 'co' or 'va' for other particles\n",
                                    "va      'el' for electron; or 'co' or 'va' for other particles\n");
  const BatchRun2D run("drift_coe.dat", text);
  EXPECT_EQ(run.code, 1);
  EXPECT_NE(run.err.find("Particles of different mass are not allowed for the \"coefficients\" option."),
            std::string::npos)
      << run.err;
  EXPECT_EQ(run.out.find("Ray number"), std::string::npos);
}

// The emission laws rest on static fields: a cathode set in a run with
// oscillating voltages stops before its emission.
TEST(CathodeRuns2D, CathodeWithTimeVaryingVoltagesStopsTheRun) {
  const std::string text = replaced(fixture_text("child_gap.dat"),
                                    "constant applied voltages\n0                   cathode voltage\n"
                                    "1000              anode voltage\n",
                                    "s      oscillating voltages\n0 0 0 0\n1000 10 1e-3 0\n");
  const BatchRun2D run("child_gap.dat", text);
  EXPECT_NE(run.err.find("Cannot have a cathode with time-varying voltages."), std::string::npos) << run.err;
  EXPECT_EQ(run.out.find("Ray number"), std::string::npos);
}

// A curved cathode (tests/data/run2d/spherical_cathode_cap.dat: the cap of
// a sphere of radius m = 5 mm emitting outwards, a cathode region of depth
// D = 1 mm in N = 4 outer layers, rays starting D/8 out): the first step of
// each ray is at most L = 0.5 (D - D/8) / N^2, and every later step that
// starts within D + m of the centre at most 2 sqrt(s (D - D/8)) / N with s
// its distance beyond the start, at least (D - D/8) / (4N)^2, both halved
// at these inaccuracies (the limits are on the step time times the speed at
// its start; the step's length is that times its mean speed). The longest
// step (0.06 mm) and the first step of the set (0.015 mm) alone would let
// the first step be longer.
TEST(CathodeRuns2D, CurvedCathodeLimitsTheFirstStepsOfItsRays) {
  const BatchRun2D run("spherical_cathode_cap.dat");
  ASSERT_EQ(run.code, 0) << run.err;
  const double D = 1.0, W = D - D / 8.0, m = 5.0;
  const int N = 4;
  const auto& v = run.coordinates;
  int rays = 0;
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (std::fabs(v[i] - 1e8) > 1.0) continue;
    std::vector<std::array<double, 7>> points;
    std::size_t j = i + 1;
    for (; j + 7 <= v.size() && std::fabs(v[j] - 1e9) > 1.0; j += 7) {
      std::array<double, 7> p{};
      std::copy_n(v.begin() + static_cast<std::ptrdiff_t>(j), 7, p.begin());
      points.push_back(p);
    }
    i = j;
    ++rays;
    ASSERT_GT(points.size(), 10u);
    for (std::size_t k = 1; k < points.size(); ++k) {
      const auto& a = points[k - 1];
      const auto& b = points[k];
      const double d = std::hypot(a[0], a[1]);
      if (d >= D + m) break;
      double L = k == 1 ? 0.5 * W / (N * N) : 2.0 * std::sqrt(std::max(W / (16.0 * N * N), d - D / 8.0 - m) * W) / N;
      L *= 0.5;
      const double growth = std::hypot(b[2], b[3]) / std::hypot(a[2], a[3]);
      EXPECT_LE(std::hypot(b[0] - a[0], b[1] - a[1]), L * growth * 1.001) << "ray " << rays << " step " << k;
    }
  }
  EXPECT_EQ(rays, 10);
}

// The same diode in r-z (tests/data/run2d/child_diode_rz.dat): a cathode
// disc emitting for r < 2 mm, 1 mm from the anode at 1000 V, 10 iterations.
// The ray of the ring 0 .. 0.1 mm (area pi 0.01 mm^2) carries the Child
// density within 1 %, with the charge in cells and in tubes. The run takes
// the inaccuracies 1e-4 and 1e-5 and cells and steps of 0.1 mm, where the
// fixture has 1e-5, 1e-6 and 0.05 mm: the density keeps its 1 % (measured
// +0.12 % in cells, -0.17 % in tubes, against -0.23 % and -0.54 % with the
// fixture's own values) at under half the cost.
TEST(CathodeRuns2D, DiscDiodeRzIteratesToTheChildDensity) {
  const double eps0 = 8.8541878128e-12, e = 1.602189e-19, m = 9.109534e-31;
  const double child = 4.0 * eps0 / 9.0 * std::sqrt(2.0 * e / m) * std::pow(1000.0, 1.5) / 1e-6 * 1e-3;  // mA/mm^2
  for (const char* letter : {"y", "Y"}) {
    std::string text = fixture_text("child_diode_rz.dat");
    text = replaced(text, "\ny     calculate space-charges", std::string("\n") + letter + "     calculate space-charges");
    text = replaced(text, "\n1e-05 1e-06 fractional inaccuracies", "\n1e-04 1e-05 fractional inaccuracies");
    text = replaced(text, "\n0.05         size of space-charge cells", "\n0.1         size of space-charge cells");
    text = replaced(text, "\n0.05         5      =max step length", "\n0.1         5      =max step length");
    const BatchRun2D run("child_diode_rz.dat", text);
    ASSERT_EQ(run.code, 0) << letter << run.err;
    EXPECT_NE(run.out.find("Information on the above cathode iteration  10"), std::string::npos) << letter;
    const auto rows = last_cathode_rows(run.out);
    ASSERT_EQ(rows.size(), 20u) << letter;
    EXPECT_NEAR(rows[0][0], 0.05, 1e-9);
    EXPECT_NEAR(rows[0][9], pi * 0.01, 1e-7);
    EXPECT_NEAR(-rows[0][7] / rows[0][9], child, 0.01 * child) << letter;
  }
}

// A long cylindrical diode (tests/data/run2d/cylindrical_diode_rz.dat): the
// cathode r = a = 1 mm emitting for |z| < 1 mm (mirrored in z = 0) inside
// the anode r = b = 2 mm at 1000 V, cells of 0.1 mm, 10 iterations. The ray
// of the segment next to z = 0 (area 2 pi a 0.1 mm^2) carries the
// Langmuir-Blodgett density I / (2 pi a), I = 8 pi eps0 sqrt(2 e / m)
// V^1.5 / (9 b beta^2) per length, within 2 %; beta^2 = 0.27929 at
// b / a = 2, from the series in ln(b / a) to its fifth power.
TEST(CathodeRuns2D, CylindricalDiodeCarriesTheLangmuirBlodgettDensity) {
  const double eps0 = 8.8541878128e-12, e = 1.602189e-19, m = 9.109534e-31;
  const double g = std::log(2.0);
  const double beta = g - 0.4 * g * g + 11.0 / 120.0 * std::pow(g, 3) - 47.0 / 3300.0 * std::pow(g, 4) +
                      0.00168221 * std::pow(g, 5);
  EXPECT_NEAR(beta * beta, 0.27929, 1e-4);
  const double a = 1e-3, b = 2e-3;
  const double per_length = 8.0 * pi * eps0 * std::sqrt(2.0 * e / m) * std::pow(1000.0, 1.5) / (9.0 * b * beta * beta);
  const double density = per_length / (2.0 * pi * a) * 1e-3;  // mA/mm^2
  const BatchRun2D run("cylindrical_diode_rz.dat");
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_NE(run.out.find("Information on the cathode iteration  10"), std::string::npos);
  const auto rows = last_cathode_rows(run.out);
  ASSERT_EQ(rows.size(), 10u);
  EXPECT_NEAR(rows[0][1], 0.05, 1e-9);
  EXPECT_NEAR(rows[0][9], 2.0 * pi * 0.1, 1e-6);
  EXPECT_NEAR(-rows[0][7] / rows[0][9], density, 0.02 * density);
}

// The same diode held at the Child density (count line and ite line both
// 73.81 mA/mm^2, six iterations), so that only its fields move: the space
// charge of the rays and of the cathode region then gives the start points
// (d = 0.2 mm) the potential of the Child gap, V (d / D)^(4/3) = 116.96 V,
// within 0.5 %, with the charge in cells and in tubes.
TEST(CathodeRuns2D, PlanarDiodeAtTheChildDensityHasTheChildPotentialAtItsStarts) {
  const double expected = 1000.0 * std::pow(0.2, 4.0 / 3.0);
  for (const char* letter : {"y", "Y"}) {
    std::string text = fixture_text("child_diode_xz.dat");
    const auto replace = [&text](const std::string& from, const std::string& to) {
      const std::size_t at = text.find(from);
      ASSERT_NE(at, std::string::npos) << from;
      text.replace(at, from.size(), to);
    };
    replace("\n20 60  number", "\n20 73.81  number");
    replace("\n1000 0.5 10 ", "\n73.81 0.5 6 ");
    replace("\ny     calculate space-charges", std::string("\n") + letter + "     calculate space-charges");
    const BatchRun2D run("child_diode_xz.dat", text);
    ASSERT_EQ(run.code, 0) << letter << run.err;
    // The start line of ray 1 at the last pass: x, z, vx, vz, energy, potential, time.
    const std::size_t at = run.out.rfind("Ray number   1 ");
    ASSERT_NE(at, std::string::npos);
    const std::size_t line = run.out.find('\n', run.out.find('\n', at) + 1) + 1;
    double x = 0, z = 0, vx = 0, vz = 0, E = 0, V = 0;
    ASSERT_EQ(std::sscanf(run.out.c_str() + line, "%lf %lf %lf %lf %lf %lf", &x, &z, &vx, &vz, &E, &V), 6);
    EXPECT_NEAR(z, 0.2, 1e-9);
    EXPECT_NEAR(V, expected, 0.005 * expected) << letter;
  }
}

// The charge of the cathode region of a Child-law cathode: after the set
// the fields count the virtual segments in, and the emission law puts on
// the inner ones of a segment the charge eps0 E(d) A of the Child gap, with
// E(d) = (4/3) V / d: (4 eps0 / 3) V A / d in the program's charge units
// (eps0 / k, k the Coulomb factor, per mm).
TEST(CathodeRuns2D, ChildLawCathodeRegionChargeLiesOnTheInnerVirtualSegments) {
  Run2D run;
  run.trace_rays();
  ASSERT_TRUE(run.run(fixture_text("child_gap.dat"))) << run.error();
  const fields2d::CathodeCounts2d& counts = run.state.field_records.cathode;
  EXPECT_TRUE(counts.virtual_in_use());
  run2d::RunLoop2D& loop = *run.state.run_loop;
  const int n = run.state.geometry.segment_count;
  const int inner = loop.inner_points;
  ASSERT_GE(inner, 1);
  const double V = loop.rays.cathode.start_potential[3] - loop.rays.cathode.surface_potential[3];
  EXPECT_NEAR(V, 200.0, 1.0);
  EXPECT_EQ(run2d::cathode_region_charge(run.session, run.state, loop, 3), 0);
  double sum = 0.0;
  for (int k = 1; k <= inner; ++k) sum += run.state.segment_charges[static_cast<std::size_t>(n + 2 * loop.interpolation_points + k)];
  const double r1 = 0.5, r2 = 0.75, area = pi * (r1 + r2) * 0.25;  // mm^2
  const double four_eps0_over_9 = 1.0 / (28.274337 * 8.987552e9);
  const double expected = -3.0 * four_eps0_over_9 * std::abs(V) * area / 0.2;
  EXPECT_NEAR(sum, expected, 0.01 * std::abs(expected));
}

// 10 A T^2 exp(-11604.4 W / T) mA/mm^2 at T = 1500 K, W = 3 eV, A = 60:
// 0.11 mA/mm^2, far below the Child density of the start gap (165 mA/mm^2),
// so the Langmuir law is saturated.
double richardson_density() { return 10.0 * 60.0 * 1500.0 * 1500.0 * std::exp(-11604.4 * 3.0 / 1500.0); }

TEST(CathodeRuns2D, LangmuirCathodeFarBelowItsChildLimitEmitsTheRichardsonCurrent) {
  Run2D run;
  run.trace_rays();
  run2d::RunLoop2D& loop = *run.state.run_loop;
  trace_cathodes_meridionally(run, [&loop](int) { EXPECT_EQ(loop.rays.cathode.thermal_velocities, 1); });
  ASSERT_TRUE(run.run(fixture_text("langmuir_gap.dat"))) << run.error();
  const double J = richardson_density();
  for (int k = 1; k <= 5; ++k) {
    const double r1 = 0.25 * (k - 1), r2 = r1 + 0.25;
    const double area = pi * (r1 + r2) * 0.25;
    EXPECT_NEAR(loop.rays.ray_current(1, k), -J * area, 0.005 * J * area) << k;
  }
}

// Extended Schottky emission from a work function W at kT under the field F:
// the Richardson current over the barrier lowered by sqrt(e F / 4 pi eps0),
// times x / sin x for the tunnelling through the top of the barrier, x = pi
// beta / kT (mA/mm^2, F in V/mm, energies in eV; 1.6183e11 is the
// Richardson constant 120.17 A/(cm^2 K^2) for kT in eV).
double extended_schottky_density(double F, double W, double kT) {
  const double lowering = 0.0012 * std::sqrt(F);
  const double beta = std::pow(F, 0.75) * 9.7596e-08 * 0.9003 / std::sqrt(0.0012);
  const double x = 3.14159 * beta / kT;
  return kT * kT * std::exp(-(W - lowering) / kT) * x / std::sin(x) * 1.6183e11;
}

// The pulsed form "Pxt", which the data builder writes for a pulsed
// cathode of this kind, emits the same currents.
TEST(CathodeRuns2D, ExtendedSchottkyCathodeEmitsTheSchottkyCurrentOfEachRing) {
  for (const char* keyword : {"extended Schottky cathode\n", "Pxt schottky cathode\n1e-9   pulse length (ms)\n"}) {
    SCOPED_TRACE(keyword);
    Run2D run;
    run.trace_rays();
    run2d::RunLoop2D& loop = *run.state.run_loop;
    // As for the Langmuir cathode: thermal starts, traced in the meridional plane here.
    trace_cathodes_meridionally(run);
    std::string text = replaced(fixture_text("fe_gap.dat"), "136100              anode voltage",
                                "10000               anode voltage");
    text = replaced(text, "field emission cathode\n10 2.0  number of segments, work function\n",
                    std::string(keyword) + "10 2.8  number of segments, work function\n");
    text = replaced(text, "0        s   kT in eV; same random", "1800     s   T, or kT in eV; same random");
    ASSERT_TRUE(run.run(text)) << run.error();
    // 10000 V across 0.1 mm at 1800 K.
    const double J = extended_schottky_density(1.0e5, 2.8, 1800.0 / 11604.4);
    for (int k = 1; k <= 5; ++k) {
      const double r1 = 0.025 * (k - 1), r2 = r1 + 0.025;
      const double area = pi * (r1 + r2) * 0.025;
      EXPECT_NEAR(loop.rays.ray_current(1, k), -J * area, 0.005 * J * area) << k;
    }
  }
}

// The batch run of the same cathode: its thermal starts make the rays
// non-meridional, whose summaries carry no currents, so the currents and
// source areas are read from the ray headers.
TEST(CathodeRuns2D, LangmuirCathodeBatchRun) {
  const BatchRun2D run("langmuir_gap.dat");
  ASSERT_EQ(run.code, 0) << run.err;
  const double J = richardson_density();
  int rays = 0;
  for (std::size_t at = run.out.find("Ray number"); at != std::string::npos && rays < 10;
       at = run.out.find("Ray number", at + 1)) {
    int ray = 0;
    double current = 0.0, area = 0.0;
    ASSERT_EQ(std::sscanf(run.out.c_str() + at, "Ray number %d (current= %lfmA, source area= %lfmm_sq)", &ray, &current,
                          &area),
              3)
        << run.out.substr(at, 80);
    ASSERT_EQ(ray, ++rays);
    const double r1 = 0.25 * (ray - 1), r2 = r1 + 0.25;
    const double ring = pi * (r1 + r2) * 0.25;
    EXPECT_NEAR(area, ring, 5e-4 * ring) << ray;
    EXPECT_NEAR(current, -J * ring, 0.005 * J * ring) << ray;
  }
  EXPECT_EQ(rays, 10);
  EXPECT_GE(beam_section_points(run.coordinates), 10);
}

// A thermionic cathode iterated with its space charge ("ite", three
// iterations): an iteration record after every pass, "Next cathode
// iteration:" after all but the last, and the beam section at the end.
TEST(CathodeRuns2D, ThermionicIterationWritesItsIterationRecords) {
  const BatchRun2D run("child_iteration.dat");
  // The first pass is reported whatever follows it.
  EXPECT_NE(run.out.find("Information on the above cathode iteration   0"), std::string::npos) << run.out;
  ASSERT_EQ(run.code, 0) << run.err;
  for (const char* record : {"cathode iteration   1", "cathode iteration   2", "cathode iteration   3"})
    EXPECT_NE(run.out.find(record), std::string::npos) << record;
  const std::size_t last = run.out.rfind("cathode iteration   3");
  EXPECT_EQ(run.out.find("Next cathode iteration:", last), std::string::npos);
  EXPECT_GE(beam_section_points(run.coordinates), 10);
}

// The space charge of the iteration test in place: no deposit (the passes
// after the first see a space charge of no field), the last iteration ends
// the passes, and a line beginning with 'f' after the first pass ends them
// when no "ite" line follows.
class IterationOnlySpaceCharge : public run2d::RunLoopServices2D {
 public:
  void ADD_SPACECHARGE(Session& session, Run2DState& state, run2d::RunLoop2D& loop, int& finished) override {
    if (state.field) state.field->space_charge = &none_;
    passes.push_back(loop.last_iteration);
    dampings.push_back(loop.cathode_damping);
    if (loop.last_iteration == 10000) {
      const int unit = loop.rays.pass.input_unit;
      std::string line;
      if (session.units.read_record(unit, line) != fio::IoStat::ok) {
        finished = 1;
        return;
      }
      session.units.backspace(unit);
      if (!line.empty() && line[0] == 'f') finished = 1;
    }
    if (loop.last_iteration == state.iteration_counter) loop.last_iteration = 0;
  }
  void CALC_CHARGESC(Session&, Run2DState&, run2d::RunLoop2D&) override {}
  std::vector<int> passes;
  std::vector<double> dampings;

 private:
  struct NoSpaceCharge final : fields2d::SpaceChargeField2d {
    double potential(const fields2d::Point2d&, double) const override { return 0.0; }
    fields2d::Point2d field(const fields2d::Point2d&, double) const override { return {0.0, 0.0}; }
  };
  NoSpaceCharge none_;
};

// The passes of a cathode iteration: the first "ite" pass reads the
// iteration line (3 iterations, damping 0.5), the loop takes its last
// iteration and damping from the tracer, and every pass reports itself.
TEST(CathodeRuns2D, TheLoopTakesTheIterationOfTheIteLine) {
  Run2D run;
  run.trace_rays();
  run2d::RunLoop2D& loop = *run.state.run_loop;
  auto services = std::make_unique<IterationOnlySpaceCharge>();
  IterationOnlySpaceCharge& sc = *services;
  loop.services = std::move(services);
  const bool traced = run.run(fixture_text("child_iteration.dat"));
  ASSERT_TRUE(traced) << run.error();
  // Pass 0 before the "ite" line, then passes 1 to 3 with the last
  // iteration 3 that the line set.
  EXPECT_EQ(sc.passes, (std::vector<int>{10000, 3, 3, 3}));
  EXPECT_EQ(loop.cathode_damping_read, 0.5);
  // From iteration 3 on the damping is halved (below 0.667).
  EXPECT_EQ(sc.dampings.back(), 0.25);
  const std::string out = run.text_of("child_iteration.out");
  for (const char* record : {"cathode iteration   0", "cathode iteration   1", "cathode iteration   2",
                             "cathode iteration   3"})
    EXPECT_NE(out.find(record), std::string::npos) << record;
  EXPECT_EQ(out.find("Next cathode iteration:", out.rfind("cathode iteration   3")), std::string::npos);
  EXPECT_EQ(loop.last_iteration, 0);
}

// A frame that keeps the status lines of the rays.
class StatusFrame : public WindowlessTracerFrame {
 public:
  explicit StatusFrame(std::vector<std::string>& lines) : lines_(lines) {}
  void show_status(std::string_view text) override { lines_.emplace_back(text); }

 private:
  std::vector<std::string>& lines_;
};

// Line 2 of the status box names the space-charge pass and the focus trial
// of an optimisation, with the ray and the
// rays of the set; 80 characters each.
TEST(RayStatusLine2D, NamesTheSpaceChargePassAndTheFocusTrial) {
  struct Case {
    const char* name;
    const char* fixture;
    std::vector<std::pair<std::string, std::string>> edits;
    std::vector<std::string> lines;  // status lines the run shows (their start)
  };
  const Case cases[] = {
      {"space-charge pass",
       "space_charge_beam_tube.dat",
       {},
       {"Ray    1", "space-charge run   1, ray   1 of  20", "space-charge run   1, ray  20 of  20"}},
      {"focus trials",
       "two_tube_focus.dat",
       {{"\n0.001 40   tolerance", "\n0.001 3   tolerance"}},
       {"Ray    1", "focus run   1 of   3, ray   2", "focus run   2 of   3, ray   3"}},
  };
  for (const Case& c : cases) {
    Run2D run;
    run.trace_rays();
    run.session.flags.batch_mode = 1;
    run2d::RunLoop2D& loop = *run.state.run_loop;
    std::vector<std::string> lines;
    loop.frame = std::make_unique<StatusFrame>(lines);
    std::string text = fixture_text(c.fixture);
    for (const auto& [from, to] : c.edits) text = replaced(text, from, to);
    ASSERT_TRUE(run.run(text)) << c.name << run.error();
    std::string all;
    for (const std::string& l : lines) all += l + "|\n";
    for (const std::string& l : c.lines) {
      bool found = false;
      for (const std::string& shown : lines) found = found || shown.rfind(l, 0) == 0;
      EXPECT_TRUE(found) << c.name << ": " << l << "\n" << all;
    }
    for (const std::string& l : lines) EXPECT_EQ(l.size(), 80u) << c.name << ": " << l;
  }
}

// A user cathode law whose library cannot be found stops the run with the
// glue's box: the rays never start on currents the law did not give.
TEST(CathodeRuns2D, UserCathodeWithoutItsLibraryStops) {
  Run2D run;
  run.trace_rays();
  run.state.plugins.directories = {std::filesystem::path(run.dir.path)};
  const std::string text =
      replaced(fixture_text("child_gap.dat"), "thermionic cathode\n",
               "us1 user-defined cathode, type 1\nemitter2.dat name of Users cathode data file\n");
  EXPECT_FALSE(run.run(text));
  EXPECT_NE(run.error().find("Unable to call the dll function"), std::string::npos) << run.error();
  EXPECT_EQ(run.state.run_loop->rays.ray_started[0], 0);
}

// The user law is told to read its data file again at its first call of
// every run (input 2 is 0.0 then).
TEST(CathodeRuns2D, EveryRunStartsTheUserLawAfresh) {
  Run2D run;
  run.state.run_loop->cathode.user_block.in(2) = 1.0;  // as the last call of an earlier run leaves it
  run.state.plugins.directories = {std::filesystem::path(run.dir.path)};
  const std::string text =
      replaced(fixture_text("child_gap.dat"), "thermionic cathode\n",
               "us1 user-defined cathode, type 1\nemitter2.dat name of Users cathode data file\n");
  run.trace_rays();
  double sent = -1.0;
  run2d::RunLoop2D& loop = *run.state.run_loop;
  run2d::bind_program_sources(run.state, loop);
  const auto law = loop.sources.child_law;
  loop.sources.child_law = [&](Session& s, rays2d::CathodeRayEmission2D& e) {
    if (sent < 0.0) sent = loop.cathode.user_block.in(2);
    law(s, e);
  };
  EXPECT_FALSE(run.run(text));  // no library here
  EXPECT_EQ(sent, 0.0);
}

// A focus search over the anode voltage of a cathode that never emits (a
// field that holds the electrons back): every trial gets the size of every
// ray lost, as its note says, and the search goes on to its end instead of
// stopping at the first trial.
TEST(CathodeRuns2D, FocusTrialOfACathodeThatDoesNotEmitGetsTheLostSize) {
  Run2D run;
  run.trace_rays();
  std::string text = replaced(fixture_text("child_gap.dat"), "1000              anode voltage",
                              "-1000             anode voltage");
  text = replaced(text, "n     iterate to focus\n",
                  "ym     iterate to focus: mean distance\n"
                  "1      number of variable voltages\n"
                  "2 100.0    voltage number, excursion\n"
                  "s 0.0 0.9   given centre of the focus, r z\n"
                  "3      rays to be focussed\n"
                  "0.001 6   tolerance, largest number of iterations\n"
                  "2.0 2.0    maximum distance, penalty factor\n"
                  "0 0        voltage and angle constraints\n");
  ASSERT_TRUE(run.run(text)) << run.error();
  std::size_t notes = 0;
  for (std::size_t at = run.info.find("A high, artificial focus size will be returned"); at != std::string::npos;
       at = run.info.find("A high, artificial focus size will be returned", at + 1))
    ++notes;
  EXPECT_GE(notes, 3u) << run.info;
  EXPECT_EQ(run.state.run_loop->best_value, run2d::all_lost_focus_size(run.state));
}

// The run's charges after its last ordinary segment (where a
// space-charge-limited cathode puts its virtual segments) are cleared by the
// binding of the cathode set; the ordinary segments keep theirs.
TEST(CathodeRuns2D, VirtualSegmentChargesStartAtZero) {
  Run2D run;
  run2d::RunLoop2D& loop = *run.state.run_loop;
  run2d::bind_program_sources(run.state, loop);
  ASSERT_TRUE(loop.sources.clear_virtual_charges);
  std::vector<double>& q = run.state.segment_charges;
  for (const int n : {0, 7, static_cast<int>(q.size()) - 1}) {
    SCOPED_TRACE(n);
    run.state.geometry.segment_count = n;
    std::fill(q.begin(), q.end(), 0.5);
    loop.sources.clear_virtual_charges(run.session);
    for (std::size_t i = 1; i < q.size(); ++i) ASSERT_EQ(q[i], static_cast<int>(i) <= n ? 0.5 : 0.0) << i;
  }
}

}  // namespace
}  // namespace tyx::run2d_testing
