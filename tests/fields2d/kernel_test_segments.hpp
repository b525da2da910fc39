// One-segment tables for the kernel tests: a straight ring or strip segment
// with the record elements and kernel constants that the subdivision writes.
#pragma once

#include <cmath>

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

}  // namespace tyx::fields2d::testing
