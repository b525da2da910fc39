// One step of improvement of the inverse of the charge matrix, for the
// space-charge iterations that take charges from the inverse: with Y the
// inverse obtained from the LU factors and A0 the matrix, Y' = Y (2I - A0 Y),
// which halves the number of correct digits lost by rounding.
#pragma once

#include <span>
#include <vector>

#include "common/session.hpp"

namespace tyx {

// How much the improvement changed the elements of the inverse.
struct InverseImprovementReport {
  double mean_change_fraction = 0.0;    // sum |Y' - Y| / sum |Y'|
  double mean_fractional_change = 0.0;  // mean over the elements of |Y' - Y| / |Y'|
  double max_fractional_change = 0.0;   // largest |Y' - Y| / |Y'|
};

// Computes the improved inverse of the n x n matrix `a0` (stored by columns,
// leading dimension n) from its factors `lu` and `pivot` into `improved`
// (stored by columns). Shows its progress in `window` and charge_progress
// and stops the run when charge_cancel is set.
InverseImprovementReport improve_inverse(Session& session, ProgressWindow* window, std::span<const double> lu,
                                         std::span<const double> a0, int n, std::span<const int> pivot,
                                         std::vector<double>& improved);

// The report: the text to the information box always, and to the ray output
// file at printing level `least_printing_level` or above (1 in tyx3d, 0 in
// tyx2d; the values alone unless `output_headers` is set; comma-separated
// with `comma_output`).
void write_inverse_improvement_report(Session& session, const InverseImprovementReport& report,
                                      int printing_level, int output_headers, int comma_output,
                                      int least_printing_level = 1);

}  // namespace tyx
