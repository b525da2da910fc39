/*
 * Weights the per-volt charge sets by the present voltages to fill a run's segment charges, and
 * separately sums the same sets unweighted; neither function keeps state between calls.
 */
#include "run2d/segment_charges_2d.hpp"

#include <cmath>
#include <vector>

#include "fields2d/charge_matrix_2d.hpp"

namespace tyx::run2d {

double superpose_unit_charges(const fields2d::UnitChargeSets2d& U, const AppliedVoltages& a, int N,
                              std::span<double> q) {
  const int n = static_cast<int>(q.size());
  // A negative N cast straight to size_t would ask for a huge vector, so it gives an empty one.
  std::vector<double> f(static_cast<std::size_t>(N > 0 ? N : 0));
  for (int v = 1; v <= N; ++v) f[static_cast<std::size_t>(v - 1)] = a.voltage(v);
  fields2d::superpose_unit_charges_2d(U, n, f, q);
  double total = 0.0;
  for (const double x : q) total += x;
  return total;
}

UnitChargeSums unit_charge_sums(const fields2d::UnitChargeSets2d& U, int n, int N) {
  // Row sums built column by column (along the stored columns), each row
  // still in voltage order.
  std::vector<double> row(static_cast<std::size_t>(n > 0 ? n : 0), 0.0);
  // Kept apart because opposite charges cancel in the plain sum: entries 2 and -2 give sum 0 but
  // magnitude 4.
  std::vector<double> row_magnitude(row.size(), 0.0);
  for (int v = 1; v <= N; ++v) {
    const double* column = U.column(v).data();
    for (std::size_t i = 0; i < row.size(); ++i) {
      row[i] += column[i];
      row_magnitude[i] += std::fabs(column[i]);
    }
  }
  UnitChargeSums s;
  // Floating-point addition depends on order, so merging this loop into the column loop could
  // change the last bits.
  for (std::size_t i = 0; i < row.size(); ++i) {
    s.sum += row[i];
    s.magnitude += row_magnitude[i];
  }
  return s;
}

}  // namespace tyx::run2d
