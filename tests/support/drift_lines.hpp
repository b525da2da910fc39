// The lines of a drift through a field-free region, as both programs'
// batch tests check them against the closed form.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/text_lines.hpp"

namespace tyx::testing {

// Where a program's point lines hold z and the time, and how many values
// they hold.
struct PointColumns {
  std::size_t values;
  std::size_t z;
  std::size_t t;
};

// A ray drifting along z at the speed v (m/s, which is mm/ms) from z = 0
// in steps of at most `step` (mm): its crossing line of the test plane
// z = `plane` (mm) at plane / v, and its end line, the first step beyond
// its limit z = `limit` (mm), at z / v.
inline void expect_drift_lines(const std::string& crossing, const std::string& end, const PointColumns& c,
                               double plane, double limit, double step, double v) {
  const std::vector<double> at_plane = numbers_of(crossing), at_end = numbers_of(end);
  ASSERT_EQ(at_plane.size(), c.values) << crossing;
  ASSERT_EQ(at_end.size(), c.values) << end;
  EXPECT_NEAR(at_plane[c.z], plane, 1e-5);
  EXPECT_NEAR(at_plane[c.t], plane / v, 1e-5 * plane / v);  // ms
  EXPECT_GE(at_end[c.z], limit);
  EXPECT_LE(at_end[c.z], limit + step);
  EXPECT_NEAR(at_end[c.t], at_end[c.z] / v, 1e-5 * at_end[c.z] / v);
}

}  // namespace tyx::testing
