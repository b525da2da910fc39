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

constexpr double pi = std::numbers::pi;

// The smallest complementary parameter given to the elliptic integrals: a
// ring node that passes through the point itself gives a large but finite
// value, which the error estimate then sends to the finer quadrature.
constexpr double smallest_ring_m1 = 1.0e-10;

// The straight piece that a close form or a ring rule works on: the whole
// segment or one sub-piece of the composite quadrature.
struct RingPiece {
  double r1, z1, r2, z2;  // ends
  double rc, zc;          // mid-point
  double L;               // length
  double sr, sz;          // direction of the parent segment
};

// The thresholds of one piece: the working inaccuracy and T8, T9 (raised
// for the sub-pieces of the composite quadrature), and the bound of d^2 for
// the forms on the piece's line.
struct PieceAccuracy {
  double e, T8, T9, line_d2;
};

// 2 K(m) / S of a ring of radius a at axial offset dz from the point at
// radius r: pi times the potential of the ring with unit charge. The
// logarithm is ring_log, so that the sums may take it in vector lanes; one
// division, 1 / S, serves m1 and the value.
[[gnu::always_inline]] inline double ring_value(double a, double r, double dz) {
  const double S2 = (a + r) * (a + r) + dz * dz;
  const double inv_S = 1.0 / std::sqrt(S2);
  const double m1 = std::max(((r - a) * (r - a) + dz * dz) * (inv_S * inv_S), smallest_ring_m1);
  return 2.0 * ELLIP1(m1, ring_log(m1)) * inv_S;
}

// The band correction of the centre and end values: the curvature terms of
// a band of relative length squared b.
double band_correction(double sr, double Lambda) {
  return 0.88889 * (1.0 - sr * sr) - 1.33333 * (1.0 + 2.0 * sr * sr) * Lambda;
}

// The on-axis value of a strip that reaches the axis, at a point on the
// axis within half a length of its axis end; false when the point is
// farther (t > 0.5) or the strip does not reach the axis.
bool axis_end_value(const RingPiece& g, double r, double z, double& V) {
  const double L = g.L;
  if (!((std::abs(g.r1) < 0.01 * L || std::abs(g.r2) < 0.01 * L) && r < 0.01 * L && std::abs(z - g.zc) < L))
    return false;
  const bool second = std::abs(g.r2) <= std::abs(g.r1);
  double t = (z - (second ? g.z2 : g.z1)) / L;
  double sigma = second ? -g.sz : g.sz;
  const double Q = std::sqrt(t * t - 2.0 * t * sigma + 1.0);
  if (t < 0.0) {
    t = -t;
    sigma = -sigma;
  }
  if (t > 0.5) return false;
  double W = 0.0;
  if (t <= 1e-5) {
    W = 1.0;
  } else if (t <= 1e-4) {
    W = 1.0 - t * (1.0 + sigma + sigma * std::log(t * (1.0 - sigma) / 2.0)) + t * t * (1.0 - 3.0 * sigma * sigma) / 2.0;
  } else {
    W = (Q - t) + sigma * t * std::log((Q + 1.0 - sigma * t) / (t * (1.0 - sigma)));
  }
  V = 2.0 * W / L;
  return true;
}

// The close forms on or near the piece (the point within about half a
// length of its centre): on the axis next to a piece from the axis, near an
// end, on the piece's line. False when none applies.
bool close_value(const RingPiece& g, const PieceAccuracy& a, double r, double z, double rho2, double foot_floor,
                 double& V) {
  const double e = a.e;
  const double L = g.L;
  const double rc = g.rc;
  const double dr = r - rc;
  const double dz = z - g.zc;
  const double d = std::abs((g.r2 - g.r1) * dz - (g.z2 - g.z1) * dr) / (L * L);  // from the line, in lengths
  if (d < a.T8 && r / L < a.T8) {
    V = std::abs(g.sr) >= 0.01 ? (2.0 / L) * (1.0 - d / g.sr) : 2.0 / L;
    return true;
  }
  const double x = std::sqrt(std::max(0.0, rho2 - d * d));  // foot from the centre, in lengths
  const double h = x - 0.5;                                  // beyond the nearer end when positive
  const double hd = std::sqrt(h * h + d * d);

  if (std::abs(h) < a.T9 && hd < a.T9) {  // near an end
    const bool first = dr * (g.r1 - rc) + dz * (g.z1 - g.zc) > 0.0;
    const double re = first ? g.r1 : g.r2;
    const double s1 = first ? g.sr : -g.sr;
    if (re < 0.1 * L) return false;
    const double k = L / (8.0 * re);
    if (k > 1.0) {
      V = 2.0 / L;
      return true;
    }
    const double Lambda = -std::log(k);
    double W = 1.0 + Lambda;
    if (!(L / re < 3.7 * e || (std::abs(g.sr) < 0.34 * std::sqrt(2.0 * e) && L / re < 5.5 * std::sqrt(2.0 * e))))
      W += (2.0 * Lambda + 3.0) * s1 * k + k * k * band_correction(g.sr, Lambda);
    // The terms in h and d are of the first order in the distance from the
    // end: they are left out only where that distance is below e (below
    // T8 = sqrt(e / 10) they would still be up to 3 T8 / (1 + Lambda)).
    if (!(d < e && std::abs(h) < e)) {
      if (hd > 1e-6) W += h * std::log(hd) - h;
      W -= 0.5 * (1.0 - Lambda) * s1 * (L / re) * h;
      if (d > e) {
        W -= d * std::atan2(d, h);
        if (std::abs(g.sz) > e) {
          const double gs = first ? 1.0 : -1.0;
          const double side = dr * rc - gs * ((r - 2.0 * rc) * g.sr + dz * g.sz) * x * L - x * x * L * L;
          W -= 0.5 * (L / re) * std::copysign(d, side) * Lambda * g.sz;
        }
      }
    }
    V = W / (pi * rc);
    return true;
  }

  if (d * d < a.line_d2) {  // on the piece's line
    double W0 = 0.0;
    if (d >= e) {
      W0 = -d * std::atan2(d, h);
      if (std::abs(g.sz) > e) {
        const double dd = std::copysign(d, g.sz * dr - g.sr * dz);
        const double Y = (std::abs(h) < e || std::abs(x + 0.5) < e)
                             ? 2.0 * std::log(L / (8.0 * rc))
                             : 2.0 * x * std::log((x + 0.5) / std::abs(h)) +
                                   std::log((L / rc) * (L / rc) * std::abs(h) * (x + 0.5) / 64.0);
        W0 += 0.25 * dd * (L / rc) * g.sz * Y;
      }
    }
    const double b = L * L / (rc * rc);
    if (x * L / rc < 2.0 * e) {  // the foot at the centre
      const double Lambda0 = -0.5 * std::log(b / 256.0);
      double W = 1.0 + Lambda0 + W0;
      if (0.012 * b >= e) W += (b / 256.0) * band_correction(g.sr, Lambda0);
      V = W / (pi * rc);
      return true;
    }
    // Split at the foot: the point is the common end of two pieces.
    const double gs = (g.z2 - g.zc) * dz + (g.r2 - rc) * dr >= 0.0 ? 1.0 : -1.0;
    const double l1 = 0.5 * L + gs * x * L;
    const double l2 = L - l1;
    const double rf = std::max(g.r1 + l1 * g.sr, foot_floor);
    double sum = W0 / rc;
    const double lj[2] = {l1, l2};
    const double sj[2] = {-g.sr, g.sr};
    for (int j = 0; j < 2; ++j) {
      if (std::abs(lj[j]) <= e * L) continue;
      const double k = std::abs(lj[j]) / (8.0 * rf);
      if (k > 1.0) {
        V = 2.0 / L;
        return true;
      }
      const double Lambda = -std::log(k);
      const double F = 1.0 + Lambda + (2.0 * Lambda + 3.0) * sj[j] * k + k * k * band_correction(g.sr, Lambda);
      sum += F * lj[j] / (L * rc);
    }
    V = sum / pi;
    return true;
  }
  return false;
}

// The three-point ring rule on a piece: rings at its centre and at its two
// outer Gauss nodes, each weighted by its radius. Vc and the node values
// V1, V3 are returned for the error estimate.
[[gnu::always_inline]] inline double three_point_value(const RingPiece& g, const GaussThreePointTable& gauss,
                                                       double r, double z, double Vc, double& V1, double& V3) {
  const double t1 = gauss.nodes[0];
  const double t3 = gauss.nodes[2];
  const double ra = g.r1 + t1 * (g.r2 - g.r1);
  const double za = g.z1 + t1 * (g.z2 - g.z1);
  const double rb = g.r1 + t3 * (g.r2 - g.r1);
  const double zb = g.z1 + t3 * (g.z2 - g.z1);
  V1 = ring_value(ra, r, z - za) * ra;
  V3 = ring_value(rb, r, z - zb) * rb;
  return (gauss.weights[1] * Vc * g.rc + gauss.weights[0] * V1 + gauss.weights[2] * V3) / (pi * g.rc);
}

// One sub-piece of the composite quadrature, with the inaccuracy raised by
// q2 = sqrt(N) and T8, T9 by q4 = N^(1/4) for a split into N sub-pieces.
double sub_piece_value(const SegmentKernelInputs& in, const RingPiece& g, double r, double z, double q2, double q4) {
  const AccuracyThresholds& t = in.thresholds;
  const PieceAccuracy a{q2 * t.e, q4 * t.T8, q4 * t.T9, 10.0 * q2 * t.e};
  const double dr = r - g.rc;
  const double dz = z - g.zc;
  const double dist2 = dr * dr + dz * dz;
  const double rho2 = dist2 / (g.L * g.L);
  if (std::sqrt(rho2) < a.e) {
    const double b = g.L * g.L / (g.rc * g.rc);
    const double Lambda0 = -0.5 * std::log(b / 256.0);
    double W = 1.0 + Lambda0;
    if (0.012 * b >= 0.2 * a.e) W += (b / 256.0) * band_correction(g.sr, Lambda0);
    return W / (pi * g.rc);
  }
  double V = 0.0;
  if (rho2 < a.T9 + 0.25 && close_value(g, a, r, z, rho2, 0.01 * g.rc, V)) return V;
  if (axis_end_value(g, r, z, V)) return V;
  // A point within two lengths of a sub-piece away from the axis that no
  // close form covers (off its line, away from its ends): the three-point
  // rule cannot follow the logarithm of the nearby strip, so the sub-piece
  // is integrated with its singular part in closed form.
  if (dist2 < 4.0 * g.L * g.L && g.r1 >= 0.1 * g.L && g.r2 >= 0.1 * g.L)
    return ring_near_potential({g.r1, g.z1, g.r2, g.z2}, r, z, ring_near_potential_panels(a.e));
  const double Vc = ring_value(g.rc, r, dz);
  // A single ring at the mid-point leaves out the curvature of the ring
  // values (below e' for l^2 / dist^2 < 3 e') and the shift of the charge's
  // centre from the mid-point towards the larger radius, sr l^2 / (12 am),
  // whose share of the value is that over the distance. The shift has the
  // same sign in every sub-piece, so it must be below e itself.
  const double e0 = in.thresholds.e;
  if (g.L * g.L / dist2 >= 3.0 * a.e || std::abs(g.sr) * g.L * g.L >= 12.0 * e0 * g.rc * std::sqrt(dist2)) {
    double V1 = 0.0, V3 = 0.0;
    return three_point_value(g, in.gauss, r, z, Vc, V1, V3);
  }
  return Vc / pi;
}

// An odd point count: 2 INT(INT(v) / 2) + 1, within 3..59.
int odd_count(double v) { return std::clamp(2 * (static_cast<int>(v) / 2) + 1, 3, 59); }

// Sub-piece j of N of the piece from (a1, b1) to (a2, b2) of length len.
[[gnu::always_inline]] inline RingPiece sub_piece(const SegmentHot2d& seg, double a1, double b1, double a2, double b2,
                                                  double len, int N, int j) {
  const double f0 = static_cast<double>(j) / N;
  const double f1 = static_cast<double>(j + 1) / N;
  RingPiece p{a1 + f0 * (a2 - a1), b1 + f0 * (b2 - b1), a1 + f1 * (a2 - a1), b1 + f1 * (b2 - b1), 0.0, 0.0,
              len / N, seg.sr, seg.sz};
  p.rc = 0.5 * (p.r1 + p.r2);
  p.zc = 0.5 * (p.z1 + p.z2);
  return p;
}

// The sub-pieces of a piece side by side: V[j] sub_piece_value's value of
// sub-piece j where it is the three-point rule or the single ring, with
// scalar[j] = 1 where it is another form (at or close to the sub-piece, on
// the axis next to it, or within two of its lengths), and rc[j] its mid
// radius.
TYX_VECTOR_CLONES
void sub_piece_lanes(const SegmentHot2d& seg, const GaussThreePointTable& gauss, const AccuracyThresholds& t,
                     double a1, double b1, double a2, double b2, double len, int N, double r, double z, double q2,
                     double q4, double* __restrict V, double* __restrict rc, double* __restrict scalar) {
  const double e0 = t.e;
  const double ea = q2 * t.e;
  const double T9a = q4 * t.T9;
#pragma omp simd
  for (int j = 0; j < N; ++j) {
    const RingPiece g = sub_piece(seg, a1, b1, a2, b2, len, N, j);
    const double dr = r - g.rc;
    const double dz = z - g.zc;
    const double dist2 = dr * dr + dz * dz;
    const double rho2 = dist2 / (g.L * g.L);
    const bool close = (std::sqrt(rho2) < ea) | (rho2 < T9a + 0.25);
    const bool axis_end = ((std::abs(g.r1) < 0.01 * g.L) | (std::abs(g.r2) < 0.01 * g.L)) & (r < 0.01 * g.L) &
                          (std::abs(z - g.zc) < g.L);
    const bool near = (dist2 < 4.0 * g.L * g.L) & (g.r1 >= 0.1 * g.L) & (g.r2 >= 0.1 * g.L);
    const double Vc = ring_value(g.rc, r, dz);
    double V1 = 0.0, V3 = 0.0;
    const double V3p = three_point_value(g, gauss, r, z, Vc, V1, V3);
    const bool rule = (g.L * g.L / dist2 >= 3.0 * ea) |
                      (std::abs(g.sr) * g.L * g.L >= 12.0 * e0 * g.rc * std::sqrt(dist2));
    V[j] = rule ? V3p : Vc / pi;
    rc[j] = g.rc;
    scalar[j] = close | axis_end | near ? 1.0 : 0.0;
  }
}

// The mean over the N equal sub-pieces of the piece from (a1, b1) to
// (a2, b2), each weighted by its mid radius (its share of the charge): the
// sub-pieces side by side, those close to the point by sub_piece_value.
double composite_piece(const SegmentKernelInputs& in, const SegmentHot2d& seg, double a1, double b1, double a2,
                       double b2, int N, double r, double z) {
  const double q2 = std::sqrt(static_cast<double>(N));
  const double q4 = std::sqrt(q2);
  const double len = std::hypot(a2 - a1, b2 - b1);
  std::array<double, most_sub_pieces> V, rc, scalar;
  sub_piece_lanes(seg, in.gauss, in.thresholds, a1, b1, a2, b2, len, N, r, z, q2, q4, V.data(), rc.data(),
                  scalar.data());
  double sum = 0.0;
  double weights = 0.0;
  for (int j = 0; j < N; ++j) {
    const std::size_t k = static_cast<std::size_t>(j);
    const double Vj = scalar[k] != 0.0 ? sub_piece_value(in, sub_piece(seg, a1, b1, a2, b2, len, N, j), r, z, q2, q4)
                                       : V[k];
    sum += Vj * rc[k];
    weights += rc[k];
  }
  return sum / weights;
}

// The composite quadrature with error measure m: odd N in 3..59 sub-pieces,
// with a finer split about the foot of the perpendicular when the point is
// close.
double composite_value(const SegmentKernelInputs& in, const SegmentHot2d& g, double r, double z, double rho,
                       double m) {
  const AccuracyThresholds& t = in.thresholds;
  const double L = g.L;
  const double N0 = std::min({static_cast<double>(t.N1), 1.0 / std::sqrt(m), 59.0});
  const int u = std::max(static_cast<int>(N0 + 0.5), 2);
  int N = u % 2 == 1 ? u : u + 1;

  const double dr = r - g.rc;
  const double dz = z - g.zc;
  const double p = 2.0 * ((g.z2 - g.zc) * dz + (g.r2 - g.rc) * dr) / L;  // foot from the centre, towards end 2
  const double ap = std::abs(p);
  if (ap > 0.6 * L || rho > 1.5) return composite_piece(in, g, g.r1, g.z1, g.r2, g.z2, N, r, z);
  // Close to the segment, where the composite quadrature would refine
  // about the foot of the perpendicular, the strip's logarithm is
  // integrated in closed form and the rest by graded panels: the same value
  // within e from a fraction of the ring evaluations. An end near the axis
  // is a point charge rather than a ring: close to it (within 0.01 L of the
  // axis and 0.25 L of the end) the composite quadrature is kept.
  auto clear_of = [&](double re, double ze) {
    return re >= 0.1 * L || (r - re) * (r - re) + (z - ze) * (z - ze) >= 0.0625 * L * L;
  };
  if (r >= 0.01 * L || (clear_of(g.r1, g.z1) && clear_of(g.r2, g.z2)))
    return ring_near_potential({g.r1, g.z1, g.r2, g.z2}, r, z, ring_near_potential_panels(t.e));
  if (ap >= 0.5 * L || ap < t.T8 * L) {
    N = std::min(rho >= 0.5 ? 2 * N + 1 : 3 * N, 59);
    return composite_piece(in, g, g.r1, g.z1, g.r2, g.z2, N, r, z);
  }
  // Piece A of length L - 2|p| centred on the foot, piece B the rest.
  const double F = rho >= 0.5 ? 3.0 : 6.0;
  const double lA = L - 2.0 * ap;
  const int NA = odd_count(F * N * lA / L);
  const int NB = odd_count(2.0 * N * ap / L);
  double a1 = g.r1, b1 = g.z1, a2 = g.r2, b2 = g.z2;  // piece A
  double c1 = g.r1, e1 = g.z1, c2 = g.r2, e2 = g.z2;  // piece B
  if (p >= 0.0) {
    a1 = g.r1 + 2.0 * p * g.sr;
    b1 = g.z1 + 2.0 * p * g.sz;
    c2 = a1;
    e2 = b1;
  } else {
    a2 = g.r1 + (L + 2.0 * p) * g.sr;
    b2 = g.z1 + (L + 2.0 * p) * g.sz;
    c1 = a2;
    e1 = b2;
  }
  const double wA = 0.5 * (a1 + a2) * lA / (L * g.rc);
  const double VA = lA > 1e-4 * L ? composite_piece(in, g, a1, b1, a2, b2, NA, r, z) : 0.0;
  const double VB = 2.0 * ap > 1e-4 * L ? composite_piece(in, g, c1, e1, c2, e2, NB, r, z) : 0.0;
  return wA * VA + (1.0 - wA) * VB;
}

// The on-axis value of the strip (regime 1): point ring, its second-order
// correction or, when `closed_form`, the closed form of the strip on the
// axis. False when the second-order form does not suffice and no closed
// form is asked for.
bool on_axis_value(const SegmentHot2d& g, double e, double dz_in, double D2, bool closed_form, double& V0) {
  const double D = std::sqrt(D2);
  const double rc = g.rc;
  const double L = g.L;
  const double a = rc * e / D;
  const double b = L * L / D2;
  if (24.0 * a > b) {
    V0 = 1.0 / D;
    return true;
  }
  double dz = dz_in;
  double sr = g.sr;
  if (dz < 0.0) {
    dz = -dz;
    sr = -sr;
  }
  const double p = sr * rc - g.sz * dz;
  if (160.0 * a > b * b) {
    V0 = (1.0 + (b / 24.0) * (3.0 * p * p / D2 - 2.0 * p * sr / rc - 1.0)) / D;
    return true;
  }
  if (!closed_form) return false;
  const double S = 0.25 * L * L + D2;
  const double dm = std::sqrt(std::max(0.0, S - p * L));
  const double dp = std::sqrt(std::max(0.0, S + p * L));
  const double C = rc - p * sr;
  double W = sr * (dp - dm);
  const double Ap = 2.0 * dp + 2.0 * p + L;
  const double Am = 2.0 * dm + 2.0 * p - L;
  if (std::abs(C) > 1e-4 * rc && Ap > 1e-5 * L && Am > 1e-5 * L) W += C * (std::log(Ap) - std::log(Am));
  V0 = W / (L * rc);
  return true;
}


// The paraxial series in r about the on-axis value V0 (rho > 2).
[[gnu::always_inline]] inline double paraxial_potential(double V0, double rc, double r, double dz, double D2) {
  const double D4 = D2 * D2;
  const double D5 = D4 * std::sqrt(D2);
  const double r2 = r * r;
  const double dz2 = dz * dz;
  const double rc2 = rc * rc;
  return V0 -
         (8.0 * (2.0 * dz2 - rc2) - 1.5 * r2 * (8.0 * dz2 * dz2 - 24.0 * rc2 * dz2 + 3.0 * rc2 * rc2) / D4) * r2 /
             (32.0 * D5);
}

// Whether the paraxial series applies, where the on-axis value is not the
// closed form (on_axis_ok).
[[gnu::always_inline]] inline bool paraxial_applies(bool on_axis_ok, const AccuracyThresholds& t, double rc, double r,
                                                    double D2) {
  return (r < 0.5 * rc) & (r * r < 0.0625 * t.T15 * t.T15 * D2) & on_axis_ok;
}

// Whether the multipole expansion about (0, zc) applies, in the strip's
// extent over R.
[[gnu::always_inline]] inline bool multipole_potential_applies(const SegmentHot2d& g, const AccuracyThresholds& t,
                                                               double R2) {
  const double extent2 = g.rc * g.rc + 0.25 * g.L * g.L;
  return (R2 > 2.0 * extent2) & (extent2 < t.T4 * t.T4 * R2);
}

// The multipole potential, each form computed and one selected; the
// powers of 1 / R from one division.
[[gnu::always_inline]] inline double multipole_potential(const SegmentHot2d& g, const AccuracyThresholds& t, double r,
                                                         double dz, double R2) {
  const double extent2 = g.rc * g.rc + 0.25 * g.L * g.L;
  const double R = std::sqrt(R2);
  const double i1 = 1.0 / R;
  const double i2 = i1 * i1;
  const double q2 = extent2 * i2;
  const double u = dz * dz * i2;
  const double M1 = g.k1, M2 = g.k2, M3 = g.k3, M4 = g.k4;
  const double P2 = 1.0 - 3.0 * u;
  const double P4 = 35.0 * u * u - 30.0 * u + 3.0;
  const bool quadrupole = q2 >= t.T2 * t.T2;
  const bool hexadecapole = q2 >= t.T3 * t.T3;
  // With the dipole.
  const double i3 = i2 * i1;
  const double i5 = i3 * i2;
  const double Vd1 = (1.0 + M1 * dz * i2) * i1;
  const double Vd2 = Vd1 + (P2 * M2 * i3 + (5.0 * u - 3.0) * dz * M3 * i5);
  const double Vd4 = Vd2 + P4 * M4 * i5;
  const double Vd = quadrupole ? (hexadecapole ? Vd4 : Vd2) : Vd1;
  // Without it.
  const double V4 = (1.0 + P2 * M2 * i2 + P4 * M4 * (i2 * i2)) * i1;
  const double V2 = (1.0 + P2 * M2 * i2) * i1;
  const double V0 = r >= 0.25 * t.T15 * R ? i1 : V2;
  const double Vq = hexadecapole ? V4 : quadrupole ? V2 : V0;
  return std::abs(M1) >= 0.11 * t.e * R ? Vd : Vq;
}

// The regime tests in the squared distance dist2 = (rho L)^2 of the point
// from the centre, so that the block forms need no root or division for
// them: rho > 2, rho < e, rho^2 < T9 + 0.25, and L^2 / dist2 <= 6 e (a
// single ring at the centre suffices).
[[gnu::always_inline]] inline bool far_from_centre(double dist2, double L) { return dist2 > 4.0 * (L * L); }
[[gnu::always_inline]] inline bool at_centre(double e, double dist2, double L) {
  return dist2 < (e * L) * (e * L);
}
[[gnu::always_inline]] inline bool near_strip(const AccuracyThresholds& t, double dist2, double L) {
  return dist2 < (t.T9 + 0.25) * (L * L);
}
[[gnu::always_inline]] inline bool single_ring_suffices(double e, double dist2, double L) {
  return L * L <= 6.0 * e * dist2;
}

// The single ring or the three-point rule away from the strip, with the
// error measure m of the estimate: m of 0 where the result stands, else the
// composite quadrature with this m takes the segment.
struct RulePotential {
  double V, m;
};

[[gnu::always_inline]] inline RulePotential rule_potential(const SegmentHot2d& g, const GaussThreePointTable& gauss,
                                                           double e, double r, double z, double dz, double dist2) {
  const RingPiece whole{g.r1, g.z1, g.r2, g.z2, g.rc, g.zc, g.L, g.sr, g.sz};
  const double Vc = ring_value(g.rc, r, dz);
  double V1 = 0.0, V3 = 0.0;
  const double V3p = three_point_value(whole, gauss, r, z, Vc, V1, V3);
  const double fallback = (V1 >= 1e-6) | (V3 >= 1e-6) ? 1e7 * e : 0.0;
  const double E0 = Vc * g.rc > 1e-6 ? (V1 + V3) / (Vc * g.rc) - 2.0 : fallback;
  const double E = std::min(std::abs(E0), 1e7 * e);
  const double f = std::max(E / (50.0 * e), 0.1);
  const bool ring = single_ring_suffices(e, dist2, g.L);
  const bool rule = E <= 5.0 * e;
  return {ring ? Vc / pi : V3p, ring | rule ? 0.0 : 0.24 / f};
}

}  // namespace

double POT_CYL(const SegmentKernelInputs& in, double r_in, double z, double s, int i) {
  const SegmentHot2d g = hot_2d(in.segments[i]);
  const AccuracyThresholds& t = in.thresholds;
  const double e = t.e;
  const double r = std::abs(r_in);
  const double L = g.L;
  const double rc = g.rc;
  const auto [dz, dr, dist2, rho, D2, R2] = segment_offsets_2d(g, r, z, s);

  // 1. Far from the strip, near the axis.
  if (far_from_centre(dist2, L)) {
    double V0 = 0.0;
    if (s < 0.5 * e * D2) {
      on_axis_value(g, e, dz, D2, true, V0);
      return V0;
    }
    if (paraxial_applies(true, t, rc, r, D2) && on_axis_value(g, e, dz, D2, false, V0))
      return paraxial_potential(V0, rc, r, dz, D2);
  }

  // 2. Multipole expansion about the axis point (0, zc), in the strip's
  // extent over R: the centre radius with half the length (a long strip
  // reaches farther than its centre ring). Below T2 the quadrupole term is
  // under e / R; near the axis it is kept, so that the value joins the
  // quadrupole form at q = T2.
  if (multipole_potential_applies(g, t, R2)) return multipole_potential(g, t, r, dz, R2);

  const RingPiece whole{g.r1, g.z1, g.r2, g.z2, rc, g.zc, L, g.sr, g.sz};
  double V = 0.0;
  // 3. Strip reaching the axis, point on the axis near it.
  if (axis_end_value(whole, r, z, V)) return V;

  // 4. Close to the strip.
  double m = 0.0;  // error measure of the composite quadrature
  bool quadrature = false;
  const double b = L * L / (rc * rc);
  if (at_centre(e, dist2, L)) {  // the centre
    const double Lambda0 = -0.5 * std::log(b / 256.0);
    if (0.012 * b < 0.2 * e) return (1.0 + Lambda0) / (pi * rc);
    if (0.0012 * b * b < 0.2 * e) return (1.0 + Lambda0 + (b / 256.0) * band_correction(g.sr, Lambda0)) / (pi * rc);
    m = 9.0 * t.T2 / b;
    quadrature = true;
  } else if (near_strip(t, dist2, L)) {
    if (L / rc > t.T1) {
      m = t.T1 * t.T1 * rc * rc / (L * L);
      quadrature = true;
    } else if (close_value(whole, {e, t.T8, t.T9, e}, r, z, rho * rho, 0.01 * rc, V)) {
      return V;
    }
  }

  // 5. Ring at the centre and the three-point rule.
  // The rule's error is about a tenth of the estimate (up to a fifth near
  // an end): it is taken for |E| <= 5 e, the composite quadrature of three
  // sub-pieces (m >= 0.24) above.
  if (!quadrature) {
    const RulePotential rule = rule_potential(g, in.gauss, e, r, z, dz, dist2);
    if (rule.m == 0.0) return rule.V;
    m = rule.m;
  }

  // 6. Composite quadrature.
  return composite_value(in, g, r, z, rho, m);
}


namespace {

// The regimes of a segment in ring_potentials_at_point (doubles, as the
// lanes of the listing loop).
constexpr int potential_done = 0, potential_rule = 1, potential_multipole = 2, potential_scalar = 3,
              potential_axis = 4;

// The regime that follows, away from the axis forms, in POT_CYL's order:
// the multipole, the forms that POT_CYL takes itself (the axis next to an
// end, the centre, close to the strip) or the ring rule.
[[gnu::always_inline]] inline double potential_regime_after_axis(const SegmentHot2d& g, const AccuracyThresholds& t,
                                                                 double r, double z, double dist2, double R2) {
  const bool multipole = multipole_potential_applies(g, t, R2);
  const bool axis_end = ((std::abs(g.r1) < 0.01 * g.L) | (std::abs(g.r2) < 0.01 * g.L)) & (r < 0.01 * g.L) &
                        (std::abs(z - g.zc) < g.L);
  const bool scalar = axis_end | at_centre(t.e, dist2, g.L) | near_strip(t, dist2, g.L);
  return multipole ? double{potential_multipole} : scalar ? double{potential_scalar} : double{potential_rule};
}

// The listing of a block: the regime of every segment, in POT_CYL's order;
// the far segments on and near the axis are listed apart (potential_axis).
TYX_VECTOR_CLONES
void classify_potential_lanes(const geometry2d::SegmentRecord* __restrict records, int stride,
                              const AccuracyThresholds& t, double r, double z, double s, int n,
                              double* __restrict regime) {
  const double e = t.e;
  const double* __restrict v = records[0].v.data();
#pragma omp simd
  for (int k = 0; k < n; ++k) {
    const SegmentHot2d g = hot_2d_values(v + stride * k);
    const double dz = z - g.zc;
    const double dr = r - g.rc;
    const double dist2 = dr * dr + dz * dz;
    const double D2 = g.rc * g.rc + dz * dz;
    const bool axis = far_from_centre(dist2, g.L) & ((s < 0.5 * e * D2) | paraxial_applies(true, t, g.rc, r, D2));
    const double after = potential_regime_after_axis(g, t, r, z, dist2, s + dz * dz);
    regime[k] = axis ? double{potential_axis} : after;
  }
}

// The far value on and near the axis (rho > 2): the on-axis value (the
// point ring where 24 a > b, else its second order where 160 a > b^2;
// on_axis_value without its closed form, without branches) or, off the
// axis, the paraxial series about it; whether either stands, and whether
// the point is on the axis.
struct FarAxisPotential {
  double V;
  bool stands, on_axis;
};

[[gnu::always_inline]] inline FarAxisPotential far_axis_potential(const SegmentHot2d& g, double e, double r,
                                                                  double dz, double s) {
  const double D2 = g.rc * g.rc + dz * dz;
  const double D = std::sqrt(D2);
  const double a = g.rc * e / D;
  const double b2 = g.L * g.L / D2;
  const double adz = std::abs(dz);
  const double sr = (dz < 0.0 ? -1.0 : 1.0) * g.sr;
  const double p = sr * g.rc - g.sz * adz;
  const double second = (1.0 + (b2 / 24.0) * (3.0 * p * p / D2 - 2.0 * p * sr / g.rc - 1.0)) / D;
  const double ring = 1.0 / D;
  const double V0 = 24.0 * a > b2 ? ring : second;
  const bool stands = (24.0 * a > b2) | (160.0 * a > b2 * b2);
  const bool on_axis = s < 0.5 * e * D2;
  const double Vp = paraxial_potential(V0, g.rc, r, dz, D2);
  return {on_axis ? V0 : Vp, stands, on_axis};
}

// The far segments on and near the axis: far_axis_potential, and the
// regime of those that it leaves.
TYX_VECTOR_CLONES
void axis_potential_lanes(const geometry2d::SegmentRecord* __restrict records, const AccuracyThresholds& t,
                          const int* __restrict list, int n, double r, double z, double s, double* __restrict V,
                          double* __restrict regime) {
  const double e = t.e;
#pragma omp simd
  for (int j = 0; j < n; ++j) {
    const SegmentHot2d g = hot_2d(records[list[j]]);
    const double dz = z - g.zc;
    const double dr = r - g.rc;
    const double dist2 = dr * dr + dz * dz;
    const FarAxisPotential f = far_axis_potential(g, e, r, dz, s);
    const double after = potential_regime_after_axis(g, t, r, z, dist2, s + dz * dz);
    V[j] = f.V;
    regime[j] = f.stands ? double{potential_done} : f.on_axis ? double{potential_scalar} : after;
  }
}

TYX_VECTOR_CLONES
void multipole_potential_lanes(const geometry2d::SegmentRecord* __restrict records, const AccuracyThresholds& t,
                               const int* __restrict list, int n, double r, double z, double s,
                               double* __restrict V) {
#pragma omp simd
  for (int j = 0; j < n; ++j) {
    const SegmentHot2d g = hot_2d(records[list[j]]);
    const double dz = z - g.zc;
    V[j] = multipole_potential(g, t, r, dz, s + dz * dz);
  }
}

TYX_VECTOR_CLONES
void rule_potential_lanes(const geometry2d::SegmentRecord* __restrict records, const GaussThreePointTable& gauss,
                          double e, const int* __restrict list, int n, double r, double z, double* __restrict V,
                          double* __restrict m) {
#pragma omp simd
  for (int j = 0; j < n; ++j) {
    const SegmentHot2d g = hot_2d(records[list[j]]);
    const double dz = z - g.zc;
    const double dr = r - g.rc;
    const RulePotential f = rule_potential(g, gauss, e, r, z, dz, dr * dr + dz * dz);
    V[j] = f.V;
    m[j] = f.m;
  }
}

// One block of at most ring_field_block segments.
void ring_potential_block_at_point(const SegmentKernelInputs& in, double r_in, double z, double s, int first, int n,
                                   double* V) {
  const double r = std::abs(r_in);
  const geometry2d::SegmentRecord* records = &in.segments[first];
  std::array<double, ring_field_block> regime;
  // The records' stride goes in as a value (a fixed stride of 25 is not
  // vectorised).
  classify_potential_lanes(records, geometry2d::SegmentRecord::size, in.thresholds, r, z, s, n, regime.data());
  std::array<std::array<int, ring_field_block>, 5> list;
  std::array<int, 5> count{};
  for (int k = 0; k < n; ++k) {
    const int c = static_cast<int>(regime[static_cast<std::size_t>(k)]);
    list[static_cast<std::size_t>(c)][static_cast<std::size_t>(count[static_cast<std::size_t>(c)]++)] = k;
  }
  std::array<double, ring_field_block> value, m;
  // The axis forms, and the regime of the segments that they leave.
  const auto& axis = list[potential_axis];
  axis_potential_lanes(records, in.thresholds, axis.data(), count[potential_axis], r, z, s, value.data(), m.data());
  for (int j = 0; j < count[potential_axis]; ++j) {
    const int k = axis[static_cast<std::size_t>(j)];
    const int c = static_cast<int>(m[static_cast<std::size_t>(j)]);
    if (c == potential_done)
      V[k] = value[static_cast<std::size_t>(j)];
    else
      list[static_cast<std::size_t>(c)][static_cast<std::size_t>(count[static_cast<std::size_t>(c)]++)] = k;
  }
  const auto& poles = list[potential_multipole];
  multipole_potential_lanes(records, in.thresholds, poles.data(), count[potential_multipole], r, z, s, value.data());
  for (int j = 0; j < count[potential_multipole]; ++j)
    V[poles[static_cast<std::size_t>(j)]] = value[static_cast<std::size_t>(j)];
  const auto& rules = list[potential_rule];
  rule_potential_lanes(records, in.gauss, in.thresholds.e, rules.data(), count[potential_rule], r, z, value.data(),
                       m.data());
  for (int j = 0; j < count[potential_rule]; ++j) {
    const int k = rules[static_cast<std::size_t>(j)];
    const double mj = m[static_cast<std::size_t>(j)];
    if (mj == 0.0) {
      V[k] = value[static_cast<std::size_t>(j)];
    } else {
      const SegmentHot2d g = hot_2d(records[k]);
      const double dr = r - g.rc, dz = z - g.zc;
      V[k] = composite_value(in, g, r, z, std::sqrt(dr * dr + dz * dz) / g.L, mj);
    }
  }
  const auto& scalar = list[potential_scalar];
  for (int j = 0; j < count[potential_scalar]; ++j) {
    const int k = scalar[static_cast<std::size_t>(j)];
    V[k] = POT_CYL(in, r_in, z, s, first + k);
  }
}

}  // namespace

void ring_potentials_at_point(const SegmentKernelInputs& in, double r, double z, double s, int first, int n,
                              double* V) {
  for (int k = 0; k < n; k += ring_field_block)
    ring_potential_block_at_point(in, r, z, s, first + k, std::min(ring_field_block, n - k), V + k);
}

namespace {

// The regimes of a point in ring_potentials_of_segment: the single ring,
// the three-point rule with its estimate, the multipole, POT_CYL itself;
// the far points on and near the axis carry their regime after the axis
// forms plus segment_axis.
constexpr int segment_ring = 0, segment_rule = 1, segment_multipole = 2, segment_scalar = 3, segment_axis = 4;

// The points of a block are taken in runs of this many for the far values:
// neighbouring points (the middles of neighbouring segments) mostly share
// a regime, so a run mostly needs one of the two forms.
constexpr int far_run = 32;

// What a run of points needs: the numbers of points that take the single
// ring (rings) and the multipole (multipoles), and of the points that
// neither takes (others).
struct RunNeeds {
  double rings, multipoles, others;
};

// One segment at a block of points, every point in a lane: the regime in
// POT_CYL's order (no root or division), and what each run of far_run
// points needs. The points that the multipole or the single ring takes
// (most of a matrix column) are segment_multipole or segment_ring; the far
// points on and near the axis carry their regime after the axis forms plus
// segment_axis.
TYX_VECTOR_CLONES
void classify_segment_lanes(const SegmentHot2d& g, const AccuracyThresholds& t, const double* __restrict r_in,
                            const double* __restrict z_in, const double* __restrict s_in, int n,
                            double* __restrict regime, RunNeeds* __restrict needs) {
  const double e = t.e;
  // What the tests share across the points: the bounds of at_centre and
  // near_strip (either sends the point to POT_CYL, so the larger serves),
  // and the reach of the axis form next to an end (none when the segment
  // does not reach the axis).
  const double L2 = g.L * g.L;
  const double centre_bound = std::max((e * g.L) * (e * g.L), (t.T9 + 0.25) * L2);
  const bool reaches_axis = (std::abs(g.r1) < 0.01 * g.L) | (std::abs(g.r2) < 0.01 * g.L);
  const double end_reach = reaches_axis ? 0.01 * g.L : -1.0;
  const double extent2 = g.rc * g.rc + 0.25 * g.L * g.L;
  for (int k0 = 0; k0 < n; k0 += far_run) {
  const int k1 = std::min(n, k0 + far_run);
  // Counts of whole numbers: exact in any order of the sums.
  double rings = 0.0, multipoles = 0.0, others = 0.0;
#pragma omp simd reduction(+ : rings, multipoles, others)
  for (int k = k0; k < k1; ++k) {
    const double r = std::abs(r_in[k]);
    const double z = z_in[k];
    const double s = s_in[k];
    const double dz = z - g.zc;
    const double dr = r - g.rc;
    const double dist2 = dr * dr + dz * dz;
    const double D2 = g.rc * g.rc + dz * dz;
    const double R2 = s + dz * dz;
    // Each test is taken into the regime as soon as it is made, the last
    // (the first of POT_CYL's order) deciding.
    double after = single_ring_suffices(e, dist2, g.L) ? double{segment_ring} : double{segment_rule};
    after = (r < end_reach) & (std::abs(z - g.zc) < g.L) ? double{segment_scalar} : after;
    after = dist2 < centre_bound ? double{segment_scalar} : after;
    after = (R2 > 2.0 * extent2) & (extent2 < t.T4 * t.T4 * R2) ? double{segment_multipole} : after;
    const double axis = (s < 0.5 * e * D2) | paraxial_applies(true, t, g.rc, r, D2) ? double{segment_axis} : 0.0;
    const double c = far_from_centre(dist2, g.L) ? after + axis : after;
    regime[k] = c;
    rings += after == double{segment_ring} ? 1.0 : 0.0;
    multipoles += after == double{segment_multipole} ? 1.0 : 0.0;
    others += (c == double{segment_ring}) | (c == double{segment_multipole}) ? 0.0 : 1.0;
  }
  needs[k0 / far_run] = {rings, multipoles, others};
  }
}

// The single ring at the centre (rule_potential's value where it suffices)
// at points k0 .. k1 - 1, and with `multipole` the multipole where the
// regime asks for it (both computed, one kept).
template <bool ring, bool multipole>
[[gnu::always_inline]] inline void far_segment_values(const SegmentHot2d& g, const AccuracyThresholds& t,
                                                      const double* __restrict r_in, const double* __restrict z_in,
                                                      const double* __restrict s_in, const double* __restrict regime,
                                                      int k0, int k1, double* __restrict V) {
#pragma omp simd
  for (int k = k0; k < k1; ++k) {
    const double r = std::abs(r_in[k]);
    const double dz = z_in[k] - g.zc;
    double Vr = 0.0, Vm = 0.0;
    if constexpr (ring) Vr = ring_value(g.rc, r, dz) / pi;
    if constexpr (multipole) Vm = multipole_potential(g, t, r, dz, s_in[k] + dz * dz);
    if constexpr (ring && multipole) {
      const double c = regime[k];
      V[k] = (c == double{segment_multipole}) | (c == double{segment_multipole + segment_axis}) ? Vm : Vr;
    } else {
      V[k] = ring ? Vr : Vm;
    }
  }
}

TYX_VECTOR_CLONES
void ring_segment_lanes(const SegmentHot2d& g, const AccuracyThresholds& t, const double* __restrict r,
                        const double* __restrict z, const double* __restrict s, const double* __restrict regime,
                        int k0, int k1, double* __restrict V) {
  far_segment_values<true, false>(g, t, r, z, s, regime, k0, k1, V);
}

TYX_VECTOR_CLONES
void multipole_segment_lanes(const SegmentHot2d& g, const AccuracyThresholds& t, const double* __restrict r,
                             const double* __restrict z, const double* __restrict s, const double* __restrict regime,
                             int k0, int k1, double* __restrict V) {
  far_segment_values<false, true>(g, t, r, z, s, regime, k0, k1, V);
}

TYX_VECTOR_CLONES
void ring_or_multipole_segment_lanes(const SegmentHot2d& g, const AccuracyThresholds& t, const double* __restrict r,
                                     const double* __restrict z, const double* __restrict s,
                                     const double* __restrict regime, int k0, int k1, double* __restrict V) {
  far_segment_values<true, true>(g, t, r, z, s, regime, k0, k1, V);
}

// The far points on and near the axis of the list: the on-axis value (as
// axis_potential_lanes) or the paraxial series about it, and whether it
// stands.
TYX_VECTOR_CLONES
void axis_potential_of_segment_lanes(const SegmentHot2d& g, const AccuracyThresholds& t, const int* __restrict list,
                                     int n, const double* __restrict r_in, const double* __restrict z_in,
                                     const double* __restrict s_in, double* __restrict V, double* __restrict ok) {
  const double e = t.e;
#pragma omp simd
  for (int j = 0; j < n; ++j) {
    const double r = std::abs(r_in[list[j]]);
    const double z = z_in[list[j]];
    const double s = s_in[list[j]];
    const FarAxisPotential f = far_axis_potential(g, e, r, z - g.zc, s);
    V[j] = f.V;
    // Where neither stands, the point on the axis takes POT_CYL (the closed
    // form), the one off it the regime after the axis forms.
    ok[j] = f.stands ? 1.0 : f.on_axis ? -1.0 : 0.0;
  }
}

// The three-point rule with its estimate at the listed points.
TYX_VECTOR_CLONES
void rule_potential_of_segment_lanes(const SegmentHot2d& g, const GaussThreePointTable& gauss, double e,
                                     const int* __restrict list, int n, const double* __restrict r_in,
                                     const double* __restrict z_in, double* __restrict V, double* __restrict m) {
#pragma omp simd
  for (int j = 0; j < n; ++j) {
    const double r = std::abs(r_in[list[j]]);
    const double z = z_in[list[j]];
    const double dz = z - g.zc;
    const double dr = r - g.rc;
    const RulePotential f = rule_potential(g, gauss, e, r, z, dz, dr * dr + dz * dz);
    V[j] = f.V;
    m[j] = f.m;
  }
}

// One block of at most ring_field_block points.
void segment_potential_block(const SegmentKernelInputs& in, int i, const SegmentHot2d& g, const double* r_in,
                             const double* z, const double* s, int n, double* V) {
  const AccuracyThresholds& t = in.thresholds;
  std::array<double, ring_field_block> regime, value, m;
  std::array<RunNeeds, ring_field_block / far_run> run;
  classify_segment_lanes(g, t, r_in, z, s, n, regime.data(), run.data());
  // The few points that the far values leave, listed without branches
  // (in the runs that hold any).
  std::array<int, ring_field_block> others;
  int n_others = 0;
  for (int k0 = 0; k0 < n; k0 += far_run) {
    const int k1 = std::min(n, k0 + far_run);
    const RunNeeds& needs = run[static_cast<std::size_t>(k0 / far_run)];
    if (needs.others > 0) {
      for (int k = k0; k < k1; ++k) {
        const double c = regime[static_cast<std::size_t>(k)];
        others[static_cast<std::size_t>(n_others)] = k;
        n_others += (c != double{segment_ring}) & (c != double{segment_multipole}) ? 1 : 0;
      }
    }
    const bool ring = needs.rings > 0, multipole = needs.multipoles > 0;
    if (ring && multipole) {
      ring_or_multipole_segment_lanes(g, t, r_in, z, s, regime.data(), k0, k1, V);
    } else if (ring) {
      ring_segment_lanes(g, t, r_in, z, s, regime.data(), k0, k1, V);
    } else if (multipole) {
      multipole_segment_lanes(g, t, r_in, z, s, regime.data(), k0, k1, V);
    }
  }
  std::array<std::array<int, ring_field_block>, 3> list;  // the axis, the rule, POT_CYL
  std::array<int, 3> count{};
  constexpr int axis_list = 0, rule_list = 1, scalar_list = 2;
  const auto add = [&](int l, int k) {
    list[static_cast<std::size_t>(l)][static_cast<std::size_t>(count[static_cast<std::size_t>(l)]++)] = k;
  };
  for (int j = 0; j < n_others; ++j) {
    const int k = others[static_cast<std::size_t>(j)];
    const double c = regime[static_cast<std::size_t>(k)];
    add(c >= double{segment_axis} ? axis_list : c == double{segment_rule} ? rule_list : scalar_list, k);
  }
  if (count[axis_list] > 0) {
    const auto& axis = list[axis_list];
    axis_potential_of_segment_lanes(g, t, axis.data(), count[axis_list], r_in, z, s, value.data(), m.data());
    for (int j = 0; j < count[axis_list]; ++j) {
      const int k = axis[static_cast<std::size_t>(j)];
      const double ok = m[static_cast<std::size_t>(j)];
      if (ok > 0.0) {
        V[k] = value[static_cast<std::size_t>(j)];
        continue;
      }
      const double after = ok < 0.0 ? double{segment_scalar} : regime[static_cast<std::size_t>(k)] - segment_axis;
      if (after == double{segment_rule}) {
        add(rule_list, k);
      } else if (after == double{segment_scalar}) {
        add(scalar_list, k);
      }
    }
  }
  if (count[rule_list] > 0) {
    const auto& rules = list[rule_list];
    rule_potential_of_segment_lanes(g, in.gauss, t.e, rules.data(), count[rule_list], r_in, z, value.data(),
                                    m.data());
    for (int j = 0; j < count[rule_list]; ++j) {
      const int k = rules[static_cast<std::size_t>(j)];
      const double mj = m[static_cast<std::size_t>(j)];
      if (mj == 0.0) {
        V[k] = value[static_cast<std::size_t>(j)];
      } else {
        const double r = std::abs(r_in[k]);
        const double dr = r - g.rc, dz = z[k] - g.zc;
        V[k] = composite_value(in, g, r, z[k], std::sqrt(dr * dr + dz * dz) / g.L, mj);
      }
    }
  }
  for (int j = 0; j < count[scalar_list]; ++j) {
    const int k = list[scalar_list][static_cast<std::size_t>(j)];
    V[k] = POT_CYL(in, r_in[k], z[k], s[k], i);
  }
}

}  // namespace

void ring_potentials_of_segment(const SegmentKernelInputs& in, int i, const double* r, const double* z,
                                const double* s, int n, double* V) {
  const SegmentHot2d g = hot_2d(in.segments[i]);
  for (int k = 0; k < n; k += ring_field_block)
    segment_potential_block(in, i, g, r + k, z + k, s + k, std::min(ring_field_block, n - k), V + k);
}

}  // namespace tyx::fields2d
