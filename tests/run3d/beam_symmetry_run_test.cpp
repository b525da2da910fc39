// Electron beams drifting along a grounded tube with space-charge
// iterations (tests/data/run3d/drift_tube_beam.dat): a tube of radius 8 mm
// from z = -20 to 70 mm, the x of the segment information keeping the
// charge matrix for the surface-charge correction, and a beam of 100 eV
// electrons and 0.0103 mA starting parallel to the axis at z = 0, crossing
// the test plane z = 40 mm. The first pass has no space charge; each later
// pass is traced in the charge of the one before.
//
// Each file is run once with whole electrodes and no symmetry, and once
// with the voltage reflection symmetry in x = 0 and y = 0, where the reader
// cuts the tube to a quarter (its subdivisions around the axis then count
// the quarter's: 6 for the whole run's 24). With the symmetry only the
// minimum sector of the beam is traced, with its share of the current, and
// its space charge is imaged in both planes; from the first pass on, so that
// the images count the beam once. Traced whole in the first pass, the beam
// would be deposited whole and imaged too: the next pass would feel four
// times its charge.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>

#include "run_driver_harness.hpp"

namespace tyx::run3d_testing {
namespace {

constexpr double pi = 3.14159265358979;
constexpr double energy = 100.0;      // eV
constexpr double current = 1.03e-5;   // A
constexpr double disc_radius = 1.0;   // mm
constexpr double drift = 40.0;        // mm, from the start to the test plane

// The generalised perveance K = I / (2 pi eps0 (m/e) v^3) of the beam
// (non-relativistic).
double perveance() {
  const double v = std::sqrt(2.0 * q_over_m * energy);
  return current / (2.0 * pi * eps0 * v * v * v / q_over_m);
}

// The edge of a uniform round beam that starts parallel with radius a0,
// after `length`: the envelope equation a'' = K / a (lengths in mm, K
// dimensionless), by fourth-order Runge-Kutta.
double envelope(double a0, double length) {
  const double K = perveance() * 1.0e3;  // a in mm: a'' = K (1e-3 m / mm) / a
  const int n = 4000;
  const double h = length / n;
  double a = a0, s = 0.0;  // s = a'
  const auto f = [K](double r) { return K * 1.0e-3 / r; };
  for (int i = 0; i < n; ++i) {
    const double k1a = s, k1s = f(a);
    const double k2a = s + 0.5 * h * k1s, k2s = f(a + 0.5 * h * k1a);
    const double k3a = s + 0.5 * h * k2s, k3s = f(a + 0.5 * h * k2a);
    const double k4a = s + h * k3s, k4s = f(a + h * k3a);
    a += h * (k1a + 2.0 * k2a + 2.0 * k3a + k4a) / 6.0;
    s += h * (k1s + 2.0 * k2s + 2.0 * k3s + k4s) / 6.0;
  }
  return a;
}

struct PlaneRay {
  double x0, y0;  // start, mm
  double x, y;    // at the test plane, mm
};

// The rays of every pass at the test plane, from the summaries of the ray
// output file.
std::vector<std::vector<PlaneRay>> passes_at_test_plane(const std::string& ray_output) {
  const std::string head = "Summary information on rays at 1st test plane:";
  std::vector<std::vector<PlaneRay>> passes;
  for (std::size_t at = ray_output.find(head); at != std::string::npos; at = ray_output.find(head, at + 1)) {
    std::istringstream in(ray_output.substr(at));
    std::string line;
    std::getline(in, line);
    std::getline(in, line);  // the column titles
    std::vector<PlaneRay> rays;
    while (std::getline(in, line)) {
      std::istringstream row(line);
      std::vector<double> v;
      for (double x = 0.0; row >> x;) v.push_back(x);
      if (v.size() != 15) break;
      rays.push_back({v[0], v[1], v[8], v[9]});
    }
    passes.push_back(rays);
  }
  return passes;
}

// The mean of r / r0 at the test plane over the outermost ring of starts.
double outer_ring_growth(const std::vector<PlaneRay>& rays) {
  double r_max = 0.0;
  for (const PlaneRay& r : rays) r_max = std::max(r_max, std::hypot(r.x0, r.y0));
  double sum = 0.0;
  int n = 0;
  for (const PlaneRay& r : rays) {
    const double r0 = std::hypot(r.x0, r.y0);
    if (r0 < r_max - 1.0e-4) continue;
    sum += std::hypot(r.x, r.y) / r0;
    ++n;
  }
  return n > 0 ? sum / n : 0.0;
}

// The fixture with `passes` passes (the repeat element's lines before the
// line that ends the iterations), in the quarter of the symmetry or whole.
std::string drift_run(const std::vector<std::string>& beam, const std::vector<std::string>& repeat, int passes,
                      bool quarter) {
  std::vector<std::string> more;
  for (int k = 1; k < passes; ++k) more.insert(more.end(), repeat.begin(), repeat.end());
  more.push_back("finish of space-charge iterations");
  std::vector<Edit> edits{{"cyl   cylindrical beam", beam, 6}, {"finish of space-charge", more}};
  if (quarter) {
    edits.push_back({"0 0 0 0   voltage reflection", {"1 1 0 0   voltage reflection symmetries in x,y,z,x=y planes"}});
    edits.push_back({"18   24", {"18   6       total nr of subdivs and 0,   or subdivs along and around axis"}});
  }
  return edited(fixture_text("drift_tube_beam.dat"), edits);
}

std::vector<std::vector<PlaneRay>> run_passes(const std::string& text) {
  WorkingDirectory dir;
  RunDriverSession run(true);
  run.state->ray_tracer = nullptr;
  EXPECT_TRUE(run.run_text("drift.dat", text)) << run.error_text();
  run.session.units.close_all();
  return passes_at_test_plane(file_text("drift.ray"));
}

// The round beam: a uniform disc (rings of the letter u) of radius 1 mm.
const std::vector<std::string> round_beam{
    "cyl   cylindrical beam", "uniform distribution", "0 0 0 1  centre and radius of disc",
    "0 0 10  any other point on axis", "0 0 1e6 1  centre and radius of pupil",
    "16 1 100 0.0103   n's for source disc and pupil, eV, mA"};

// A pass that traces the rays of the first set again.
const std::vector<std::string> repeat_rays{"repeat space charge option", "1.0  = factor to multiply ORIGINAL currents"};

struct RepeatCase {
  const char* name;
  std::vector<std::string> element;  // the repeat element of each further pass
};

class RoundBeamRun : public ::testing::TestWithParam<RepeatCase> {};

// Three passes of the round beam. The whole run makes 16 rays on square
// rings, the quarter 15 on triangular rings (60 with their images), so the
// beams differ in their inner rays; the measure is the growth r / r0 of the
// outermost ring, a mean over the ring (the rays of the whole beam's outer
// ring spread over 1.4 % of r). A uniform laminar beam keeps its form, every
// ray growing as the edge a. Pass 2 is traced in the charge of the straight
// beam of pass 1, whose field inside is linear: a = a0 cosh(sqrt(K) z / a0)
// = 1.1275 a0 at the test plane. Pass 3, in the charge of pass 2, has
// settled (a fourth pass moves it by 4e-5) and follows the envelope
// equation a'' = K / a: 1.1225 a0. The runs give 5 % and 4 % less of the
// growth a / a0 - 1, from the semi-infinite beam's weaker field near its
// start (about 2.5 % of the growth) and from the rings of discrete tubes,
// whose field at the outer ring is that of a continuous charge only to
// about 2 %. The quarter and the whole runs agree to 3e-4 of r / r0. With
// the whole beam traced in the first pass of the quarter, its second pass
// grows the outer ring to 1.48 - 1.49 (four times the charge: cosh(2
// sqrt(K) z / a0) = 1.54); with the ray repeat (rep) every later pass traces
// the whole beam again and settles at 1.457, while a new cyl set brings the
// third pass back to 1.108.
TEST_P(RoundBeamRun, QuarterAndWholeTubeGiveTheSameBeamAndItsEnvelope) {
  const RepeatCase& c = GetParam();
  const auto whole = run_passes(drift_run(round_beam, c.element, 3, false));
  const auto quarter = run_passes(drift_run(round_beam, c.element, 3, true));
  ASSERT_EQ(whole.size(), 3u);
  ASSERT_EQ(quarter.size(), 3u);
  EXPECT_EQ(whole[0].size(), 16u);
  EXPECT_EQ(quarter[0].size(), 15u);
  EXPECT_EQ(std::count_if(quarter[0].begin(), quarter[0].end(),
                          [](const PlaneRay& r) { return r.x0 <= 0.0 || r.y0 <= 0.0; }),
            0)
      << "rays outside the quarter x, y > 0";

  const double sqrt_K = std::sqrt(perveance());
  const double linear = std::cosh(sqrt_K * drift / disc_radius);
  const double settled = envelope(disc_radius, drift) / disc_radius;
  for (const auto* run : {&whole, &quarter}) {
    const char* which = run == &whole ? "whole" : "quarter";
    EXPECT_NEAR(outer_ring_growth((*run)[0]), 1.0, 1e-6) << which;
    EXPECT_NEAR((outer_ring_growth((*run)[1]) - 1.0) / (linear - 1.0), 1.0, 0.08) << which;
    EXPECT_NEAR((outer_ring_growth((*run)[2]) - 1.0) / (settled - 1.0), 1.0, 0.08) << which;
  }
  for (std::size_t k = 1; k < 3; ++k) {
    EXPECT_NEAR(outer_ring_growth(quarter[k]) / outer_ring_growth(whole[k]), 1.0, 1e-3) << "pass " << k + 1;
  }
}

INSTANTIATE_TEST_SUITE_P(
    RepeatElements, RoundBeamRun,
    ::testing::Values(RepeatCase{"RaysRepeated", repeat_rays}, RepeatCase{"NewBeamSet", round_beam}),
    [](const ::testing::TestParamInfo<RepeatCase>& info) { return std::string(info.param.name); });

// A rectangular beam: a window of 2 x 2 mm centred on the axis, its rays
// aimed parallel (at a pupil point 1e9 mm away), passes repeating the rays.
std::vector<std::string> rectangular_beam(int points) {
  const std::string n = std::to_string(points);
  return {"rec   rectangular beam",
          "non-random distribution",
          "0   z of window",
          "-1 1 " + n + "  min and max x, number of points in x dir, for window",
          "-1 1 " + n + "  min and max y, number of points in y dir, for window",
          "1e9   z of pupil",
          "0 0 1  min and max x, number of points in x dir, for pupil",
          "0 0 1  min and max y, number of points in y dir, for pupil",
          "100 0.0103  energy (eV), current (mA)"};
}

// With the symmetry the beam keeps the quarter of its window at x, y >= 0
// with a quarter of the current: 3 x 3 points there are those of 6 x 6 on
// the whole window at x, y > 0 (0.2, 0.6 and 1 mm from each plane), each ray
// with 1/36 of the current in both runs. The images of the quarter are then
// the whole run's beam, and every ray of the quarter must reach the test
// plane where the whole run's ray from the same start does, in every pass
// (to 1e-5 mm, the print's precision; the corner ray moves out by 0.056 mm).
// With the whole window traced in the first pass of the quarter (3 x 3
// points from -1 to 1), the rays repeated in the later passes are that whole
// window, deposited and imaged four times over.
TEST(RectangularBeamRun, QuarterWindowRaysLandWhereTheWholeWindowsDo) {
  const auto whole = run_passes(drift_run(rectangular_beam(6), repeat_rays, 3, false));
  const auto quarter = run_passes(drift_run(rectangular_beam(3), repeat_rays, 3, true));
  ASSERT_EQ(whole.size(), 3u);
  ASSERT_EQ(quarter.size(), 3u);
  for (std::size_t k = 0; k < 3; ++k) {
    ASSERT_EQ(whole[k].size(), 36u);
    ASSERT_EQ(quarter[k].size(), 9u) << "pass " << k + 1;
    int unmatched = 0;
    for (const PlaneRay& q : quarter[k]) {
      const auto same_start = [&q](const PlaneRay& w) {
        return std::abs(w.x0 - q.x0) < 1e-6 && std::abs(w.y0 - q.y0) < 1e-6;
      };
      const auto w = std::find_if(whole[k].begin(), whole[k].end(), same_start);
      if (w == whole[k].end()) {
        ++unmatched;
        continue;
      }
      EXPECT_NEAR(q.x, w->x, 1e-5) << "pass " << k + 1 << " from " << q.x0 << " " << q.y0;
      EXPECT_NEAR(q.y, w->y, 1e-5) << "pass " << k + 1 << " from " << q.x0 << " " << q.y0;
      if (k > 0 && q.x0 > 0.99 && q.y0 > 0.99) {
        EXPECT_GT(q.x - q.x0, 0.05) << "pass " << k + 1;
      }
    }
    EXPECT_EQ(unmatched, 0) << "pass " << k + 1 << ": rays of the quarter that start off the whole window's grid";
  }
}

}  // namespace
}  // namespace tyx::run3d_testing
