#include "fields2d/elliptic_integrals.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tyx::fields2d {
namespace {

TEST(EllipticIntegrals, AgreeWithTheStandardLibraryOverTheWholeRange) {
  // The modulus k is chosen first and m1 = 1 - k^2 formed as (1 - k)(1 + k),
  // so that m1 is exact to rounding also near 0, where 1 - m1 loses it.
  for (double target = 1e-12; target <= 1.0; target *= 1.7) {
    const double k = std::sqrt(1.0 - target);
    const double m1 = (1.0 - k) * (1.0 + k);
    const double lambda = std::log(m1);
    EXPECT_NEAR(ELLIP1(m1, lambda), std::comp_ellint_1(k), 2e-8) << m1;
    EXPECT_NEAR(ELLIP2(m1, lambda), std::comp_ellint_2(k), 2e-8) << m1;
  }
}

// ring_log against the C library's log, in units of the last place of the
// library's value: over the kernels' range of m1 and far beyond it, on both
// sides of the split at sqrt(2)/2, and exactly 0 at 1.
TEST(EllipticIntegrals, TheRingLogarithmIsTheLibraryLogarithmWithinTwoUlp) {
  double worst = 0.0;
  auto check = [&worst](double x) {
    const double want = std::log(x);
    const double got = ring_log(x);
    const double ulp = std::nextafter(std::fabs(want), INFINITY) - std::fabs(want);
    worst = std::max(worst, std::fabs(got - want) / ulp);
  };
  for (double x = 1e-300; x < 1e300; x *= 1.013) check(x);
  for (double x = 1e-10; x <= 1.0; x += 0.000731) check(x);
  for (double x = 0.70710678118654; x < 0.70710678118656; x = std::nextafter(x, 2.0)) check(x);
  for (int k = 1; k < 4000; ++k) check(1.0 - k * 1e-13);
  EXPECT_LE(worst, 2.0);
  EXPECT_EQ(ring_log(1.0), 0.0);
  EXPECT_EQ(ring_log(2.0), std::log(2.0));
}

TEST(EllipticIntegrals, EndsOfTheRange) {
  const double half_pi = 0.5 * std::numbers::pi;
  EXPECT_NEAR(ELLIP1(1.0, 0.0), half_pi, 2e-8);
  EXPECT_NEAR(ELLIP2(1.0, 0.0), half_pi, 2e-8);
  const double m1 = 1e-12, lambda = std::log(m1);
  EXPECT_NEAR(ELLIP1(m1, lambda), std::log(4.0) - 0.5 * lambda, 1e-10);
  EXPECT_NEAR(ELLIP2(m1, lambda), 1.0, 1e-10);
  EXPECT_NEAR(ELLIPG2(1.0, 0.0), 0.9072522, 1e-7);
  EXPECT_NEAR(ELLIPG3(1.0, 0.0), 0.7602779, 1e-7);
  EXPECT_NEAR(ELLIPG2(m1, lambda), 0.5, 1e-10);
  EXPECT_NEAR(ELLIPG3(m1, lambda), 0.0, 1e-10);
}

TEST(EllipticIntegrals, TheOneArgumentFormIsTheTwoArgumentFormBitForBit) {
  for (double m1 = 1e-12; m1 <= 1.0; m1 *= 3.1) {
    EXPECT_EQ(ELLIP1(m1), ELLIP1(m1, -std::log(1.0 / m1))) << m1;
    EXPECT_EQ(ELLIP2(m1), ELLIP2(m1, -std::log(1.0 / m1))) << m1;
  }
}

TEST(EllipticIntegrals, TheResultFollowsTheGivenLogarithmLinearly) {
  const double m1 = 0.3, lambda = std::log(m1);
  const double slope = ELLIP1(m1, lambda + 1.0) - ELLIP1(m1, lambda);
  EXPECT_NEAR(ELLIP1(m1, lambda + 2.0) - ELLIP1(m1, lambda), 2.0 * slope, 1e-14);
}

}  // namespace
}  // namespace tyx::fields2d
