// The example libraries' own generator: the sample generator of the C
// standard, 15-bit values from seed 1 unless a library seeds it, whatever
// the C library's rand of the platform does.
#include <gtest/gtest.h>

#include <vector>

#include "plugins/support/sample_rand.hpp"

namespace tyx::plugins {
namespace {

TEST(SampleRand, GivesTheStandardsSampleSequence) {
  SampleRand g;
  std::vector<int> first;
  for (int i = 0; i < 5; ++i) first.push_back(g.next());
  EXPECT_EQ(first, (std::vector<int>{16838, 5758, 10113, 17515, 31051}));
  g.seed(1);
  EXPECT_EQ(g.next(), 16838);
  int lowest = 32767, highest = 0;
  for (int i = 0; i < 200000; ++i) {
    const int v = g.next();
    lowest = std::min(lowest, v);
    highest = std::max(highest, v);
  }
  EXPECT_EQ(lowest, 0);
  EXPECT_EQ(highest, 32767);
}

TEST(SampleRand, UnitValuesIncludeBothEndsAndTheClampedOnesNeither) {
  SampleRand g;
  double lowest = 1.0, highest = 0.0, clamped_lowest = 1.0, clamped_highest = 0.0;
  SampleRand h;
  for (int i = 0; i < 200000; ++i) {
    const double r = random_unit(g);
    lowest = std::min(lowest, r);
    highest = std::max(highest, r);
    const double c = random_unit_clamped(h);
    clamped_lowest = std::min(clamped_lowest, c);
    clamped_highest = std::max(clamped_highest, c);
  }
  EXPECT_EQ(lowest, 0.0);
  EXPECT_EQ(highest, 1.0);
  EXPECT_EQ(clamped_lowest, 1.0e-8);
  EXPECT_EQ(clamped_highest, 0.99999999);
}

}  // namespace
}  // namespace tyx::plugins
