// SEGCHRG of tyx2d: the one-stage rescaling, the adaptive stages with their
// inaccuracies and targets, CHANGE_SUB, the weighting exponent, the stops,
// the voltages of a plane of anti-symmetry and the capacitance listing.
#include "fields2d/charge_solution_2d.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "charge_run_2d.hpp"
#include "common/fortran_format.hpp"

namespace tyx::fields2d {
namespace {

using testing::arc;
using testing::ChargeRun2d;
using testing::line;

struct StageRun {
  int n_seg = 0;
  int n_final = 0;
  int n_stages = 1;
  double wtchrg = 1.0;
  bool stopped = false;
};

StageRun run_stages(ChargeRun2d& run, int n_final, int n_stages, double wtchrg, int printing_level, int nvolt = 1) {
  StageRun s;
  s.n_final = n_final;
  s.n_stages = n_stages;
  s.wtchrg = wtchrg;
  try {
    SEGCHRG(run.ctx, printing_level, run.n_elec, s.n_seg, run.symmetry, nvolt, run.n_initial, s.n_final, "run.yxx",
            s.n_stages, s.wtchrg, "run.dat");
  } catch (const RunAborted&) {
    s.stopped = true;
  }
  run.segment_count = s.n_seg;
  return s;
}

// 200 segments asked to become 400 in one stage: the ratio 2 is avoided,
// 401 is asked for and every number is multiplied by 2.005 and truncated.
TEST(AdaptiveChargeSolution2d, OneStageRatioOfTwoIsAvoided) {
  ChargeRun2d run('c', 1, 1, 1e-3);
  run.add(arc(0.0, 5.0, 5.0, 0.0, 0.0, 0.0, 150));
  run.add(line(7.0, 0.0, 7.0, 5.0, 50, 2));
  const StageRun s = run_stages(run, 400, 1, 1.0, 0, 2);
  ASSERT_FALSE(s.stopped);
  // 150 x 2.005 = 300.75, 50 x 2.005 = 100.25.
  EXPECT_EQ(s.n_seg, 400);
  EXPECT_EQ(s.n_final, 400);
  EXPECT_NE(run.info_text().find("Number of segments has been changed from the initial number,   200 to the final "
                                 "number requested by the User,   400"),
            std::string::npos)
      << run.info_text();
  EXPECT_NE(run.info_text().find("\nInitial total number of segments= 200\n"), std::string::npos);
}

// 100 segments to 1000 in 3 stages with F = 3 and e_final = 0.003: stage
// inaccuracies 0.15, 0.0765, 0.003 (5.0 and 0.1 percent at the ends), the
// target of stage 2 is 316, and the working inaccuracy is restored.
TEST(AdaptiveChargeSolution2d, StagesRefineTowardTheFinalNumber) {
  ChargeRun2d run('c', 1, 1, 0.001);
  run.add(arc(0.0, 5.0, 5.0, 0.0, 0.0, 0.0, 50, 1));
  run.add(line(7.0, 0.0, 7.0, 8.0, 50, 2));
  const StageRun s = run_stages(run, 1000, 3, 1.0, 0, 2);
  ASSERT_FALSE(s.stopped) << run.ui.error_texts.front();
  const std::string text = run.info_text();
  EXPECT_NE(text.find("Stage 1, with number of segments= 100 and inaccuracy =  5.0E+00 percent"), std::string::npos)
      << text;
  // Stage 2 at 0.0765 (2.55 percent), with the segments CHANGE_SUB gave
  // for the target 316 (the last pass that stays within it).
  const std::size_t stage2 = text.find("Stage 2, with number of segments=");
  ASSERT_NE(stage2, std::string::npos);
  const int n2 = std::stoi(text.substr(stage2 + 33, 4));
  EXPECT_LE(n2, 316);
  EXPECT_GE(n2, 300);
  EXPECT_NE(text.find(fio::write("(A,I4)", "Total number of segments is now ", n2)), std::string::npos);
  EXPECT_NE(text.find("Stage 3, with number of segments="), std::string::npos);
  EXPECT_NE(text.find("and inaccuracy =  1.0E-01 percent"), std::string::npos);
  EXPECT_NEAR(s.n_seg, 1000, 10);
  EXPECT_DOUBLE_EQ(run.general.potential_inaccuracy, 0.003);
  EXPECT_EQ(run.thresholds.e, 0.003);
  // The finer stages went where the charges are: the segments are still a
  // sphere and a tube, and the sphere keeps its charge.
  const double R = 5.0;
  double q = 0.0;
  for (int i = 1; i <= s.n_seg; ++i)
    if (run.electrodes.segments[i](geometry2d::el::position) < 1.5) q += run.charge.unit_charges(i, 1);
  EXPECT_GT(2.0 * q, 0.9 * R / coulomb_factor_2d);
  // The processed-data-file line gives the final number.
  ASSERT_FALSE(run.processed.empty());
  EXPECT_EQ(run.processed[0], std::string(s.n_seg >= 1000 ? " " : "  ") + std::to_string(s.n_seg) +
                                  " =number of segments; information on them:");
}

// The weighting exponent is clamped to 0.1..3 in an adaptive run; the
// messages come at printing level a only.
TEST(AdaptiveChargeSolution2d, WeightingExponentIsClamped) {
  struct Case {
    double wtchrg;
    double expected;
    const char* text;
  };
  for (const Case& c : {Case{5.0, 3.0, "has been reset to its maximum value, 3.0"},
                        Case{-0.05, 0.1, "is less than 0.1, so it has been reset to 0.1."},
                        Case{0.5, 0.5, nullptr}}) {
    SCOPED_TRACE(c.wtchrg);
    ChargeRun2d run('c', 1, 1, 0.01);
    run.add(arc(0.0, 5.0, 5.0, 0.0, 0.0, 0.0, 10));
    const StageRun s = run_stages(run, 20, 2, c.wtchrg, 2);
    ASSERT_FALSE(s.stopped);
    EXPECT_EQ(s.wtchrg, c.expected);
    if (c.text != nullptr) {
      EXPECT_NE(run.info_text().find(c.text), std::string::npos);
    }
  }
}

// A stretched electrode forbids the adaptive stages, before any subdivision.
TEST(AdaptiveChargeSolution2d, StretchedElectrodeStopsAdaptiveStages) {
  ChargeRun2d run('c', 1, 1, 0.01);
  run.add(line(2.0, 0.0, 2.0, 5.0, 10));
  run.electrodes.stretch[0].stretched = 'y';
  const StageRun s = run_stages(run, 40, 2, 1.0, 0);
  EXPECT_TRUE(s.stopped);
  ASSERT_EQ(run.ui.error_texts.size(), 1u);
  EXPECT_EQ(run.ui.error_texts[0],
            "The number of segments cannot be changed\nwhen any of them have been stretched.\n"
            "Search for \"changing...\" in the Help menu.");
  EXPECT_EQ(run.electrodes.segments[1](geometry2d::el::subdivisions), 10.01);  // not subdivided
}

// CHANGE_SUB: the factor rises from 0.1 in steps of 0.003 until the total
// reaches the target, or the pass before the one that passes it; when the
// first pass already passes the target, its numbers stand.
TEST(AdaptiveChargeSolution2d, ChangeSubSharesTheTargetByWeight) {
  struct Case {
    std::vector<double> w;
    int target;
    std::vector<int> sub;
    int total;
  };
  const std::vector<Case> cases = {
      // Equal weights: 12 in 3 gives 4 each at f = 1.
      {{1.0, 1.0, 1.0}, 12, {4, 4, 4}, 12},
      // Weights 1 : 3 with target 8: 2 and 6.
      {{1.0, 3.0}, 8, {2, 6}, 8},
      // Every segment keeps one: with target 3 for 4 segments the first pass
      // gives 4 > 3, and stands.
      {{1.0, 1.0, 1.0, 1.0}, 3, {1, 1, 1, 1}, 4},
      // No charges at all: shared equally.
      {{0.0, 0.0}, 6, {3, 3}, 6},
  };
  for (const Case& c : cases) {
    ChargeRun2d run('c', 1, 1, 0.01);
    const int n = static_cast<int>(c.w.size());
    for (int i = 0; i < n; ++i) run.add(line(2.0 + i, 0.0, 2.0 + i, 1.0, 1));
    run.subdivide();
    int target = c.target;
    std::vector<int> sub(static_cast<std::size_t>(n));
    CHANGE_SUB(run.ctx, -1, n, target, sub, c.w);
    EXPECT_EQ(sub, c.sub);
    EXPECT_EQ(target, c.total);
  }
  // The listing, and the stop above 1500.
  ChargeRun2d run('p', 1, 1, 0.01);
  run.add(line(2.0, 0.0, 2.0, 1.0, 1));
  run.add(line(3.0, 0.0, 3.0, 1.0, 1));
  run.subdivide();
  int target = 1600;
  std::vector<int> sub(2);
  EXPECT_THROW(CHANGE_SUB(run.ctx, 0, 2, target, sub, std::vector<double>{1.0, 1.0}), RunAborted);
  const std::string text = run.info_text();
  EXPECT_EQ(sub[0], sub[1]);
  const int total = sub[0] + sub[1];
  EXPECT_NEAR(total, 1600, 6);
  EXPECT_NE(text.find("     xm         zm         q          n\n" +
                      fio::write("(1P,3E11.4,I7)", 2.0, 0.5, 1.0, sub[0]) + "\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find(fio::write("(A,I4)", "Total number of segments is now ", total)), std::string::npos);
  ASSERT_EQ(run.ui.error_texts.size(), 1u);
  // The limit stands whole on a line of the box (80 characters a line).
  EXPECT_EQ(run.ui.error_texts[0], fio::write("(A,I4,A)", "The new total number of segments (", total,
                                              ") is greater than") +
                                       "\nthe maximum allowed, 1500\nSearch for \"maximum...\" in the Help menu.");
}

// A segment whose end lies on the plane z = 0 of voltage anti-symmetry: in
// one stage its voltage number must be entered as zero and the run goes on;
// with two stages the run stops.
TEST(AdaptiveChargeSolution2d, SegmentTouchingAntiSymmetryPlane) {
  {
    ChargeRun2d run('c', 1, -1, 1e-3);
    run.add(line(2.0, 0.0, 2.0, 3.0, 2, 4));
    run.add(line(5.0, 1.0, 5.0, 3.0, 2, 2));
    const StageRun s = run_stages(run, 4, 1, 1.0, 1, 4);
    ASSERT_FALSE(s.stopped);
    EXPECT_EQ(run.electrodes.zero_voltage_flags[4], 1);
    EXPECT_EQ(run.electrodes.zero_voltage_flags[2], 0);
    EXPECT_NE(run.info_text().find("Segment number    1 touches the z=0 plane, which is a plane of voltage\n"
                                   "antisymmetry (more precisely it is within  1.5000E-03 of the plane)\n"
                                   "The following numbered voltages will therefore have to be entered as zero: \n"
                                   "    4    4\n"),
              std::string::npos)
        << run.info_text();
  }
  {
    ChargeRun2d run('c', 1, -1, 1e-3);
    run.add(line(2.0, 0.0, 2.0, 3.0, 2, 1));
    run.add(line(5.0, 1.0, 5.0, 3.0, 2, 2));
    const StageRun s = run_stages(run, 8, 2, 1.0, 0, 2);
    EXPECT_TRUE(s.stopped);
    ASSERT_EQ(run.ui.error_texts.size(), 1u);
    EXPECT_EQ(run.ui.error_texts[0].rfind("Segment number    1 which extends from (r,z) = (  2.00E+00  0.00E+00)\n", 0),
              0u)
        << run.ui.error_texts[0];
    EXPECT_NE(run.ui.error_texts[0].find("Try again, with only one step."), std::string::npos);
  }
}

// A gradient across the plane: only the voltage applied at z = 0 must be
// zero.
TEST(AdaptiveChargeSolution2d, GradientTouchingAntiSymmetryPlaneFlagsOneVoltage) {
  ChargeRun2d run('c', 1, -1, 1e-3);
  testing::Electrode2d e = line(2.0, 0.0, 2.0, 3.0, 1);
  e.v1 = 3, e.v2 = 5, e.p1 = 0.0, e.p2 = 3.0, e.direction = 2;
  run.add(e);
  const StageRun s = run_stages(run, 1, 1, 1.0, 1, 5);
  ASSERT_FALSE(s.stopped);
  EXPECT_EQ(run.electrodes.zero_voltage_flags[3], 1);
  EXPECT_EQ(run.electrodes.zero_voltage_flags[5], 0);
  EXPECT_NE(run.info_text().find("voltage is applied at z=0 and so must be entered as zero:     3"), std::string::npos)
      << run.info_text();
}

// Printing level a lists the unit charges per voltage with their running
// sums; for planar systems per unit length.
TEST(AdaptiveChargeSolution2d, CapacitanceListing) {
  ChargeRun2d run('p', 1, 1, 1e-4, 5.0);
  run.add(arc(0.0, 2.0, 2.0, 0.0, 0.0, 0.0, 2, 1));
  const StageRun s = run_stages(run, 2, 1, 1.0, 2);
  ASSERT_FALSE(s.stopped);
  const std::string text = run.info_text();
  const double q1 = run.charge.unit_charges(1, 1) / 1000.0, q2 = run.charge.unit_charges(2, 1) / 1000.0;
  const auto& seg = run.electrodes.segments;
  const std::string expected =
      "\n\nFor capacitance calculations:\n"
      "value of voltage number   1 is 1, while all others are 0\n"
      "number and middle coordinates of segment, charge, cumulative charge:\n"
      "For planar symmetry the charge is given per unit length (mm).\n" +
      fio::write("(I5,1P,2E11.3,2E16.7)", 1, seg[1](geometry2d::el::mid_point), seg[1](geometry2d::el::mid_point + 1),
                 q1, q1) +
      "\n" +
      fio::write("(I5,1P,2E11.3,2E16.7)", 2, seg[2](geometry2d::el::mid_point), seg[2](geometry2d::el::mid_point + 1),
                 q2, q1 + q2) +
      "\n\n\n\n";
  EXPECT_NE(text.find(expected), std::string::npos) << text;
  EXPECT_NE(run.ray_text().find(expected), std::string::npos);
}

}  // namespace
}  // namespace tyx::fields2d
