// Straight ring or strip segments of tyx2d for the benchmarks: one record
// of the segment table with its ends, mid point, length, unit vector and
// kernel constants, as the subdivision leaves it (the kernel tests' own
// segment maker).
#pragma once

#include <vector>

#include "common/constants.hpp"
#include "fields2d/ring_segment_kernels.hpp"
#include "tests/fields2d/kernel_test_segments.hpp"

namespace tyx::bench2d {

using fields2d::testing::put_segment;

// The potential at (r, z) of charges[j - 1] on ring segments 1..n.
inline double ring_charges_potential(const fields2d::SegmentKernelInputs& in, const std::vector<double>& charges,
                                     int n, double r, double z) {
  double v = 0.0;
  for (int j = 1; j <= n; ++j) v += charges[static_cast<std::size_t>(j - 1)] * fields2d::POT_CYL(in, r, z, r * r, j);
  return coulomb_factor * v;
}

}  // namespace tyx::bench2d
