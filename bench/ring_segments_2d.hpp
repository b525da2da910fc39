// Straight ring or strip segments of tyx2d for the benchmarks: one record
// of the segment table with its ends, mid point, length, unit vector and
// kernel constants, as the subdivision leaves it (the kernel tests' own
// segment maker).
#pragma once

#include "tests/fields2d/kernel_test_segments.hpp"

namespace tyx::bench2d {

using fields2d::testing::put_segment;

}  // namespace tyx::bench2d
