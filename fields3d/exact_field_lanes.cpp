// The exact field of several segments at one point, their sides side by
// side: the segments' frames are read into slots of up to
// exact_batch_segments x 4 sides, each slot's logarithm and angle is
// computed in one vector loop (lane_log1p, lane_atan2), and each segment's
// sides are then summed in their own order. The sides of the segments of a
// batch follow each other in the slots (three for a triangle, four for a
// rectangle).
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "common/vector_clones.hpp"
#include "fields3d/lane_math.hpp"
#include "fields3d/segment_integrals.hpp"

namespace tyx {

namespace {

constexpr int exact_batch_slots = 4 * exact_batch_segments;

// The inputs of one side (the segment's corners a and b, the side's unit
// direction and length, the point's local coordinates p, q, z and the
// square of the contact distance), and its outputs: the logarithm lambda
// and the angle beta of the side.
struct ExactSideSlots {
  std::array<double, exact_batch_slots> cxa, cya, cxb, cyb, ex, ey, L, p, q, z, floor2;
  std::array<double, exact_batch_slots> lambda, beta;
};

TYX_VECTOR_CLONES
void exact_side_lanes(ExactSideSlots& s, int n) {
  const double* __restrict cxa = s.cxa.data();
  const double* __restrict cya = s.cya.data();
  const double* __restrict cxb = s.cxb.data();
  const double* __restrict cyb = s.cyb.data();
  const double* __restrict exs = s.ex.data();
  const double* __restrict eys = s.ey.data();
  const double* __restrict Ls = s.L.data();
  const double* __restrict ps = s.p.data();
  const double* __restrict qs = s.q.data();
  const double* __restrict zs = s.z.data();
  const double* __restrict f2 = s.floor2.data();
  double* __restrict lambda_out = s.lambda.data();
  double* __restrict beta_out = s.beta.data();
#pragma omp simd
  for (int k = 0; k < n; ++k) {
    const double L = Ls[k];
    const double ex = exs[k], ey = eys[k];  // along the side
    const double mx = ey, my = -ex;         // outward normal of the side in the plane
    const double z = zs[k];
    const double az = std::fabs(z);
    const double ax = cxa[k] - ps[k], ay = cya[k] - qs[k];
    const double bx = cxb[k] - ps[k], by = cyb[k] - qs[k];
    const double l1 = ax * ex + ay * ey;
    const double l2 = bx * ex + by * ey;
    const double P0 = ax * mx + ay * my;
    const double R02 = P0 * P0 + z * z;
    // The logarithm of the side, lambda = ln(1 + 2 L / (near1 + near2)),
    // each near distance a quotient A / B, and their sum taken over one
    // division (all terms positive).
    const double rho2 = R02 < f2[k] ? f2[k] : R02;
    const double r1 = std::sqrt(rho2 + l1 * l1);
    const double r2 = std::sqrt(rho2 + l2 * l2);
    const bool out1 = l1 >= 0.0, out2 = l2 <= 0.0;
    const double A1 = out1 ? r1 + l1 : rho2;
    const double B1 = out1 ? 1.0 : r1 - l1;
    const double A2 = out2 ? r2 - l2 : rho2;
    const double B2 = out2 ? 1.0 : r2 + l2;
    lambda_out[k] = lane_math::lane_log1p(2.0 * L * (B1 * B2) / (A1 * B2 + A2 * B1));
    // The angle of the side, used off the plane only: there |z| exceeds
    // the contact distance, R0^2 is not below its square, and the
    // distances R1, R2 from the ends are r1, r2. |z| Q / (R1 + R2) is
    // taken over one division, Q = R1 R2 - l1 l2 + R0^2.
    const double l12 = l1 * l2;
    const double R12 = r1 * r2;
    const bool same_side = l12 > 0.0;
    const double N = same_side ? R02 * ((R02 + l1 * l1 + l2 * l2) + (R12 + l12)) : (R12 - l12) + R02;
    const double M = (same_side ? R12 + l12 : 1.0) * (r1 + r2);
    const double D1 = R02 + az * r1;
    const double D2 = R02 + az * r2;
    beta_out[k] = lane_math::lane_atan2(P0 * L * (R02 + az * N / M), D1 * D2 + P0 * P0 * l12);
  }
}

}  // namespace

TYX_VECTOR_CLONES
void exact_segment_fields(const ExactSegmentFrame* const* frames, int count, const Vec3& P, Vec3* out) {
  ExactSideSlots s;
  // Only the entries of a batch's segments are written and read.
  std::array<double, exact_batch_segments> zs;
  std::array<int, exact_batch_segments> first;
  for (int b0 = 0; b0 < count; b0 += exact_batch_segments) {
    const int m = std::min(exact_batch_segments, count - b0);
    std::size_t k = 0;
    for (int j = 0; j < m; ++j) {
      const ExactSegmentFrame& f = *frames[b0 + j];
      const Vec3 d = P - f.G;
      const double p = dot(d, f.u), q = dot(d, f.v), z = dot(d, f.k);
      zs[static_cast<std::size_t>(j)] = z;
      first[static_cast<std::size_t>(j)] = static_cast<int>(k);
      const double floor2 = f.contact * f.contact;
      // Four slots whatever the corner count, so that the copies have a
      // fixed length; the next segment's sides overwrite a triangle's
      // fourth.
      constexpr std::size_t side_bytes = 4 * sizeof(double);
      std::memcpy(&s.cxa[k], f.cx.data(), side_bytes);
      std::memcpy(&s.cya[k], f.cy.data(), side_bytes);
      std::memcpy(&s.cxb[k], f.nx.data(), side_bytes);
      std::memcpy(&s.cyb[k], f.ny.data(), side_bytes);
      std::memcpy(&s.ex[k], f.ex.data(), side_bytes);
      std::memcpy(&s.ey[k], f.ey.data(), side_bytes);
      std::memcpy(&s.L[k], f.L.data(), side_bytes);
      for (std::size_t c = 0; c < 4; ++c) {
        s.p[k + c] = p;
        s.q[k + c] = q;
        s.z[k + c] = z;
        s.floor2[k + c] = floor2;
      }
      k += static_cast<std::size_t>(f.n);
    }
    exact_side_lanes(s, static_cast<int>(k));
    for (int j = 0; j < m; ++j) {
      const ExactSegmentFrame& f = *frames[b0 + j];
      const double z = zs[static_cast<std::size_t>(j)];
      const bool on_plane = std::fabs(z) <= f.contact;
      double Ex = 0.0, Ey = 0.0, omega = 0.0;
      for (int c = 0; c < f.n; ++c) {
        const std::size_t i = static_cast<std::size_t>(first[static_cast<std::size_t>(j)] + c);
        const double lambda = s.lambda[i];
        const double ex = s.ex[i], ey = s.ey[i];
        const double mx = ey, my = -ex;
        Ex += lambda * mx;
        Ey += lambda * my;
        if (!on_plane) omega += s.beta[i];
      }
      const double Ez = z > 0.0 ? omega : -omega;
      out[b0 + j] = f.inv_area * (Ex * f.u + Ey * f.v + Ez * f.k);
    }
  }
}

}  // namespace tyx
