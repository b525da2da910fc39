#include "fields2d/ring_near_quadrature.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "fields2d/elliptic_integrals.hpp"

namespace tyx::fields2d {
namespace {

// The eight-point Gauss-Legendre rule on [0, 1]: nodes and weights.
constexpr double near_nodes[8] = {0.019855071751231884, 0.10166676129318663, 0.23723379504183551, 0.4082826787521751,
                                  0.5917173212478249,   0.76276620495816449, 0.89833323870681337, 0.98014492824876812};
constexpr double near_weights[8] = {0.05061426814518813, 0.11119051722668724, 0.15685332293894364, 0.18134189168918099,
                                    0.18134189168918099, 0.15685332293894364, 0.11119051722668724, 0.05061426814518813};

// The least distance squared of a node from the point, over S^2. A point
// on the piece's line within rounding of an end (the foot at the end, one
// side of it a few roundings long) can have a node that falls on the point
// itself; at this floor the ring's logarithm and the planar part cancel as
// they do in the limit, which the node's value then is.
constexpr double smallest_node_m1 = 1.0e-30;

// The frame of the point relative to the piece: length, direction, the
// point's offset along the piece from end 1 (tau) and across it (nu, on the
// side of (sz, -sr)).
struct NearFrame {
  double l, sr, sz, tau, nu;
};

NearFrame near_frame(const RingNearPiece& p, double r, double z) {
  const double l = std::hypot(p.r2 - p.r1, p.z2 - p.z1);
  const double sr = (p.r2 - p.r1) / l, sz = (p.z2 - p.z1) / l;
  const double pr = r - p.r1, pz = z - p.z1;
  return {l, sr, sz, pr * sr + pz * sz, pr * sz - pz * sr};
}

// The graded nodes: on each side of the foot tf the piece is mapped by
// t = tf -+ h u^3 (h the side's length), u in `panels` equal panels. Where
// the ring at the foot is smaller than the side (a strip that reaches
// towards the axis), a ring looks like a line only within about its radius
// a_f of the foot: the side is then cut at a_f, the inner part graded as
// above and the outer part mapped by t = tf -+ (a_f + (h - a_f) u^2). Calls
// visit(t, w) for every node with its weight in t. A side of less than
// 1e-12 of the piece (a foot at an end, but for rounding) adds nothing that
// counts, and its nodes would fall on the point itself, where the ring
// integrand and its singular part are each infinite.
template <class F>
void for_each_near_node(const NearFrame& f, double r1, int panels, F&& visit) {
  const double tf = std::clamp(f.tau, 0.0, f.l);
  const double af = std::abs(r1 + tf * f.sr);
  const double sides[2] = {tf, f.l - tf};
  for (int side = 0; side < 2; ++side) {
    const double h = sides[side];
    if (h <= 1e-12 * f.l) continue;
    const double sign = side == 0 ? -1.0 : 1.0;
    const double inner = std::min(h, af);
    for (int k = 0; k < panels; ++k) {
      for (int j = 0; j < 8; ++j) {
        const double u = (k + near_nodes[j]) / panels;
        const double u2 = u * u;
        const double w = near_weights[j] / panels;
        if (inner > 0.0) visit(tf + sign * inner * u2 * u, 3.0 * inner * u2 * w);
        if (inner < h) visit(tf + sign * (inner + (h - inner) * u2), 2.0 * (h - inner) * u * w);
      }
    }
  }
}

}  // namespace

int ring_near_potential_panels(double e) {
  if (e >= 1e-4) return 1;
  if (e >= 1e-6) return 2;
  return 3;
}

int ring_near_field_panels(double e) {
  if (e >= 2e-3) return 1;
  if (e >= 1e-4) return 2;
  if (e >= 1e-5) return 3;
  if (e >= 1e-6) return 5;
  return 8;
}

double ring_near_potential(const RingNearPiece& p, double r, double z, int panels) {
  const NearFrame f = near_frame(p, r, z);
  // The integral of ln d over the piece: F(l - tau) - F(-tau) with
  // F(u) = u ln sqrt(u^2 + nu^2) - u + |nu| atan(u / |nu|).
  const double an = std::abs(f.nu);
  auto F = [an](double u) {
    const double q = u * u + an * an;
    double v = q > 0.0 ? 0.5 * u * std::log(q) - u : 0.0;
    if (an > 0.0) v += an * std::atan(u / an);
    return v;
  };
  const double log_integral = F(f.l - f.tau) - F(-f.tau);
  double rest = 0.0;
  for_each_near_node(f, p.r1, panels, [&](double t, double w) {
    const double a = p.r1 + t * f.sr;
    const double dz = z - (p.z1 + t * f.sz);
    const double S2 = (r + a) * (r + a) + dz * dz;
    const double d2 = std::max((r - a) * (r - a) + dz * dz, smallest_node_m1 * S2);
    const double m1 = d2 / S2;
    const double K = ELLIP1(m1, std::log(m1));
    rest += w * (2.0 * a * K / std::sqrt(S2) + 0.5 * std::log(d2));
  });
  const double am = 0.5 * (p.r1 + p.r2);
  return (rest - log_integral) / (std::numbers::pi * f.l * am);
}

std::array<double, 2> ring_near_field(const RingNearPiece& p, double r, double z, int panels) {
  const NearFrame f = near_frame(p, r, z);
  const double s = r * r;
  // The planar part: the integral of (P - X) / d^2 along the piece, along it
  // ln(d1 / d2) and across it the angle that the piece subtends (0 on its
  // line, the mean of the two sides).
  const double d1 = f.tau * f.tau + f.nu * f.nu;
  const double tl = f.tau - f.l;
  const double d2e = tl * tl + f.nu * f.nu;
  const double along = (d1 > 0.0 && d2e > 0.0) ? 0.5 * std::log(d1 / d2e) : 0.0;
  const double across = f.nu != 0.0 ? std::atan((f.l - f.tau) / f.nu) + std::atan(f.tau / f.nu) : 0.0;
  double Fr = along * f.sr + across * f.sz;
  double Fz = along * f.sz - across * f.sr;
  for_each_near_node(f, p.r1, panels, [&](double t, double w) {
    const double a = p.r1 + t * f.sr;
    const double xr = r - a;
    const double dz = z - (p.z1 + t * f.sz);
    const double S2 = (r + a) * (r + a) + dz * dz;
    const double S = std::sqrt(S2);
    const double d2 = std::max(xr * xr + dz * dz, smallest_node_m1 * S2);
    const double m1 = d2 / S2;
    const double lambda = std::log(m1);
    const double K = ELLIP1(m1, lambda);
    const double E = ELLIP2(m1, lambda);
    // pi a times the field of the ring of unit charge, less the planar part.
    const double gr = s > 1e-12 * S2 ? -((a * a - s + dz * dz) * E / d2 - K) * a / (r * S) : 0.0;
    const double gz = 2.0 * a * E * dz / (S * d2);
    Fr += w * (gr - xr / d2);
    Fz += w * (gz - dz / d2);
  });
  const double am = 0.5 * (p.r1 + p.r2);
  const double c = 1.0 / (std::numbers::pi * f.l * am);
  return {Fr * c, Fz * c};
}

}  // namespace tyx::fields2d
