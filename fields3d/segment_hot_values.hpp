// The per-segment values of the method choice, gathered either from the
// segment cache or from a segment record (the two hold the same numbers for
// the choice, so both choose alike, and the same quadrupole in two frames),
// and the working-inaccuracy constants of one evaluation.
#pragma once

#include "common/vec3.hpp"
#include "common/whole_numbers.hpp"
#include "fields3d/segment_cache.hpp"
#include "fields3d/segment_integrals.hpp"
#include "geometry3d/segment_tables.hpp"

namespace tyx {

struct SegmentHot {
  Vec3 c;                  // centre
  double s;                // segment radius
  double hp, hx, hy, hxy;  // half polar, u, v and cross moments (mm^2)
  double mono, mono3, quad, quad5, qdiv;
  Vec3 u, v;               // the axes of the moments hx, hy in the segment's plane
};

// The cache holds the moments in their principal axes, without a cross
// moment; the record holds them in the segment's frame, with the cross
// moment computed from its local corners. Both describe one quadrupole.
inline SegmentHot hot_from_cache(const SegmentCache& c, int i) {
  const std::size_t k = static_cast<std::size_t>(i);
  return {{c.cx[k], c.cy[k], c.cz[k]}, c.s[k], c.hp[k], c.hx[k], c.hy[k], 0.0, c.mono[k], c.mono3[k],
          c.quad[k], c.quad5[k], c.qdiv[k], {c.ux[k], c.uy[k], c.uz[k]}, {c.vx[k], c.vy[k], c.vz[k]}};
}

inline SegmentHot hot_from_record(const SegmentRecord& r) {
  const int rule = whole(r(seg::quadrature_rule));
  return {r.vec(seg::centre),
          r(seg::radius),
          r(seg::half_polar_moment),
          r(seg::half_x_moment),
          r(seg::half_y_moment),
          half_cross_moment(r),
          r(seg::monopole_error),
          3.0 * r(seg::monopole_error),
          r(seg::quadrupole_error),
          5.0 * r(seg::quadrupole_error),
          static_cast<double>((rule - 1) * (rule - 1)),
          r.vec(seg::axis1),
          r.vec(seg::axis2)};
}

// The constants of one evaluation that follow from the working inaccuracy e.
struct MethodSettings {
  double e = 0.0;            // working inaccuracy
  bool coarse = false;       // e > T, T = 0.0999 x inaccuracy scale
  bool linear_charges = false;  // e / inaccuracy scale below the recalculation trigger
};

}  // namespace tyx
