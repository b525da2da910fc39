// The values of one ring or strip segment that its kernels read, gathered
// from its record in one pass: the ends, the centre (the mid-point of the
// ends), the length, the unit direction from end 1 to end 2 and the four
// kernel constants (M1..M4 in rotational symmetry; U0, H, U1, 0 in planar
// symmetry). r stands for x in planar symmetry.
#pragma once

#include <cmath>

#include "geometry2d/segment_table.hpp"

namespace tyx::fields2d {

struct SegmentHot2d {
  double r1, z1, r2, z2;  // end 1, end 2
  double rc, zc;          // centre
  double L;               // length
  double sr, sz;          // unit direction from end 1 to end 2
  double k1, k2, k3, k4;  // kernel constants
};

// The same from the record's elements in memory (element k at v[k - 1]),
// for vector loops over consecutive records.
inline SegmentHot2d hot_2d_values(const double* v) {
  namespace el = geometry2d::el;
  return {v[el::first_end - 1],     v[el::first_end],        v[el::second_end - 1],       v[el::second_end],
          v[el::mid_point - 1],     v[el::mid_point],        v[el::length - 1],           v[el::unit_vector - 1],
          v[el::unit_vector],       v[el::kernel_constants - 1], v[el::kernel_constants], v[el::kernel_constants + 1],
          v[el::kernel_constants + 2]};
}

inline SegmentHot2d hot_2d(const geometry2d::SegmentRecord& r) {
  namespace el = geometry2d::el;
  return {r(el::first_end),
          r(el::first_end + 1),
          r(el::second_end),
          r(el::second_end + 1),
          r(el::mid_point),
          r(el::mid_point + 1),
          r(el::length),
          r(el::unit_vector),
          r(el::unit_vector + 1),
          r(el::kernel_constants),
          r(el::kernel_constants + 1),
          r(el::kernel_constants + 2),
          r(el::kernel_constants + 3)};
}

// Where a point (r >= 0, s = r^2 supplied) lies from a segment's centre:
// the offsets, the distance squared and in lengths, and the squares of the
// distances from the axis point (0, zc) of the centre ring (D2) and of the
// point (R2).
struct SegmentOffsets2d {
  double dz, dr, dist2, rho, D2, R2;
};

inline SegmentOffsets2d segment_offsets_2d(const SegmentHot2d& g, double r, double z, double s) {
  SegmentOffsets2d o;
  o.dz = z - g.zc;
  o.dr = r - g.rc;
  o.dist2 = o.dr * o.dr + o.dz * o.dz;
  o.rho = std::sqrt(o.dist2) / g.L;
  o.D2 = g.rc * g.rc + o.dz * o.dz;
  o.R2 = s + o.dz * o.dz;
  return o;
}

}  // namespace tyx::fields2d
