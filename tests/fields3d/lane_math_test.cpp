// The vector-loop forms of log1p and atan2 against the C library and
// against long double, over the ranges the exact segment field feeds them
// and beyond.
#include "fields3d/lane_math.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace {

using tyx::lane_math::lane_atan2;
using tyx::lane_math::lane_log;
using tyx::lane_math::lane_log1p;

// Distance in units in the last place between two finite doubles of the
// same sign (or zeros).
double ulps(double a, double b) {
  if (a == b) return 0.0;
  const auto ordered = [](double v) {
    const auto i = std::bit_cast<std::int64_t>(v);
    return i < 0 ? std::numeric_limits<std::int64_t>::min() - i : i;
  };
  return std::fabs(static_cast<double>(ordered(a) - ordered(b)));
}

// Error in ulp of v against the long double value ref.
double ulps_long(double v, long double ref) {
  const double r = static_cast<double>(ref);
  const double ulp = std::nextafter(std::fabs(r), INFINITY) - std::fabs(r);
  return static_cast<double>(std::fabs(static_cast<long double>(v) - ref) / ulp);
}

double log_uniform(std::mt19937_64& g, double lo_exp, double hi_exp) {
  std::uniform_real_distribution<double> u(lo_exp, hi_exp);
  return std::pow(10.0, u(g));
}

struct Worst {
  double library = 0.0;  // against the C library
  double exact = 0.0;    // against long double
};

TEST(LaneMath, Log1pWithinOneUlpOfTheLibraryOverItsRange) {
  std::mt19937_64 g(53);
  std::vector<double> xs;
  for (int i = 0; i < 200000; ++i) xs.push_back(log_uniform(g, -300.0, 15.0));  // the field's range: x > 0
  for (int i = 0; i < 100000; ++i) xs.push_back(-log_uniform(g, -300.0, -1e-9));  // (-1, 0)
  std::uniform_real_distribution<double> near(-0.5, 1.5);
  for (int i = 0; i < 100000; ++i) xs.push_back(near(g));  // about the scaling boundaries
  for (int k = 1; k < 53; ++k) xs.push_back(-1.0 + std::ldexp(1.0, -k));
  for (const double b : {std::sqrt(0.5) - 1.0, std::sqrt(2.0) - 1.0, 1.0, 3.0, 0.0, -0.0, 1e-310})
    for (int d = -3; d <= 3; ++d) xs.push_back(b + d * std::ldexp(std::fabs(b) + 1e-300, -52));
  Worst w;
  for (const double x : xs) {
    if (!(x > -1.0)) continue;
    const double v = lane_log1p(x);
    ASSERT_TRUE(std::isfinite(v)) << x;
    ASSERT_EQ(std::signbit(v), std::signbit(std::log1p(x))) << x;
    w.library = std::max(w.library, ulps(v, std::log1p(x)));
    if (std::log1p(x) != 0.0) w.exact = std::max(w.exact, ulps_long(v, log1pl(static_cast<long double>(x))));
  }
  EXPECT_LE(w.library, 1.0);
  EXPECT_LT(w.exact, 1.0);
  RecordProperty("max_ulp_vs_glibc", std::to_string(w.library));
  RecordProperty("max_ulp_vs_long_double", std::to_string(w.exact));
  std::printf("lane_log1p: max %g ulp from glibc, %.3f ulp from long double\n", w.library, w.exact);
}

// The exact potential takes logarithms of ratios from about 1e-300 (far
// below a segment's plane, in units of the normal distance) to 1e300.
TEST(LaneMath, LogWithinOneUlpOfTheLibraryOverItsRange) {
  std::mt19937_64 g(5301);
  std::vector<double> xs;
  for (int i = 0; i < 300000; ++i) xs.push_back(log_uniform(g, -307.0, 308.0));
  std::uniform_real_distribution<double> near(0.25, 4.0);
  for (int i = 0; i < 100000; ++i) xs.push_back(near(g));  // about 1 and the scaling boundaries
  for (const double b : {std::sqrt(0.5), std::sqrt(2.0), 1.0, 2.0, 0.5, std::numeric_limits<double>::min(),
                         std::numeric_limits<double>::max()})
    for (int d = -3; d <= 3; ++d) xs.push_back(b + d * std::ldexp(b, -52));
  Worst w;
  for (const double x : xs) {
    if (!(x >= std::numeric_limits<double>::min()) || !std::isfinite(x)) continue;
    const double v = lane_log(x);
    ASSERT_TRUE(std::isfinite(v)) << x;
    if (x == 1.0) {
      ASSERT_EQ(std::bit_cast<std::uint64_t>(v), std::bit_cast<std::uint64_t>(0.0));
    }
    w.library = std::max(w.library, ulps(v, std::log(x)));
    if (std::log(x) != 0.0) w.exact = std::max(w.exact, ulps_long(v, logl(static_cast<long double>(x))));
  }
  EXPECT_LE(w.library, 1.0);
  EXPECT_LT(w.exact, 1.0);
  std::printf("lane_log: max %g ulp from glibc, %.3f ulp from long double\n", w.library, w.exact);
}

TEST(LaneMath, Atan2WithinTwoUlpOfTheLibraryInEveryOctant) {
  std::mt19937_64 g(530);
  std::uniform_int_distribution<int> coin(0, 1);
  std::vector<std::pair<double, double>> yx;
  for (int i = 0; i < 400000; ++i) {
    const double m = log_uniform(g, -150.0, 150.0);
    // Ratios over many decades, and densely about the reduction's
    // boundaries 7/16, 11/16 and 1 (and their inverses).
    const double ratio = i % 2 == 0 ? log_uniform(g, -20.0, 20.0) : log_uniform(g, -0.5, 0.5);
    const double y = (coin(g) ? -1.0 : 1.0) * m * ratio;
    const double x = (coin(g) ? -1.0 : 1.0) * m;
    yx.emplace_back(y, x);
  }
  for (const double r : {7.0 / 16.0, 11.0 / 16.0, 1.0, 16.0 / 7.0, 16.0 / 11.0})
    for (int d = -4; d <= 4; ++d)
      for (const double sx : {1.0, -1.0})
        for (const double sy : {1.0, -1.0}) yx.emplace_back(sy * (r + d * std::ldexp(r, -52)), sx * 1.0);
  Worst w;
  for (const auto& [y, x] : yx) {
    const double v = lane_atan2(y, x);
    const double lib = std::atan2(y, x);
    ASSERT_EQ(std::signbit(v), std::signbit(lib)) << y << " " << x;
    w.library = std::max(w.library, ulps(v, lib));
    if (lib != 0.0 && std::fabs(lib) > 1e-300)
      w.exact = std::max(w.exact, ulps_long(v, atan2l(static_cast<long double>(y), static_cast<long double>(x))));
  }
  EXPECT_LE(w.library, 2.0);
  EXPECT_LE(w.exact, 2.0);
  std::printf("lane_atan2: max %g ulp from glibc, %.3f ulp from long double\n", w.library, w.exact);
}

// The signed zeros and axes take atan2's values exactly.
TEST(LaneMath, Atan2OnTheAxesAndAtTheZeros) {
  struct Case {
    double y, x;
  };
  for (const Case c : {Case{0.0, 1.0}, Case{-0.0, 1.0}, Case{0.0, -1.0}, Case{-0.0, -1.0}, Case{0.0, 0.0},
                       Case{-0.0, 0.0}, Case{0.0, -0.0}, Case{-0.0, -0.0}, Case{1.0, 0.0}, Case{-1.0, 0.0},
                       Case{1.0, -0.0}, Case{2.0, 2.0}, Case{-3.0, -3.0}, Case{1e-300, 1e300},
                       Case{1e300, -1e-300}}) {
    const double v = lane_atan2(c.y, c.x), lib = std::atan2(c.y, c.x);
    EXPECT_EQ(std::bit_cast<std::uint64_t>(v), std::bit_cast<std::uint64_t>(lib)) << c.y << " " << c.x;
  }
}

}  // namespace
