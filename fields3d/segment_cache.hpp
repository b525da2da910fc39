// Structure-of-arrays copy of the per-segment values that the sums over all
// segments read for every field point: centres, sizes, second moments, error
// coefficients and axes, one contiguous array per value, so that the far
// segments (point charges and second moments) cost a few vector operations
// each. The segment table itself stays as it is; the cache is a copy, with
// one value the table does not hold: the half cross moment of each segment
// (half the mean of x y in its local frame), which the second-moment
// approximation needs and which is computed here from the local corner
// coordinates.
//
// The cache is built from the segment table once per charge solution (and
// whenever the segments change: adaptive stages, segments read back from
// the binary file, virtual cathode segments). Whoever changes the table
// calls invalidate(); the potential and field routines rebuild an invalid
// cache on their next call. Callers that evaluate from several threads
// build it first with build().
#pragma once

#include <vector>

#include "geometry3d/segment_tables.hpp"

namespace tyx {

struct SegmentCache {
  // Segments 1..count are held at indices 0..count-1.
  int count = 0;
  bool valid = false;
  bool any_dielectric = false;  // some segment has a negative first voltage number

  std::vector<double> cx, cy, cz;   // centre (mm)
  std::vector<double> s;            // segment radius (mm)
  std::vector<double> hp, hx, hy;   // half polar, x and y moments (mm^2)
  std::vector<double> hxy;          // half cross moment (mm^2), not in the segment record
  std::vector<double> mono;         // monopole error coefficient
  std::vector<double> mono3;        // 3 x monopole coefficient (field estimate)
  std::vector<double> quad;         // quadrupole error coefficient
  std::vector<double> quad5;        // 5 x quadrupole coefficient (field estimate)
  std::vector<double> qdiv;         // (n - 1)^2, n the quadrature rule number
  std::vector<double> ux, uy, uz;   // first axis
  std::vector<double> vx, vy, vz;   // second axis
  std::vector<double> ptlmid;       // potential per unit charge at the centre (1/mm)

  void invalidate() { valid = false; }
  // Copies segments 1..n of the table.
  void build(const SegmentTable& table, int n);
  // Builds the cache when it is invalid or holds fewer than n segments.
  void ensure(const SegmentTable& table, int n) {
    if (!valid || count < n) build(table, n);
  }
};

}  // namespace tyx
