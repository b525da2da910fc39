// Straight ring or strip segments of tyx2d for the benchmarks: one record
// of the segment table with its ends, mid point, length, unit vector and
// kernel constants, as the subdivision leaves it.
#pragma once

#include <cmath>

#include "geometry2d/segment_subdivision.hpp"

namespace tyx::bench2d {

inline void put_segment(geometry2d::SegmentTable& t, int i, double r1, double z1, double r2, double z2, bool planar,
                        double G) {
  namespace el = geometry2d::el;
  geometry2d::SegmentRecord& s = t[i];
  const double L = std::hypot(r2 - r1, z2 - z1);
  const double cr = (r2 - r1) / L, cz = (z2 - z1) / L, rm = 0.5 * (r1 + r2);
  s(el::first_end) = r1;
  s(el::first_end + 1) = z1;
  s(el::second_end) = r2;
  s(el::second_end + 1) = z2;
  s(el::mid_point) = rm;
  s(el::mid_point + 1) = 0.5 * (z1 + z2);
  s(el::length) = L;
  s(el::unit_vector) = cr;
  s(el::unit_vector + 1) = cz;
  const geometry2d::KernelConstants k =
      planar ? geometry2d::strip_kernel_constants(L, G) : geometry2d::ring_kernel_constants(rm, L, cr, cz);
  s(el::kernel_constants) = k.m1;
  s(el::kernel_constants + 1) = k.m2;
  s(el::kernel_constants + 2) = k.m3;
  s(el::kernel_constants + 3) = k.m4;
}

}  // namespace tyx::bench2d
