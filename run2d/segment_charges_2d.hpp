// The segment charges of a run as a superposition of the unit charge sets:
// q(i) = sum over the applied voltages v of V(v) times the charge of
// segment i for voltage v at 1 V (fields2d's superposition), and the sums
// of the unit charges that the zero-total-charge offset needs.
#pragma once

#include <span>

#include "fields2d/charge_records_2d.hpp"
#include "records3d/voltage_records.hpp"

namespace tyx::run2d {

// Fills q (q[i - 1] for segment i, i = 1..q.size()) for voltages 1..N and
// returns the total charge, the sum of the q(i) in segment order.
double superpose_unit_charges(const fields2d::UnitChargeSets2d& U, const AppliedVoltages& a, int N,
                              std::span<double> q);

struct UnitChargeSums {
  double sum = 0.0;        // S, the sum of all unit charges
  double magnitude = 0.0;  // the sum of their magnitudes
};

// Over segments 1..n and voltages 1..N (each segment's charges summed in
// voltage order, then the segments in order).
UnitChargeSums unit_charge_sums(const fields2d::UnitChargeSets2d& U, int n, int N);

}  // namespace tyx::run2d
