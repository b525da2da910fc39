// The automatic focusing of a real lens, traced by the program's own
// tracer on the charges of its own solution: two coaxial tubes of radius
// 10 mm (the first at 0 V, the second at V2) with parallel 1000 eV
// electrons at radii 1, 2 and 3 mm, whose rms distance from the axis at the
// plane z = 120 mm is the size of focus. The search over V2 must end at a
// voltage whose size a single evaluation reproduces, and from which 1
// percent either way is worse.
#include "run_driver_harness.hpp"

namespace tyx::run3d_testing {
namespace {

class LensFocus : public ::testing::Test {
 protected:
  LensFocus() : s(/*product_services=*/true) {
    s.state->ray_tracer = nullptr;
    s.session.flags.batch_mode = 1;
  }
  ~LensFocus() override { s.session.flags.batch_mode = 0; }

  // The lens fixture with V2 and the trial limit set.
  static std::string lens(double v2, int trial_limit) {
    char volts[64];
    std::snprintf(volts, sizeof volts, "%.17g", v2);
    return edited(fixture_text("tube_lens.dat"),
                  {{"1.5000000E+03       second tube", {std::string(volts) + "       second tube"}},
                   {"0.001 30", {"0.001 " + std::to_string(trial_limit) + "      focus data, tolerance, iterations"}}});
  }
  // The size of focus of one evaluation at V2.
  double single_evaluation(double v2) {
    ::testing::internal::CaptureStderr();
    const bool ok = s.run_text("lens.dat", lens(v2, 0));
    ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(ok) << s.error_text();
    EXPECT_NE(s.info_box.find("The number of the above focus iteration was   1\n"), std::string::npos);
    return s.state->values.best_value;
  }

  WorkingDirectory dir;
  RunDriverSession s;
};

TEST_F(LensFocus, SearchEndsAtTheBestVoltageOfTheLens) {
  ::testing::internal::CaptureStderr();
  ASSERT_TRUE(s.run_text("lens.dat", lens(1500.0, 30))) << s.error_text();
  ::testing::internal::GetCapturedStderr();
  const std::string& box = s.info_box;
  EXPECT_NE(box.find("Optimising   3 rays,   1 voltages\n"
                     "The User has chosen to define size = rms distance from the centre\n(see Help)\n"),
            std::string::npos);
  EXPECT_NE(box.find("The number of the above focus iteration was   2\n"), std::string::npos);
  EXPECT_NE(box.find("Results are within the specified tolerance"), std::string::npos);
  const std::string ray_file = file_text("lens.ray");
  EXPECT_NE(ray_file.find("Results are within the specified tolerance"), std::string::npos);
  const double best = s.state->values.best_value;
  const double v2 = s.state->values.best_point(1);
  EXPECT_GT(v2, 1500.0);
  EXPECT_LT(best, 0.1);  // mm; the rays enter at up to 3 mm
  // The run phase leaves the best voltage as given and in force.
  EXPECT_EQ(s.state->voltages.voltage(2), v2);
  EXPECT_EQ(s.state->voltages.entered_voltage(2), v2);

  // The best voltage alone, with no search, gives the same size; one
  // percent either way gives a larger one.
  EXPECT_DOUBLE_EQ(single_evaluation(v2), best);
  EXPECT_GT(single_evaluation(1.01 * v2), best);
  EXPECT_GT(single_evaluation(0.99 * v2), best);
}

TEST_F(LensFocus, EveryVoltageStepHasItsTimeLine) {
  const std::string text =
      edited(lens(1500.0, 30), {{"1    r        nr test planes", {"1    s        nr test planes"}},
                                {"1     focus data", {"2 3 1600 50   stepped voltage, number of steps, initial value, step"}, 7}});
  ::testing::internal::CaptureStderr();
  ASSERT_TRUE(s.run_text("lens.dat", text)) << s.error_text();
  ::testing::internal::GetCapturedStderr();
  int lines = 0;
  const std::string head = "Total time for ray tracing, including windows time, is ";
  for (std::size_t at = s.info_box.find(head); at != std::string::npos; at = s.info_box.find(head, at + 1)) ++lines;
  EXPECT_EQ(lines, 3);
  EXPECT_EQ(s.state->voltages.voltage(2), 1700.0);
  EXPECT_EQ(s.state->output.plot_ray_count, 3);
}

}  // namespace
}  // namespace tyx::run3d_testing
