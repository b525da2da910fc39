// One-segment tables for the kernel tests: a straight ring or strip segment
// with the record elements and kernel constants that the subdivision writes.
#pragma once

#include <array>
#include <cmath>
#include <vector>

#include "fields2d/segment_kernel_inputs.hpp"
#include "geometry2d/segment_subdivision.hpp"
#include "geometry2d/segment_table.hpp"

namespace tyx::fields2d::testing {

// Segment i from (r1, z1) to (r2, z2); `far_distance` G for a strip
// segment, 0 for a ring segment.
inline void put_segment(geometry2d::SegmentTable& table, int i, double r1, double z1, double r2, double z2,
                        bool planar, double far_distance = 0.0) {
  namespace el = geometry2d::el;
  geometry2d::SegmentRecord& s = table[i];
  const double L = std::hypot(r2 - r1, z2 - z1);
  const double cr = (r2 - r1) / L;
  const double cz = (z2 - z1) / L;
  const double rm = 0.5 * (r1 + r2);
  s(el::type_code) = geometry2d::electrode_type::straight;
  s(el::first_end) = r1;
  s(el::first_end + 1) = z1;
  s(el::second_end) = r2;
  s(el::second_end + 1) = z2;
  s(el::mid_point) = rm;
  s(el::mid_point + 1) = 0.5 * (z1 + z2);
  s(el::length) = L;
  s(el::unit_vector) = cr;
  s(el::unit_vector + 1) = cz;
  s(el::radius) = geometry2d::straight_radius;
  const geometry2d::KernelConstants k = planar ? geometry2d::strip_kernel_constants(L, far_distance)
                                               : geometry2d::ring_kernel_constants(rm, L, cr, cz);
  s(el::kernel_constants) = k.m1;
  s(el::kernel_constants + 1) = k.m2;
  s(el::kernel_constants + 2) = k.m3;
  s(el::kernel_constants + 3) = k.m4;
}


// The segments of the block-form tests: six single segments of every shape
// (a band, a cone, a disc from the axis, a short piece far out, a long
// strip near the axis, a short band), a tube of 300 short segments, a cone
// of 100 from the axis and a slanted band of 120; returns their number.
inline int put_block_test_segments(geometry2d::SegmentTable& table) {
  int n = 0;
  for (const auto& c : {std::array<double, 4>{10.0, 0.0, 10.0, 1.0}, {2.0, 0.0, 2.6, 0.8}, {0.0, 0.0, 1.0, 0.0},
                        {10.0, 0.0, 10.3, 0.4}, {0.2, 0.0, 0.5, 1.2}, {3.0, 2.0, 3.0, 2.5}})
    put_segment(table, ++n, c[0], c[1], c[2], c[3], false);
  for (int k = 0; k < 300; ++k) put_segment(table, ++n, 5.0, 0.04 * k, 5.0, 0.04 * (k + 1), false);
  for (int k = 0; k < 100; ++k)
    put_segment(table, ++n, 0.03 * k, 20.0 + 0.04 * k, 0.03 * (k + 1), 20.0 + 0.04 * (k + 1), false);
  for (int k = 0; k < 120; ++k)
    put_segment(table, ++n, 8.0 + 0.05 * k, -6.0 + 0.02 * k, 8.0 + 0.05 * (k + 1), -6.0 + 0.02 * (k + 1), false);
  return n;
}

// The radii and axial positions of the block-form tests' points (each r
// with each z): on and near the axis, next to and on the strips, a few
// lengths off, far off, at negative r, and along the tube, the cone and the
// band close to them.
struct BlockTestPoints {
  std::vector<double> rs, zs;
};
inline BlockTestPoints block_test_points() {
  BlockTestPoints p{{-0.5, 0.0, 1e-4, 0.05, 0.3, 1.0, 2.5, 4.9, 4.99, 5.0, 5.02, 5.3, 7.0, 9.1, 20.0, 60.0},
                    {-50.0, -5.9, -3.0, 0.0, 0.02, 0.5, 3.7, 6.01, 11.99, 15.0, 20.0, 21.3, 24.0, 30.0, 80.0}};
  for (int k = 0; k < 12; ++k) {
    p.rs.push_back(5.0 + 0.003 * k);
    p.zs.push_back(20.0 + 0.37 * k);
  }
  return p;
}


// f(in, r, z) at every point of the block-form tests, with the kernel
// inputs of the table at e = 1e-3, 1e-4 and 1e-7.
template <class F>
void for_each_block_test_point(const geometry2d::SegmentTable& table, F&& f) {
  const GaussThreePointTable gauss;
  const BlockTestPoints p = block_test_points();
  for (double e : {1e-3, 1e-4, 1e-7}) {
    const AccuracyThresholds thresholds = accuracy_thresholds(e, 1e-7);
    const SegmentKernelInputs in{table, thresholds, gauss, 0.0};
    for (double r : p.rs)
      for (double z : p.zs) f(in, r, z);
  }
}

}  // namespace tyx::fields2d::testing
