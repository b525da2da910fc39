#include "fields3d/quadrature_lanes.hpp"

#include <algorithm>
#include <cmath>

#include "common/vector_clones.hpp"

namespace tyx {

// Each lane sums its rule's points in order; slots past the rule's own
// points leave the sum as it is (a selection, not an added zero, which
// could turn a -0 into +0). A rule whose points carry no moments takes
// FLDQUD's plain form W / r^3 d, computed as FLDQUD computes it; when no
// lane's points carry moments (all but the 5-point rule), the loop computes
// that form alone. The loop over the slots has a fixed length J and is
// unrolled, which lets the compiler run the lanes in vector registers (a
// loop of variable length inside the lane loop kept it scalar). Lane l
// takes segment ids[l], or first + l when ids is null: consecutive
// segments are read with contiguous loads instead of gathers.
template <bool Moments, int J, bool Consecutive>
[[gnu::always_inline]] inline void quadrature_lanes(const SegmentCache& c, const int* __restrict ids, int first,
                                                    int n,
                                                    double px, double py, double pz, double* __restrict fx,
                                                    double* __restrict fy, double* __restrict fz) {
  const int stride = c.count;
  const int* __restrict points = c.quad_points.data();
  const double* __restrict qx = c.qpx.data();
  const double* __restrict qy = c.qpy.data();
  const double* __restrict qz = c.qpz.data();
  const double* __restrict qw = c.qpw.data();
  const double* __restrict qhp = c.qhp.data();
  const double* __restrict qhx = c.qhx.data();
  const double* __restrict qhy = c.qhy.data();
  const double* __restrict aux = c.aux.data();
  const double* __restrict auy = c.auy.data();
  const double* __restrict auz = c.auz.data();
  const double* __restrict avx = c.avx.data();
  const double* __restrict avy = c.avy.data();
  const double* __restrict avz = c.avz.data();
#pragma omp simd
  for (int l = 0; l < n; ++l) {
    const int i = Consecutive ? first + l : ids[l];
    const double np = points[i];
    const double hp = qhp[i];
    const bool plain = hp == 0.0;
    double ex = 0.0, ey = 0.0, ez = 0.0;
#pragma GCC unroll 9
    for (int j = 0; j < J; ++j) {
      const int at = j * stride + i;
      const double dx = px - qx[at];
      const double dy = py - qy[at];
      const double dz = pz - qz[at];
      const double r2 = dx * dx + dy * dy + dz * dz;
      const double inv_r = 1.0 / std::sqrt(r2);
      const double inv_r2 = inv_r * inv_r;
      const double W = qw[at];
      // Without moments: (W / r^3) d.
      const double k = W * (inv_r2 * inv_r);
      double tx = k * dx;
      double ty = k * dy;
      double tz = k * dz;
      if constexpr (Moments) {
        // With them: W (d / r^3 (1 + c) - 6 / r^4 (hx a u + hy b v)).
        const double hx = qhx[i], hy = qhy[i];
        const double ux = aux[i], uy = auy[i], uz = auz[i];
        const double vx = avx[i], vy = avy[i], vz = avz[i];
        const double a = (dx * ux + dy * uy + dz * uz) * inv_r;
        const double b = (dx * vx + dy * vy + dz * vz) * inv_r;
        const double M = a * a * hx + b * b * hy;
        const double cc = 3.0 * (5.0 * M - hp) * inv_r2;
        const double g = 6.0 * (inv_r2 * inv_r2);
        const double A = (1.0 + cc) * (inv_r2 * inv_r);
        const double B = hx * g * a;
        const double C = hy * g * b;
        tx = plain ? tx : W * (A * dx - B * ux - C * vx);
        ty = plain ? ty : W * (A * dy - B * uy - C * vy);
        tz = plain ? tz : W * (A * dz - B * uz - C * vz);
      }
      const bool used = j < np;
      ex = used ? ex + tx : ex;
      ey = used ? ey + ty : ey;
      ez = used ? ez + tz : ez;
    }
    fx[l] = ex;
    fy[l] = ey;
    fz[l] = ez;
  }
}

// The potential: each lane sums PTLQUD's terms (W / r) (1 + m) in order,
// m = (3 M - hp) / r^2 for points that carry moments and 0 for the others.
template <bool Moments, int J, bool Consecutive>
[[gnu::always_inline]] inline void quadrature_potential_lanes(const SegmentCache& c, const int* __restrict ids,
                                                              int first, int n, double px, double py, double pz,
                                                              double* __restrict out) {
  const int stride = c.count;
  const int* __restrict points = c.quad_points.data();
  const double* __restrict qx = c.qpx.data();
  const double* __restrict qy = c.qpy.data();
  const double* __restrict qz = c.qpz.data();
  const double* __restrict qw = c.qpw.data();
  const double* __restrict qhp = c.qhp.data();
  const double* __restrict qhx = c.qhx.data();
  const double* __restrict qhy = c.qhy.data();
  const double* __restrict aux = c.aux.data();
  const double* __restrict auy = c.auy.data();
  const double* __restrict auz = c.auz.data();
  const double* __restrict avx = c.avx.data();
  const double* __restrict avy = c.avy.data();
  const double* __restrict avz = c.avz.data();
#pragma omp simd
  for (int l = 0; l < n; ++l) {
    const int i = Consecutive ? first + l : ids[l];
    const double np = points[i];
    const double hp = qhp[i];
    const bool plain = hp == 0.0;
    double v = 0.0;
#pragma GCC unroll 9
    for (int j = 0; j < J; ++j) {
      const int at = j * stride + i;
      const double dx = px - qx[at];
      const double dy = py - qy[at];
      const double dz = pz - qz[at];
      const double r2 = dx * dx + dy * dy + dz * dz;
      const double inv_r = 1.0 / std::sqrt(r2);
      double m = 0.0;
      if constexpr (Moments) {
        const double a = (dx * aux[i] + dy * auy[i] + dz * auz[i]) * inv_r;
        const double b = (dx * avx[i] + dy * avy[i] + dz * avz[i]) * inv_r;
        const double M = a * a * qhx[i] + b * b * qhy[i];
        m = plain ? 0.0 : (3.0 * M - hp) * (inv_r * inv_r);
      }
      const double t = (qw[at] * inv_r) * (1.0 + m);
      v = j < np ? v + t : v;
    }
    out[l] = v;
  }
}

template <int J, bool Consecutive>
[[gnu::always_inline]] inline void quadrature_rule_lanes(const SegmentCache& c, const int* ids, int first, int n,
                                                         bool moments, double px, double py, double pz, double* fx,
                                                         double* fy, double* fz) {
  if (moments) {
    quadrature_lanes<true, J, Consecutive>(c, ids, first, n, px, py, pz, fx, fy, fz);
  } else {
    quadrature_lanes<false, J, Consecutive>(c, ids, first, n, px, py, pz, fx, fy, fz);
  }
}

// The slots up to the longest rule among the lanes, and whether any lane's
// points carry moments.
struct LaneRules {
  int J = 0;
  bool moments = false;
};
template <bool Consecutive>
[[gnu::always_inline]] inline LaneRules lane_rules(const SegmentCache& c, const int* ids, int first, int n) {
  LaneRules r;
  for (int l = 0; l < n; ++l) {
    const std::size_t i = static_cast<std::size_t>(Consecutive ? first + l : ids[l]);
    r.J = std::max(r.J, c.quad_points[i]);
    r.moments = r.moments || c.qhp[i] != 0.0;
  }
  return r;
}

template <int J, bool Consecutive>
[[gnu::always_inline]] inline void potential_rule_lanes(const SegmentCache& c, const int* ids, int first, int n,
                                                        bool moments, double px, double py, double pz,
                                                        double* out) {
  if (moments) {
    quadrature_potential_lanes<true, J, Consecutive>(c, ids, first, n, px, py, pz, out);
  } else {
    quadrature_potential_lanes<false, J, Consecutive>(c, ids, first, n, px, py, pz, out);
  }
}

template <bool Consecutive>
[[gnu::always_inline]] inline void potential_dispatch(const SegmentCache& c, const int* ids, int first, int n,
                                                      double px, double py, double pz, double* out) {
  const LaneRules r = lane_rules<Consecutive>(c, ids, first, n);
  switch (r.J) {
    case 5: potential_rule_lanes<5, Consecutive>(c, ids, first, n, r.moments, px, py, pz, out); break;
    case 7: potential_rule_lanes<7, Consecutive>(c, ids, first, n, r.moments, px, py, pz, out); break;
    default:
      potential_rule_lanes<SegmentCache::max_quadrature_points, Consecutive>(c, ids, first, n, r.moments, px, py,
                                                                           pz, out);
      break;
  }
}

template <bool Consecutive>
[[gnu::always_inline]] inline void quadrature_dispatch(const SegmentCache& c, const int* ids, int first, int n,
                                                       double px, double py, double pz, double* fx, double* fy,
                                                       double* fz) {
  const LaneRules r = lane_rules<Consecutive>(c, ids, first, n);
  const bool moments = r.moments;
  // The slots for the rules' point counts: 5, 7, and up to 9.
  switch (r.J) {
    case 5: quadrature_rule_lanes<5, Consecutive>(c, ids, first, n, moments, px, py, pz, fx, fy, fz); break;
    case 7: quadrature_rule_lanes<7, Consecutive>(c, ids, first, n, moments, px, py, pz, fx, fy, fz); break;
    default:
      quadrature_rule_lanes<SegmentCache::max_quadrature_points, Consecutive>(c, ids, first, n, moments, px, py, pz,
                                                                            fx, fy, fz);
      break;
  }
}

TYX_VECTOR_CLONES
void quadrature_fields(const SegmentCache& c, const int* ids, int n, double px, double py, double pz, double* fx,
                       double* fy, double* fz) {
  quadrature_dispatch<false>(c, ids, 0, n, px, py, pz, fx, fy, fz);
}

TYX_VECTOR_CLONES
void quadrature_fields_range(const SegmentCache& c, int first, int n, double px, double py, double pz, double* fx,
                             double* fy, double* fz) {
  quadrature_dispatch<true>(c, nullptr, first, n, px, py, pz, fx, fy, fz);
}

}  // namespace tyx

namespace tyx {

TYX_VECTOR_CLONES
void quadrature_potentials(const SegmentCache& c, const int* ids, int n, double px, double py, double pz,
                           double* out) {
  potential_dispatch<false>(c, ids, 0, n, px, py, pz, out);
}

TYX_VECTOR_CLONES
void quadrature_potentials_range(const SegmentCache& c, int first, int n, double px, double py, double pz,
                                 double* out) {
  potential_dispatch<true>(c, nullptr, first, n, px, py, pz, out);
}

}  // namespace tyx
