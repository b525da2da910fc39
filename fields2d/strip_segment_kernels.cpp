#include "fields2d/strip_segment_kernels.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "common/vector_clones.hpp"
#include "fields2d/segment_hot_values_2d.hpp"
#include "fields3d/lane_math.hpp"

namespace tyx::fields2d {

namespace {

// The exact field's two functions, written for vector lanes so that the
// scalar kernel and the lanes do the same operations: the logarithm of the
// ratio of the end distances, and the angle that the strip subtends from
// the arc cosine's argument c in [-1, 1], acos c = atan2(sqrt((1 - c)(1 + c)),
// c) (the factors without cancellation; within a few ulps of the C
// library's acos, whose own argument carries more rounding than that).
[[gnu::always_inline]] inline double strip_log(double x) { return lane_math::lane_log(x); }
[[gnu::always_inline]] inline double strip_angle(double c) {
  return lane_math::lane_atan2(std::sqrt((1.0 - c) * (1.0 + c)), c);
}

// The field's forms share these steps, so that the kernel and the lanes do
// the same operations; the divisions are few (1 / R^2, 1 / L, the ratio of
// the end distances, the arc cosine's argument): 1 / R = R / R^2.
//
// What every form reads of the point at (dx, dz) from the centre of the
// strip of length L, direction (sr, sz): R^2, 1 / R^2, R, 1 / R, the
// normal and tangential direction cosines pn, pt and beta = L^2 / R^2.
struct StripPoint {
  double R2, inv_R2, R, inv_R, pn, pt, beta;
};

[[gnu::always_inline]] inline StripPoint strip_point(double dx, double dz, double L, double sr, double sz) {
  StripPoint p;
  p.R2 = dx * dx + dz * dz;
  p.inv_R2 = 1.0 / p.R2;
  p.R = std::sqrt(p.R2);
  p.inv_R = p.R * p.inv_R2;
  p.pn = (sz * dx - sr * dz) * p.inv_R;
  p.pt = (sr * dx + sz * dz) * p.inv_R;
  p.beta = L * L * p.inv_R2;
  return p;
}

// The series about the line charge, its second term where `second`.
[[gnu::always_inline]] inline void strip_series(const StripPoint& p, bool second, double& En, double& Et) {
  const double E0 = 2.0 * p.inv_R;
  const double c = E0 * p.beta * (1.0 / 12.0);
  const double pn2 = p.pn * p.pn;
  const double pt2 = p.pt * p.pt;
  const double sEn = E0 - (4.0 * pn2 - 3.0) * c;
  const double sEt = E0 + (4.0 * pt2 - 3.0) * c;
  const double d = p.beta * p.beta * E0 * (1.0 / 80.0);
  const double sEn2 = second ? sEn + (16.0 * pn2 * pn2 - 20.0 * pn2 + 5.0) * d : sEn;
  const double sEt2 = second ? sEt + (16.0 * pt2 * pt2 - 20.0 * pt2 + 5.0) * d : sEt;
  En = sEn2 * p.pn;
  Et = sEt2 * p.pt;
}

// The exact form's field along the strip (the logarithm of the ratio of
// the squared end distances, capped at C) and the arc cosine's argument of
// the angle that the strip subtends; inv_L = 1 / L.
[[gnu::always_inline]] inline double strip_exact_along(const StripPoint& p, double L, double inv_L, double C,
                                                      double& cosine) {
  const double a = 1.0 + 0.25 * p.beta;
  const double s = p.pt * L * p.inv_R;
  const double Q1 = std::max(a + s, 1e-6);  // squared end distances over R^2
  const double Q2 = std::max(a - s, 1e-6);
  cosine = std::clamp(0.5 * (Q1 + Q2 - p.beta) / std::sqrt(Q1 * Q2), -1.0, 1.0);
  return std::clamp(strip_log(Q1 / Q2), -C, C) * inv_L;
}

// Whether the exact form takes the angle: the point's distance from the
// strip's line at least e L.
[[gnu::always_inline]] inline bool strip_exact_across(const StripPoint& p, double inv_L, double e) {
  return std::abs(p.pn * p.R * inv_L) >= e;
}

}  // namespace

double strip_potential(const SegmentHot2d& g, const AccuracyThresholds& t, double H, double x, double z) {
  const double e = t.e;
  const double L = g.L;
  const double dx = x - g.rc;
  const double dz = z - g.zc;
  const double R2 = dx * dx + dz * dz;
  const double nu = g.sz * dx - g.sr * dz;  // offset normal to the strip

  // Far: the line charge and the first terms of its series in (L/R)^2, as
  // long as the next term stays below e V (a negative V, beyond the
  // reference distance, always takes the near forms).
  if (R2 > t.T13 * L * L) {
    double V = H - std::log(R2);
    const double beta = L * L / R2;
    if (e * V > beta / 12.0) return V;
    const double w = nu * nu / R2;
    V += (1.0 - 2.0 * w) * beta / 12.0;
    if (e * V > beta * beta / 160.0) return V;
    V += (1.0 - 8.0 * (w - w * w)) * beta * beta / 160.0;
    if (e * V > beta * beta * beta / 1344.0) return V;
  }

  // Near, in strip widths: the centre value, its first correction, or the
  // exact integral over the width.
  const double U0 = g.k1;
  const double U1 = g.k3;
  const double rho2 = R2 / (L * L);
  const double rho = std::sqrt(rho2);
  const double n = std::abs(nu) / L;
  constexpr double pi = std::numbers::pi;
  if (e * U0 > 2.0 * pi * rho) return U0;
  if (e * U0 > 4.0 * rho2) return U0 - 2.0 * pi * n;

  const double xf = std::sqrt(std::max(0.0, rho2 - n * n));  // foot of the perpendicular from the centre
  const double P1 = (xf + 0.5) * (xf + 0.5) + n * n;         // squared distance to the far end
  const double P2 = (0.5 - xf) * (0.5 - xf) + n * n;         // squared distance to the near end
  double V = U1;
  if (e * (U1 + 1.38) < 2.0 * pi * n) {
    const double c = std::clamp((P1 + P2 - 1.0) / (2.0 * std::sqrt(P1 * P2)), -1.0, 1.0);
    V -= 2.0 * n * std::acos(c);  // the angle that the strip subtends
  }
  if (std::sqrt(P2) < e) return V;
  if (P2 < e) return V + (1.0 - 2.0 * xf) * (1.0 - 0.5 * std::log(P2));
  return V - 0.5 * std::log(P1 * P2) - xf * std::log(P1 / P2);
}

void strip_field(const SegmentHot2d& g, const AccuracyThresholds& t, double field_cap, double x, double z,
                 std::array<double, 2>& E) {
  const double e = t.e;
  const double L = g.L;
  const double dx = x - g.rc;
  const double dz = z - g.zc;
  const double R2 = dx * dx + dz * dz;
  if (12.0 * e * R2 > L * L) {  // a line charge
    const double inv_R2 = 1.0 / R2;
    E = {2.0 * dx * inv_R2, 2.0 * dz * inv_R2};
    return;
  }
  const StripPoint p = strip_point(dx, dz, L, g.sr, g.sz);
  if (p.R < e * L) {  // the strip's centre
    E = {0.0, 0.0};
    return;
  }
  double En = 0.0;
  double Et = 0.0;
  if (p.beta < t.T15) {  // series about the line charge
    strip_series(p, p.beta > t.T14, En, Et);
  } else {  // exact: the log of the end distances and the subtended angle
    const double inv_L = 1.0 / L;
    double cosine = 0.0;
    Et = strip_exact_along(p, L, inv_L, field_cap, cosine);
    if (strip_exact_across(p, inv_L, e)) En = std::copysign(2.0 * inv_L * strip_angle(cosine), p.pn);
  }
  E = {Et * g.sr + En * g.sz, Et * g.sz - En * g.sr};
}

namespace {

// The lanes in two loops (the vectoriser takes the logarithm and the arc
// tangent in one loop only apart): the first works out every form but the
// exact form's angle and keeps the arc cosine's argument, the second the
// angle and the field. Every lane works out every form (the line charge,
// the series about it, the exact form) and keeps its own form's: the line
// charge's field or the centre's zero, or the (En, Et) of the others turned
// into (Ex, Ez). The values a lane drops may be infinite or not a number
// (no traps are enabled).
struct StripLaneState {
  alignas(64) double En[strip_lanes_most], Et[strip_lanes_most], cosine[strip_lanes_most];
  alignas(64) double two_inv_L[strip_lanes_most], lx[strip_lanes_most], lz[strip_lanes_most], kind[strip_lanes_most];
};

TYX_VECTOR_CLONES
void strip_field_forms(int n, const double* __restrict xc, const double* __restrict zc, const double* __restrict L,
                       const double* __restrict sr, const double* __restrict sz, double e, double T14, double T15,
                       double C, double x, double z, double* __restrict En, double* __restrict Et,
                       double* __restrict cosine, double* __restrict two_inv_L, double* __restrict lx,
                       double* __restrict lz, double* __restrict kind) {
#pragma omp simd
  for (int j = 0; j < n; ++j) {
    const double Lj = L[j];
    const double dx = x - xc[j];
    const double dz = z - zc[j];
    const StripPoint p = strip_point(dx, dz, Lj, sr[j], sz[j]);
    const bool line = 12.0 * e * p.R2 > Lj * Lj;
    const bool centre = p.R < e * Lj;
    const bool series = p.beta < T15;
    double sEn = 0.0;
    double sEt = 0.0;
    strip_series(p, p.beta > T14, sEn, sEt);
    const double inv_L = 1.0 / Lj;
    double c = 0.0;
    const double xEt = strip_exact_along(p, Lj, inv_L, C, c);
    cosine[j] = c;
    two_inv_L[j] = 2.0 * inv_L;
    // 0: the line charge or the centre; 1: the series; 2: the exact form
    // without its angle; 3: with it (of the sign of pn).
    const double exact_kind = strip_exact_across(p, inv_L, e) ? std::copysign(3.0, p.pn) : 2.0;
    kind[j] = (line | centre) ? 0.0 : series ? 1.0 : exact_kind;
    En[j] = series ? sEn : 0.0;
    Et[j] = series ? sEt : xEt;
    lx[j] = line ? 2.0 * dx * p.inv_R2 : 0.0;
    lz[j] = line ? 2.0 * dz * p.inv_R2 : 0.0;
  }
}

TYX_VECTOR_CLONES
void strip_field_turned(int n, const double* __restrict two_inv_L, const double* __restrict sr, const double* __restrict sz,
                        const double* __restrict En, const double* __restrict Et, const double* __restrict cosine,
                        const double* __restrict lx, const double* __restrict lz, const double* __restrict kind,
                        double* __restrict Ex, double* __restrict Ez) {
#pragma omp simd
  for (int j = 0; j < n; ++j) {
    const double angle = two_inv_L[j] * strip_angle(cosine[j]);
    const double k = kind[j];
    const double En_j = k == 3.0 ? angle : k == -3.0 ? -angle : En[j];
    const double fx = Et[j] * sr[j] + En_j * sz[j];
    const double fz = Et[j] * sz[j] - En_j * sr[j];
    Ex[j] = k != 0.0 ? fx : lx[j];
    Ez[j] = k != 0.0 ? fz : lz[j];
  }
}

}  // namespace

void strip_field_lanes(int n, const double* xc, const double* zc, const double* L, const double* sr,
                       const double* sz, const AccuracyThresholds& t, double field_cap, double x, double z,
                       double* Ex, double* Ez) {
  StripLaneState w;
  strip_field_forms(n, xc, zc, L, sr, sz, t.e, t.T14, t.T15, field_cap, x, z, w.En, w.Et, w.cosine, w.two_inv_L,
                    w.lx, w.lz, w.kind);
  strip_field_turned(n, w.two_inv_L, sr, sz, w.En, w.Et, w.cosine, w.lx, w.lz, w.kind, Ex, Ez);
}

double POT_PLA(const SegmentKernelInputs& in, double x, double z, int i) {
  return strip_potential(hot_2d(in.segments[i]), in.thresholds, in.H, x, z);
}

void FIELD_PLA(const SegmentKernelInputs& in, double x, double z, std::array<double, 2>& E, int i) {
  strip_field(hot_2d(in.segments[i]), in.thresholds, in.gauss.field_cap, x, z, E);
}

}  // namespace tyx::fields2d
