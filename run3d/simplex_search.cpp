// The downhill simplex of Nelder and Mead on the run driver's storage; see
// simplex_search.hpp.
#include "run3d/simplex_search.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

namespace tyx {

namespace {

// Counts the trial, reports it and keeps the best so far.
void count_simplex_trial(SimplexStore& s, const SimplexLimits& limits, SimplexCalls& calls, char mode,
                         const OneBasedList<double>& z, double size) {
  s.trial_counter += 1;
  const bool best = size < s.best_value;
  // The report comes after the count but before the best values change, so during it the store
  // still holds the previous best. A trial that only equals the best does not replace it.
  calls.report_trial(mode, z, size, best);
  if (best) {
    s.best_value = size;
    for (int j = 1; j <= limits.variable_count; ++j) s.best_point(j) = z(j);
    s.best_trial = s.trial_counter;
  }
}

void remember_one_variable(SimplexStore& s, const SimplexLimits& limits, double value, double size) {
  // Once the history is full, later trials are not stored and the earlier entries stay.
  if (limits.variable_count != 1 || s.history_count >= simplex_history_capacity) return;
  s.history_values[static_cast<std::size_t>(s.history_count)] = value;
  s.history_sizes[static_cast<std::size_t>(s.history_count)] = size;
  s.history_count += 1;
}

double measure_trial(SimplexStore& s, SimplexCalls& calls, const OneBasedList<double>& z) {
  const TrialRun run = calls.run_trial(z);
  return run.stopped ? stopped_run_size(s.history_count, s.history_sizes) : run.size;
}

}  // namespace

double stopped_run_size(int history_count, const std::array<double, simplex_history_capacity>& sizes) {
  if (history_count <= 0) return 1.0e6;
  // Sizes 0.2 and 0.5 give a penalty of 1.0. When every stored size is negative, as when
  // maximising current, the result is 0, which still ranks the stopped run behind them.
  double largest = 0.0;
  for (int k = 0; k < history_count; ++k) largest = std::max(largest, sizes[static_cast<std::size_t>(k)]);
  return 2.0 * largest;
}

double simplex_try(SimplexStore& s, const SimplexLimits& limits, SimplexCalls& calls, char mode,
                   OneBasedList<double>& point, int worst, double factor) {
  const int n = limits.variable_count;

  if (mode == 's') {
    if (n == 1 && s.history_count > 1) {
      // With a first excursion of 100 the window is 0.1, so a stored 500 answers a trial at
      // 500.05. The first match in stored order is taken, not the nearest.
      const double near = std::abs(limits.first_excursion * 0.001);
      for (int k = 0; k < s.history_count; ++k) {
        if (std::abs(s.history_values[static_cast<std::size_t>(k)] - point(1)) >= near) continue;
        // A history answer does not advance the trial counter, so the trial limit alone could not
        // end a search that lives on such answers; this counter does.
        s.repeat_counter += 1;
        if (s.repeat_counter > 2 * limits.trial_limit) calls.endless_loop_stop();
        return s.history_sizes[static_cast<std::size_t>(k)];
      }
    }
    const double size = measure_trial(s, calls, point);
    // After an error the trial is neither counted nor reported, and its size cannot become the
    // best.
    if (calls.aborted()) return size;
    count_simplex_trial(s, limits, calls, mode, point, size);
    remember_one_variable(s, limits, point(1), size);
    return size;
  }

  // Mode g: the trial point from the sums of the vertices.
  OneBasedList<double> y(simplex_max_variables, 0.0);
  // This gives (1 - factor) times the centroid of the other vertices plus factor times the worst
  // vertex. For one variable with vertices 10 and 14 (worst), the sum is 24; factor -1 gives a =
  // 2, b = 3 and the point 48 - 42 = 6.
  const double a = (1.0 - factor) / n;
  const double b = a - factor;
  for (int j = 1; j <= n; ++j) y(j) = point(j) * a - s.vertices(worst, j) * b;
  if (n == 1 && s.history_count > 1) {
    for (int k = 0; k < s.history_count; ++k) {
      if (std::abs(s.history_values[static_cast<std::size_t>(k)] - y(1)) < std::abs(limits.first_excursion * 1.0e-5)) {
        y(1) += std::abs(limits.first_excursion * 1.0e-4);
      }
    }
  }
  const double size = measure_trial(s, calls, y);
  if (calls.aborted()) return size;
  count_simplex_trial(s, limits, calls, mode, y, size);
  if (size < s.values(worst)) {
    s.values(worst) = size;
    for (int j = 1; j <= n; ++j) {
      // The sum is corrected by the difference while the old vertex is still stored; swapping
      // these two lines would leave the sums unchanged. Replacing 14 by 6 turns 24 into 16.
      point(j) += y(j) - s.vertices(worst, j);
      s.vertices(worst, j) = y(j);
    }
  }
  remember_one_variable(s, limits, y(1), size);
  return size;
}

void simplex_search(SimplexStore& s, const SimplexLimits& limits, SimplexCalls& calls) {
  const int n = limits.variable_count;
  OneBasedTable<double>& P = s.vertices;
  OneBasedList<double>& Y = s.values;
  OneBasedList<double> sums(simplex_max_variables, 0.0);
  s.repeat_counter = 0;
  // The trial counter is not reset here, so trials made for the starting simplex use up part of
  // the limit.
  const auto ended = [&] { return calls.aborted() || s.trial_counter >= limits.trial_limit; };
  const auto compute_sums = [&] {
    for (int j = 1; j <= n; ++j) {
      double sum = 0.0;
      for (int m = 1; m <= n + 1; ++m) sum += P(m, j);
      sums(j) = sum;
    }
  };

  compute_sums();
  while (true) {
    // The best, the worst and the next worst vertex; of equal sizes the
    // last is the best, and with y(1) = y(2) vertex 2 starts as the worst.
    int lowest = 1, highest = 0, next = 0;
    if (Y(1) > Y(2)) {
      highest = 1;
      next = 2;
    } else {
      highest = 2;
      next = 1;
    }
    // Sizes 3, 5, 4 start with vertex 2 as worst and 1 as next worst; vertex 3 then becomes next
    // worst. The test against highest keeps one vertex from taking both places.
    for (int i = 1; i <= n + 1; ++i) {
      if (Y(i) <= Y(lowest)) lowest = i;
      if (Y(i) > Y(highest)) {
        next = highest;
        highest = i;
      } else if (Y(i) > Y(next) && i != highest) {
        next = i;
      }
    }
    const double spread = std::abs(Y(highest)) + std::abs(Y(lowest));
    // Caught before the division below, which would otherwise be 0/0.
    if (spread < 1.0e-20) {
      calls.all_sizes_zero_stop();
      return;
    }
    // The difference relative to the mean size: 1.02 and 0.98 give 0.04.
    const double r = 2.0 * std::abs(Y(highest) - Y(lowest)) / spread;
    if (r < limits.tolerance) {
      std::swap(Y(1), Y(lowest));
      for (int j = 1; j <= n; ++j) std::swap(P(1, j), P(lowest, j));
      calls.within_tolerance();
      break;
    }
    const double y = simplex_try(s, limits, calls, 'g', sums, highest, -1.0);
    if (ended()) break;
    if (y <= Y(lowest)) {
      // The successful reflection has already replaced the worst vertex, so factor 2 carries on in
      // the same direction: from 10 and 6 it tries 2.
      simplex_try(s, limits, calls, 'g', sums, highest, 2.0);
      if (ended()) break;
      continue;
    }
    if (y < Y(next)) continue;
    // Saved because the contraction may overwrite this entry. It is the reflected size if the
    // reflection improved on the worst vertex, otherwise the old worst size.
    const double w = Y(highest);
    const double yc = simplex_try(s, limits, calls, 'g', sums, highest, 0.5);
    if (ended()) break;
    if (yc < w) continue;
    // Shrink every vertex halfway towards the best one.
    bool stop = false;
    for (int i = 1; i <= n + 1 && !stop; ++i) {
      if (i == lowest) continue;
      OneBasedList<double> vertex(simplex_max_variables, 0.0);
      for (int j = 1; j <= n; ++j) {
        P(i, j) = (P(lowest, j) + P(i, j)) * 0.5;
        vertex(j) = P(i, j);
      }
      // Mode 's' leaves the vertex table and sizes alone, so the result is stored here; the last
      // two arguments are not used in that mode.
      Y(i) = simplex_try(s, limits, calls, 's', vertex, 0, 0.0);
      stop = ended();
    }
    if (stop) break;
    // The shrink moved vertices without correcting the sums, so they are formed afresh before the
    // next reflection.
    compute_sums();
  }
  // Reached on tolerance, trial limit or error. After the trial limit the best vertex has not been
  // moved to row 1; the best trial is in best_point.
  if (!calls.aborted()) calls.finish();
}

}  // namespace tyx
