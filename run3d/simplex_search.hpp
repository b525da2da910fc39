// The downhill simplex search of the automatic focusing, as both programs
// run it: the method of Nelder and Mead over up to 20 variables (voltages or
// magnetic scale factors), every function value the size of focus of a full
// run at the trial point.
//
// The search itself is here (`simplex_try`, `simplex_search`); what a trial
// does to the run (setting the voltages, tracing, measuring), how it is
// reported and the texts of its stops are the program's, through
// `SimplexCalls`. The storage belongs to the run driver and is reached by
// reference (`SimplexStore`), so the counters and the best point outlive one
// search as the run phase needs them.
//
// With one variable the sizes already found are remembered (at most 50):
// a trial in set mode within 0.001 of the first excursion of a stored value
// is answered from the history without a run (a search that keeps coming
// back ends with the endless-loop stop after more than twice the trial
// limit of such answers), and a generated trial within 1e-5 of it is moved
// up by 1e-4 of it.
#pragma once

#include <array>

#include "records3d/one_based.hpp"

namespace tyx {

inline constexpr int simplex_max_variables = 20;
inline constexpr int simplex_history_capacity = 50;

// The run driver's storage of one search: the vertices (vertex j of
// variable i at (j, i), j = 1..n + 1), their sizes, the trial counter, the
// best size with its point and trial number, the repeat counter of the
// history answers and the one-variable history.
struct SimplexStore {
  OneBasedTable<double>& vertices;
  OneBasedList<double>& values;
  int& trial_counter;
  double& best_value;
  OneBasedList<double>& best_point;
  int& best_trial;
  int& repeat_counter;
  int& history_count;
  std::array<double, simplex_history_capacity>& history_values;
  std::array<double, simplex_history_capacity>& history_sizes;
};

// The settings of the search: the number of variables (1 to 20), the
// fractional tolerance of the sizes, the largest number of trials and the
// excursion of variable 1 (the scale of the history tests).
struct SimplexLimits {
  int variable_count = 0;
  double tolerance = 0.0;
  int trial_limit = 0;
  double first_excursion = 0.0;
};

// A trial run: stopped by the user (its size is then the history's
// penalty) or its size of focus.
struct TrialRun {
  bool stopped = false;
  double size = 0.0;
};

// What the program does for the search. An error box unwinds by throwing,
// so a call that shows one does not return.
class SimplexCalls {
 public:
  virtual ~SimplexCalls() = default;
  // Sets the run to the trial point (variables 1..n), runs it and measures
  // the size of focus, unless the user stopped the run.
  virtual TrialRun run_trial(const OneBasedList<double>& point) = 0;
  // The report of a counted trial (`trial_counter` already advanced); `best`
  // when the size is below the best so far.
  virtual void report_trial(char mode, const OneBasedList<double>& point, double size, bool best) = 0;
  // The stops: more than twice the trial limit of history answers; all
  // recent sizes zero.
  virtual void endless_loop_stop() = 0;
  virtual void all_sizes_zero_stop() = 0;
  // The search met its tolerance (best vertex now in row 1).
  virtual void within_tolerance() = 0;
  // The end of every search that did not stop: the ray output file closed.
  virtual void finish() = 0;
  // 1 once an error has been shown (abort_run).
  virtual bool aborted() = 0;
};

// The size of a run stopped by the user: 1.0e6 with an empty history, else
// twice the largest size in it.
double stopped_run_size(int history_count, const std::array<double, simplex_history_capacity>& sizes);

// One focus trial. Mode 's' evaluates `point`; mode 'g' makes the trial
// point from the vertex sums `point` and vertex `worst` by `factor` (-1
// reflection, 2 expansion, 0.5 contraction) and replaces that vertex (and
// updates the sums) when the trial is better. Counts and reports the trial,
// keeps the best so far and, with one variable, the history. Returns the
// size of focus.
double simplex_try(SimplexStore& store, const SimplexLimits& limits, SimplexCalls& calls, char mode,
                   OneBasedList<double>& point, int worst, double factor);

// The search from the evaluated starting simplex until the tolerance or the
// trial limit is reached (tested after every trial) or an error; the
// repeat counter starts at 0.
void simplex_search(SimplexStore& store, const SimplexLimits& limits, SimplexCalls& calls);

}  // namespace tyx
