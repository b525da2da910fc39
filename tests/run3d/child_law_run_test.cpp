// A planar diode run as a user runs it (tests/data/run3d/child_diode.dat):
// two 20 mm square plates 2 mm apart, the cathode at z = 0 and 0 V, the
// anode at 1000 V, each plate in 8 x 8 segments, and a thermionic cathode
// asked for far more than the space charge lets through (1e6 mA/mm^2). One
// ray starts from each cathode segment, 0.9 mm in front of it (half the
// segment's centre-corner distance, the least the cathode set-up allows),
// and eight cathode iterations damped by 0.5 bring the current down to the
// space-charge limit. The rays from the middle of the cathode must carry the
// Child current density J = (4 eps0 / 9) sqrt(2 e / m) V^1.5 / D^2
// (18.45 mA/mm^2 here): with trajectory tubes as wide as the rays are apart
// (2.5 mm) they reach it to 0.2 % (the test allows 1 %), with cells of 2 mm
// to 1.2 % (the test allows 1.5 %: rays 2.5 mm apart across a 2 mm gap leave
// cells no room to resolve the gap; the finer quarter diode of the batch
// tests, tests/frame3d/cathode_batch_test.cpp, holds both to 0.5 %). The ray
// start itself is checked on the first pass, which has no space charge yet:
// its kinetic energy is the plates' potential at the start point,
// V d / D = 450 V, although the charges are solved with zero total charge
// (the potentials then carry the solution's offset, and so must the surface
// potentials of the cathode).
#include <gtest/gtest.h>

#include <cmath>

#include "run_driver_harness.hpp"
#include "tests/support/cathode_summary.hpp"

namespace tyx::run3d_testing {
namespace {

constexpr double gap = 2.0;         // mm
constexpr double voltage = 1000.0;  // V
constexpr double start_distance = 0.9;  // mm

// mA/mm^2.
double child_density() {
  const double D = gap * 1.0e-3;
  return 4.0 * eps0 / 9.0 * std::sqrt(2.0 * q_over_m) * std::pow(voltage, 1.5) / (D * D) * 1.0e-3;
}

struct CathodeRay {
  double energy;   // eV at the start
  double current;  // mA
  double area;     // mm^2
  double time;     // ms, at the 2nd test plane
};

// The rays whose start lies within `radius` of the axis, from the first
// (`last` false) or the last summary of the cathode rays in the ray output.
std::vector<CathodeRay> central_rays(const std::string& ray_output, double radius, bool last) {
  std::vector<CathodeRay> rays;
  for (const std::vector<double>& v : testing::cathode_summary_rows(ray_output, last))
    if (std::hypot(v[0], v[1]) < radius) rays.push_back({v[6], v[7], v[15], v[14]});
  return rays;
}

struct ChildCase {
  const char* name;
  const char* space_charge_lines;  // the space-charge line and the size line
  double tolerance;                // of J / J_Child
};

class ChildLawRun : public ::testing::TestWithParam<ChildCase> {};

TEST_P(ChildLawRun, CentralRaysCarryTheChildCurrentDensity) {
  const ChildCase& c = GetParam();
  std::string text = fixture_text("child_diode.dat");
  const std::string tubes = "Y     calculate space-charges\n2.5          diameter of space-charge tubes\n";
  const std::size_t at = text.find(tubes);
  ASSERT_NE(at, std::string::npos);
  text.replace(at, tubes.size(), c.space_charge_lines);

  WorkingDirectory dir;
  RunDriverSession run(true);
  run.state->ray_tracer = nullptr;
  ASSERT_TRUE(run.run_text("child.dat", text)) << run.error_text();
  run.session.units.close_all();
  const std::string out = file_text("child.ray");
  EXPECT_NE(out.find("Information on cathode iteration   8"), std::string::npos);

  // The first pass: no space charge, the plates' field at the start point.
  const std::vector<CathodeRay> first = central_rays(out, 2.0, false);
  ASSERT_EQ(first.size(), 4u);
  for (const CathodeRay& r : first) EXPECT_NEAR(r.energy / (voltage * start_distance / gap), 1.0, 0.005) << r.energy;

  const std::vector<CathodeRay> rays = central_rays(out, 2.0, true);
  ASSERT_EQ(rays.size(), 4u);
  const double J = child_density();
  EXPECT_NEAR(J, 18.45, 0.01);
  for (const CathodeRay& r : rays) {
    ASSERT_GT(r.area, 0.0);
    // Electrons: the currents are negative.
    EXPECT_LT(r.current, 0.0);
    EXPECT_NEAR(-r.current / r.area / J, 1.0, c.tolerance) << r.current << " mA over " << r.area << " mm^2";
    // The time of flight from the cathode to the 2nd test plane (z = 1.8
    // mm) is that of the Child flow, z = D (t / T)^3 with T = 3 D / v_anode,
    // within 1 %: the ray starts at the time its emission law gives for
    // the cathode region.
    const double T = 3.0 * gap / std::sqrt(2.0 * q_over_m * voltage);
    EXPECT_NEAR(r.time / (T * std::cbrt(1.8 / gap)), 1.0, 0.01) << r.time;
  }
}

// A cathode ray starts at the time its emission law gives it (the flight
// through the cathode region, 1.43e-7 ms on the first pass here): a final
// time before it, or a run traced backwards in time, stops the run, since
// no ray can be traced back from a cathode.
TEST(ChildLawRunTimes, FinalTimeBeforeTheCathodeStartTimeStopsTheRun) {
  for (const char* time_lines : {"+ y   direction of time, stop when ray first hits an electrode\n1e-7   final time (ms) \n",
                                 "- y   direction of time, stop when ray first hits an electrode\n-1   final time (ms) \n"}) {
    std::string text = fixture_text("child_diode.dat");
    const std::string lines = "+ y   direction of time, stop when ray first hits an electrode\n1   final time (ms) \n";
    const std::size_t at = text.find(lines);
    ASSERT_NE(at, std::string::npos);
    text.replace(at, lines.size(), time_lines);
    WorkingDirectory dir;
    RunDriverSession run(true);
    run.state->ray_tracer = nullptr;
    EXPECT_FALSE(run.run_text("child.dat", text)) << time_lines;
    EXPECT_NE(run.error_text().find("Final time limit is not consistent with initial time"), std::string::npos)
        << time_lines << run.error_text();
  }
}

INSTANTIATE_TEST_SUITE_P(
    TubesAndCells, ChildLawRun,
    ::testing::Values(
        ChildCase{"Tubes", "Y     calculate space-charges\n2.5          diameter of space-charge tubes\n", 0.01},
        ChildCase{"Cells", "y     calculate space-charges\n2.0          size of space-charge cells\n", 0.015}),
    [](const ::testing::TestParamInfo<ChildCase>& info) { return std::string(info.param.name); });

// The same diode on a quarter of the plates (x, y >= 0, 4 x 4 segments
// each) with voltage reflection symmetry in x = 0 and y = 0. The traced
// quarter stands for the whole: its space charge is counted once in each of
// the four images, in the field the rays feel and in the surface-charge
// correction alike. The central ray of the quarter starts where one of the
// four central rays of the full diode starts, and must carry the same
// current density (to 0.5 %) and the Child density (to 1 % with tubes,
// 1.5 % with cells, as the full diode does). The cells of the quarter have
// the symmetry planes as faces, and the deposit folds every piece of charge
// into the traced sector.
std::string quarter_diode(std::string text) {
  const auto replace_all = [&text](const std::string& from, const std::string& to) {
    int count = 0;
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
      text.replace(at, from.size(), to);
      ++count;
    }
    return count;
  };
  EXPECT_EQ(replace_all("0 0 0 0   voltage reflection", "1 1 0 0   voltage reflection"), 1);
  EXPECT_EQ(replace_all("-10 -10      x,y of 1st end", "0 0      x,y of 1st end"), 2);
  EXPECT_EQ(replace_all(" 8    8      total nr of subdivs", " 4    4      total nr of subdivs"), 2);
  return text;
}

// Current density (mA/mm^2, positive) of each central ray of the last
// cathode summary of a run of `text`.
std::vector<double> central_densities(const std::string& text) {
  WorkingDirectory dir;
  RunDriverSession run(true);
  run.state->ray_tracer = nullptr;
  EXPECT_TRUE(run.run_text("child.dat", text)) << run.error_text();
  run.session.units.close_all();
  const std::string out = file_text("child.ray");
  EXPECT_NE(out.find("Information on cathode iteration   8"), std::string::npos);
  std::vector<double> J;
  for (const CathodeRay& r : central_rays(out, 2.0, true)) {
    EXPECT_GT(r.area, 0.0);
    J.push_back(-r.current / r.area);
  }
  return J;
}

class ChildLawRunSymmetry : public ::testing::TestWithParam<ChildCase> {};

TEST_P(ChildLawRunSymmetry, QuarterDiodeCarriesTheFullDiodesCentralDensity) {
  const ChildCase& c = GetParam();
  std::string full = fixture_text("child_diode.dat");
  const std::string tubes = "Y     calculate space-charges\n2.5          diameter of space-charge tubes\n";
  const std::size_t at = full.find(tubes);
  ASSERT_NE(at, std::string::npos);
  full.replace(at, tubes.size(), c.space_charge_lines);
  const std::vector<double> J_full = central_densities(full);
  const std::vector<double> J_quarter = central_densities(quarter_diode(full));
  ASSERT_EQ(J_full.size(), 4u);
  ASSERT_EQ(J_quarter.size(), 1u);
  EXPECT_NEAR(J_quarter[0] / child_density(), 1.0, c.tolerance) << J_quarter[0];
  for (double j : J_full) EXPECT_NEAR(J_quarter[0] / j, 1.0, 0.005) << J_quarter[0] << " vs " << j;
}

INSTANTIATE_TEST_SUITE_P(
    TubesAndCells, ChildLawRunSymmetry,
    ::testing::Values(
        ChildCase{"Tubes", "Y     calculate space-charges\n2.5          diameter of space-charge tubes\n", 0.01},
        ChildCase{"Cells", "y     calculate space-charges\n2.0          size of space-charge cells\n", 0.015}),
    [](const ::testing::TestParamInfo<ChildCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tyx::run3d_testing
