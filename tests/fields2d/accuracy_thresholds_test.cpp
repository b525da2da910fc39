/*
 * Checks the thresholds and point counts that accuracy_thresholds derives from an inaccuracy and a
 * lower limit, and that EVAL_THRESHOLDS fills the same structure from the general options.
 */
#include "fields2d/accuracy_thresholds.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace tyx::fields2d {
namespace {

TEST(AccuracyThresholds, PointCountsOfTheRingQuadratures) {
  struct Case {
    double e;
    int N1, N2;
  };
  // Both counts grow as e shrinks: N1 goes 3, 12, 16, 40 for e = 1, 0.003, 1e-3, 1e-7.
  for (const Case& c : {Case{0.003, 12, 10}, Case{1.0, 3, 0}, Case{1e-3, 16, 12}, Case{1e-7, 40, 28}}) {
    const AccuracyThresholds t = accuracy_thresholds(c.e, 1e-7);
    EXPECT_EQ(t.N1, c.N1) << c.e;
    EXPECT_EQ(t.N2, c.N2) << c.e;
  }
}

TEST(AccuracyThresholds, ClampedThresholds) {
  const AccuracyThresholds t = accuracy_thresholds(0.1, 1e-7);
  EXPECT_NEAR(t.T11, 0.3669, 5e-5);
  // The power law (7000 e)^-0.333 gives about 0.11 here, so the lower bound 0.75 takes over.
  EXPECT_EQ(t.T13, 0.75);
  EXPECT_NEAR(t.T14, 1.265, 5e-4);
  EXPECT_EQ(t.T15, 1.78);  // 4 e^0.333 = 1.86 is capped
  // A very small inaccuracy: T12 = 0.25 e^1.5 = 2.5e-13 is raised to the smallest one.
  EXPECT_EQ(accuracy_thresholds(1e-8, 1e-7).T12, 1e-7);
  EXPECT_NEAR(accuracy_thresholds(1e-2, 1e-7).T12, 2.5e-4, 1e-15);
}

TEST(AccuracyThresholds, DecimalExponentsAreNotFractions) {
  const double e = 1e-4;
  const AccuracyThresholds t = accuracy_thresholds(e, 1e-7);
  EXPECT_DOUBLE_EQ(t.T1, std::pow(7.0 * e, 1.0 / 3.0));
  EXPECT_DOUBLE_EQ(t.T15, 4.0 * std::pow(e, 0.333));
  // At e = 1e-4 the exponents 0.333 and 1/3 give results 0.3 % apart, far beyond the rounding
  // EXPECT_DOUBLE_EQ tolerates.
  EXPECT_NE(t.T15, 4.0 * std::pow(e, 1.0 / 3.0));
  EXPECT_DOUBLE_EQ(t.T13, std::pow(7000.0 * e, -0.333));
  EXPECT_DOUBLE_EQ(t.T17, std::pow(1024.0 * e / 5.0, 0.333));
  EXPECT_DOUBLE_EQ(t.T21, std::pow(10.0 * e, 0.333));
  EXPECT_DOUBLE_EQ(t.T18, std::pow(e, 0.571));
  EXPECT_DOUBLE_EQ(t.T22, 1.63 * std::pow(e, 0.79));
  EXPECT_DOUBLE_EQ(t.T10, 1250.0);
}

TEST(AccuracyThresholds, EvalThresholdsReadsTheWorkingInaccuracy) {
  GeneralOptions options;
  options.potential_inaccuracy = 0.003;
  options.smallest_inaccuracy = 1e-7;
  AccuracyThresholds t;
  // A stale value, so that the last check proves T18 is overwritten.
  t.T18 = 99.0;
  EVAL_THRESHOLDS(options, t);
  EXPECT_EQ(t.e, 0.003);
  EXPECT_EQ(t.N1, 12);
  EXPECT_DOUBLE_EQ(t.T2, std::sqrt(0.006));
  EXPECT_DOUBLE_EQ(t.T18, std::pow(0.003, 0.571));
}

}  // namespace
}  // namespace tyx::fields2d
