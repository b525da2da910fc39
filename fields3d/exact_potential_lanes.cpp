// The exact potential of several segments at one point off their planes:
// the four corner terms of each segment (BASINT for a triangle, BASINR for
// a rectangle) are laid into slots, one vector loop evaluates every slot's
// primitive with lane_log and lane_atan2, and each segment's four terms are
// then combined in their own order; a segment's value is the same to the
// bit in every batch. PTLOPL (the charge matrix, a segment selected alone)
// is the same code with the C library's log and atan2, so that the charges
// are the library functions' to the bit.
#include <algorithm>
#include <array>
#include <cmath>

#include "common/vector_clones.hpp"
#include "common/whole_numbers.hpp"
#include "fields3d/lane_math.hpp"
#include "fields3d/segment_integrals.hpp"

namespace tyx {

namespace {

constexpr int potential_batch_slots = 4 * exact_batch_segments;

// One primitive: BASINT(A, B, C), or BASINR(A, C) for a rectangle's corner
// (B = 0, and its three terms added in BASINR's order). Where a sum R + y
// would cancel (y < 0) it is formed as (R^2 - y^2)/(R - y); each
// logarithm's argument is a quotient selected before the one division.
// In lanes with lane_log and lane_atan2, or with the C library's functions.
template <bool lanes>
[[gnu::always_inline]] inline double log_of(double x) {
  if constexpr (lanes) return lane_math::lane_log(x);
  return std::log(x);
}
template <bool lanes>
[[gnu::always_inline]] inline double atan2_of(double y, double x) {
  if constexpr (lanes) return lane_math::lane_atan2(y, x);
  return std::atan2(y, x);
}

template <bool lanes>
[[gnu::always_inline]] inline double primitive(double A, double B, double C, bool rectangle) {
  const double x = rectangle ? A : A + B * C;
  const double C1 = C * C + 1.0;
  const double R = std::sqrt(x * x + C1);
  const double beta = rectangle ? 1.0 : std::sqrt(B * B + 1.0);
  const double sqrtC1 = std::sqrt(C1);
  const bool x_up = x >= 0.0;
  const double first = log_of<lanes>((x_up ? R + x : sqrtC1) / (x_up ? sqrtC1 : R - x));
  // y = A B / beta + C beta; R^2 - y^2 = A^2 / beta^2 + 1 (A^2 + 1 for a
  // rectangle, y = C).
  const double y = rectangle ? C : A * B / beta + C * beta;
  const double squares = rectangle ? A * A : A * A / (beta * beta);
  const bool y_up = y >= 0.0;
  const double third = log_of<lanes>((y_up ? y + R : squares + 1.0) / (y_up ? 1.0 : R - y));
  const double angle = atan2_of<lanes>(R, rectangle ? A * C : A * C - B);
  const double coef = rectangle ? A : A / beta;
  return rectangle ? C * first + coef * third + angle : C * first + angle + coef * third;
}

// The four corners' arguments of a segment's primitives at P, in the
// order of the sum (1, 1) + (2, 2) - (1, 2) - (2, 1), and the factor
// w / area of the sum.
struct CornerTerms {
  std::array<double, 4> A, B, C;
  double scale;
};

CornerTerms corner_terms(const ExactPotentialSegment& g, const Vec3& P) {
  // Local coordinates of the point about the foot of the perpendicular,
  // in units of the normal distance w, with X1 < X2 and Y1 < Y2.
  const Vec3 d = P - g.G;
  const double p = dot(d, g.u);
  const double q = dot(d, g.v);
  const double w = std::fabs(dot(d, g.n));
  double X1 = g.x1 - p;
  double X2 = g.x2 - p;
  double X3 = g.x3 - p;
  double Y1 = g.y1 - q;
  double Y2 = g.y3 - q;
  if (X2 < X1) {
    X1 = -X1;
    X2 = -X2;
    X3 = -X3;
  }
  if (Y2 < Y1) {
    Y1 = -Y1;
    Y2 = -Y2;
  }
  double A1 = 0.0, A2 = 0.0, B1 = 0.0, B2 = 0.0;
  if (g.rectangle) {
    A1 = X1 / w;
    A2 = X2 / w;
  } else {
    // A1 + B1 t and A2 + B2 t are the two sloping sides, t = y / w.
    const double dY = Y2 - Y1;
    A1 = (Y2 * X1 - Y1 * X3) / (dY * w);
    A2 = (Y2 * X2 - Y1 * X3) / (dY * w);
    B1 = (X3 - X1) / dY;
    B2 = (X3 - X2) / dY;
  }
  const double C1 = Y1 / w;
  const double C2 = Y2 / w;
  return {{A1, A2, A1, A2}, {B1, B2, B1, B2}, {C1, C2, C2, C1}, w / g.area};
}

double combined(const CornerTerms& t, double v0, double v1, double v2, double v3) {
  return t.scale * std::fabs(v0 + v1 - v2 - v3);
}

struct PrimitiveSlots {
  std::array<double, potential_batch_slots> A, B, C, rect, value;
};

TYX_VECTOR_CLONES
void primitive_lanes(PrimitiveSlots& s, int n) {
  const double* __restrict As = s.A.data();
  const double* __restrict Bs = s.B.data();
  const double* __restrict Cs = s.C.data();
  const double* __restrict rs = s.rect.data();
  double* __restrict out = s.value.data();
#pragma omp simd
  for (int k = 0; k < n; ++k) out[k] = primitive<true>(As[k], Bs[k], Cs[k], rs[k] != 0.0);
}

}  // namespace

ExactPotentialSegment exact_potential_segment(const SegmentRecord& seg) {
  return {seg.vec(seg::centre),
          seg.vec(seg::axis1),
          seg.vec(seg::axis2),
          seg.vec(seg::normal),
          seg(seg::local_x1),
          seg(seg::local_x2),
          seg(seg::local_x3),
          seg(seg::local_y1),
          seg(seg::local_y3),
          seg(seg::area),
          is_rectangle_code(whole(seg(seg::type_code)))};
}

ExactPotentialSegment exact_potential_segment(const ExactSegmentFrame& f) {
  return {f.G, f.u, f.v, f.normal, f.cx[0], f.cx[1], f.cx[2], f.cy[0], f.cy[2], f.area, f.n == 4};
}

TYX_VECTOR_CLONES
void exact_segment_potentials(const ExactPotentialSegment* segs, int count, const Vec3& P, double* out) {
  PrimitiveSlots s;
  std::array<CornerTerms, exact_batch_segments> terms;
  for (int b0 = 0; b0 < count; b0 += exact_batch_segments) {
    const int m = std::min(exact_batch_segments, count - b0);
    for (int j = 0; j < m; ++j) {
      const ExactPotentialSegment& g = segs[b0 + j];
      const CornerTerms& t = terms[static_cast<std::size_t>(j)] = corner_terms(g, P);
      const double r = g.rectangle ? 1.0 : 0.0;
      for (std::size_t c = 0; c < 4; ++c) {
        const std::size_t k = static_cast<std::size_t>(4 * j) + c;
        s.A[k] = t.A[c], s.B[k] = t.B[c], s.C[k] = t.C[c], s.rect[k] = r;
      }
    }
    primitive_lanes(s, 4 * m);
    for (int j = 0; j < m; ++j) {
      const std::size_t k = static_cast<std::size_t>(4 * j);
      out[b0 + j] = combined(terms[static_cast<std::size_t>(j)], s.value[k], s.value[k + 1], s.value[k + 2],
                             s.value[k + 3]);
    }
  }
}

double exact_segment_potential(const ExactPotentialSegment& g, const Vec3& P) {
  const CornerTerms t = corner_terms(g, P);
  std::array<double, 4> v;
  for (std::size_t c = 0; c < 4; ++c) v[c] = primitive<false>(t.A[c], t.B[c], t.C[c], g.rectangle);
  return combined(t, v[0], v[1], v[2], v[3]);
}

double BASINT(double A, double B, double C) { return primitive<false>(A, B, C, false); }

double BASINR(double A, double C) { return primitive<false>(A, 0.0, C, true); }

}  // namespace tyx
