// The charge matrix as the charge solution keeps it in the Inverse matrix
// file (unit 6), read back to correct the surface charges for the ray space
// charge on any right-hand side: its LU factors with their pivots, or its
// full inverse. Both programs use it; the file's layout is the one both
// charge solutions write (column i, then pivot i + 0.1, for i = 1 .. n).
#pragma once

#include <span>
#include <vector>

#include "common/session.hpp"

namespace tyx {

struct StoredChargeMatrix {
  int n = 0;
  std::vector<double> work;  // n x n, by columns
  std::vector<int> pivot;    // 1-based rows
  bool holds(int count) const { return count > 0 && n == count; }
};

// Reads the n x n matrix and its pivots from record 1 of unit 6, showing
// the progress. Every value must be a finite number and every pivot a whole
// number from 1 to n; a short, unreadable or damaged file names the file,
// deletes the processed data, binary, Inverse matrix and Ray coordinates
// files (so that the next run solves afresh), closes the input data and ray
// output files and stops the run.
void read_stored_charge_matrix(Session& session, int n, StoredChargeMatrix& m);

// Replaces the right-hand side by the solution: back substitution with the
// LU factors (inverse_stored 0) or the product with the stored inverse.
// Charges that are not finite numbers (factors that are numbers but not
// those of a charge matrix) are a fault of the file: the message above.
void solve_with_stored_matrix(Session& session, const StoredChargeMatrix& m, int inverse_stored,
                              std::span<double> rhs);

}  // namespace tyx
