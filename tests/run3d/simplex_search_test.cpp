// The shared downhill simplex on closed-form "sizes of focus": Rosenbrock's
// valley 1 + (1 - x)^2 + 100 (y - x^2)^2 from (-1.2, 1), whose minimum 1 is
// at (1, 1); the trial limit; and the one-variable history.
#include "run3d/simplex_search.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <stdexcept>

#include "run3d/run_phase_modes.hpp"

namespace tyx {
namespace {

struct SimplexHarness {
  OneBasedTable<double> vertices{simplex_max_variables + 1, simplex_max_variables, 0.0};
  OneBasedList<double> values{simplex_max_variables + 1, 0.0};
  OneBasedList<double> point{simplex_max_variables, 0.0};
  int trials = 0;
  double best = 0.0;
  OneBasedList<double> best_point{simplex_max_variables, 0.0};
  int best_trial = 0;
  int repeats = 0;
  int history = 0;
  std::array<double, simplex_history_capacity> history_values{};
  std::array<double, simplex_history_capacity> history_sizes{};
  SimplexStore store() {
    return {vertices, values, trials, best, best_point, best_trial, repeats, history, history_values, history_sizes};
  }
};

struct EndlessLoop : std::runtime_error {
  EndlessLoop() : std::runtime_error("endless loop") {}
};

class FunctionCalls : public SimplexCalls, public FocusPhaseCalls {
 public:
  FunctionCalls(SimplexHarness& h, SimplexLimits limits, std::function<double(const OneBasedList<double>&)> f)
      : h_(h), limits_(limits), f_(std::move(f)) {}
  TrialRun run_trial(const OneBasedList<double>& z) override {
    ++runs;
    present = z;
    return {false, f_(z)};
  }
  void report_trial(char, const OneBasedList<double>&, double, bool) override { ++reports; }
  void endless_loop_stop() override { throw EndlessLoop(); }
  void all_sizes_zero_stop() override { throw std::runtime_error("zero"); }
  void within_tolerance() override { converged = true; }
  void finish() override { finished = true; }
  bool aborted() override { return false; }

  double variable_value(int i) override { return start(i); }
  double try_point(OneBasedList<double>& p) override {
    SimplexStore s = h_.store();
    return simplex_try(s, limits_, *this, 's', p, 0, 0.0);
  }
  void search() override {
    SimplexStore s = h_.store();
    simplex_search(s, limits_, *this);
  }
  void apply_best(int i, double value) override { start(i) = value; }
  void reopen_ray_output() override {}
  void repeat_heading() override { ++repeat_headings; }
  void clear_history() override { h_.history = 0; }

  OneBasedList<double> start{simplex_max_variables, 0.0};
  OneBasedList<double> present{simplex_max_variables, 0.0};
  int runs = 0, reports = 0, repeat_headings = 0;
  bool converged = false, finished = false;

 private:
  SimplexHarness& h_;
  SimplexLimits limits_;
  std::function<double(const OneBasedList<double>&)> f_;
};

double rosenbrock(const OneBasedList<double>& z) {
  const double x = z(1), y = z(2);
  return 1.0 + (1.0 - x) * (1.0 - x) + 100.0 * (y - x * x) * (y - x * x);
}

TEST(SimplexSearch, RosenbrockValleyEndsNearItsMinimum) {
  SimplexHarness h;
  const SimplexLimits limits{2, 1e-10, 2000, 0.5};
  FunctionCalls calls(h, limits, rosenbrock);
  calls.start(1) = -1.2;
  calls.start(2) = 1.0;
  OneBasedList<double> excursions(simplex_max_variables, 0.5);
  SimplexStore s = h.store();
  automatic_focusing(s, 2, excursions, h.point, calls);
  EXPECT_TRUE(calls.converged);
  EXPECT_TRUE(calls.finished);
  EXPECT_NEAR(h.best_point(1), 1.0, 1e-3);
  EXPECT_NEAR(h.best_point(2), 1.0, 2e-3);
  EXPECT_NEAR(h.best, 1.0, 1e-6);
  EXPECT_EQ(calls.start(1), h.best_point(1));
  EXPECT_EQ(h.trials, calls.runs);
  // The best set is traced again only when it was not the last trial.
  EXPECT_EQ(calls.repeat_headings, h.best_trial == h.trials ? 0 : 1);
}

// The counter is compared with the limit after every trial: a limit below
// n + 1 stops at the first trial of the search.
TEST(SimplexSearch, TrialLimitBelowTheStartingSimplexStopsAtTheFirstTrial) {
  for (const int limit : {1, 2, 3, 5}) {
    SimplexHarness h;
    const SimplexLimits limits{2, 1e-12, limit, 0.5};
    FunctionCalls calls(h, limits, rosenbrock);
    calls.start(1) = -1.2;
    calls.start(2) = 1.0;
    OneBasedList<double> excursions(simplex_max_variables, 0.5);
    SimplexStore s = h.store();
    automatic_focusing(s, 2, excursions, h.point, calls);
    EXPECT_EQ(h.trials - (calls.repeat_headings ? 1 : 0), std::max(limit, 4)) << limit;
    EXPECT_FALSE(calls.converged);
  }
}

// One variable: a set-mode trial within 0.001 of the excursion of a stored
// value is answered from the history; after more than twice the trial
// limit of such answers the search is an endless loop.
TEST(SimplexSearch, OneVariableRepeatsAnsweredFromTheHistoryThenEndlessLoop) {
  SimplexHarness h;
  const SimplexLimits limits{1, 1e-8, 3, 10.0};
  FunctionCalls calls(h, limits, [](const OneBasedList<double>& z) { return (z(1) - 55.0) * (z(1) - 55.0); });
  OneBasedList<double> p(simplex_max_variables, 0.0);
  for (const double v : {50.0, 60.0}) {
    p(1) = v;
    SimplexStore s = h.store();
    simplex_try(s, limits, calls, 's', p, 0, 0.0);
  }
  EXPECT_EQ(h.history, 2);
  p(1) = 60.005;
  for (int k = 1; k <= 6; ++k) {
    SimplexStore s = h.store();
    EXPECT_EQ(simplex_try(s, limits, calls, 's', p, 0, 0.0), 25.0) << k;
  }
  EXPECT_EQ(calls.runs, 2);
  SimplexStore s = h.store();
  EXPECT_THROW(simplex_try(s, limits, calls, 's', p, 0, 0.0), EndlessLoop);

  // A generated trial within 1e-5 of the excursion of a stored value moves
  // up by 1e-4 of it: 55 reflected about 50 lands on the stored 45, and moves to 45.001.
  SimplexHarness g;
  FunctionCalls gen(g, limits, [](const OneBasedList<double>& z) { return z(1); });
  g.history = 2;
  g.history_values = {{45.0, 60.0}};
  g.vertices(1, 1) = 50.0;
  g.vertices(2, 1) = 55.0;
  OneBasedList<double> sums(simplex_max_variables, 0.0);
  sums(1) = 105.0;
  SimplexStore gs = g.store();
  simplex_try(gs, limits, gen, 'g', sums, 2, -1.0);
  EXPECT_DOUBLE_EQ(gen.present(1), 45.0 + 10.0 * 1.0e-4);
}

TEST(SimplexSearch, StoppedRunScoresFromTheHistory) {
  std::array<double, simplex_history_capacity> sizes{};
  EXPECT_EQ(stopped_run_size(0, sizes), 1.0e6);
  sizes[0] = 3.0;
  sizes[1] = 7.0;
  EXPECT_EQ(stopped_run_size(2, sizes), 14.0);
}

}  // namespace
}  // namespace tyx
