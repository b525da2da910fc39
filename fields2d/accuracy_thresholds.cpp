/*
 * Evaluates closed-form powers, roots and logarithms of e, some held within fixed limits, and
 * returns them as one record; EVAL_THRESHOLDS feeds in the two inaccuracies of the options and
 * replaces the caller's record whole, so its fields belong to a single e.
 */
#include "fields2d/accuracy_thresholds.hpp"

#include <algorithm>
#include <cmath>

namespace tyx::fields2d {

AccuracyThresholds accuracy_thresholds(double e, double smallest_inaccuracy) {
  using std::pow;
  using std::sqrt;
  AccuracyThresholds t;
  t.e = e;
  t.T1 = pow(7.0 * e, 1.0 / 3.0);
  t.T2 = sqrt(2.0 * e);
  t.T3 = pow(8.0 * e / 3.0, 0.25);
  t.T4 = pow(e, 1.0 / 6.0);
  t.T5 = sqrt(e / 3.0);
  t.T6 = pow(8.0 * e / 45.0, 0.25);
  t.T7 = pow(e / 10.0, 1.0 / 6.0);
  t.T8 = sqrt(e / 10.0);
  t.T9 = sqrt(5.0 * e);
  t.T10 = 0.125 / e;
  // T4 must be set before this line, which divides by it.
  t.T11 = std::min(0.25 / t.T4, 0.85);
  t.T12 = std::max(0.25 * pow(sqrt(e), 3.0), smallest_inaccuracy);
  t.T13 = std::max(pow(7000.0 * e, -0.333), 0.75);
  t.T14 = std::min(4.0 * sqrt(e), 1.78);
  t.T15 = std::min(4.0 * pow(e, 0.333), 1.78);
  // Truncation toward zero, doubled; at least 3.
  t.N1 = 2 * static_cast<int>(-0.99 - 3.0 * std::log10(e));
  // An e of 1e-4 gives 2 x int(11.01) = 22; an e of 0.2 gives 2 x int(1.107) = 2, which is raised
  // to 3 here.
  if (t.N1 < 3) t.N1 = 3;
  t.T16 = sqrt(24.0 * e / 9.0);
  t.T17 = pow(1024.0 * e / 5.0, 0.333);
  t.T18 = pow(e, 0.571);
  t.T19 = pow(e, 0.25);
  t.T20 = sqrt(e);
  t.T21 = pow(10.0 * e, 0.333);
  t.T22 = 1.63 * pow(e, 0.79);
  t.N2 = 2 * static_cast<int>(-0.869 * std::log(e));
  return t;
}

void EVAL_THRESHOLDS(const GeneralOptions& options, AccuracyThresholds& thresholds) {
  thresholds = accuracy_thresholds(options.potential_inaccuracy, options.smallest_inaccuracy);
}

}  // namespace tyx::fields2d
