// The automatic focusing against a tracer whose rays end where a known
// function of the two plate voltages puts them: ray 1 at the distance
// f(V1, V2) from the centre of focus, the others on it, so that the maximum
// distance of the size of focus is f itself. The simplex then has to find
// the minimum of f, and each of its moves can be checked against the
// voltages the tracer saw.
#include <cmath>
#include <functional>

#include "run_driver_harness.hpp"

namespace tyx::run3d_testing {
namespace {

using Objective = std::function<double(double, double)>;

class FocusTracer : public UntracedRays {
 public:
  explicit FocusTracer(Objective f) : f_(std::move(f)) {}
  void finish_pass(Session&, TracerRecords& r, const PassSettings&, PassTables&) override {
    RayPassState& p = r.pass;
    const double v1 = r.voltages.voltage(1);
    const double v2 = r.voltages.voltage(2);
    voltages.push_back({v1, v2});
    charges.push_back({r.segment_charges[0], r.segment_charges[static_cast<std::size_t>(r.segment_count - 1)]});
    p.deposit_ray_count = p.set_ray_count;
    for (int i = 1; i <= p.set_ray_count; ++i) {
      p.final_ray_values(1, i) = i == 1 ? f_(v1, v2) : 0.0;
      p.final_ray_values(2, i) = 0.0;
      p.final_ray_values(3, i) = 40.0;
      p.deposit_ray_ends(i) = i;
    }
  }
  std::vector<std::array<double, 2>> voltages;
  std::vector<std::array<double, 2>> charges;

 private:
  Objective f_;
};

// The plates with focus lines: both voltages varied from (v1, v2) with the
// excursions e, the maximum distance from the centre (0, 0, 40) of the ten
// rays as the size, the given tolerance and trial limit.
std::string focus_file(double v1, double v2, double e, const std::string& tolerance, int trial_limit) {
  return edited(fixture_text("plates_focus.dat"),
                {{"1.0000000E+02       lower plate", {g(v1) + "       lower plate"}},
                 {"0.0000000E+00       upper plate", {g(v2) + "       upper plate"}},
                 {"2    r        nr test planes", {"2    i        nr test planes,mult cross,iter foc"}},
                 {"1     focus data, total number",
                  {"2     focus data, total number of different voltages to be varied",
                   "1 " + g(e) + "    focus data, number of a voltage to be varied, and its excursion",
                   "2 " + g(e) + "    focus data, number of a voltage to be varied, and its excursion"},
                  2},
                 {"0.001 5", {tolerance + " " + std::to_string(trial_limit) + "   focus data, tolerance, iterations"}},
                 {"1 2      focus data", {"1e6 2      focus data, 'maximum distance' and 'penalty factor'"}}});
}

class FocusOptimisation : public ::testing::Test {
 protected:
  FocusTracer& use(Objective f) {
    auto tracer = std::make_unique<FocusTracer>(std::move(f));
    FocusTracer& t = *tracer;
    s.state->ray_tracer = std::move(tracer);
    return t;
  }
  int count(const std::string& text) const {
    int n = 0;
    for (std::size_t at = s.info_box.find(text); at != std::string::npos; at = s.info_box.find(text, at + 1)) ++n;
    return n;
  }

  WorkingDirectory dir;
  RunDriverSession s;
};

TEST_F(FocusOptimisation, RosenbrockValleyEndsAtItsMinimum) {
  const Objective f = [](double x, double y) { return 1.0 + (1.0 - x) * (1.0 - x) + 100.0 * (y - x * x) * (y - x * x); };
  const FocusTracer& t = use(f);
  ASSERT_TRUE(s.run_text("plates.dat", focus_file(-1.2, 1.0, 0.5, "1e-10", 5000))) << s.error_text();
  EXPECT_NE(s.info_box.find("Results are within the specified tolerance"), std::string::npos);
  const MainprValues& v = s.state->values;
  EXPECT_NEAR(v.best_point(1), 1.0, 1e-3);
  EXPECT_NEAR(v.best_point(2), 1.0, 1e-3);
  EXPECT_LT(v.trial_counter, 5000);
  // The last traced set is the best one.
  ASSERT_FALSE(t.voltages.empty());
  EXPECT_EQ(t.voltages.back()[0], v.best_point(1));
  EXPECT_EQ(t.voltages.back()[1], v.best_point(2));
  // The charge solution ran once for the whole optimisation.
  EXPECT_EQ(s.test_services->segchrg_calls, 1);
}

TEST_F(FocusOptimisation, StartingSimplexThenReflectionOfTheWorstVertex) {
  // Vertices (0, 0), (1, 0), (0, 1) with sizes 1, 6, 2: (1, 0) is worst,
  // and its reflection through the centroid of the others is (-1, 1).
  const FocusTracer& t = use([](double x, double y) { return 1.0 + 5.0 * x * x + y * y; });
  ASSERT_TRUE(s.run_text("plates.dat", focus_file(0.0, 0.0, 1.0, "0.001", 4))) << s.error_text();
  ASSERT_GE(t.voltages.size(), 4u);
  const std::vector<std::array<double, 2>> expected{{0, 0}, {1, 0}, {0, 1}, {-1, 1}};
  for (std::size_t k = 0; k < 4; ++k) EXPECT_EQ(t.voltages[k], expected[k]) << "trial " << k + 1;
  EXPECT_NE(s.info_box.find("The number of the above focus iteration was   4"), std::string::npos);
  EXPECT_NE(s.info_box.find("Optimising  10 rays,   2 voltages"), std::string::npos);
  // The best set (0, 0) was not the last traced: it is traced again.
  EXPECT_EQ(count("Repeat of the best set:"), 1);
  EXPECT_EQ(t.voltages.back(), (std::array<double, 2>{0, 0}));
  EXPECT_EQ(s.state->voltages.entered_voltage(1), 0.0);
}

TEST_F(FocusOptimisation, ZeroSizesStopTheSearch) {
  use([](double, double) { return 0.0; });
  EXPECT_FALSE(s.run_text("plates.dat", focus_file(0.0, 0.0, 1.0, "0.001", 20)));
  EXPECT_EQ(s.error_text(),
            "The minimization routine is about to crash, probably because\n"
            "all the recent values of \"size of focus\" are zero.\n"
            "Perhaps there is something wrong in the specification\n"
            "of the focus or the other parameters of the\n"
            "automatic focussing option.");
}

TEST_F(FocusOptimisation, TrialLimitZeroGivesOneEvaluationReportedAsBest) {
  const FocusTracer& t = use([](double x, double y) { return 3.0 + x + y; });
  ASSERT_TRUE(s.run_text("plates.dat", focus_file(0.25, 0.5, 1.0, "0.001", 0))) << s.error_text();
  EXPECT_EQ(t.voltages.size(), 1u);
  EXPECT_EQ(count("The number of the above focus iteration was   1"), 1);
  EXPECT_NE(s.info_box.find("size of focus =   3.750E+00 =best so far"), std::string::npos);
  EXPECT_EQ(count("Repeat of the best set:"), 0);
  EXPECT_EQ(s.state->values.best_value, 3.75);
}

TEST_F(FocusOptimisation, AllRaysLostGivesTheMaximumSizeWarning) {
  // Every trial has the lost-ray size (1 + 4P) R = 9 mm with R = 1, P = 2.
  use([](double, double) { return 1.0e10; });
  const std::string text = edited(focus_file(0.0, 0.0, 1.0, "0.001", 20),
                                  {{"1e6 2      focus data", {"1 2      focus data, 'maximum distance' and 'penalty factor'"}}});
  ASSERT_TRUE(s.run_text("plates.dat", text)) << s.error_text();
  EXPECT_EQ(s.state->values.best_value, 9.0);
  EXPECT_NE(s.info_box.find("best focus size = maximum focus size\nHave all the rays been missing the focus?"),
            std::string::npos);
  ASSERT_EQ(s.ui.pauses.size(), 1u);
}

TEST_F(FocusOptimisation, StepsRecomputeTheChargesFromAllVoltages) {
  FocusTracer& t = use([](double, double) { return 1.0; });
  std::string text = edited(fixture_text("plates_rays.dat"),
                            {{"1e-07               0.001",
                              {"1e-07         n     0.001      Q inacc,non-0 total Q,improve matrix,import,diel inacc"}},
                             {"1             nr test planes", {"1    s        nr test planes,mult cross,iter foc"}},
                             {"el ", {"2 3 100 50    stepped voltage, number of steps, initial value, step",
                                      "el       'el' for electron"}}});
  ASSERT_TRUE(s.run_text("plates.dat", text)) << s.error_text();
  ASSERT_EQ(t.voltages.size(), 3u);
  const int n = s.state->values.number_of_segments;
  for (std::size_t k = 0; k < 3; ++k) {
    const double v2 = 100.0 + 50.0 * static_cast<double>(k);
    EXPECT_EQ(t.voltages[k][1], v2);
    // Segment 1 lies on the lower plate (voltage 1), the last on the upper.
    EXPECT_DOUBLE_EQ(t.charges[k][0], 100.0 * TestServices::unit_charge(1, 1));
    EXPECT_DOUBLE_EQ(t.charges[k][1], v2 * TestServices::unit_charge(n, 2));
  }
  EXPECT_EQ(count("Total time for ray tracing, including windows time, is "), 3);
  // The charges of every step are superposed; the solution ran once.
  EXPECT_EQ(s.test_services->segchrg_calls, 1);

  // With zero total charge every stepped value is lowered by the one
  // offset of the voltages as given.
  text = edited(text, {{"1e-07         n     0.001",
                        {"1e-07         y     0.001      Q inacc,non-0 total Q,improve matrix,import,diel inacc"}}});
  t.voltages.clear();
  t.charges.clear();
  ASSERT_TRUE(s.run_text("plates.dat", text)) << s.error_text();
  const double offset = s.state->charge_options.zero_charge_offset;
  EXPECT_NE(offset, 0.0);
  ASSERT_EQ(t.voltages.size(), 3u);
  for (std::size_t k = 0; k < 3; ++k) {
    const double v2 = 100.0 + 50.0 * static_cast<double>(k) - offset;
    EXPECT_DOUBLE_EQ(t.voltages[k][1], v2);
    EXPECT_DOUBLE_EQ(t.charges[k][1], v2 * TestServices::unit_charge(n, 2));
    EXPECT_DOUBLE_EQ(t.charges[k][0], (100.0 - offset) * TestServices::unit_charge(1, 1));
  }
}

}  // namespace
}  // namespace tyx::run3d_testing
