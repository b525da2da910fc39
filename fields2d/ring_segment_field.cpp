#include <algorithm>
#include <cmath>
#include <numbers>

#include "common/vector_clones.hpp"
#include "fields2d/elliptic_integrals.hpp"
#include "fields2d/ring_near_quadrature.hpp"
#include "fields2d/ring_segment_kernels.hpp"
#include "fields2d/segment_hot_values_2d.hpp"

namespace tyx::fields2d {
namespace {

// pi times the field of a ring of radius a with charge a at axial offset
// dz from the point at radius r (s = r^2, r_inv = 1 / r): the node values
// of the ring rules. Er is 0 on the axis. One division besides the
// logarithm's: m1 = d2 / S2 and the factor a / (S d2) that both components
// share are formed from 1 / (S2 d2).
struct RingNodeField {
  double Fr, Fz;
};

[[gnu::always_inline]] inline RingNodeField ring_node_field(double a, double r, double r_inv, double s, double dz) {
  const double S2 = (r + a) * (r + a) + dz * dz;
  const double S = std::sqrt(S2);
  const double d2 = std::max((a - r) * (a - r) + dz * dz, 1e-10 * S2);
  const double w = 1.0 / (S2 * d2);
  const double m1 = d2 * d2 * w;
  const double lambda = ring_log(m1);
  const double K = ELLIP1(m1, lambda);
  const double E = ELLIP2(m1, lambda);
  const double c = a * S * w;
  const double Fr = -((a * a - s + dz * dz) * E - K * d2) * c * r_inv;
  return {s > 1e-12 * S2 ? Fr : 0.0, 2.0 * E * dz * c};
}

// The values of the far regime near the axis (rho > 2): the point ring
// Ez0, its second-order term Ez2 and whether that suffices.
struct FarAxis {
  double D, D2, D4, D7, Ez0, b, p, c, Ez2;
  bool second_order;
};

[[gnu::always_inline]] inline FarAxis far_axis(const SegmentHot2d& g, double e, double dz, double D2) {
  const double L = g.L, rc = g.rc;
  FarAxis f;
  f.D2 = D2;
  f.D = std::sqrt(D2);
  const double D3 = D2 * f.D;
  f.Ez0 = dz / D3;
  f.b = L * L / D2;
  f.p = g.sr * rc - g.sz * dz;
  f.c = g.sr * g.sz;
  const double gg = dz * rc;
  f.D4 = D2 * D2;
  f.D7 = f.D4 * D3;
  f.second_order = (f.b * f.b < 6.0 * e) & (g.r1 > L) & (g.r2 > L);
  f.Ez2 = (15.0 * gg * f.p * f.p + 4.0 * f.D4 * f.c - 9.0 * gg * D2) * L * L / (24.0 * f.D7 * rc);
  return f;
}

// Whether the series about the axis (off it, r < e D) applies.
[[gnu::always_inline]] inline bool axis_series_applies(const FarAxis& f, const AccuracyThresholds& t, double rc,
                                                       double r) {
  return (r < 0.5 * rc) & (r < 0.25 * t.T15 * f.D) & ((f.b < 2.0 * t.e) | f.second_order);
}

// The series about the axis in r.
[[gnu::always_inline]] inline RingNodeField axis_series(const FarAxis& f, double e, double rc, double r, double dz) {
  const double Ez0b = f.b < 2.0 * e ? f.Ez0 : f.Ez0 + f.Ez2;
  const double r2 = r * r;
  const double dz2 = dz * dz;
  const double rc2 = rc * rc;
  const double D5 = f.D4 * f.D;
  const double quartic = 8.0 * dz2 * dz2 - 24.0 * rc2 * dz2 + 3.0 * rc2 * rc2;
  const double Er = (8.0 * (2.0 * dz2 - rc2) - 3.0 * r2 * quartic / f.D4) * r / (16.0 * D5);
  return {Er, Ez0b + 0.75 * r2 * dz * (3.0 * rc2 - 2.0 * dz2) / f.D7};
}

// Whether the multipole expansion applies: in the strip's extent over R,
// the centre radius with half the length (a long strip reaches farther
// than its centre ring).
[[gnu::always_inline]] inline bool multipole_applies(const SegmentHot2d& g, const AccuracyThresholds& t, double R2) {
  const double extent2 = g.rc * g.rc + 0.25 * g.L * g.L;
  return (R2 > 2.0 * extent2) & (extent2 < t.T7 * t.T7 * R2);
}

// Whether the axis form next to an end on the axis may apply (a strip that
// reaches the axis, the point on the axis near it).
[[gnu::always_inline]] inline bool axis_end_may_apply(double r1, double r2, double zm, double L, double r, double z) {
  return ((std::abs(r1) < 0.01 * L) | (std::abs(r2) < 0.01 * L)) & (r < 0.01 * L) & (std::abs(z - zm) < L);
}

// Whether a single ring at the centre stands for the strip: far away in
// lengths, and the point not close to the strip's own direction.
[[gnu::always_inline]] inline bool single_ring_applies(const SegmentHot2d& g, const AccuracyThresholds& t, double rho,
                                                       double dz) {
  const double sz = g.sr * g.sz;  // 0 for a strip along r or z: any point will do
  const double v = std::abs(dz) / (rho * g.L * std::abs(sz));
  return (rho > t.T10) & ((sz == 0.0) | (v > 1.0));
}

// The field of a single ring at the centre.
[[gnu::always_inline]] inline RingNodeField single_ring(double rc, double r, double s, double dz, double dist2) {
  constexpr double pi = std::numbers::pi;
  const double S2 = (rc + r) * (rc + r) + dz * dz;
  const double S = std::sqrt(S2);
  const double m1 = dist2 / S2;
  const double lambda = ring_log(m1);
  const double K = ELLIP1(m1, lambda);
  const double Ee = ELLIP2(m1, lambda);
  const double Er = (K - Ee * (rc * rc - s + dz * dz) / dist2) / (pi * S * r);
  return {s <= 1e-12 * S2 ? 0.0 : Er, 2.0 * Ee * dz / (pi * S * dist2)};
}

// The three-point rule with its error estimate: rings at the centre and at
// the two outer Gauss nodes, and the error measure m of the estimate: below
// 0.24 it asks for the composite quadrature instead.
struct RuleField {
  double Er, Ez, m;
};

[[gnu::always_inline]] inline RuleField three_point_rule(const SegmentHot2d& g, const GaussThreePointTable& gauss,
                                                         double e, double r, double z, double s, double dz) {
  constexpr double pi = std::numbers::pi;
  const double r_inv = 1.0 / r;
  const RingNodeField fc = ring_node_field(g.rc, r, r_inv, s, dz);
  const double t1 = gauss.nodes[0], t3 = gauss.nodes[2];
  const double a1 = g.r1 + t1 * (g.r2 - g.r1), a3 = g.r1 + t3 * (g.r2 - g.r1);
  const RingNodeField f1 = ring_node_field(a1, r, r_inv, s, z - (g.z1 + t1 * (g.z2 - g.z1)));
  const RingNodeField f3 = ring_node_field(a3, r, r_inv, s, z - (g.z1 + t3 * (g.z2 - g.z1)));
  auto estimate = [e](double c, double x1, double x3) {
    const double fallback = (std::abs(x1) >= 1e-6 || std::abs(x3) >= 1e-6) ? 1e7 * e : 0.0;
    return std::abs(c) > 1e-6 ? (x1 + x3) / c - 2.0 : fallback;
  };
  const double Y =
      std::min(std::max(std::abs(estimate(fc.Fr, f1.Fr, f3.Fr)), std::abs(estimate(fc.Fz, f1.Fz, f3.Fz))), 1e7 * e);
  const double f = std::max(Y / (50.0 * e), 0.1);
  const double m = 0.24 / f;
  double Fr = gauss.weights[1] * fc.Fr + gauss.weights[0] * (f1.Fr + f3.Fr);
  double Fz = gauss.weights[1] * fc.Fz + gauss.weights[0] * (f1.Fz + f3.Fz);
  // The tangential component is capped at C / L.
  const double cap = gauss.field_cap / g.L;
  const double tau = Fr * g.sr + Fz * g.sz;
  const double nu = Fr * g.sz - Fz * g.sr;
  const double tc = std::copysign(cap, tau);
  const bool capped = (Fr > 0.7 * cap || Fz > 0.7 * cap) && std::abs(tau) > cap;
  Fr = capped ? nu * g.sz + tc * g.sr : Fr;
  Fz = capped ? tc * g.sz - nu * g.sr : Fz;
  return {Fr / (pi * g.rc), Fz / (pi * g.rc), m};
}

// The on-axis field of a strip that reaches the axis, at a point on the
// axis within half a length of its axis end (the derivative of the
// potential's closed form); false when it does not apply.
bool axis_end_field(double r1, double z1, double r2, double z2, double zm, double L, double sz, double r, double z,
                    std::array<double, 2>& E) {
  if (!((std::abs(r1) < 0.01 * L || std::abs(r2) < 0.01 * L) && r < 0.01 * L && std::abs(z - zm) < L)) return false;
  const bool second = std::abs(r2) <= std::abs(r1);
  double t = (z - (second ? z2 : z1)) / L;
  double sigma = second ? -sz : sz;
  const double Q = std::sqrt(t * t - 2.0 * t * sigma + 1.0);
  const double g = t >= 0.0 ? 1.0 : -1.0;
  if (t < 0.0) {
    t = -t;
    sigma = -sigma;
  }
  if (t > 0.5) return false;
  double W = 0.0;
  if (t <= 1e-5) {
    W = 1.0;
  } else if (t <= 1e-4) {
    W = 1.0 + 2.0 * sigma + sigma * std::log(t * (1.0 - sigma) / 2.0) + (3.0 * sigma * sigma - 1.0) * t +
        (15.0 * sigma * sigma * sigma - 9.0) * t * t / 4.0;
  } else {
    W = ((sigma - t) * (Q + 1.0) + sigma * sigma * t * Q) / ((Q - t * sigma + 1.0) * Q) -
        sigma * std::log((Q + 1.0 - sigma * t) / (t * (1.0 - sigma))) + sigma + 1.0;
  }
  E = {0.0, 2.0 * g * W / (L * L)};
  return true;
}


// pi times the ring fields at the n nodes (a[k], dz[k]), side by side.
TYX_VECTOR_CLONES
void ring_node_field_lanes(const double* __restrict a, const double* __restrict dz, int n, double r, double s,
                           double* __restrict Fr, double* __restrict Fz) {
  const double r_inv = 1.0 / r;
#pragma omp simd
  for (int k = 0; k < n; ++k) {
    const RingNodeField f = ring_node_field(a[k], r, r_inv, s, dz[k]);
    Fr[k] = f.Fr;
    Fz[k] = f.Fz;
  }
}

// The fields of the N sub-pieces of a segment, side by side: sub-piece j
// runs from j / N to (j + 1) / N of the segment from end 1; its three-point
// rule over pi am (Er[j], Ez[j]), and its mid radius am (rj[j]). The nodes
// of all sub-pieces are laid out first (node k of sub-piece j at k N + j),
// then their rings computed in one loop.
TYX_VECTOR_CLONES
void sub_piece_fields(const SegmentHot2d& g, const GaussThreePointTable& gauss, int N, double r, double z,
                      double s, double* __restrict Er, double* __restrict Ez, double* __restrict rj) {
  // The ends of the sub-pieces: end j of the cut at j / N from end 1.
  std::array<double, most_sub_pieces + 1> br, bz;
#pragma omp simd
  for (int j = 0; j <= N; ++j) {
    const double q = static_cast<double>(j) / N;
    br[static_cast<std::size_t>(j)] = g.r1 + q * (g.r2 - g.r1);
    bz[static_cast<std::size_t>(j)] = g.z1 + q * (g.z2 - g.z1);
  }
  std::array<double, 3 * most_sub_pieces> a, dz, Fr, Fz;
  const double t0 = gauss.nodes[0], t1 = gauss.nodes[1], t2 = gauss.nodes[2];
#pragma omp simd
  for (int j = 0; j < N; ++j) {
    const std::size_t k = static_cast<std::size_t>(j), n = static_cast<std::size_t>(N);
    const double b1r = br[k], b1z = bz[k], b2r = br[k + 1], b2z = bz[k + 1];
    a[k] = b1r + t0 * (b2r - b1r);
    a[n + k] = b1r + t1 * (b2r - b1r);
    a[2 * n + k] = b1r + t2 * (b2r - b1r);
    dz[k] = z - (b1z + t0 * (b2z - b1z));
    dz[n + k] = z - (b1z + t1 * (b2z - b1z));
    dz[2 * n + k] = z - (b1z + t2 * (b2z - b1z));
    rj[j] = 0.5 * (b1r + b2r);
  }
  ring_node_field_lanes(a.data(), dz.data(), 3 * N, r, s, Fr.data(), Fz.data());
  const double w0 = gauss.weights[0], w1 = gauss.weights[1], w2 = gauss.weights[2];
#pragma omp simd
  for (int j = 0; j < N; ++j) {
    const std::size_t k = static_cast<std::size_t>(j), n = static_cast<std::size_t>(N);
    const double scale = 1.0 / (std::numbers::pi * rj[j]);
    Er[j] = ((w0 * Fr[k] + w1 * Fr[n + k]) + w2 * Fr[2 * n + k]) * scale;
    Ez[j] = ((w0 * Fz[k] + w1 * Fz[n + k]) + w2 * Fz[2 * n + k]) * scale;
  }
}

// The composite quadrature of regime 5 for the error measure m of the
// three-point rule: the strip cut into N equal sub-pieces from end 1, each
// the axis form where it applies, else its three-point rule; the sum
// weighted by the sub-pieces' mid radii. The rings of all sub-pieces are
// computed side by side; the sums run in the sub-pieces' order.
void composite_field(const GaussThreePointTable& gauss, const AccuracyThresholds& t, const SegmentHot2d& g,
                     double m, double r, double z, double s, std::array<double, 2>& E) {
  const double N0 = std::min({2.0 * t.N1, 1.0 / std::sqrt(m), 59.0});
  const int u = std::max(static_cast<int>(N0 + 0.5), 3);
  const int N = u % 2 == 1 ? u : u + 1;
  std::array<double, most_sub_pieces> pEr, pEz, rj;
  sub_piece_fields(g, gauss, N, r, z, s, pEr.data(), pEz.data(), rj.data());
  // The axis form of a sub-piece asks for r below 0.01 of its length, the
  // length being L / N to the rounding: beyond that no sub-piece takes it.
  if (r < 0.0100001 * g.L / N) {
    for (int j = 0; j < N; ++j) {
      const double q0 = static_cast<double>(j) / N, q1 = static_cast<double>(j + 1) / N;
      const double b1r = g.r1 + q0 * (g.r2 - g.r1), b1z = g.z1 + q0 * (g.z2 - g.z1);
      const double b2r = g.r1 + q1 * (g.r2 - g.r1), b2z = g.z1 + q1 * (g.z2 - g.z1);
      const double bm = 0.5 * (b1z + b2z);
      const double l = std::hypot(b2r - b1r, b2z - b1z);
      std::array<double, 2> Ej{};
      if (axis_end_field(b1r, b1z, b2r, b2z, bm, l, g.sz, r, z, Ej)) {
        pEr[static_cast<std::size_t>(j)] = Ej[0];
        pEz[static_cast<std::size_t>(j)] = Ej[1];
      }
    }
  }
  double Er = 0.0, Ez = 0.0, weights = 0.0;
  for (int j = 0; j < N; ++j) {
    const std::size_t k = static_cast<std::size_t>(j);
    Er += pEr[k] * rj[k];
    Ez += pEz[k] * rj[k];
    weights += rj[k];
  }
  E = {Er / weights, Ez / weights};
}

// The field close to the strip, off its line or near an end (the regime
// that differentiates the potential): the quadrature of the ring fields
// with the strip's planar singularity in closed form, to the working
// inaccuracy itself. (Minus the numerical gradient of the potential at the
// tightened inaccuracy T12 took four composite quadratures and was off by
// tens of percent next to an end; the axis next to an end on the axis,
// where a ring is a point charge and the quadrature would not resolve it,
// is taken by the axis form before this regime is reached.) Er is 0 within
// 0.01 L of the axis.
void near_strip_field(const SegmentKernelInputs& in, const SegmentHot2d& g, double r, double z, double s,
                      std::array<double, 2>& E) {
  E = ring_near_field({g.r1, g.z1, g.r2, g.z2}, r, z, ring_near_field_panels(in.thresholds.e));
  if (s < 1e-4 * g.L * g.L) E[0] = 0.0;
}

// The multipole field about the axis point (0, zc), for rc / R below T7:
// with the dipole where M1 counts, the quadrupole and hexadecapole terms
// where the extent over R asks for them. Written without branches (each
// form computed, one selected) for the vector lanes of the sums.
[[gnu::always_inline]] inline RingNodeField multipole_field(const SegmentHot2d& g, const AccuracyThresholds& t,
                                                            double r, double dz, double R2) {
  const double R = std::sqrt(R2);
  const double q2 = (g.rc * g.rc + 0.25 * g.L * g.L) / R2;  // (extent / R)^2
  const double u = dz * dz / R2;
  const double R3 = R2 * R;
  const double R5 = R3 * R2;
  const double R7 = R5 * R2;
  const double M1 = g.k1, M2 = g.k2, M3 = g.k3, M4 = g.k4;
  const bool dipole = std::abs(M1) >= 0.05 * t.e * R;
  const bool quadrupole = q2 >= t.T5 * t.T5;
  const bool hexadecapole = quadrupole & (q2 >= t.T6 * t.T6);
  const double h4r = 315.0 * u * u - 210.0 * u + 15.0;
  const double h4z = 315.0 * u * u - 350.0 * u + 75.0;
  // With the dipole.
  const double Er1 = (1.0 + 3.0 * M1 * dz / R2) * r / R3;
  const double Ez1 = (3.0 * M1 * u + dz - M1) / R3;
  const double Er2 = Er1 + ((3.0 - 15.0 * u) * M2 / R5 + (35.0 * u - 15.0) * M3 * dz / R7) * r;
  const double Ez2 = Ez1 + ((35.0 * u * u - 30.0 * u + 3.0) * M3 / R5 + (9.0 - 15.0 * u) * M2 * dz / R5);
  const double Er4 = Er2 + h4r * M4 * r / R7;
  const double Ez4 = Ez2 + h4z * M4 * dz / R7;
  // Without it.
  const double B = 1.0 / R3;
  const double fr2 = 1.0 + (3.0 - 15.0 * u) * M2 / R2;
  const double fz2 = 1.0 + (9.0 - 15.0 * u) * M2 / R2;
  const double fr = hexadecapole ? fr2 + h4r * M4 / (R2 * R2) : fr2;
  const double fz = hexadecapole ? fz2 + h4z * M4 / (R2 * R2) : fz2;
  const double Er0 = B * r;
  const double Er0c = r < 0.25 * t.T15 * R ? Er0 * (1.0 - 1.5 * g.rc * g.rc / R2) : Er0;
  const double Erd = hexadecapole ? Er4 : quadrupole ? Er2 : Er1;
  const double Ezd = hexadecapole ? Ez4 : quadrupole ? Ez2 : Ez1;
  const double Erq = quadrupole ? fr * B * r : Er0c;
  const double Ezq = quadrupole ? fz * B * dz : B * dz;
  return {dipole ? Erd : Erq, dipole ? Ezd : Ezq};
}

}  // namespace

void FIELD_CYL(const SegmentKernelInputs& in, double r_in, double z, double s, std::array<double, 2>& E, int i) {
  constexpr double pi = std::numbers::pi;
  const SegmentHot2d g = hot_2d(in.segments[i]);
  const AccuracyThresholds& t = in.thresholds;
  const double e = t.e;
  const double r = std::abs(r_in);
  const double L = g.L;
  const double rc = g.rc;
  const auto [dz, dr, dist2, rho, D2, R2] = segment_offsets_2d(g, r, z, s);

  // 1. Far from the strip, near the axis.
  if (rho > 2.0) {
    const FarAxis fa = far_axis(g, e, dz, D2);
    const double p = fa.p, c = fa.c;
    if (r < e * fa.D) {
      if (fa.b < 2.0 * e) {
        E = {0.0, fa.Ez0};
        return;
      }
      if (fa.second_order) {
        E = {0.0, fa.Ez0 + fa.Ez2};
        return;
      }
      // The closed form of the strip on the axis.
      const double S = 0.25 * L * L + D2;
      const double dm = std::sqrt(std::max(0.0, S - p * L));
      const double dp = std::sqrt(std::max(0.0, S + p * L));
      const double P = dp * dm;
      if (P < e * L * L) {
        E = {0.0, 0.0};
        return;
      }
      double T = 0.0;
      if (std::abs(c) > e) {
        const double Am = 2.0 * (dm + p) - L;
        const double Ap = 2.0 * (dp + p) + L;
        const double lambda = (Am < 2e-5 * dm || Ap < 2e-5 * dp) ? std::log(dm / dp) : std::log(Ap / Am);
        T = (dp + dm) * c / (P * rc) - lambda * c / (L * rc);
      }
      E = {0.0, T - (g.sz * rc - g.sr * dz) * (dp - dm) / (P * rc * L)};
      return;
    }
    if (axis_series_applies(fa, t, rc, r)) {
      const RingNodeField f = axis_series(fa, e, rc, r, dz);
      E = {f.Fr, f.Fz};
      return;
    }
  }

  // 2. Multipole expansion.
  if (multipole_applies(g, t, R2)) {
    const RingNodeField f = multipole_field(g, t, r, dz, R2);
    E = {f.Fr, f.Fz};
    return;
  }

  // 3. Strip reaching the axis, point on the axis near it.
  if (axis_end_may_apply(g.r1, g.r2, g.zc, L, r, z) && axis_end_field(g.r1, g.z1, g.r2, g.z2, g.zc, L, g.sz, r, z, E))
    return;

  const double d = std::abs((g.r2 - g.r1) * dz - (g.z2 - g.z1) * dr) / (L * L);  // from the line, in lengths
  const bool close = rho * rho < t.T2 + 0.25;
  if (!close) {
    // 4. Away from the strip.
    if (rho < t.T11) {
      near_strip_field(in, g, r, z, s, E);
      return;
    }
    if (single_ring_applies(g, t, rho, dz)) {  // a single ring at the centre
      const RingNodeField f = single_ring(rc, r, s, dz, dist2);
      E = {f.Fr, f.Fz};
      return;
    }
    // 5. The three-point rule with its error estimate.
    const GaussThreePointTable& gauss = in.gauss;
    const RuleField rule = three_point_rule(g, gauss, e, r, z, s, dz);
    if (rule.m < 0.24) {  // composite quadrature over N equal sub-pieces
      composite_field(gauss, t, g, rule.m, r, z, s, E);
      return;
    }
    E = {rule.Er, rule.Ez};
    return;
  }

  // 6. Close to the strip: the line forms near its line, else the near-strip
  // quadrature.
  // The line forms are the first terms in L / rc and in the distance from
  // the line, with the end distances of a point on it: they are taken where
  // the terms left out, of the order of (L / rc)^2, d L / rc and (d / h)^2,
  // are below e.
  const double xi = ((g.z2 - g.z1) * (z - g.z1) + (g.r2 - g.r1) * (r - g.r1)) / (L * L);
  const double x = std::abs(xi - 0.5);
  if (d <= 0.28 * t.T3 && (L / rc) * (L / rc) <= 10.0 * e && d * L / rc <= e && d * d <= e * (x - 0.5) * (x - 0.5)) {
    const bool second = xi >= 0.5;
    double h = x - 0.5;
    if (std::abs(h) < 1e-6) h = 1e-6;
    const double rE = second ? g.r2 : g.r1;
    const double zE = second ? g.z2 : g.z1;
    if (rE >= 0.1 * L) {
      const double ur = second ? g.sr : -g.sr;
      const double uz = second ? g.sz : -g.sz;
      const double c = L / rc;
      const double l1 = std::log((x + 0.5) / std::abs(h));
      const double l2 = std::log(c * c * std::abs(h) * (x + 0.5) / 64.0);
      const double C = in.gauss.field_cap;
      const double F = std::clamp(l1 - (2.0 * l1 * x + l2 + 2.0) * ur * c / 4.0, -C, C) / (L * rc);
      // The angle that the strip subtends at the point: seen from the near
      // end less the angle at the far one.
      const double A = d >= e ? std::atan2(d, h) - std::atan2(d, x + 0.5) : 0.0;
      const double side = (r - rE) * g.sz - (z - zE) * g.sr >= 0.0 ? 1.0 : -1.0;
      const double Nn = (side * A - (2.0 * l1 * x + l2) * c * g.sz / 4.0) / (L * rc);
      E = {(F * ur + Nn * g.sz) / pi, (F * uz - Nn * g.sr) / pi};
      return;
    }
  }
  near_strip_field(in, g, r, z, s, E);
}

namespace {

// The regimes of a segment in ring_fields_at_point.
// (Kept as doubles by the listing loop, whose lanes are all doubles.)
constexpr int lane_done = 0, lane_single_ring = 1, lane_rule = 2, lane_multipole = 3, lane_scalar = 4;

// The listing of a block: the regime of every segment and the far values
// near the axis that it takes at once; the other regimes follow.
TYX_VECTOR_CLONES
void classify_lanes(const geometry2d::SegmentRecord* __restrict records, int stride, const AccuracyThresholds& t,
                    double r, double z, double s, int n, double* __restrict regime, double* __restrict Er,
                    double* __restrict Ez) {
  const double e = t.e;
  const double* __restrict v = records[0].v.data();
#pragma omp simd
  for (int k = 0; k < n; ++k) {
    const SegmentHot2d g = hot_2d_values(v + stride * k);
    const double L = g.L;
    const double rc = g.rc;
    const auto [dz, dr, dist2, rho, D2, R2] = segment_offsets_2d(g, r, z, s);
    const FarAxis fa = far_axis(g, e, dz, D2);
    // FIELD_CYL's regimes in its order: the far ones near the axis (the
    // closed form on the axis is FIELD_CYL's), the multipole, the axis next
    // to an end, close to the strip and near it, the single ring, the rule.
    const bool far = rho > 2.0;
    const bool on_axis = far & (r < e * fa.D);
    const bool point_ring = on_axis & (fa.b < 2.0 * e);
    const bool second = on_axis & !point_ring & fa.second_order;
    const bool series = far & !on_axis & axis_series_applies(fa, t, rc, r);
    const RingNodeField f = axis_series(fa, e, rc, r, dz);
    const bool done = point_ring | second | series;
    const bool multipole = !on_axis & !series & multipole_applies(g, t, R2);
    const bool scalar = (on_axis & !done) | axis_end_may_apply(g.r1, g.r2, g.zc, L, r, z) |
                        (rho * rho < t.T2 + 0.25) | (rho < t.T11);
    const double away = single_ring_applies(g, t, rho, dz) ? double{lane_single_ring} : double{lane_rule};
    regime[k] = done ? double{lane_done} : multipole ? double{lane_multipole} : scalar ? double{lane_scalar} : away;
    Er[k] = series ? f.Fr : 0.0;
    Ez[k] = point_ring ? fa.Ez0 : second ? fa.Ez0 + fa.Ez2 : f.Fz;
  }
}

// The single rings of the segments listed in `list`.
TYX_VECTOR_CLONES
void single_ring_lanes(const geometry2d::SegmentRecord* __restrict records, const int* __restrict list, int n,
                       double r, double z, double s, double* __restrict Er, double* __restrict Ez) {
#pragma omp simd
  for (int j = 0; j < n; ++j) {
    const SegmentHot2d g = hot_2d(records[list[j]]);
    const double dz = z - g.zc;
    const double dr = r - g.rc;
    const RingNodeField f = single_ring(g.rc, r, s, dz, dr * dr + dz * dz);
    Er[j] = f.Fr;
    Ez[j] = f.Fz;
  }
}

// The multipole fields of the segments listed in `list`.
TYX_VECTOR_CLONES
void multipole_lanes(const geometry2d::SegmentRecord* __restrict records, const AccuracyThresholds& t,
                     const int* __restrict list, int n, double r, double z, double s, double* __restrict Er,
                     double* __restrict Ez) {
#pragma omp simd
  for (int j = 0; j < n; ++j) {
    const SegmentHot2d g = hot_2d(records[list[j]]);
    const double dz = z - g.zc;
    const RingNodeField f = multipole_field(g, t, r, dz, s + dz * dz);
    Er[j] = f.Fr;
    Ez[j] = f.Fz;
  }
}

// The three-point rules of the segments listed in `list`, with their error
// measures.
TYX_VECTOR_CLONES
void rule_lanes(const geometry2d::SegmentRecord* __restrict records, const GaussThreePointTable& gauss, double e,
                const int* __restrict list, int n, double r, double z, double s, double* __restrict Er,
                double* __restrict Ez, double* __restrict m) {
#pragma omp simd
  for (int j = 0; j < n; ++j) {
    const SegmentHot2d g = hot_2d(records[list[j]]);
    const RuleField f = three_point_rule(g, gauss, e, r, z, s, z - g.zc);
    Er[j] = f.Er;
    Ez[j] = f.Ez;
    m[j] = f.m;
  }
}

}  // namespace

namespace {

// One block of at most ring_field_block segments.
void ring_field_block_at_point(const SegmentKernelInputs& in, double r_in, double z, double s, int first, int n,
                               double* Er, double* Ez) {
  const double r = std::abs(r_in);
  const geometry2d::SegmentRecord* records = &in.segments[first];
  std::array<double, ring_field_block> regime;
  // The records' stride goes in as a value: the loop then reads their
  // elements as single lanes (a fixed stride of 25 is not vectorised).
  classify_lanes(records, geometry2d::SegmentRecord::size, in.thresholds, r, z, s, n, regime.data(), Er, Ez);
  // The segments of each regime listed in their order, without branches.
  std::array<std::array<int, ring_field_block>, 5> list;
  std::array<int, 5> count{};
  for (int k = 0; k < n; ++k) {
    const int c = static_cast<int>(regime[static_cast<std::size_t>(k)]);
    list[static_cast<std::size_t>(c)][static_cast<std::size_t>(count[static_cast<std::size_t>(c)]++)] = k;
  }
  std::array<double, ring_field_block> fr, fz, m;
  auto put = [&](const std::array<int, ring_field_block>& to, int count_of) {
    for (int j = 0; j < count_of; ++j) {
      const int k = to[static_cast<std::size_t>(j)];
      Er[k] = fr[static_cast<std::size_t>(j)];
      Ez[k] = fz[static_cast<std::size_t>(j)];
    }
  };
  const auto& rings = list[lane_single_ring];
  single_ring_lanes(records, rings.data(), count[lane_single_ring], r, z, s, fr.data(), fz.data());
  put(rings, count[lane_single_ring]);
  const auto& poles = list[lane_multipole];
  multipole_lanes(records, in.thresholds, poles.data(), count[lane_multipole], r, z, s, fr.data(), fz.data());
  put(poles, count[lane_multipole]);
  const auto& rules = list[lane_rule];
  rule_lanes(records, in.gauss, in.thresholds.e, rules.data(), count[lane_rule], r, z, s, fr.data(), fz.data(),
             m.data());
  put(rules, count[lane_rule]);
  // The composite quadrature where an estimate asks for it, and the other
  // regimes by FIELD_CYL.
  for (int j = 0; j < count[lane_rule]; ++j) {
    if (m[static_cast<std::size_t>(j)] >= 0.24) continue;
    const int k = rules[static_cast<std::size_t>(j)];
    std::array<double, 2> E{};
    composite_field(in.gauss, in.thresholds, hot_2d(records[k]), m[static_cast<std::size_t>(j)], r, z, s, E);
    Er[k] = E[0];
    Ez[k] = E[1];
  }
  const auto& scalar = list[lane_scalar];
  for (int j = 0; j < count[lane_scalar]; ++j) {
    const int k = scalar[static_cast<std::size_t>(j)];
    std::array<double, 2> E{};
    FIELD_CYL(in, r_in, z, s, E, first + k);
    Er[k] = E[0];
    Ez[k] = E[1];
  }
}

}  // namespace

void ring_fields_at_point(const SegmentKernelInputs& in, double r, double z, double s, int first, int n, double* Er,
                          double* Ez) {
  for (int k = 0; k < n; k += ring_field_block)
    ring_field_block_at_point(in, r, z, s, first + k, std::min(ring_field_block, n - k), Er + k, Ez + k);
}

}  // namespace tyx::fields2d
