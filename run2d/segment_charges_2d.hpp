// The segment charges of a run as a superposition of the unit charge sets:
// q(i) = sum over the applied voltages v of V(v) times the charge of
// segment i for voltage v at 1 V (fields2d's superposition), with the totals
// that the zero-total-charge offset needs.
#pragma once

#include <span>

#include "fields2d/charge_records_2d.hpp"
#include "records3d/voltage_records.hpp"

namespace tyx::run2d {

struct ChargeTotals {
  double total = 0.0;               // T, the sum of the q(i) in segment order
  double unit_sum = 0.0;            // S, the sum of all unit charges (segment by segment, voltage order)
  double unit_magnitude_sum = 0.0;  // the sum of their magnitudes
};

// Fills q (q[i - 1] for segment i, i = 1..q.size()) for voltages 1..N.
ChargeTotals superpose_unit_charges(const fields2d::UnitChargeSets2d& U, const AppliedVoltages& a, int N,
                                    std::span<double> q);

}  // namespace tyx::run2d
