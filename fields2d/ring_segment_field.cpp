#include <algorithm>
#include <cmath>
#include <numbers>

#include "fields2d/elliptic_integrals.hpp"
#include "fields2d/ring_near_quadrature.hpp"
#include "fields2d/ring_segment_kernels.hpp"
#include "fields2d/segment_hot_values_2d.hpp"

namespace tyx::fields2d {
namespace {

// pi times the field of a ring of radius a with charge a at axial offset
// dz from the point at radius r (s = r^2): the node values of the ring
// rules. Er is 0 on the axis.
struct RingNodeField {
  double Fr, Fz;
};

RingNodeField ring_node_field(double a, double r, double s, double dz) {
  const double S2 = (r + a) * (r + a) + dz * dz;
  const double S = std::sqrt(S2);
  const double d2 = std::max((a - r) * (a - r) + dz * dz, 1e-10 * S2);
  const double m1 = d2 / S2;
  const double lambda = std::log(m1);
  const double K = ELLIP1(m1, lambda);
  const double E = ELLIP2(m1, lambda);
  RingNodeField f{0.0, 2.0 * a * E * dz / (S * d2)};
  if (s > 1e-12 * S2) f.Fr = -((a * a - s + dz * dz) * E / d2 - K) * a / (r * S);
  return f;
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

// One sub-piece of the composite quadrature: the axis form, else the
// three-point rule on it.
void sub_piece_field(const GaussThreePointTable& gauss, double a1, double b1, double a2, double b2, double sz,
                     double r, double z, double s, std::array<double, 2>& E) {
  const double am = 0.5 * (a1 + a2);
  const double bm = 0.5 * (b1 + b2);
  const double l = std::hypot(a2 - a1, b2 - b1);
  if (axis_end_field(a1, b1, a2, b2, bm, l, sz, r, z, E)) return;
  double Fr = 0.0, Fz = 0.0;
  for (int k = 0; k < 3; ++k) {
    const double t = gauss.nodes[k];
    const double a = a1 + t * (a2 - a1);
    const RingNodeField f = ring_node_field(a, r, s, z - (b1 + t * (b2 - b1)));
    Fr += gauss.weights[k] * f.Fr;
    Fz += gauss.weights[k] * f.Fz;
  }
  E = {Fr / (std::numbers::pi * am), Fz / (std::numbers::pi * am)};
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

// The multipole field about the axis point (0, zc), for rc / R below T7.
void multipole_field(const SegmentHot2d& g, const AccuracyThresholds& t, double r, double dz, double R2,
                     std::array<double, 2>& E) {
  const double R = std::sqrt(R2);
  const double q2 = (g.rc * g.rc + 0.25 * g.L * g.L) / R2;  // (extent / R)^2
  const double u = dz * dz / R2;
  const double R3 = R2 * R;
  const double R5 = R3 * R2;
  const double R7 = R5 * R2;
  const double M1 = g.k1, M2 = g.k2, M3 = g.k3, M4 = g.k4;
  if (std::abs(M1) >= 0.05 * t.e * R) {
    double Er = (1.0 + 3.0 * M1 * dz / R2) * r / R3;
    double Ez = (3.0 * M1 * u + dz - M1) / R3;
    if (q2 >= t.T5 * t.T5) {
      Er += ((3.0 - 15.0 * u) * M2 / R5 + (35.0 * u - 15.0) * M3 * dz / R7) * r;
      Ez += (35.0 * u * u - 30.0 * u + 3.0) * M3 / R5 + (9.0 - 15.0 * u) * M2 * dz / R5;
      if (q2 >= t.T6 * t.T6) {
        Er += (315.0 * u * u - 210.0 * u + 15.0) * M4 * r / R7;
        Ez += (315.0 * u * u - 350.0 * u + 75.0) * M4 * dz / R7;
      }
    }
    E = {Er, Ez};
    return;
  }
  const double B = 1.0 / R3;
  if (q2 >= t.T5 * t.T5) {
    double fr = 1.0 + (3.0 - 15.0 * u) * M2 / R2;
    double fz = 1.0 + (9.0 - 15.0 * u) * M2 / R2;
    if (q2 >= t.T6 * t.T6) {
      fr += (315.0 * u * u - 210.0 * u + 15.0) * M4 / (R2 * R2);
      fz += (315.0 * u * u - 350.0 * u + 75.0) * M4 / (R2 * R2);
    }
    E = {fr * B * r, fz * B * dz};
    return;
  }
  double Er = B * r;
  if (r < 0.25 * t.T15 * R) Er *= 1.0 - 1.5 * g.rc * g.rc / R2;
  E = {Er, B * dz};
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
  const double dz = z - g.zc;
  const double dr = r - rc;
  const double dist2 = dr * dr + dz * dz;
  const double rho = std::sqrt(dist2) / L;
  const double D2 = rc * rc + dz * dz;
  const double R2 = s + dz * dz;

  // 1. Far from the strip, near the axis.
  if (rho > 2.0) {
    const double D = std::sqrt(D2);
    const double D3 = D2 * D;
    const double Ez0 = dz / D3;
    const double b = L * L / D2;
    const double p = g.sr * rc - g.sz * dz;
    const double c = g.sr * g.sz;
    const double gg = dz * rc;
    const double D4 = D2 * D2;
    const double D7 = D4 * D3;
    const bool second_order = b * b < 6.0 * e && g.r1 > L && g.r2 > L;
    const double Ez2 = (15.0 * gg * p * p + 4.0 * D4 * c - 9.0 * gg * D2) * L * L / (24.0 * D7 * rc);
    if (r < e * D) {
      if (b < 2.0 * e) {
        E = {0.0, Ez0};
        return;
      }
      if (second_order) {
        E = {0.0, Ez0 + Ez2};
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
    if (r < 0.5 * rc && r < 0.25 * t.T15 * D && (b < 2.0 * e || second_order)) {
      const double Ez0b = b < 2.0 * e ? Ez0 : Ez0 + Ez2;
      const double r2 = r * r;
      const double dz2 = dz * dz;
      const double rc2 = rc * rc;
      const double D5 = D4 * D;
      const double quartic = 8.0 * dz2 * dz2 - 24.0 * rc2 * dz2 + 3.0 * rc2 * rc2;
      const double Er = (8.0 * (2.0 * dz2 - rc2) - 3.0 * r2 * quartic / D4) * r / (16.0 * D5);
      E = {Er, Ez0b + 0.75 * r2 * dz * (3.0 * rc2 - 2.0 * dz2) / D7};
      return;
    }
  }

  // 2. Multipole expansion.
  // The expansion is in the strip's extent over R: the centre radius with
  // half the length (a long strip reaches farther than its centre ring).
  const double extent2 = rc * rc + 0.25 * L * L;
  if (R2 > 2.0 * extent2 && extent2 < t.T7 * t.T7 * R2) {
    multipole_field(g, t, r, dz, R2, E);
    return;
  }

  // 3. Strip reaching the axis, point on the axis near it.
  if (axis_end_field(g.r1, g.z1, g.r2, g.z2, g.zc, L, g.sz, r, z, E)) return;

  const double d = std::abs((g.r2 - g.r1) * dz - (g.z2 - g.z1) * dr) / (L * L);  // from the line, in lengths
  const bool close = rho * rho < t.T2 + 0.25;
  if (!close) {
    // 4. Away from the strip.
    if (rho < t.T11) {
      near_strip_field(in, g, r, z, s, E);
      return;
    }
    const double v = g.sr * g.sz == 0.0 ? 2.0 : std::abs(dz) / (rho * L * std::abs(g.sr * g.sz));
    if (rho > t.T10 && v > 1.0) {  // a single ring at the centre
      const double S2 = (rc + r) * (rc + r) + dz * dz;
      const double S = std::sqrt(S2);
      const double m1 = dist2 / S2;
      const double lambda = std::log(m1);
      const double K = ELLIP1(m1, lambda);
      const double Ee = ELLIP2(m1, lambda);
      const double Er = s <= 1e-12 * S2 ? 0.0 : (K - Ee * (rc * rc - s + dz * dz) / dist2) / (pi * S * r);
      E = {Er, 2.0 * Ee * dz / (pi * S * dist2)};
      return;
    }
    // 5. The three-point rule with its error estimate.
    const GaussThreePointTable& gauss = in.gauss;
    const RingNodeField fc = ring_node_field(rc, r, s, dz);
    const double t1 = gauss.nodes[0], t3 = gauss.nodes[2];
    const double a1 = g.r1 + t1 * (g.r2 - g.r1), a3 = g.r1 + t3 * (g.r2 - g.r1);
    const RingNodeField f1 = ring_node_field(a1, r, s, z - (g.z1 + t1 * (g.z2 - g.z1)));
    const RingNodeField f3 = ring_node_field(a3, r, s, z - (g.z1 + t3 * (g.z2 - g.z1)));
    auto estimate = [e](double c, double x1, double x3) {
      if (std::abs(c) > 1e-6) return (x1 + x3) / c - 2.0;
      return (std::abs(x1) >= 1e-6 || std::abs(x3) >= 1e-6) ? 1e7 * e : 0.0;
    };
    const double Y =
        std::min(std::max(std::abs(estimate(fc.Fr, f1.Fr, f3.Fr)), std::abs(estimate(fc.Fz, f1.Fz, f3.Fz))), 1e7 * e);
    const double f = std::max(Y / (50.0 * e), 0.1);
    const double m = 0.24 / f;
    if (m < 0.24) {  // composite quadrature over N equal sub-pieces
      const double N0 = std::min({2.0 * t.N1, 1.0 / std::sqrt(m), 59.0});
      const int u = std::max(static_cast<int>(N0 + 0.5), 3);
      const int N = u % 2 == 1 ? u : u + 1;
      double Er = 0.0, Ez = 0.0, weights = 0.0;
      for (int j = 0; j < N; ++j) {
        const double q0 = static_cast<double>(j) / N, q1 = static_cast<double>(j + 1) / N;
        const double b1r = g.r1 + q0 * (g.r2 - g.r1), b1z = g.z1 + q0 * (g.z2 - g.z1);
        const double b2r = g.r1 + q1 * (g.r2 - g.r1), b2z = g.z1 + q1 * (g.z2 - g.z1);
        std::array<double, 2> Ej{};
        sub_piece_field(gauss, b1r, b1z, b2r, b2z, g.sz, r, z, s, Ej);
        const double rj = 0.5 * (b1r + b2r);
        Er += Ej[0] * rj;
        Ez += Ej[1] * rj;
        weights += rj;
      }
      E = {Er / weights, Ez / weights};
      return;
    }
    double Fr = gauss.weights[1] * fc.Fr + gauss.weights[0] * (f1.Fr + f3.Fr);
    double Fz = gauss.weights[1] * fc.Fz + gauss.weights[0] * (f1.Fz + f3.Fz);
    const double cap = gauss.field_cap / L;
    if (Fr > 0.7 * cap || Fz > 0.7 * cap) {
      const double tau = Fr * g.sr + Fz * g.sz;
      if (std::abs(tau) > cap) {
        const double nu = Fr * g.sz - Fz * g.sr;
        const double tc = std::copysign(cap, tau);
        Fr = nu * g.sz + tc * g.sr;
        Fz = tc * g.sz - nu * g.sr;
      }
    }
    E = {Fr / (pi * rc), Fz / (pi * rc)};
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

}  // namespace tyx::fields2d
