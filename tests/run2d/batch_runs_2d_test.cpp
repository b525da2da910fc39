// Whole batch runs of the built tyx2d on small fixtures, checked against
// closed forms: electrons in a wide parallel-plate capacitor (ray headers,
// step lines, the Ray coordinates file and the energy gained), ions in a
// spherical analyser (the crossing lines and the summary at the first test
// line against the Kepler ellipse), and the potentials-and-fields output of
// coaxial cylinders and concentric spheres; a run naming a missing magnetic
// grid file.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/run2d/run2d_harness.hpp"
#include "tests/support/program_run.hpp"
#include "tests/support/text_lines.hpp"

namespace tyx::run2d_testing {
namespace {

using tyx::testing::lines_of;

constexpr double kPi = 3.14159265358979323846;

// One batch run of tyx2d on `text`, written as `name` into a fresh working
// directory; the files the run leaves are read from `dir` afterwards.
struct BatchRun2D {
  BatchRun2D(const std::string& name, const std::string& text,
             const std::vector<std::pair<std::string, std::string>>& other_files = {}) {
    make_file(dir.file(name), text);
    for (const auto& [file, contents] : other_files) make_file(dir.file(file), contents);
    const std::filesystem::path old = std::filesystem::current_path();
    std::filesystem::current_path(dir.path);
    code = tyx::testing::run_tyx2d(name);
    std::filesystem::current_path(old);
  }
  std::string text(const std::string& name) const { return file_text(dir.file(name)); }
  bool exists(const std::string& name) const { return std::filesystem::exists(dir.file(name)); }

  ScratchDir dir;
  int code = -1;
};

std::vector<double> numbers_of(const std::string& line) {
  std::istringstream in(line);
  std::vector<double> values;
  double v = 0.0;
  while (in >> v) values.push_back(v);
  return values;
}

// The 8-byte reals of a binary file.
std::vector<double> reals_of(const std::string& bytes) {
  std::vector<double> values(bytes.size() / sizeof(double));
  std::memcpy(values.data(), bytes.data(), values.size() * sizeof(double));
  return values;
}

// Kinetic energy (eV) of an electron of speed squared `s2` (m/s squared),
// with the program's electron mass, elementary charge and speed of light.
double electron_energy(double s2) {
  const double m = 9.109534e-31, c = 299790000.0, e = 1.602189e-19;
  return m * c * c * (1.0 / std::sqrt(1.0 - s2 / (c * c)) - 1.0) / e;
}

// Discs of radius 100 mm at z = 0 (0 V) and z = 10 mm (100 V): between
// them, near the axis, the field is uniform, V = 10 z (V, mm). Two
// electrons start just above the 0 V plate and hit the other one with the
// energy E0 + 100 eV.
TEST(BatchRuns2D, ParallelPlatesTwoRaysHeadersStepLinesAndRayCoordinates) {
  const BatchRun2D run("plates.dat", fixture_text("parallel_plates.dat"));
  ASSERT_EQ(run.code, 0) << run.text("stderr.txt");
  const std::vector<std::string> out = lines_of(run.text("plates.out"));

  // The ray output file: per ray the header, its column line, the start line
  // and the step lines marked '*' (printing level a), then the hit.
  struct PrintedRay {
    std::vector<std::vector<double>> points;
    std::vector<double> hit;
  };
  std::vector<PrintedRay> printed;
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (out[i].rfind("Ray number", 0) != 0) continue;
    EXPECT_EQ(out[i], "Ray number   " + std::to_string(printed.size() + 1));
    ASSERT_LT(i + 1, out.size());
    EXPECT_EQ(out[i + 1],
              "    r(mm)        z(mm)        vr(m/s)      vz(m/s)     energy(eV)   potential    time(ms)");
    PrintedRay ray;
    std::size_t j = i + 2;
    for (; j < out.size() && out[j].rfind('*', 0) == 0; ++j) ray.points.push_back(numbers_of(out[j].substr(1)));
    ASSERT_LT(j + 1, out.size());
    EXPECT_EQ(out[j], "Ray   " + std::to_string(printed.size() + 1) +
                          " is stopped because it has hit an electrode at (r,z)=");
    ray.hit = numbers_of(out[j + 1]);
    printed.push_back(ray);
  }
  ASSERT_EQ(printed.size(), 2u) << run.text("plates.out");
  const double E0[2] = {10.0, 20.0};
  const double r0[2] = {1.0, 2.0};
  for (std::size_t k = 0; k < 2; ++k) {
    const PrintedRay& ray = printed[k];
    ASSERT_GE(ray.points.size(), 3u);
    for (const auto& p : ray.points) ASSERT_EQ(p.size(), 7u);
    EXPECT_NEAR(ray.points.front()[0], r0[k], 1e-12);
    EXPECT_NEAR(ray.points.front()[4], E0[k], 1e-12);
    ASSERT_EQ(ray.hit.size(), 2u);
    EXPECT_NEAR(ray.hit[1], 10.0, 1e-4);
    EXPECT_NEAR(ray.points.back()[1], 10.0, 1e-4);
  }
  // The first ray starts along the axis of the discs and stays at r = 1.
  EXPECT_NEAR(printed[0].hit[0], 1.0, 1e-3);

  // The Ray coordinates file: per ray 1e8, the 7 values of the start and of
  // every step, 1e9; then 1e10 and the ray count + 0.1.
  const std::vector<double> yzz = reals_of(run.text("plates.yzz"));
  std::size_t at = 0;
  for (std::size_t k = 0; k < 2; ++k) {
    ASSERT_LT(at, yzz.size());
    ASSERT_EQ(yzz[at], 1.0e8) << k;
    ++at;
    const std::vector<std::vector<double>>& points = printed[k].points;
    const double z0 = yzz[at + 1];
    for (std::size_t n = 0; n < points.size(); ++n, at += 7) {
      ASSERT_LE(at + 7, yzz.size());
      const double* p = &yzz[at];
      // The printed lines are these points to six digits.
      for (std::size_t v = 0; v < 7; ++v)
        EXPECT_NEAR(points[n][v], p[v], 6e-6 * std::fabs(p[v]) + 1e-300) << k << " " << n << " " << v;
      const double s2 = p[2] * p[2] + p[3] * p[3];
      // The energy from the integrated speed agrees with the energy from
      // the potential (the step inaccuracy is 1e-7) ...
      EXPECT_NEAR(electron_energy(s2) / p[4], 1.0, 1e-6) << k << " " << n;
      // ... and the potential is the uniform field's, so that the energy is
      // E0 + 10 (z - z0) eV.
      if (n + 1 < points.size()) {
        EXPECT_NEAR(p[4], E0[k] + 10.0 * (p[1] - z0), 1e-6 * p[4]) << k << " " << n;
      }
    }
    // The hit on the 100 V plate: E0 + qV. Its values are interpolated
    // through the last step, which ends beyond the plate where the field
    // turns, so they hold to 1e-3 rather than to the step inaccuracy.
    EXPECT_NEAR(yzz[at - 7 + 1], 10.0, 1e-9) << k;
    EXPECT_NEAR(yzz[at - 7 + 4], E0[k] + 100.0, 1e-3 * (E0[k] + 100.0)) << k;
    ASSERT_LT(at, yzz.size());
    EXPECT_EQ(yzz[at], 1.0e9) << k;
    ++at;
  }
  // The run's beam section follows: no ray crossed the first test line
  // before the plate, so it holds no points (0.1, then the line's four
  // values).
  ASSERT_EQ(yzz.size(), at + 2 + 5);
  EXPECT_EQ(yzz[at], 1.0e10);
  EXPECT_EQ(yzz[at + 1], 2.1);
  EXPECT_EQ(yzz[at + 2], 0.1);
}

// Ions of mass 100 in the 1/R field between charged concentric spheres
// (50 mm at -200 V, 150 mm at 0 V), started on the axis 100 mm from the
// centre with the circular-orbit energy 75 eV at a = 0, 5 and 10 degrees to
// the tangent. Their Kepler ellipse (semi-major axis r0, the start point at
// the end of the minor axis) crosses the axis opposite the start at
// r1 = r0 / (2 / cos^2 a - 1), with the speed v1^2 = v0^2 (2 r0 / r1 - 1)
// and at the angle b to the tangent with r0 v0 cos a = r1 v1 cos b; with
// a = 0 it takes half the period, pi r0 / v0.
TEST(BatchRuns2D, SphericalAnalyserCrossingLinesAndFirstPlaneSummary) {
  const double r0 = 100.0, E0 = 75.0;
  const double degrees[3] = {0.0, 5.0, 10.0};
  std::ostringstream rays;
  rays.precision(17);
  for (const double d : degrees)
    rays << "1e-6 -100 " << std::cos(d * kPi / 180.0) << " " << std::sin(d * kPi / 180.0)
         << " 75 0         r,z,vr,vz,eV,I\n";
  std::string text = replaced(fixture_text("spherical_analyser.dat"), "1e-6 -100 1 0 75 0         r,z,vr,vz,eV,I\n",
                              rays.str());
  text = replaced(text, "n    'n/p/m/a' for 'nearlyzero", "p    'n/p/m/a' for 'nearlyzero");
  const BatchRun2D run("analyser.dat", text);
  ASSERT_EQ(run.code, 0) << run.text("stderr.txt");
  const std::vector<std::string> out = lines_of(run.text("analyser.out"));

  std::vector<std::vector<double>> crossings;
  std::vector<std::vector<double>> summary;
  for (std::size_t i = 0; i + 1 < out.size(); ++i) {
    if (out[i] == "At test plane  1.0000E+00*r + 0.0000E+00*z= 0.0000E+00, crossing number  1:")
      crossings.push_back(numbers_of(out[i + 1]));
    if (out[i] == "Summary information on rays at 1st test plane:") {
      ASSERT_LT(i + 2, out.size());
      EXPECT_EQ(out[i + 1], " Initial:                                     Final:");
      EXPECT_EQ(out[i + 2],
                "    r          z     angle to r     energy       r           z            angle to r     time");
      for (std::size_t j = i + 3; j < out.size() && !numbers_of(out[j]).empty(); ++j)
        summary.push_back(numbers_of(out[j]));
    }
  }
  ASSERT_EQ(crossings.size(), 3u) << run.text("analyser.out");
  ASSERT_EQ(summary.size(), 3u) << run.text("analyser.out");
  for (std::size_t k = 0; k < 3; ++k) {
    const double a = degrees[k] * kPi / 180.0;
    const double r1 = r0 / (2.0 / std::pow(std::cos(a), 2) - 1.0);
    const double speed_ratio = std::sqrt(2.0 * r0 / r1 - 1.0);
    const double b = std::acos(r0 * std::cos(a) / (r1 * speed_ratio));
    const std::vector<double>& c = crossings[k];
    ASSERT_EQ(c.size(), 7u) << k;
    EXPECT_NEAR(c[0], 0.0, 1e-9) << k;
    EXPECT_NEAR(c[1], r1, 2e-6 * r0) << k;
    EXPECT_NEAR(c[4], E0 * speed_ratio * speed_ratio, 1e-5 * E0) << k;
    EXPECT_NEAR(std::remainder(std::atan2(c[3], c[2]) - (kPi - b), 2.0 * kPi), 0.0, 1e-5) << k;
    // The summary row: r, z, angle to r and energy of the start, then r, z,
    // angle to r and time at the line.
    const std::vector<double>& s = summary[k];
    ASSERT_EQ(s.size(), 8u) << k;
    EXPECT_NEAR(s[1], -r0, 1e-9) << k;
    EXPECT_NEAR(s[2], a, 1e-3) << k;
    EXPECT_NEAR(s[3], E0, 1e-9) << k;
    EXPECT_NEAR(s[4], 0.0, 1e-9) << k;
    EXPECT_NEAR(s[5], r1, 2e-6 * r0) << k;
    EXPECT_NEAR(s[6], kPi - b, 1e-5) << k;
    EXPECT_NEAR(s[7], c[6], 1e-5 * c[6]) << k;
  }
  // Half the period of the circular orbit, in ms.
  const double mass = 100.0 * 1822.858 * 9.109534e-31;
  const double speed = std::sqrt(2.0 * E0 * 1.602189e-19 / mass);
  EXPECT_NEAR(summary[0][7], kPi * r0 / speed, 1e-5 * kPi * r0 / speed);
}

// The rows of numbers after the first line that begins with `heading`.
std::vector<std::vector<double>> table_after(const std::vector<std::string>& lines, const std::string& heading) {
  std::vector<std::vector<double>> rows;
  std::size_t i = 0;
  while (i < lines.size() && lines[i].rfind(heading, 0) != 0) ++i;
  for (++i; i < lines.size(); ++i) {
    std::vector<double> row = numbers_of(lines[i]);
    if (row.empty()) break;
    rows.push_back(row);
  }
  return rows;
}

// A step-length region after the step-length line (letter z in column 18,
// one region): between z = 4 and 6 mm the steps of the plates' electrons
// are at most 0.1 mm long (the limit holds at the start of a step, so a
// step grows by the speed gained in it, well below 1 %), elsewhere up to
// 1 mm.
TEST(BatchRuns2D, StepRegionLinesLimitTheStepsInTheirRange) {
  const std::string text = replaced(fixture_text("parallel_plates.dat"), "1 0              =max step,int pts\n",
                                    "1 0              z1   max step, int pts, one z region\n"
                                    "4.0 6.0 0.1      from z = 4 to 6 mm steps of 0.1 mm at most\n");
  const BatchRun2D run("plates.dat", text);
  ASSERT_EQ(run.code, 0) << run.text("stderr.txt");
  EXPECT_NE(run.text("plates.out").find("The range(s) of z and the new value(s) are:"), std::string::npos);
  const std::vector<double> yzz = reals_of(run.text("plates.yzz"));
  int short_steps = 0, long_steps = 0;
  for (std::size_t at = 0; at < yzz.size() && yzz[at] == 1.0e8;) {
    std::size_t p = at + 1;
    for (; p + 7 < yzz.size() && yzz[p + 7] != 1.0e9; p += 7) {
      const double step = std::hypot(yzz[p + 7] - yzz[p], yzz[p + 8] - yzz[p + 1]);
      if (yzz[p + 1] >= 4.0 && yzz[p + 1] < 6.0) {
        EXPECT_LT(step, 0.1 * 1.01) << yzz[p + 1];
        ++short_steps;
      } else if (step > 0.5) {
        ++long_steps;
      }
    }
    at = p + 8;
  }
  // The rays enter the region in a long step and cross the rest of it in
  // steps of 0.1 mm: more than 10 each.
  EXPECT_GE(short_steps, 20);
  EXPECT_GE(long_steps, 6);
}

// The lines after the "Ray   k is stopped" line and its hit line.
std::vector<std::string> lines_after_stop(const std::vector<std::string>& out, int k, std::size_t count) {
  const std::string stop = "Ray   " + std::to_string(k) + " is stopped";
  for (std::size_t i = 0; i < out.size(); ++i)
    if (out[i].rfind(stop, 0) == 0 && i + 2 + count <= out.size())
      return {out.begin() + static_cast<long>(i + 2), out.begin() + static_cast<long>(i + 2 + count)};
  return {};
}

// 'x' in column 4 of the ray printing-level line: each ray's end gives the
// least and greatest r, z, vr and vz of its points. The first electron runs
// along z = from 1e-4 to the plate at 10 mm, its speed growing from that of
// 10 eV to that of 110 eV (the information box, which a batch run writes
// to its standard output); with the title option "nhc" the ray output file
// gets the numbers alone, separated by commas.
TEST(BatchRuns2D, ExtremesOfTheRaysAtTheirEnds) {
  const double c = 299790000.0;
  auto speed = [c](double eV) {
    const double gamma = 1.0 + eV / (9.109534e-31 * c * c / 1.602189e-19);
    return c * std::sqrt(1.0 - 1.0 / (gamma * gamma));
  };
  for (const bool bare : {false, true}) {
    std::string text = replaced(fixture_text("parallel_plates.dat"), "a    'n/p/m/a' for", "p  x 'n/p/m/a' for");
    if (bare) text = "nhc " + text;
    const BatchRun2D run("plates.dat", text);
    ASSERT_EQ(run.code, 0) << run.text("stderr.txt");
    const std::vector<std::string> out = lines_of(run.text("plates.out"));
    const std::vector<std::string> lines = lines_after_stop(lines_of(run.text("stdout.txt")), 1, 4);
    ASSERT_EQ(lines.size(), 4u) << run.text("stdout.txt");
    const char* names[4] = {"r ", "z ", "vr", "vz"};
    std::vector<std::vector<double>> values;
    for (std::size_t q = 0; q < 4; ++q) {
      const std::string head = std::string("Minimum and maximum ") + names[q];
      ASSERT_EQ(lines[q].rfind(head, 0), 0u) << lines[q];
      values.push_back(numbers_of(lines[q].substr(head.size())));
      ASSERT_EQ(values.back().size(), 2u) << lines[q];
    }
    EXPECT_DOUBLE_EQ(values[0][0], 1.0);
    EXPECT_DOUBLE_EQ(values[0][1], 1.0);
    EXPECT_DOUBLE_EQ(values[1][0], 1.0e-4);
    EXPECT_NEAR(values[1][1], 10.0, 1e-3);
    EXPECT_NEAR(values[2][0], 0.0, 1e-1);
    EXPECT_NEAR(values[3][0], speed(10.0), 1e-4 * speed(10.0));
    EXPECT_NEAR(values[3][1], speed(110.0), 1e-3 * speed(110.0));
    // The ray output file: the worded lines, or the bare comma pairs.
    if (!bare) {
      const std::vector<std::string> file_lines = lines_after_stop(out, 1, 4);
      EXPECT_EQ(file_lines, lines);
    } else {
      // Headers off: no stop words, the hit point, then four pairs.
      std::size_t hit = 0;
      while (hit < out.size() && out[hit] != "   1.0000E+00   1.0000E+01") ++hit;
      ASSERT_LT(hit + 4, out.size()) << run.text("plates.out");
      for (std::size_t q = 0; q < 4; ++q) {
        const std::string& line = out[hit + 1 + q];
        ASSERT_EQ(line.size(), 23u) << line;
        EXPECT_EQ(line[11], ',') << line;
        std::string spaced = line;
        spaced[11] = ' ';
        EXPECT_EQ(numbers_of(spaced), values[q]) << line;
      }
    }
  }
}

// Printing level N with two test lines: one record per ray and line, each
// beginning with the ray number and the line's code: 1 for the crossing of
// z = 5 (energy E0 + 50 eV less the start potential), -2 with the hit point
// for the line z = 20 beyond the plate.
TEST(BatchRuns2D, NumberedCrossingRecordsAtPrintingLevelN) {
  std::string text = replaced(fixture_text("parallel_plates.dat"), "a    'n/p/m/a' for", "N    'n/p/m/a' for");
  text = replaced(text, "0         number of test planes\n",
                  "2         number of test planes\n0 1 5       a,b,c: z = 5\n0 1 20      a,b,c: z = 20\n");
  const BatchRun2D run("plates.dat", text);
  ASSERT_EQ(run.code, 0) << run.text("stderr.txt");
  const auto rows = table_after(lines_of(run.text("plates.out")), "    1         0.000000    2       100.000000");
  ASSERT_EQ(rows.size(), 4u) << run.text("plates.out");
  const double E0[2] = {10.0, 20.0};
  for (std::size_t k = 0; k < 2; ++k) {
    const auto& crossing = rows[2 * k];
    const auto& hit = rows[2 * k + 1];
    ASSERT_EQ(crossing.size(), 9u);
    ASSERT_EQ(hit.size(), 9u);
    EXPECT_EQ(crossing[0], static_cast<double>(k + 1));
    EXPECT_EQ(crossing[1], 1.0);
    EXPECT_EQ(hit[0], static_cast<double>(k + 1));
    EXPECT_EQ(hit[1], -2.0);
    EXPECT_NEAR(crossing[3], 5.0, 1e-6);
    EXPECT_NEAR(crossing[6], E0[k] + 50.0 - 1e-3, 1e-4);
    EXPECT_NEAR(std::hypot(crossing[4], crossing[5]), 1.0, 1e-6);
    EXPECT_NEAR(hit[3], 10.0, 1e-6);
    EXPECT_NEAR(hit[6], E0[k] + 100.0, 1e-3 * (E0[k] + 100.0));
  }
  EXPECT_NEAR(rows[0][2], 1.0, 1e-3);
}

// The lines of ray 1 after its header and column line, up to its stop line.
std::vector<std::string> ray_one_lines(const std::vector<std::string>& out) {
  std::vector<std::string> lines;
  std::size_t i = 0;
  while (i < out.size() && out[i] != "Ray number   1") ++i;
  for (i += 2; i < out.size() && out[i].rfind("Ray   1 is stopped", 0) != 0; ++i) lines.push_back(out[i]);
  return lines;
}

// Three points interpolated inside every step (the step-length line's
// second number) at printing level a: after its start line a ray of m steps
// has m (3 + 1) lines, every fourth the accurate step end marked '*' as in
// the Ray coordinates file, the others blank-marked points at times that
// divide their step into four; they follow the uniform field's law
// E = E0 + 10 (z - z0) eV on the line r = 1. At printing level f every
// accurate line is followed by the field there, (0, -10) V/mm between the
// plates.
TEST(BatchRuns2D, InterpolatedStepPointsAndTheFieldLines) {
  std::string text = replaced(fixture_text("parallel_plates.dat"), "1 0              =max step,int pts",
                              "2 3              =max step,int pts");
  text = replaced(text, "2.0 1e-4 1 1 20 0          r,z,vr,vz,eV,I\n", "");
  const BatchRun2D run("plates.dat", text);
  ASSERT_EQ(run.code, 0) << run.text("stderr.txt");
  const std::vector<std::string> lines = ray_one_lines(lines_of(run.text("plates.out")));
  const std::vector<double> yzz = reals_of(run.text("plates.yzz"));
  ASSERT_GE(yzz.size(), 1u + 7u * 3u);
  // 1e8, the points, 1e9, 1e10, the count, and the beam section of no
  // points (0.1 and the line's four values).
  const std::size_t points = (yzz.size() - 4 - 5) / 7;
  ASSERT_EQ(yzz.size(), 4 + 7 * points + 5);
  EXPECT_EQ(yzz[yzz.size() - 5], 0.1);
  ASSERT_EQ(lines.size(), 1 + (points - 1) * 4) << run.text("plates.out");
  const double z0 = yzz[2];
  for (std::size_t i = 0; i < lines.size(); ++i) {
    ASSERT_FALSE(lines[i].empty());
    const std::vector<double> p = numbers_of(lines[i].substr(1));
    ASSERT_EQ(p.size(), 7u) << lines[i];
    EXPECT_EQ(lines[i][0], i % 4 == 0 ? '*' : ' ') << i;
    EXPECT_NEAR(p[0], 1.0, 1e-4) << i;
    // (The hit point on the plate is interpolated across the turn of the
    // field there, as in the test of the plates above.)
    EXPECT_NEAR(p[4], 10.0 + 10.0 * (p[1] - z0), (i + 1 == lines.size() ? 1e-3 : 2e-4) * p[4]) << i;
    const std::size_t step = i / 4;
    if (i % 4 == 0) {
      for (std::size_t v = 0; v < 7; ++v)
        EXPECT_NEAR(p[v], yzz[1 + 7 * step + v], 6e-6 * std::fabs(yzz[1 + 7 * step + v])) << i << " " << v;
    } else {
      const double t0 = yzz[1 + 7 * step + 6], t1 = yzz[1 + 7 * (step + 1) + 6];
      EXPECT_NEAR(p[6], t0 + (t1 - t0) * static_cast<double>(i % 4) / 4.0, 6e-6 * t1) << i;
    }
  }

  const BatchRun2D full("plates.dat", replaced(text, "a    'n/p/m/a' for", "f    'n/p/m/a' for"));
  ASSERT_EQ(full.code, 0) << full.text("stderr.txt");
  const std::vector<std::string> with_fields = ray_one_lines(lines_of(full.text("plates.out")));
  ASSERT_EQ(with_fields.size(), lines.size() + points) << full.text("plates.out");
  std::size_t field_lines = 0;
  for (std::size_t i = 0; i < with_fields.size(); ++i) {
    if (with_fields[i][0] != '*') continue;
    ASSERT_LT(i + 1, with_fields.size());
    const std::vector<double> e = numbers_of(with_fields[i + 1]);
    ASSERT_EQ(e.size(), 2u) << with_fields[i + 1];
    ++field_lines;
    if (field_lines == points) break;  // the hit point, on the plate itself
    EXPECT_NEAR(e[0], 0.0, 1e-3) << i;
    EXPECT_NEAR(e[1], -10.0, 1e-3) << i;
  }
  EXPECT_EQ(field_lines, points);
}

// parallel_plates.dat (or text made from it) with variable particles: the
// particle line "va" and, for its two ray lines, `rays`, whose lines end with
// each ray's charge and mass numbers.
std::string plates_with_variable_particles(std::string text, const std::string& rays) {
  text = replaced(text, "el      'el' for electron; or 'co' or 'va' for other particles", "va      variable particles");
  return replaced(text, "1.0 1e-4 0 1 10 0          r,z,vr,vz,eV,I\n2.0 1e-4 1 1 20 0          r,z,vr,vz,eV,I\n",
                  rays);
}

// Variable particles ("va"): each ray line ends with its charge and mass
// numbers, which the records of printing level N carry before the current.
// The electron reaches z = 5 with E0 + 50 eV and hits the 100 V plate; the
// proton of 20 eV turns back at z = 2 mm and hits the 0 V plate where it
// started, with its start energy (the start potential, 1e-3 V, given back).
// Each ray is traced with its own particle: rays side by side would have
// taken the proton's charge and mass for the electron too.
TEST(BatchRuns2D, VariableParticlesCarryTheirOwnChargeAndMass) {
  std::string text = replaced(fixture_text("parallel_plates.dat"), "a    'n/p/m/a' for", "N    'n/p/m/a' for");
  text = replaced(text, "0         number of test planes\n",
                  "2         number of test planes\n0 1 5       a,b,c: z = 5\n0 1 20      a,b,c: z = 20\n");
  text = plates_with_variable_particles(text, "1.0 1e-4 0 1 10 0 -1 0.000548579903  r,z,vr,vz,eV,I,q,m: an electron\n"
                                              "2.0 1e-4 0 1 20 0 1 1.00727646688    a proton\n");
  const BatchRun2D run("plates.dat", text);
  ASSERT_EQ(run.code, 0) << run.text("stderr.txt");
  const auto rows = table_after(lines_of(run.text("plates.out")), "    1         0.000000    2       100.000000");
  ASSERT_EQ(rows.size(), 4u) << run.text("plates.out");
  for (const auto& row : rows) ASSERT_EQ(row.size(), 11u);
  // The electron: the crossing of z = 5, then its hit on the far plate.
  EXPECT_EQ(rows[0][1], 1.0);
  EXPECT_NEAR(rows[0][3], 5.0, 1e-6);
  EXPECT_NEAR(rows[0][6], 10.0 + 50.0 - 1e-3, 1e-4);
  EXPECT_EQ(rows[1][1], -2.0);
  EXPECT_NEAR(rows[1][3], 10.0, 1e-6);
  EXPECT_NEAR(rows[1][6], 110.0, 1e-3 * 110.0);
  EXPECT_EQ(rows[0][8], -1.0);
  EXPECT_NEAR(rows[0][9], 0.000548579903, 1e-9);
  // The proton: neither line reached, both records its hit on the 0 V plate.
  for (const std::size_t i : {2u, 3u}) {
    EXPECT_EQ(rows[i][1], -static_cast<double>(i - 1));
    EXPECT_NEAR(rows[i][2], 2.0, 1e-6);
    EXPECT_NEAR(rows[i][3], 0.0, 1e-6);
    EXPECT_NEAR(rows[i][6], 20.0 + 1e-3, 1e-3 * 20.0);
    EXPECT_EQ(rows[i][8], 1.0);
    EXPECT_NEAR(rows[i][9], 1.00728, 1e-5);
  }
  // Its time of flight: up and back in the uniform field, 2 v0 / a.
  const double m = 1.00727646688 * 1822.858 * 9.109534e-31, q = 1.602189e-19;
  const double v0 = std::sqrt(2.0 * 20.0 * q / m), a = q * 10.0e3 / m;
  EXPECT_NEAR(rows[2][7], 1e3 * 2.0 * v0 / a, 1e-4 * 1e3 * 2.0 * v0 / a);
}

// The user scattering of deflex2 (letter S on the test-line count line):
// its foil fills z = 0 between plates at z = -5 (0 V) and 5 mm (100 V). A
// foil of transmission 0 absorbs both electrons in the step that crosses
// it: their last point is the first beyond the foil and they get no stop
// message. A foil of transmission 1 that turns no ray (its scale 0) moves
// each ray back to the foil and lets it on: both reach the far plate with
// E0 + 100 eV, the first after the time of flight of the uniform field,
// (v1 - v0) / a.
TEST(BatchRuns2D, UserScatteringAbsorbsOrPassesTheRaysAtTheFoil) {
  for (const bool passes : {false, true}) {
    const BatchRun2D run("foil_plates.dat", fixture_text("foil_plates.dat"),
                         {{"foil.dat", passes ? "0 1.0 0 1 1\n" : "0 0.0 1 1 1\n"}});
    ASSERT_EQ(run.code, 0) << run.text("stderr.txt") << run.text("stdout.txt");
    const std::string out = run.text("plates.out");
    const std::vector<double> yzz = reals_of(run.text("plates.yzz"));
    std::vector<std::vector<std::array<double, 7>>> rays;
    for (std::size_t at = 0; at < yzz.size() && yzz[at] == 1.0e8;) {
      rays.emplace_back();
      for (++at; at + 7 <= yzz.size() && yzz[at] != 1.0e9; at += 7) {
        std::array<double, 7> p{};
        std::copy(yzz.begin() + static_cast<long>(at), yzz.begin() + static_cast<long>(at + 7), p.begin());
        rays.back().push_back(p);
      }
      ++at;
    }
    ASSERT_EQ(rays.size(), 2u) << passes;
    const double E0[2] = {10.0, 20.0};
    for (std::size_t k = 0; k < 2; ++k) {
      const auto& points = rays[k];
      ASSERT_GE(points.size(), 3u);
      if (!passes) {
        for (std::size_t n = 0; n + 1 < points.size(); ++n) EXPECT_LT(points[n][1], 0.0) << k << " " << n;
        EXPECT_GT(points.back()[1], 0.0) << k;
        continue;
      }
      EXPECT_NEAR(points.back()[1], 5.0, 1e-9) << k;
      EXPECT_NEAR(points.back()[4], E0[k] + 100.0, 1e-3 * (E0[k] + 100.0)) << k;
    }
    EXPECT_EQ(out.find("is stopped because it has hit an electrode") != std::string::npos, passes) << out;
    if (passes) {
      const double m = 9.109534e-31, q = 1.602189e-19, a = q * 1.0e4 / m;
      const double flight = 1e3 * (std::sqrt(2.0 * 110.0 * q / m) - std::sqrt(2.0 * 10.0 * q / m)) / a;
      EXPECT_NEAR(rays[0].back()[6], flight, 1e-3 * flight);
    }
  }
}

// Coaxial cylinders, inner radius 2 mm at 100 V, outer 10 mm at 0 V, 200 mm
// long: across the gap at mid-length V = V0 ln(r2/r) / ln(r2/r1) and
// |E| = V0 / (r ln(r2/r1)), radial.
TEST(BatchRuns2D, CoaxialLineRequestFollowsTheLogarithmicLaw) {
  const BatchRun2D run("coax.dat", fixture_text("coax.dat") +
                                       "y y n      potentials and fields along a line\n"
                                       "2.5 0.0    first point\n"
                                       "9.5 0.0    second point\n"
                                       "15         number of points\n"
                                       "0.0001     inaccuracy\n"
                                       "n n n\n"
                                       "no ray information\n");
  ASSERT_EQ(run.code, 0) << run.text("stderr.txt");
  const auto rows = table_after(lines_of(run.text("coax.out")), "     r         z          potential");
  ASSERT_EQ(rows.size(), 15u) << run.text("coax.out");
  const double V0 = 100.0, r1 = 2.0, r2 = 10.0;
  for (const auto& row : rows) {
    ASSERT_EQ(row.size(), 6u);
    const double r = row[0];
    const double E = V0 / (r * std::log(r2 / r1));
    EXPECT_NEAR(row[1], 0.0, 1e-12);
    EXPECT_NEAR(row[2], V0 * std::log(r2 / r) / std::log(r2 / r1), 1e-3 * V0) << r;
    EXPECT_NEAR(row[3], E, 1e-3 * E) << r;
    EXPECT_NEAR(row[4], 0.0, 1e-3 * E) << r;
    EXPECT_NEAR(row[5], E, 1e-3 * E) << r;
  }
}

// Concentric spheres, 5 mm at 1 V and 10 mm at 0 V, finely divided and
// solved to 1e-7: on the axis V = c (1/z - 1/r2) with c = 1 / (1/r1 - 1/r2)
// (metres), dV/dz = -c/z^2, d2V/dz2 = 2c/z^3, d3V/dz3 = -6c/z^4. The second
// and third derivatives are checked where their 7-point rules apply.
TEST(BatchRuns2D, ConcentricSpheresAxialDerivativesMatchTheClosedForm) {
  const BatchRun2D run("spheres_axial.dat", fixture_text("spheres_axial.dat"));
  ASSERT_EQ(run.code, 0) << run.text("stderr.txt");
  const auto rows = table_after(lines_of(run.text("spheres_axial.out")), "7-point differentiation is used");
  ASSERT_EQ(rows.size(), 61u) << run.text("spheres_axial.out");
  const double c = 1.0 / (1.0 / 0.005 - 1.0 / 0.010);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    ASSERT_EQ(rows[i].size(), 5u);
    const double z = rows[i][0];
    EXPECT_NEAR(z, 0.006 + 0.00005 * static_cast<double>(i), 1e-12);
    EXPECT_NEAR(rows[i][1], c * (1.0 / z - 100.0), 1e-5) << z;
    EXPECT_NEAR(rows[i][2] / (-c / (z * z)), 1.0, 1e-5) << z;
    if (i >= 3 && i + 3 < rows.size()) {
      EXPECT_NEAR(rows[i][3] / (2.0 * c / (z * z * z)), 1.0, 1e-5) << z;
    }
    if (i >= 6 && i + 6 < rows.size()) {
      EXPECT_NEAR(rows[i][4] / (-6.0 * c / (z * z * z * z)), 1.0, 1e-5) << z;
    }
  }
}

// A magnetic item that names a grid file that is not there: the run stops
// with the file's name and exit code 1, and the grid file is not made.
TEST(BatchRuns2D, MissingMagneticGridFileEndsWithExitCode1) {
  const std::string text = replaced(fixture_text("coax.dat") + "n n n      no more potentials and fields\nno ray information\n",
                                    "n          no more magnetic fields\n",
                                    "x          magnetic field from a grid file\n"
                                    "field.grd  the grid file\n"
                                    "n          no more magnetic fields\n");
  const BatchRun2D run("coax.dat", text);
  EXPECT_EQ(run.code, 1);
  EXPECT_NE((run.text("stdout.txt") + run.text("stderr.txt")).find("The program calls the file named"),
            std::string::npos)
      << run.text("stdout.txt") << run.text("stderr.txt");
  EXPECT_FALSE(run.exists("field.grd"));
}

// The magnetic grid of an 'x' item in the field output: a 2 x 2 grid of
// spacing 20 mm from (0, -10), Br = 0.001 r and Bz = 0.1 + 0.01 r (T, r in
// mm) at its corners, interpolated bilinearly, so exact along a line. A
// user-supplied item 'o' whose first value is 10 reads the same grid as a
// complete grid: with both items the field is twice the grid's.
TEST(BatchRuns2D, MagneticGridAndUserSuppliedItemsInTheFieldOutput) {
  for (const bool user_item : {false, true}) {
    std::string items =
        "x          magnetic field from a grid file\n"
        "field.grd  the grid file\n";
    if (user_item) items += "o          user-supplied field: a complete grid\n10 0 1 0 0 0\n0 0 0 0 0 0\n";
    const std::string text = replaced(fixture_text("coax.dat"), "n          no more magnetic fields\n",
                                      items + "n          no more magnetic fields\n") +
                             "n n y      magnetic field along a line\n"
                             "1.0 0.0    first point\n"
                             "9.0 0.0    second point\n"
                             "5          number of points\n"
                             "n n n\n"
                             "no ray information\n";
    const BatchRun2D run("coax.dat", text, {{"field.grd", "2 2\n-10.0 20.0\n0.0 0.1\n0.0 0.1\n0.02 0.3\n0.02 0.3\n"}});
    ASSERT_EQ(run.code, 0) << run.text("stderr.txt") << run.text("stdout.txt");
    const auto rows = table_after(lines_of(run.text("coax.out")), "    r           z              br");
    ASSERT_EQ(rows.size(), 5u) << run.text("coax.out");
    const double f = user_item ? 2.0 : 1.0;
    for (const auto& row : rows) {
      ASSERT_EQ(row.size(), 5u);
      const double r = row[0];
      EXPECT_NEAR(row[2], f * 0.001 * r, 1e-9) << r;
      EXPECT_NEAR(row[3], f * (0.1 + 0.01 * r), 1e-7) << r;
    }
  }
}

// Secondaries in a batch run take the settings of their lines: a 10 eV
// electron hits the 100 V plate and goes on as a 5 eV secondary (energy
// letter c), along the normal back into the gap (n) or by the Lambert law
// (r, the ray then non-meridional with its header), at printing level p
// the collision's point lines.
TEST(BatchRuns2D, SecondariesTakeTheirLinesEnergyAndDirection) {
  // The Lambert law's line begins with the seed of its random numbers.
  for (const char* direction : {"n", "r"}) {
    const std::string numbers = std::string(direction) == "r" ? "c 7 1 5 2   seed, " : "c 1 5 2   ";
    std::string text = replaced(fixture_text("parallel_plates.dat"), "y     electrode crossing, secondaries\n",
                                std::string("s     secondaries\n") + direction + numbers +
                                    "min energy, energy, factor\nx\n");
    text = replaced(text, "a    'n/p/m/a'", "p    'n/p/m/a'");
    const BatchRun2D run("plates.dat", text);
    ASSERT_EQ(run.code, 0) << run.text("stderr.txt");
    const std::vector<std::string> out = lines_of(run.text("plates.out"));
    const auto collision = std::find_if(out.begin(), out.end(), [](const std::string& l) {
      return l.rfind("Current after collision", 0) == 0;
    });
    ASSERT_NE(collision, out.end()) << direction << run.text("plates.out");
    ASSERT_NE(collision + 1, out.end());
    const std::vector<double> start = numbers_of(*(collision + 1));
    ASSERT_EQ(start.size(), 7u) << *(collision + 1);
    EXPECT_NEAR(start[1], 10.0, 1e-4) << direction << " on the plate";
    EXPECT_NEAR(start[4], 5.0, 1e-12) << direction;
    EXPECT_LT(start[3], 0.0) << direction << " back into the gap";
    const bool lambert = std::string(direction) == "r";
    EXPECT_EQ(std::find(out.begin(), out.end(), "Lambert angular distribution, so non-meridional parameters used:") !=
                  out.end(),
              lambert)
        << direction;
  }
}

// Secondaries of their own mass and charge (crossing letter S) are refused
// with electrons of variable mass ("va"), once the particle line is read and
// before any ray is traced; secondaries of the primaries' kind (s) with "va",
// and S with another particle, run.
TEST(BatchRuns2D, SecondariesOfTheirOwnKindAreRefusedWithVariableParticles) {
  struct Case {
    const char* crossing;
    const char* particle;
    int code;
  };
  const std::string refusal =
      "The variable mass option is not allowed if the mass and charge\n"
      "of the secondaries are different from those of the primaries.";
  for (const Case& c : {Case{"S", "va", 1}, Case{"s", "va", 0}, Case{"S", "el", 0}}) {
    SCOPED_TRACE(std::string(c.crossing) + " " + c.particle);
    const bool own_kind = std::string(c.crossing) == "S";
    std::string text = replaced(fixture_text("parallel_plates.dat"), "y     electrode crossing, secondaries\n",
                                std::string(c.crossing) + "     secondaries\nnc 1 5 2   min energy, energy, factor\nx\n" +
                                    (own_kind ? "-1 0.000548579903   charge number, atomic mass\n" : ""));
    text = replaced(text, "1e-7 1e-7 fractional inaccuracies", "1e-4 1e-4 fractional inaccuracies");
    if (std::string(c.particle) == "va") {
      text = plates_with_variable_particles(text, "1.0 1e-4 0 1 10 0 -1 0.000548579903  r,z,vr,vz,eV,I,q,m\n"
                                                  "2.0 1e-4 1 1 20 0 -1 0.000548579903  r,z,vr,vz,eV,I,q,m\n");
    }
    const BatchRun2D run("plates.dat", text);
    EXPECT_EQ(run.code, c.code) << run.text("stderr.txt");
    const std::string out = run.text("plates.out");
    EXPECT_EQ(out.find(refusal) != std::string::npos, c.code == 1) << out;
    EXPECT_EQ(run.text("stderr.txt").find(refusal) != std::string::npos, c.code == 1);
    EXPECT_EQ(out.find("Ray number") == std::string::npos, c.code == 1);
  }
}

}  // namespace
}  // namespace tyx::run2d_testing
