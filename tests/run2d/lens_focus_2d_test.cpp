// The automatic focusing of tyx2d in a full run: three parallel rays
// through a two-tube lens, the voltage of the second tube varied from a
// value far off focus (an overfocused 1500 V) until the mean distance of the
// rays from the axis at the focus plane is within the tolerance.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "tests/run2d/run2d_harness.hpp"
#include "tests/support/program_run.hpp"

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

// A batch run traces the rays of a set side by side; its ray output file is
// that of tracing them one after another (the time line aside).
TEST(LensFocus2D, BatchRaysOnOneAndEightThreadsWriteTheSameFile) {
  const std::filesystem::path old = std::filesystem::current_path();
  std::string outputs[2];
  for (int k = 0; k < 2; ++k) {
    tyx::testing::ScratchDir dir;
    std::filesystem::current_path(dir.path);
    make_file("lens.dat", replaced(fixture_text("two_tube_focus.dat"), "ym     iterate to focus: mean distance\n"
                                                                       "1      number of variable voltages\n"
                                                                       "2 200.0    voltage number, excursion\n"
                                                                       "s 0.0 120.0   given centre of the focus, r z\n"
                                                                       "3      rays to be focussed\n"
                                                                       "0.001 40   tolerance, largest number of iterations\n"
                                                                       "2.0 2.0    maximum distance, penalty factor\n"
                                                                       "0 0        voltage and angle constraints\n",
                                   "n      no focusing\n"));
    const int code =
        tyx::testing::run_tyx2d("lens.dat", {.environment = k == 0 ? "OMP_NUM_THREADS=1" : "OMP_NUM_THREADS=8"});
    std::istringstream in(file_text("lens.out"));
    std::filesystem::current_path(old);
    ASSERT_EQ(code, 0);
    for (std::string line; std::getline(in, line);)
      if (line.find("Total time") == std::string::npos) outputs[k] += line + "\n";
  }
  EXPECT_NE(outputs[0].find("Voltages (number and value):"), std::string::npos) << outputs[0];
  EXPECT_EQ(outputs[0], outputs[1]);
}

}  // namespace
}  // namespace tyx::run2d_testing
