// The accuracy thresholds of the ring and strip kernels of tyx2d: the
// distances and parameters at which a kernel changes from one form of a
// segment's potential or field to the next, and the point counts of the ring
// quadratures, all derived from the working inaccuracy e (a fraction).
// Whoever changes the working inaccuracy recomputes them at once.
#pragma once

#include "records3d/general_options.hpp"

namespace tyx::fields2d {

struct AccuracyThresholds {
  double e = 0.0;  // the working inaccuracy they belong to
  double T1 = 0.0, T2 = 0.0, T3 = 0.0, T4 = 0.0, T5 = 0.0, T6 = 0.0, T7 = 0.0, T8 = 0.0, T9 = 0.0, T10 = 0.0,
         T11 = 0.0, T12 = 0.0, T13 = 0.0, T14 = 0.0, T15 = 0.0, T16 = 0.0, T17 = 0.0;
  double T18 = 0.0;  // kept with the others; no kernel reads it
  double T19 = 0.0, T20 = 0.0, T21 = 0.0;
  double T22 = 0.0;  // kept with the others; no kernel reads it
  int N1 = 0;  // upper limit of the point count of a ring quadrature
  int N2 = 0;  // point count of the space-charge ring quadrature
};

// The thresholds of working inaccuracy e > 0; T12 is not taken below the
// smallest inaccuracy.
AccuracyThresholds accuracy_thresholds(double e, double smallest_inaccuracy);

// The thresholds of the working inaccuracy in force
// (`GeneralOptions::potential_inaccuracy`), overwriting every field.
void EVAL_THRESHOLDS(const GeneralOptions& options, AccuracyThresholds& thresholds);

}  // namespace tyx::fields2d
