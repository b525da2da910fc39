// Rays of tyx2d through time-dependent voltages, as a user's batch run
// traces them, against the closed form of motion in a uniform field
// E0 sin(w t + p) across the path (tests/data/run2d/oscillating_strips_xz.dat,
// oscillating_discs_rz.dat): one of two plates 4 mm apart is at 0 V plus
// 0.05 V sin(2 pi t / 1e-4 ms + 0.7) ('s', or the same wave from the
// time-dependence plug-in clock2d, 't'), the other at 0 V; a 100 eV
// electron starts midway along the plates at its start time t0 (the last
// value of its ray line) and crosses a test line 120 mm (the discs: 60 mm)
// on. Between long plates the field is uniform, -U(t) / 4 mm, so with
// kappa = (e / gamma m) 0.05 V / 4 mm the transverse motion is
//   v(t) = -kappa / w (cos(w t + p) - cos(w t0 + p)),
//   x(t) = x0 + kappa / w^2 (sin(w t0 + p) - sin(w t + p)) + kappa / w cos(w t0 + p) (t - t0),
// and the ray keeps its speed along the plates (gamma changes by 1e-8). The
// deflection (0.40 mm, 0.11 mm) and the transverse speed at the line must be
// those within 1e-4 of them; a static trace gives neither.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "common/constants.hpp"
#include "tests/run2d/run2d_harness.hpp"

namespace tyx::run2d_testing {
namespace {

// The program's particle constants.
constexpr double q_over_m = 1.758805e11;

// The start speed of a 100 eV electron as the program forms it (exact for
// relativistic energies).
double start_speed(double E) {
  const double s0 = std::sqrt(2.0 * elementary_charge * E / electron_mass);
  const double k = E * elementary_charge / (electron_mass * speed_of_light_squared);
  return s0 * std::sqrt(1.0 + k / 2.0) / (1.0 + k);
}

struct Motion {
  double x = 0.0, v = 0.0;  // transverse position (mm) and speed (m/s) at the line
};

// The closed form above for a ray from x0 at t0 across `path` mm to the
// line; `two_pi` is the wave's own (the plug-in's pi is 3.1415926535).
Motion closed_form(double x0, double t0, double path, double two_pi) {
  const double amplitude = 0.05, period = 1e-4, phase = 0.7, gap = 4.0;
  const double v = start_speed(100.0);
  const double kappa = q_over_m * std::sqrt(1.0 - v * v / (speed_of_light * speed_of_light)) * amplitude / gap;
  const double w = two_pi / period;
  const double t = t0 + path / v;
  Motion m;
  m.x = x0 + kappa / (w * w) * (std::sin(w * t0 + phase) - std::sin(w * t + phase)) +
        kappa / w * std::cos(w * t0 + phase) * (t - t0);
  m.v = -kappa / w * (std::cos(w * t + phase) - std::cos(w * t0 + phase));
  return m;
}

// The plug-in's voltages: one sine term, voltage 1 as the 's' line gives
// it, voltage 2 at 0 V.
const std::string clock2d_data = "1\n1 0 0\n0.0 0.05 1e-4 0.7\n0.0 0.0 1.0 0.0\n";

std::string with_plugin_voltages(const std::string& text) {
  return replaced(text,
                  "s      oscillating voltages\n0 0.05 1e-4 0.7     V0, V1, period (ms), phase (rad)\n"
                  "0 0 0 0             V0, V1, period (ms), phase (rad)\n",
                  "t      voltages from the time-dependence plug-in\n0\n0\nplates_volts.dat   its data file\n");
}

struct Ray {
  double x0, t0;
};

struct OscillatingCase {
  const char* name;
  const char* fixture;
  bool plugin;
  std::vector<std::pair<std::string, std::string>> edits;
  double path;             // mm from the start to the test line
  std::size_t transverse;  // the column of x (z for the discs) in the crossing line
  std::vector<Ray> rays;
};

TEST(TimeDependentRays2D, OscillatingPlateDeflectsTheRayByTheClosedForm) {
  const std::string strip_rays = "0 -60 0 1 100 1.3e-5          x,z,vx,vz,eV,start time (ms)\n"
                                 "0.5 -60 0 1 100 4.0e-5        x,z,vx,vz,eV,start time (ms)\n"
                                 "-0.5 -60 0 1 100 7.0e-5       x,z,vx,vz,eV,start time (ms)\n";
  const OscillatingCase cases[] = {
      // The voltages follow time in every derivative evaluation (ray
      // inaccuracy below 0.001), three rays at three phases.
      {"strips, s",
       "oscillating_strips_xz.dat",
       false,
       {{"0 -60 0 1 100 1.3e-5          x,z,vx,vz,eV,start time (ms)\n", strip_rays}},
       120.0,
       0,
       {{0.0, 1.3e-5}, {0.5, 4.0e-5}, {-0.5, 7.0e-5}}},
      // Once per step, at the middle of the step (ray inaccuracy 0.001; steps
      // of 0.05 mm keep that within 1e-4).
      {"strips, s, once per step",
       "oscillating_strips_xz.dat",
       false,
       {{"1e-07 1e-07 fractional", "1e-03 1e-07 fractional"}, {"2.0         0      =max step", "0.05        0      =max step"}},
       120.0,
       0,
       {{0.0, 1.3e-5}}},
      {"strips, t", "oscillating_strips_xz.dat", true, {}, 120.0, 0, {{0.0, 1.3e-5}}},
      {"discs, s", "oscillating_discs_rz.dat", false, {}, 60.0, 1, {{0.0, 1.3e-5}}},
      {"discs, t", "oscillating_discs_rz.dat", true, {}, 60.0, 1, {{0.0, 1.3e-5}}},
  };
  for (const OscillatingCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text = fixture_text(c.fixture);
    for (const auto& [from, to] : c.edits) text = replaced(text, from, to);
    std::vector<std::pair<std::string, std::string>> files;
    if (c.plugin) {
      text = with_plugin_voltages(text);
      files.emplace_back("plates_volts.dat", clock2d_data);
    }
    const ProgramRun2D run(c.fixture, text, {}, files);
    ASSERT_EQ(run.code, 0) << run.err;
    const auto rows = crossing_rows(run.out);
    ASSERT_EQ(rows.size(), c.rays.size()) << run.out;
    const double two_pi = c.plugin ? 2.0 * 3.1415926535 : 6.283185307179586;
    for (std::size_t k = 0; k < c.rays.size(); ++k) {
      ASSERT_EQ(rows[k].size(), 7u);
      const Motion m = closed_form(c.rays[k].x0, c.rays[k].t0, c.path, two_pi);
      const double deflection = m.x - c.rays[k].x0;
      ASSERT_GT(std::fabs(deflection), 0.05) << k;
      EXPECT_NEAR(rows[k][c.transverse] - c.rays[k].x0, deflection, 1e-4 * std::fabs(deflection)) << k;
      EXPECT_NEAR(rows[k][c.transverse + 2], m.v, 1e-4 * std::fabs(m.v)) << k;
      // The time of the crossing (six digits printed): the ray keeps its
      // speed along the plates.
      EXPECT_NEAR(rows[k][6], c.rays[k].t0 + c.path / start_speed(100.0), 1e-5 * (c.rays[k].t0 + c.path / start_speed(100.0))) << k;
    }
  }
}

// A voltage of line sections that is 0 but for a triangular pulse of 10 V
// (0.5 ms to 0.500002 ms, its peak at the middle) while the ray is between
// the plates: the pulse leaves the ray the transverse speed kappa' A
// (kappa' = (e / gamma m) / 4 mm, A = 10 V x 1e-6 ms the pulse's area),
// 4.4e5 m/s, and the deflection kappa' A (t - t_m) at the line (t_m the
// pulse's middle), 3e-6 ms after the pulse. The fields are static again
// after the pulse, and the ray's energy is conserved from there: conserved
// from its start, the 0.55 eV the pulse gave it would be taken away again.
// (The start time has 8 digits: the data builder keeps that many.)
TEST(TimeDependentRays2D, PulseOfAVoltageLeavesTheRayItsTransverseSpeed) {
  const double s1 = 0.5, s2 = 0.500002, peak = 10.0, t0 = 0.499985;
  std::string text = replaced(fixture_text("oscillating_strips_xz.dat"),
                              "0 0.05 1e-4 0.7     V0, V1, period (ms), phase (rad)\n",
                              "0 0 0 0 10 0.5 0.5 0.5 0.500001 0.500002 0   V0, levels, times, period, start\n");
  text = replaced(text, "0 0 0 0             V0, V1, period (ms), phase (rad)\n",
                  "0 0 0 0 0 0 0 0 0 0 0   V0, levels, times, period, start\n");
  text = replaced(text, "\n1e-3       final time (ms)", "\n1.0        final time (ms)");
  // Steps of 0.1 mm (17 across the pulse): the corners of the pulse make
  // the Bulirsch-Stoer step err more than its estimate says.
  text = replaced(text, "\n2.0         0      =max step", "\n0.1         0      =max step");
  text = replaced(text, "0 -60 0 1 100 1.3e-5          x,z,vx,vz,eV,start time (ms)\n",
                  "-1 -60 0 1 100 0.499985       x,z,vx,vz,eV,start time (ms)\n");
  const ProgramRun2D run("oscillating_strips_xz.dat", text);
  ASSERT_EQ(run.code, 0) << run.err;
  const auto rows = crossing_rows(run.out);
  ASSERT_EQ(rows.size(), 1u) << run.out;
  const double v = start_speed(100.0);
  const double kappa = q_over_m * std::sqrt(1.0 - v * v / (speed_of_light * speed_of_light)) / 4.0;
  const double A = peak * (s2 - s1) / 2.0;
  const double t = t0 + 120.0 / v;
  const double deflection = kappa * A * (t - 0.5 * (s1 + s2));
  EXPECT_NEAR(rows[0][2], kappa * A, 1e-4 * kappa * A);
  EXPECT_NEAR(rows[0][0] + 1.0, deflection, 1e-4 * deflection);
  // The energy the pulse gave stays: 100 eV and the transverse speed's share.
  const double gained = 0.5 * electron_mass * kappa * A * kappa * A / elementary_charge;
  EXPECT_NEAR(rows[0][4], 100.0 + gained, 0.01 * gained);
}

// Rays at different times side by side give the files of one thread.
TEST(TimeDependentRays2D, OscillatingVoltageRunWritesTheSameFilesOnOneAndEightThreads) {
  std::string text = replaced(fixture_text("oscillating_strips_xz.dat"),
                              "0 -60 0 1 100 1.3e-5          x,z,vx,vz,eV,start time (ms)\n",
                              "0 -60 0 1 100 1.3e-5\n0.5 -60 0 1 100 4.0e-5\n-0.5 -60 0 1 100 7.0e-5\n"
                              "1 -60 0 1 100 2.0e-5\n-1 -60 0 1 100 9.0e-5\n");
  text = replaced(text, "p    'n/p/m/a' = 'nearlyzero", "a    'n/p/m/a' = 'nearlyzero");
  const ProgramRun2D one("oscillating_strips_xz.dat", text, {.environment = "OMP_NUM_THREADS=1"});
  const ProgramRun2D eight("oscillating_strips_xz.dat", text, {.environment = "OMP_NUM_THREADS=8"});
  ASSERT_EQ(one.code, 0) << one.err;
  ASSERT_EQ(eight.code, 0) << eight.err;
  const auto without_times = [](const std::string& s) {
    std::istringstream in(s);
    std::string kept, line;
    while (std::getline(in, line))
      if (line.find("secs") == std::string::npos && line.find("time for") == std::string::npos) kept += line + "\n";
    return kept;
  };
  EXPECT_EQ(crossing_rows(one.out).size(), 5u);
  EXPECT_EQ(without_times(one.out), without_times(eight.out));
  EXPECT_EQ(one.coordinates, eight.coordinates);
}

}  // namespace
}  // namespace tyx::run2d_testing
