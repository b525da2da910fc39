// Reference values of a uniformly charged conical ring strip, by brute-force
// quadrature of the ring charge closed form: a ring of radius a with unit
// charge gives 2 K(m) / (pi S) at a point, S^2 = (r + a)^2 + dz^2 and
// 1 - m = ((r - a)^2 + dz^2) / S^2, with K by the arithmetic-geometric mean.
// The strip's charge per length is proportional to its radius. The
// interval is split at the foot of the perpendicular and each side is
// integrated with t = h u^3, so that the logarithm of a point on the strip is
// integrated accurately.
#pragma once

#include <cmath>
#include <numbers>
#include <vector>

namespace tyx::fields2d::testing {

struct GaussRule {
  std::vector<double> x, w;  // on [0, 1]
};

inline GaussRule gauss_legendre(int n) {
  GaussRule g;
  for (int i = 1; i <= n; ++i) {
    double x = std::cos(std::numbers::pi * (i - 0.25) / (n + 0.5));
    double dp = 0.0;
    for (int it = 0; it < 100; ++it) {
      double p0 = 1.0, p1 = x;
      for (int k = 2; k <= n; ++k) {
        const double p2 = ((2.0 * k - 1.0) * x * p1 - (k - 1.0) * p0) / k;
        p0 = p1;
        p1 = p2;
      }
      dp = n * (x * p1 - p0) / (x * x - 1.0);
      const double dx = p1 / dp;
      x -= dx;
      if (std::abs(dx) < 1e-16) break;
    }
    g.x.push_back(0.5 * (1.0 - x));
    g.w.push_back(1.0 / ((1.0 - x * x) * dp * dp));
  }
  return g;
}

// K and E of the complementary parameter m1 by the arithmetic-geometric mean.
inline void elliptic_k_e(double m1, double& K, double& E) {
  double a = 1.0, b = std::sqrt(m1), sum = 0.5 * (1.0 - m1), pow2 = 0.5;
  for (int i = 0; i < 60 && std::abs(a - b) > 1e-16 * a; ++i) {
    const double an = 0.5 * (a + b);
    const double c = 0.5 * (a - b);
    b = std::sqrt(a * b);
    a = an;
    pow2 *= 2.0;
    sum += pow2 * c * c;
  }
  K = std::numbers::pi / (2.0 * a);
  E = K * (1.0 - sum);
}

struct RingValues {
  double V, Er, Ez;
};

// Potential and field at (r, z) of a unit-charge ring of radius a at z = za.
inline RingValues ring_charge(double a, double za, double r, double z) {
  const double dz = z - za;
  const double S2 = (r + a) * (r + a) + dz * dz;
  const double S = std::sqrt(S2);
  const double d2 = (r - a) * (r - a) + dz * dz;
  double K = 0.0, E = 0.0;
  elliptic_k_e(d2 / S2, K, E);
  const double pi = std::numbers::pi;
  RingValues v;
  v.V = 2.0 * K / (pi * S);
  v.Ez = 2.0 * E * dz / (pi * S * d2);
  v.Er = r > 0.0 ? (K - E * (a * a - r * r + dz * dz) / d2) / (pi * S * r) : 0.0;
  return v;
}

// The strip from (r1, z1) to (r2, z2) with unit total charge.
inline RingValues strip_by_quadrature(double r1, double z1, double r2, double z2, double r, double z) {
  static const GaussRule g = gauss_legendre(24);
  const double L = std::hypot(r2 - r1, z2 - z1);
  const double sr = (r2 - r1) / L, sz = (z2 - z1) / L;
  double tf = (r - r1) * sr + (z - z1) * sz;
  tf = std::min(std::max(tf, 0.0), L);
  RingValues sum{0.0, 0.0, 0.0};
  double charge = 0.0;
  const int panels = 40;
  for (int side = 0; side < 2; ++side) {
    const double h = side == 0 ? tf : L - tf;
    if (h <= 0.0) continue;
    for (int p = 0; p < panels; ++p) {
      for (std::size_t k = 0; k < g.x.size(); ++k) {
        const double u = (p + g.x[k]) / panels;
        const double dt = 3.0 * h * u * u * g.w[k] / panels;
        const double t = side == 0 ? tf - h * u * u * u : tf + h * u * u * u;
        const double a = r1 + t * sr;
        const double w = a * dt;
        const RingValues v = ring_charge(a, z1 + t * sz, r, z);
        sum.V += w * v.V;
        sum.Er += w * v.Er;
        sum.Ez += w * v.Ez;
        charge += w;
      }
    }
  }
  return {sum.V / charge, sum.Er / charge, sum.Ez / charge};
}

}  // namespace tyx::fields2d::testing
