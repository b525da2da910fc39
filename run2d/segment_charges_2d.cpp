#include "run2d/segment_charges_2d.hpp"

#include <cmath>
#include <vector>

#include "fields2d/charge_matrix_2d.hpp"

namespace tyx::run2d {

ChargeTotals superpose_unit_charges(const fields2d::UnitChargeSets2d& U, const AppliedVoltages& a, int N,
                                    std::span<double> q) {
  const int n = static_cast<int>(q.size());
  std::vector<double> f(static_cast<std::size_t>(N > 0 ? N : 0));
  for (int v = 1; v <= N; ++v) f[static_cast<std::size_t>(v - 1)] = a.voltage(v);
  fields2d::superpose_unit_charges_2d(U, n, f, q);
  ChargeTotals t;
  for (int i = 0; i < n; ++i) t.total += q[static_cast<std::size_t>(i)];
  // Segment by segment, each in voltage order.
  for (int i = 1; i <= n; ++i) {
    for (int v = 1; v <= N; ++v) {
      const double u = U(i, v);
      t.unit_sum += u;
      t.unit_magnitude_sum += std::fabs(u);
    }
  }
  return t;
}

}  // namespace tyx::run2d
