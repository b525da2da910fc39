#include "fields2d/strip_segment_kernels.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "fields2d/segment_hot_values_2d.hpp"

namespace tyx::fields2d {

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
    E = {2.0 * dx / R2, 2.0 * dz / R2};
    return;
  }
  const double R = std::sqrt(R2);
  if (R < e * L) {  // the strip's centre
    E = {0.0, 0.0};
    return;
  }
  const double pn = (g.sz * dx - g.sr * dz) / R;  // normal and tangential direction cosines
  const double pt = (g.sr * dx + g.sz * dz) / R;
  const double beta = L * L / R2;
  double En = 0.0;
  double Et = 0.0;
  if (beta < t.T15) {  // series about the line charge
    const double E0 = 2.0 / R;
    const double c = E0 * beta / 12.0;
    En = E0 - (4.0 * pn * pn - 3.0) * c;
    Et = E0 + (4.0 * pt * pt - 3.0) * c;
    if (beta > t.T14) {
      const double d = beta * beta * E0 / 80.0;
      const double pn2 = pn * pn;
      const double pt2 = pt * pt;
      En += (16.0 * pn2 * pn2 - 20.0 * pn2 + 5.0) * d;
      Et += (16.0 * pt2 * pt2 - 20.0 * pt2 + 5.0) * d;
    }
    En *= pn;
    Et *= pt;
  } else {  // exact: the log of the end distances and the subtended angle
    const double C = field_cap;
    const double a = 1.0 + 0.25 * beta;
    const double Q1 = std::max(a + pt * L / R, 1e-6);  // squared end distances over R^2
    const double Q2 = std::max(a - pt * L / R, 1e-6);
    Et = std::clamp(std::log(Q1 / Q2), -C, C) / L;
    if (std::abs(pn * R / L) >= e) {
      const double c = std::clamp(0.5 * (Q1 + Q2 - beta) / std::sqrt(Q1 * Q2), -1.0, 1.0);
      En = std::copysign(2.0 / L * std::acos(c), pn);
    }
  }
  E = {Et * g.sr + En * g.sz, Et * g.sz - En * g.sr};
}

void strip_field_lanes(int n, const double* __restrict xc, const double* __restrict zc, const double* __restrict L,
                       const double* __restrict sr, const double* __restrict sz, const AccuracyThresholds& t,
                       double field_cap, double x, double z, double* __restrict Ex, double* __restrict Ez) {
  const double e = t.e;
  const double T14 = t.T14;
  const double T15 = t.T15;
  // Every lane works out the line charge, the series about it and the exact
  // form's ratio of end distances and arc cosine's argument, and keeps its
  // own form's: the line charge's field (lx, lz) or the centre's zero, or
  // the (En, Et) of the others, turned into (Ex, Ez) at the end (`turned`).
  alignas(64) double En[strip_lanes_most], Et[strip_lanes_most], pn_of[strip_lanes_most];
  alignas(64) double ratio[strip_lanes_most], cosine[strip_lanes_most];
  alignas(64) double turned[strip_lanes_most], exact[strip_lanes_most], angle[strip_lanes_most];
  alignas(64) double lx[strip_lanes_most], lz[strip_lanes_most];
  for (int j = 0; j < n; ++j) {
    const double Lj = L[j];
    const double dx = x - xc[j];
    const double dz = z - zc[j];
    const double R2 = dx * dx + dz * dz;
    const bool line = 12.0 * e * R2 > Lj * Lj;
    const double R = std::sqrt(R2);
    const bool centre = R < e * Lj;
    const double pn = (sz[j] * dx - sr[j] * dz) / R;
    const double pt = (sr[j] * dx + sz[j] * dz) / R;
    const double beta = Lj * Lj / R2;
    const bool series = beta < T15;
    // The series about the line charge.
    const double E0 = 2.0 / R;
    const double c = E0 * beta / 12.0;
    const double sEn = E0 - (4.0 * pn * pn - 3.0) * c;
    const double sEt = E0 + (4.0 * pt * pt - 3.0) * c;
    const double d = beta * beta * E0 / 80.0;
    const double pn2 = pn * pn;
    const double pt2 = pt * pt;
    const bool second = beta > T14;
    const double sEn2 = second ? sEn + (16.0 * pn2 * pn2 - 20.0 * pn2 + 5.0) * d : sEn;
    const double sEt2 = second ? sEt + (16.0 * pt2 * pt2 - 20.0 * pt2 + 5.0) * d : sEt;
    // The exact form's squared end distances over R^2.
    const double a = 1.0 + 0.25 * beta;
    const double Q1 = std::max(a + pt * Lj / R, 1e-6);
    const double Q2 = std::max(a - pt * Lj / R, 1e-6);
    ratio[j] = Q1 / Q2;
    cosine[j] = std::clamp(0.5 * (Q1 + Q2 - beta) / std::sqrt(Q1 * Q2), -1.0, 1.0);
    const bool taken = !line && !centre;
    turned[j] = taken ? 1.0 : 0.0;
    exact[j] = taken && !series ? 1.0 : 0.0;
    angle[j] = std::abs(pn * R / Lj) >= e ? 1.0 : 0.0;
    pn_of[j] = pn;
    En[j] = series ? sEn2 * pn : 0.0;
    Et[j] = series ? sEt2 * pt : 0.0;
    lx[j] = line ? 2.0 * dx / R2 : 0.0;
    lz[j] = line ? 2.0 * dz / R2 : 0.0;
  }
  // The exact forms one by one: the C library's logarithm and arc cosine.
  const double C = field_cap;
  for (int j = 0; j < n; ++j) {
    if (exact[j] == 0.0) continue;
    Et[j] = std::clamp(std::log(ratio[j]), -C, C) / L[j];
    if (angle[j] != 0.0) En[j] = std::copysign(2.0 / L[j] * std::acos(cosine[j]), pn_of[j]);
  }
  for (int j = 0; j < n; ++j) {
    const double fx = Et[j] * sr[j] + En[j] * sz[j];
    const double fz = Et[j] * sz[j] - En[j] * sr[j];
    Ex[j] = turned[j] != 0.0 ? fx : lx[j];
    Ez[j] = turned[j] != 0.0 ? fz : lz[j];
  }
}

double POT_PLA(const SegmentKernelInputs& in, double x, double z, int i) {
  return strip_potential(hot_2d(in.segments[i]), in.thresholds, in.H, x, z);
}

void FIELD_PLA(const SegmentKernelInputs& in, double x, double z, std::array<double, 2>& E, int i) {
  strip_field(hot_2d(in.segments[i]), in.thresholds, in.gauss.field_cap, x, z, E);
}

}  // namespace tyx::fields2d
