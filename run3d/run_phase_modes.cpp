/*
 * Drives the trials of a run through callbacks and keeps the simplex bookkeeping around them. The
 * focusing evaluates the starting vertices into the shared store, hands over to the search, and
 * then reads the best point and best trial back from that store. Separate helpers turn a trial
 * point into voltages and magnetic scale factors, and compute and recognise the size that means
 * every ray was lost.
 */
#include "run3d/run_phase_modes.hpp"

#include <algorithm>
#include <cmath>

namespace tyx {

void run_voltage_steps(int count, double start, double increment, const std::function<void(double)>& run_at) {
  // Each voltage is computed from the start value, so rounding does not build up over the steps.
  for (int i = 1; i <= count; ++i) run_at((i - 1) * increment + start);
}

void automatic_focusing(SimplexStore& s, int n, const OneBasedList<double>& excursions, OneBasedList<double>& point,
                        FocusPhaseCalls& calls) {
  s.best_value = 1.0e10;
  s.best_trial = 0;
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n + 1; ++j) s.vertices(j, i) = calls.variable_value(i);
  for (int m = 0; m <= n; ++m) {
    if (m >= 1) s.vertices(m + 1, m) = excursions(m) + calls.variable_value(m);
    for (int i = 1; i <= n; ++i) point(i) = s.vertices(m + 1, i);
    s.values(m + 1) = calls.try_point(point);
    if (calls.aborted()) return;
  }
  calls.search();
  if (calls.aborted()) return;

  for (int i = 1; i <= n; ++i) {
    point(i) = s.best_point(i);
    calls.apply_best(i, s.best_point(i));
  }
  calls.clear_history();
  calls.reopen_ray_output();
  if (calls.aborted()) return;
  // When the last trial was not the best, the run still holds another set's rays; point already
  // holds the best values for the retrace.
  if (s.trial_counter != s.best_trial) {
    calls.repeat_heading();
    s.values(1) = calls.try_point(point);
  }
}

void single_evaluation(SimplexStore& s, int n, OneBasedList<double>& point, FocusPhaseCalls& calls) {
  for (int i = 1; i <= n; ++i) {
    s.vertices(1, i) = calls.variable_value(i);
    point(i) = s.vertices(1, i);
  }
  calls.clear_history();
  // A single evaluation starts from no best at all, as the focusing does,
  // so that its one trial is reported as the best so far.
  s.best_value = 1.0e10;
  s.best_trial = 0;
  s.values(1) = calls.try_point(point);
}

double all_lost_size(double R, double f, FocusCentres centres, int N, double angle_penalty, int group_count,
                     const OneBasedList<int>& group_first, const OneBasedList<int>& group_last) {
  const double lost = (1.0 + 4.0 * f) * R;
  if (centres == FocusCentres::all_rays) return lost * N;
  if (centres == FocusCentres::groups) {
    double q_sum = 0.0;
    // With R = 2, f = 0.5, N = 10 and groups 1..4 and 5..20, lost is 6 and the sum 4 + 10, giving
    // 84.
    for (int g = 1; g <= group_count; ++g) q_sum += std::min(group_last(g) - group_first(g) + 1, N);
    return lost * q_sum;
  }
  return lost + angle_penalty;
}

bool set_focus_variables(const FocusSettings& f, MagneticScale& m, AppliedVoltages& V, const OneBasedList<double>& z) {
  const int nv = f.variable_count - m.magnetic_variable_count;
  for (int k = 1; k <= nv; ++k) V.voltage(f.variable_numbers(k)) = z(k);
  for (int k = nv + 1; k <= f.variable_count; ++k) {
    // Magnetic variables fill the tail: with 5 variables, 2 of them magnetic, k = 4 and 5 read
    // list entries 0 and 1.
    const int number = m.magnetic_variable_list[static_cast<std::size_t>(k - nv - 1)];
    const int component = m.scale_factor_slot(number);
    if (component >= 1 && component <= 4) m.scale_factor[static_cast<std::size_t>(component - 1)] = z(k);
    V.voltage(f.variable_numbers(k)) = z(k);
    if (component == 1) m.scale_factor[4] = z(k);
  }
  if (V.voltages_related != 0) {
    // Voltages are overwritten in ascending order, so a source numbered below k contributes its
    // newly derived value; one without sources becomes 0.
    for (int k = 1; k <= V.voltage_count; ++k) {
      double sum = 0.0;
      for (int j = 1; j <= 3; ++j) {
        const int source = V.source_numbers(j, k);
        if (source >= 1) sum += V.source_factors(j, k) * V.voltage(source);
      }
      V.voltage(k) = sum;
    }
  }
  return nv > 0;
}

bool best_is_all_lost(double best, double lost) {
  // A zero reference is compared exactly to avoid dividing by it. For lost = 60, a best of 60.005
  // matches and 60.01 does not.
  return lost == 0.0 ? best == 0.0 : std::abs(best / lost - 1.0) < 0.0001;
}

}  // namespace tyx
