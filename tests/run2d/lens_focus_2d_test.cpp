// The automatic focusing of tyx2d in a full run: three parallel rays
// through a two-tube lens, the voltage of the second tube varied from a
// value far off focus (an overfocused 1500 V) until the mean distance of the
// rays from the axis at the focus plane is within the tolerance.
#include <gtest/gtest.h>

#include <string>

#include "tests/run2d/run2d_harness.hpp"

namespace tyx::run2d_testing {
namespace {

double first_size(const std::string& info) {
  const std::string label = "size of focus =  ";
  const std::size_t at = info.find(label);
  return at == std::string::npos ? 0.0 : std::stod(info.substr(at + label.size(), 10));
}

TEST(LensFocus2D, SearchEndsWithinTheToleranceBelowItsFirstTrial) {
  Run2D run;
  run.trace_rays();
  ASSERT_TRUE(run.run(fixture_text("two_tube_focus.dat"))) << run.error();
  const run2d::RunLoop2D& loop = *run.state.run_loop;
  EXPECT_NE(run.info.find("Results are within the specified tolerance"), std::string::npos) << run.info;
  EXPECT_NE(run.info.find("Optimising   3 rays,   1 voltages"), std::string::npos);
  EXPECT_NE(run.info.find("The number of the above focus iteration was   0\nThe voltages used were:\n"
                          "voltage number   2      1500.000000"),
            std::string::npos);
  const double first = first_size(run.info);
  EXPECT_GT(first, 1.0);
  EXPECT_LT(loop.best_value, 0.05 * first);
  EXPECT_LE(loop.trial_counter, 40);
  // The voltages left behind are the best set, and its rays the last traced.
  EXPECT_EQ(run.state.voltages.voltage(2), loop.best_point(1));
  EXPECT_EQ(run.state.voltages.entered_voltage(2), loop.best_point(1));
  EXPECT_NEAR(loop.vertex_values(1), loop.best_value, 1e-12);
}

}  // namespace
}  // namespace tyx::run2d_testing
