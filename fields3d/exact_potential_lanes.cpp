// The exact potential of several segments at one point off their planes:
// the four corner terms of each segment (BASINT for a triangle, BASINR for
// a rectangle) are laid into slots, one vector loop evaluates every slot's
// primitive with lane_log and lane_atan2, and each segment's four terms are
// then combined in their own order. A lone segment is a batch of one, so
// the potential of a segment is the same to the bit whether it is taken
// alone or among others.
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
[[gnu::always_inline]] inline double primitive(double A, double B, double C, bool rectangle) {
  const double x = rectangle ? A : A + B * C;
  const double C1 = C * C + 1.0;
  const double R = std::sqrt(x * x + C1);
  const double beta = rectangle ? 1.0 : std::sqrt(B * B + 1.0);
  const double sqrtC1 = std::sqrt(C1);
  const bool x_up = x >= 0.0;
  const double first = lane_math::lane_log((x_up ? R + x : sqrtC1) / (x_up ? sqrtC1 : R - x));
  // y = A B / beta + C beta; R^2 - y^2 = A^2 / beta^2 + 1 (A^2 + 1 for a
  // rectangle, y = C).
  const double y = rectangle ? C : A * B / beta + C * beta;
  const double squares = rectangle ? A * A : A * A / (beta * beta);
  const bool y_up = y >= 0.0;
  const double third = lane_math::lane_log((y_up ? y + R : squares + 1.0) / (y_up ? 1.0 : R - y));
  const double angle = lane_math::lane_atan2(R, rectangle ? A * C : A * C - B);
  const double coef = rectangle ? A : A / beta;
  return rectangle ? C * first + coef * third + angle : C * first + angle + coef * third;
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
  for (int k = 0; k < n; ++k) out[k] = primitive(As[k], Bs[k], Cs[k], rs[k] != 0.0);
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
  std::array<double, exact_batch_segments> scale{};
  for (int b0 = 0; b0 < count; b0 += exact_batch_segments) {
    const int m = std::min(exact_batch_segments, count - b0);
    for (int j = 0; j < m; ++j) {
      // Local coordinates of the point about the foot of the perpendicular,
      // in units of the normal distance w, with X1 < X2 and Y1 < Y2.
      const ExactPotentialSegment& g = segs[b0 + j];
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
      // The corners in the order of the sum: (1, 1) + (2, 2) - (1, 2) - (2, 1).
      const std::size_t k = static_cast<std::size_t>(4 * j);
      const double r = g.rectangle ? 1.0 : 0.0;
      s.A[k] = A1, s.B[k] = B1, s.C[k] = C1, s.rect[k] = r;
      s.A[k + 1] = A2, s.B[k + 1] = B2, s.C[k + 1] = C2, s.rect[k + 1] = r;
      s.A[k + 2] = A1, s.B[k + 2] = B1, s.C[k + 2] = C2, s.rect[k + 2] = r;
      s.A[k + 3] = A2, s.B[k + 3] = B2, s.C[k + 3] = C1, s.rect[k + 3] = r;
      scale[static_cast<std::size_t>(j)] = w / g.area;
    }
    primitive_lanes(s, 4 * m);
    for (int j = 0; j < m; ++j) {
      const std::size_t k = static_cast<std::size_t>(4 * j);
      out[b0 + j] = scale[static_cast<std::size_t>(j)] *
                    std::fabs(s.value[k] + s.value[k + 1] - s.value[k + 2] - s.value[k + 3]);
    }
  }
}

double BASINT(double A, double B, double C) { return primitive(A, B, C, false); }

double BASINR(double A, double C) { return primitive(A, 0.0, C, true); }

}  // namespace tyx
