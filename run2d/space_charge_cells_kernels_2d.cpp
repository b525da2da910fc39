// The unit-charge kernels of one mesh cell: a ring of round cross-section
// (rotational symmetry) by zones, from the multipole series far away to the
// uniform torus inside, with a subdivision into n x n smaller rings where
// no form is accurate enough; a round rod (planar symmetry).
//
// A subdivision evaluates its sub-cells at n times the working inaccuracy
// with thresholds of its own; the caller's thresholds are never changed.
#include <algorithm>
#include <array>
#include <cmath>

#include "common/vector_clones.hpp"
#include "fields2d/elliptic_integrals.hpp"
#include "fields3d/lane_math.hpp"
#include "run2d/space_charge_2d.hpp"
#include "run2d/space_charge_cell_sums_2d.hpp"

namespace tyx::run2d {

namespace {

constexpr double pi_k = 3.1415926535;

// What every ring zone needs of the point and the cell.
struct RingGeometry {
  double r, dz, rho2, D2, R2, rhop2;
};

[[gnu::always_inline]] inline RingGeometry ring_geometry(double x, double z, double rc, double zc, double p2) {
  RingGeometry g;
  g.r = std::abs(x);
  g.dz = z - zc;
  g.rho2 = (g.r - rc) * (g.r - rc) + g.dz * g.dz;
  g.D2 = p2 + g.dz * g.dz;
  g.R2 = rc * rc + g.dz * g.dz;
  g.rhop2 = (g.r + rc) * (g.r + rc) + g.dz * g.dz;
  return g;
}

// The subdivision count from its real estimate: 2 to 10, and no more than
// the thresholds' largest count.
int subdivision_count(double n_real, int max_subdivision) {
  int n = static_cast<int>(n_real + 0.5);
  if (n >= max_subdivision) n = max_subdivision;
  n = std::min(n, 10);
  return std::max(n, 2);
}

// The thresholds of a subdivision into n x n sub-cells: those of n times
// the caller's working inaccuracy. They are the same for every cell and
// evaluation while the caller's inaccuracy stays (all of a pass), so each
// thread works them out once per count and keeps them; the values are
// those of a fresh call.
const fields2d::AccuracyThresholds& sub_cell_thresholds(const SpaceChargeKernels2d& k, int n) {
  struct Kept {
    double e = -1.0;
    double smallest = -1.0;
    fields2d::AccuracyThresholds t;
  };
  thread_local std::array<Kept, 11> kept;
  Kept& s = kept[static_cast<std::size_t>(n)];
  if (s.e != k.thresholds.e || s.smallest != k.smallest_inaccuracy) {
    s.t = fields2d::accuracy_thresholds(n * k.thresholds.e, k.smallest_inaccuracy);
    s.e = k.thresholds.e;
    s.smallest = k.smallest_inaccuracy;
  }
  return s.t;
}

// The n x n sub-cells of a ring cell, weighted by their radii; `each` adds
// the value of one sub-cell (centre ri, zj, side dzs, weight w = |ri|,
// column j) times w. `column` sees every column's zj (j = 1..n) first and
// `row` every row's ri before its sub-cells, for what a row or a column
// shares.
template <class Row, class Column, class Each>
void for_sub_cells(int n, double rc, double zc, double h, Row row, Column column, Each each) {
  const double rlo = std::max(rc - 0.5 * h, 0.0);
  const double rhi = rc + 0.5 * h;
  const double dr = (rhi - rlo) / n;
  const double dzs = h / n;
  const double mid = 0.5 * (n + 1);
  for (int j = 1; j <= n; ++j) column(zc + (j - mid) * dzs, j);
  for (int i = 1; i <= n; ++i) {
    const double ri = 0.5 * (rlo + rhi) + (i - mid) * dr;
    row(ri);
    for (int j = 1; j <= n; ++j) {
      const double zj = zc + (j - mid) * dzs;
      each(ri, zj, dzs, std::abs(ri), j);
    }
  }
}

// The sub-cells of one subdivision (at most 10 x 10) that take the
// elliptic ring's field: their slots and what the form reads of each, so
// that they are evaluated side by side in vector lanes.
struct EllipticLanes {
  static constexpr int most = 100;
  int count = 0;
  int slot[most];
  double rc[most], dz[most], rho2[most], rhop2[most];
};

// The elliptic ring's field from what it reads of the point and the ring,
// inv_pi_r = 1 / (pi r) of the point's r: with two divisions (1 / rhop2,
// 1 / rho2) and the lane logarithm (within an ulp of the C library's), so
// that vector lanes and the scalar kernel do the same.
[[gnu::always_inline]] inline void elliptic_field_values(double rc, double dz, double rho2, double rhop2, double p2,
                                                         double inv_pi_r, double& Er, double& Ez) {
  const double inv_rhop2 = 1.0 / rhop2;
  const double m1 = rho2 * inv_rhop2;
  const double lm = lane_math::lane_log(m1);
  const double K = fields2d::ELLIP1(m1, lm);
  const double E = fields2d::ELLIP2(m1, lm);
  const double inv_rhop = std::sqrt(rhop2) * inv_rhop2;
  const double inv_rho2 = 1.0 / rho2;
  Er = -((rc * rc - p2 + dz * dz) * E * inv_rho2 - K) * inv_rhop * inv_pi_r;
  Ez = (2.0 / pi_k) * E * dz * inv_rho2 * inv_rhop;
}

// The elliptic fields of a subdivision's lanes or of whole cells
// (inv_pi_r = 1 / (pi |point's r|)).
TYX_VECTOR_CLONES
void elliptic_field_lanes(int n, const double* __restrict rc, const double* __restrict dz,
                          const double* __restrict rho2, const double* __restrict rhop2, double p2, double inv_pi_r,
                          double* __restrict Er, double* __restrict Ez) {
#pragma omp simd
  for (int j = 0; j < n; ++j) elliptic_field_values(rc[j], dz[j], rho2[j], rhop2[j], p2, inv_pi_r, Er[j], Ez[j]);
}

// Whether a sub-cell (or a cell of the near-axis tests) takes the
// near-axis forms, the solid cylinders or the thin ring, tested without
// division: rho2 / a2 > 10 and p2 / R2 < T20; u = rc / h + 0.5 < 5,
// (r / h)^4 < 20 eps, |dz| / h < 3; rho2 < 20 a2 and 3 a rho < eps rc^2.
[[gnu::always_inline]] inline bool sub_cell_near_axis(double rho2, double a2, double p2, double R2, double T20) {
  return (rho2 > 10.0 * a2) & (p2 < T20 * R2);
}
[[gnu::always_inline]] inline bool sub_cell_cylinders(double rc, double r, double dz, double h, double eps) {
  const double h2 = h * h;
  const double r2 = r * r;
  return (rc < 4.5 * h) & (r2 * r2 < 20.0 * eps * (h2 * h2)) & (std::abs(dz) < 3.0 * h);
}
[[gnu::always_inline]] inline bool thin_ring_zone(double rho2, double a, double a2, double rc, double eps) {
  const double rc2 = rc * rc;
  return (rho2 < 20.0 * a2) & (9.0 * a2 * rho2 < (eps * rc2) * (eps * rc2));
}

// The kernels of one sub-cell (POT_CYL_SC2, FIELD_CYL_SC2) at thresholds t.
// With `defer`, a sub-cell that takes the elliptic ring's field is put in
// its lanes under `slot` instead, and `field` is left as it is.
double sub_cell_potential(const fields2d::AccuracyThresholds& t, double x, double z, double rc, double zc, double p2,
                          double h, double a, double a2);
void sub_cell_field(const fields2d::AccuracyThresholds& t, Point2& field, double r, double z, double rc, double zc,
                    double p2, double h, double a, double a2);
// A sub-cell's place in sides h: u = rc / h + 0.5, v = |r| / h, w = |dz| / h
// (a subdivision works out u once a row, v once, w once a column).
struct SubCellPlace {
  double u, v, w;
};
// sub_cell_field of a sub-cell whose geometry and place are known.
void sub_cell_field_at(const fields2d::AccuracyThresholds& t, Point2& field, const RingGeometry& g, double rc,
                       double p2, double h, double a, double a2, const SubCellPlace& place, EllipticLanes* defer,
                       int slot);

double subdivided_potential(const SpaceChargeKernels2d& k, double n_real, double x, double z, double rc, double zc,
                            double p2, double h, double a) {
  const int n = subdivision_count(n_real, k.thresholds.N2);
  const fields2d::AccuracyThresholds& c = sub_cell_thresholds(k, n);
  const double an = a / n;
  double sum = 0.0;
  double W = 0.0;
  for_sub_cells(
      n, rc, zc, h, [](double) {}, [](double, int) {},
      [&](double ri, double zj, double dzs, double w, int) {
        sum += w * sub_cell_potential(c, x, z, ri, zj, p2, dzs, an, an * an);
        W += w;
      });
  return sum / W;
}

void subdivided_field(const SpaceChargeKernels2d& k, double n_real, Point2& field, double r, double z, double rc,
                      double zc, double p2, double h, double a) {
  const int n = subdivision_count(n_real, k.thresholds.N2);
  const fields2d::AccuracyThresholds& c = sub_cell_thresholds(k, n);
  const double an = a / n;
  // Every sub-cell's field into its slot (the elliptic ones side by side
  // after the others), then the weighted sum in the sub-cells' order.
  double w[EllipticLanes::most], Er[EllipticLanes::most], Ez[EllipticLanes::most];
  EllipticLanes lanes;
  int count = 0;
  const double dzs = h / n;
  const double v = std::abs(r) / dzs;
  double wcol[10];
  double u = 0.0;
  for_sub_cells(
      n, rc, zc, h, [&](double ri) { u = ri / dzs + 0.5; },
      [&](double zj, int j) { wcol[j - 1] = std::abs(z - zj) / dzs; },
      [&](double ri, double zj, double, double wi, int j) {
        Point2 f{};
        const RingGeometry g = ring_geometry(r, z, ri, zj, p2);
        sub_cell_field_at(c, f, g, ri, p2, dzs, an, an * an, {u, v, wcol[j - 1]}, &lanes, count);
        w[count] = wi;
        Er[count] = f[0];
        Ez[count] = f[1];
        ++count;
      });
  double lEr[EllipticLanes::most], lEz[EllipticLanes::most];
  elliptic_field_lanes(lanes.count, lanes.rc, lanes.dz, lanes.rho2, lanes.rhop2, p2, 1.0 / (pi_k * std::abs(r)), lEr,
                       lEz);
  for (int j = 0; j < lanes.count; ++j) {
    Er[lanes.slot[j]] = lEr[j];
    Ez[lanes.slot[j]] = lEz[j];
  }
  Point2 sum{};
  double W = 0.0;
  for (int q = 0; q < count; ++q) {
    sum[0] += w[q] * Er[q];
    sum[1] += w[q] * Ez[q];
    W += w[q];
  }
  field = {sum[0] / W, sum[1] / W};
}

// The sub-cells of the subdivided cells of a block, side by side so that
// their zone tests and elliptic rings take vector lanes together (a usual
// 2 x 2 subdivision alone fills too few). Each cell keeps its sub-cells in
// their order for its weighted sum, as subdivided_field takes it; its
// field goes to Er, Ez at its slot.
struct SubCellLanes {
  static constexpr int most = 512;
  static constexpr int most_cells = most / 4;
  double r = 0.0, z = 0.0, p2 = 0.0;  // r = |point's r|
  double* Er = nullptr;
  double* Ez = nullptr;
  int count = 0;
  int cells = 0;
  // Each cell: its slot, its first sub-cell and their count, its thresholds.
  int slot[most_cells], first[most_cells], size[most_cells];
  const fields2d::AccuracyThresholds* t[most_cells];
  // The thresholds of each count, once looked up.
  const fields2d::AccuracyThresholds* counts[11] = {};
  // Each sub-cell: its centre, its side and radius, its cell's inaccuracy
  // and near-axis threshold.
  double rc[most], zc[most], h[most], a[most], eps[most], T20[most];

  void add(const SpaceChargeKernels2d& k, double n_real, double rc0, double zc0, double h0, double a0, int at);
  void evaluate();
};

// What subdivided_field's sub-cells decide and the elliptic ring's field
// for every sub-cell (elliptic[j] = 1 where sub_cell_field_at takes that
// form; the values are left unused elsewhere): the zone tests' operations
// in the same order.
TYX_VECTOR_CLONES
void sub_cell_lanes(int n, const double* __restrict rc, const double* __restrict zc, const double* __restrict h,
                    const double* __restrict a, const double* __restrict eps, const double* __restrict T20, double r,
                    double z, double p2, double* __restrict elliptic, double* __restrict Er,
                    double* __restrict Ez) {
  const double inv_pi_r = 1.0 / (pi_k * r);
#pragma omp simd
  for (int j = 0; j < n; ++j) {
    const double c = rc[j];
    const RingGeometry g = ring_geometry(r, z, c, zc[j], p2);
    const double an = a[j];
    const double a2 = an * an;
    const double e = eps[j];
    const bool near = sub_cell_near_axis(g.rho2, a2, p2, g.R2, T20[j]);
    const bool rect = sub_cell_cylinders(c, r, g.dz, h[j], e);
    const bool sphere = c < 0.5 * an;
    const bool thin = thin_ring_zone(g.rho2, an, a2, c, e);
    const bool ring = !near & !rect & !sphere & (g.rho2 >= a2) & !thin;
    elliptic_field_values(c, g.dz, g.rho2, g.rhop2, p2, inv_pi_r, Er[j], Ez[j]);
    elliptic[j] = ring ? 1.0 : 0.0;
  }
}

// A cell's subdivision put in the lanes (those there evaluated first where
// its sub-cells would not fit).
void SubCellLanes::add(const SpaceChargeKernels2d& k, double n_real, double rc0, double zc0, double h0, double a0,
                       int at) {
  const int n = subdivision_count(n_real, k.thresholds.N2);
  if (count + n * n > most) evaluate();
  if (counts[n] == nullptr) counts[n] = &sub_cell_thresholds(k, n);
  const fields2d::AccuracyThresholds& c = *counts[n];
  const double an = a0 / n;
  slot[cells] = at;
  first[cells] = count;
  size[cells] = n * n;
  t[cells] = &c;
  ++cells;
  auto each = [&](double ri, double zj, double dzs) {
    rc[count] = ri;
    zc[count] = zj;
    h[count] = dzs;
    a[count] = an;
    eps[count] = c.e;
    T20[count] = c.T20;
    ++count;
  };
  if (n == 2) {
    // for_sub_cells at n = 2 written out (the same values).
    const double rlo = std::max(rc0 - 0.5 * h0, 0.0);
    const double rhi = rc0 + 0.5 * h0;
    const double dr = (rhi - rlo) / 2.0;
    const double dzs = h0 / 2.0;
    const double centre = 0.5 * (rlo + rhi);
    const double r1 = centre + -0.5 * dr;
    const double r2 = centre + 0.5 * dr;
    const double z1 = zc0 + -0.5 * dzs;
    const double z2 = zc0 + 0.5 * dzs;
    each(r1, z1, dzs);
    each(r1, z2, dzs);
    each(r2, z1, dzs);
    each(r2, z2, dzs);
    return;
  }
  for_sub_cells(
      n, rc0, zc0, h0, [](double) {}, [](double, int) {},
      [&](double ri, double zj, double dzs, double, int) { each(ri, zj, dzs); });
}

// The sub-cells in the lanes: the elliptic rings side by side, the others
// by sub_cell_field_at; then each cell's weighted sum in its sub-cells'
// order.
void SubCellLanes::evaluate() {
  double elliptic[most], sEr[most], sEz[most];
  sub_cell_lanes(count, rc, zc, h, a, eps, T20, r, z, p2, elliptic, sEr, sEz);
  // A cell's sub-cells first..first + m (the usual 2 x 2 with m known).
  auto cell_field = [&](int c, int first_q, int m) {
    Point2 sum{};
    double W = 0.0;
    for (int q = first_q; q < first_q + m; ++q) {
      if (elliptic[q] == 0.0) {
        Point2 f{};
        const RingGeometry g = ring_geometry(r, z, rc[q], zc[q], p2);
        sub_cell_field_at(*t[c], f, g, rc[q], p2, h[q], a[q], a[q] * a[q],
                          {rc[q] / h[q] + 0.5, r / h[q], std::abs(z - zc[q]) / h[q]}, nullptr, 0);
        sEr[q] = f[0];
        sEz[q] = f[1];
      }
      const double w = std::abs(rc[q]);
      sum[0] += w * sEr[q];
      sum[1] += w * sEz[q];
      W += w;
    }
    Er[slot[c]] = sum[0] / W;
    Ez[slot[c]] = sum[1] / W;
  };
  for (int c = 0; c < cells; ++c) {
    if (size[c] == 4) {
      // The same call with the count a constant, so that the usual 2 x 2
      // sum is unrolled.
      cell_field(c, first[c], 4);
    } else {
      cell_field(c, first[c], size[c]);
    }
  }
  count = 0;
  cells = 0;
}

// Near-axis expansion of the potential, its corrected form.
double near_axis_corrected_potential(const RingGeometry& g, double rc, double p2, double e) {
  const double R = std::sqrt(g.R2);
  const double dz2 = g.dz * g.dz;
  return (1.0 + (p2 / (32.0 * g.R2)) * (8.0 * (rc * rc - 2.0 * dz2) / g.R2 + 3.0 * e * (4.0 * dz2 - rc * rc) / g.R2) -
          (e + 8.0) * e * 0.015625) /
         R;
}

// The near-axis field of the ring's axial potential 1 / R.
[[gnu::always_inline]] inline void near_axis_field_terms(const RingGeometry& g, double rc, double r, double& Er,
                                                         double& Ez) {
  const double R = std::sqrt(g.R2);
  const double E0 = 1.0 / (g.R2 * R);
  Er = (g.dz * g.dz - 0.5 * rc * rc) * E0 * r / g.R2;
  Ez = E0 * g.dz;
}

void near_axis_field(const RingGeometry& g, double rc, double r, Point2& f) {
  near_axis_field_terms(g, rc, r, f[0], f[1]);
}

// The corrections of the near-axis field (e = a2 / R^2, s = p2 / R^2).
[[gnu::always_inline]] inline void correct_near_axis_field_terms(const RingGeometry& g, double rc, double r, double e,
                                                                 double s, double& Er, double& Ez) {
  const double R = std::sqrt(g.R2);
  const double E0 = 1.0 / (g.R2 * R);
  const double c2 = g.dz * g.dz / g.R2;
  const double b = 3.0 * rc * rc / g.R2;
  Er += E0 * r * (rc * rc / g.R2 - 4.0 * c2) * e * 0.1875;
  Ez *= 1.0 + ((4.0 * c2 - b) * e * 0.625 + b - 2.0 * c2) * s * 0.75 - 0.375 * e - 0.078125 * e * e;
}

void correct_near_axis_field(const RingGeometry& g, double rc, double r, double e, double s, Point2& f) {
  correct_near_axis_field_terms(g, rc, r, e, s, f[0], f[1]);
}

// The solid-cylinder forms of a cell near the axis (u outer radius in cell
// sides, v = r / h, w = |dz| / h).
double rect_cell_potential(double u, double v, double w, double h, double eps) {
  if (u > 1.0) {
    return 2.0 * (POT_RECT_CELL(w, u, v * v, eps) - POT_RECT_CELL(w, u - 1.0, v * v, eps)) /
           ((u * u - (u - 1.0) * (u - 1.0)) * h);
  }
  return 2.0 * POT_RECT_CELL(w, u, v * v, eps) / (u * u * h);
}

void rect_cell_field(double u, double v, double w, double h, double eps, double dz, Point2& f) {
  Point2 F{};
  FIELD_RECT_CELL(F, w, u, v, eps, dz);
  if (u <= 1.0) {
    const double c = 2.0 / (h * h * u * u);
    f = {c * F[0], c * F[1]};
    return;
  }
  Point2 G{};
  FIELD_RECT_CELL(G, w, u - 1.0, v, eps, dz);
  const double c = 2.0 / (h * h * (u * u - (u - 1.0) * (u - 1.0)));
  f = {c * (F[0] - G[0]), c * (F[1] - G[1])};
}

double sphere_potential(const RingGeometry& g, double a, double a2) {
  const double D = std::sqrt(g.D2);
  return D <= a ? (3.0 - g.D2 / a2) * 0.5 / a : 1.0 / D;
}

void sphere_field(const RingGeometry& g, double rc, double a, Point2& f) {
  const double D = std::sqrt(g.D2);
  const double c = a < D ? 1.0 / (g.D2 * D) : 1.0 / (a * a * a);
  f = {(g.r - rc) * c, g.dz * c};
}

double thin_ring_potential(const RingGeometry& g, double rc, double a) {
  const double rho = std::sqrt(g.rho2);
  const double t = rho / a;
  const double c = (g.r - rc) / rho;
  const double gg = 0.922 * t - 1.77 * t * std::sqrt(a / rc) - 0.0295 * t * t + 0.155;
  return std::log(8.0 * rc / rho) / (pi_k * rc) - a * c * gg / (rc * rc);
}

void thin_ring_field(const RingGeometry& g, double rc, double a, double a2, Point2& f) {
  const double rho = std::sqrt(g.rho2);
  const double x = g.r - rc;
  const double kappa = 1.0 / (pi_k * rc * g.rho2);
  const double rho3 = g.rho2 * rho;
  const double dz2 = g.dz * g.dz;
  f[0] = x * kappa + (0.922 / a + 0.155 * dz2 / rho3 - 1.77 / std::sqrt(rc * a) - 0.0295 * (x * x / rho + rho) / a2) *
                         a / (rc * rc);
  f[1] = kappa * g.dz - 0.0295 * x * g.dz / (a * rho * rc * rc) - 0.155 * a * x * g.dz / (rho3 * rc * rc);
}

// The elliptic-integral ring with its finite-size corrections; with
// drop_small they are left out where below eps (the sub-cells keep them).
double elliptic_potential(const RingGeometry& g, double rc, double p2, double a2, bool drop_small, double eps) {
  const double m1 = g.rho2 / g.rhop2;
  const double lm = std::log(m1);
  const double K = fields2d::ELLIP1(m1, lm);
  const double rhop = std::sqrt(g.rhop2);
  const double V0 = K / rhop;
  if (drop_small && a2 <= g.rho2 * eps) return 2.0 * V0 / pi_k;
  const double G2 = fields2d::ELLIPG2(m1, lm);
  const double G3 = fields2d::ELLIPG3(m1, lm);
  const double gamma = a2 / (rhop * g.rhop2);
  return 2.0 *
         (G3 * 2.0 * gamma * rc * rc / g.rho2 + G2 * (p2 - rc * g.r - g.dz * g.dz) * gamma / g.rho2 -
          (2.0 * g.r / rc + 1.0) * gamma * K / 8.0 + V0) /
         pi_k;
}

void elliptic_field(const RingGeometry& g, double rc, double p2, Point2& f) {
  elliptic_field_values(rc, g.dz, g.rho2, g.rhop2, p2, 1.0 / (pi_k * g.r), f[0], f[1]);
}


double inside_potential(const RingGeometry& g, double rc, double a, double a2) {
  return (std::log(8.0 * rc / a) - 3.01 * (g.r - rc) / rc - 0.5 * g.rho2 / a2 + 0.529) / (pi_k * rc);
}

void inside_field(const RingGeometry& g, double rc, double a2, Point2& f) {
  f = {(3.01 / rc + (g.r - rc) / a2) / (pi_k * rc), (g.dz / a2) / (pi_k * rc)};
}

// Zones 4 to 6 of the potential (a cell on the axis, outside, inside its
// cross-section) into V; a whole cell (not a sub-cell) may instead ask for a
// subdivision: the real estimate of its count, or 0 when V is set.
double potential_outer_zones(const RingGeometry& g, double rc, double p2, double a, double a2, double eps,
                             double elliptic_limit, bool whole, double& V) {
  if (rc < 0.5 * a) {
    V = sphere_potential(g, a, a2);
    return 0.0;
  }
  if (g.rho2 >= a2) {
    const double rho = std::sqrt(g.rho2);
    if (g.rho2 < 20.0 * a2 && 0.7 * a * rho < eps * rc * rc) {
      V = thin_ring_potential(g, rc, a);
    } else if (!whole || a < elliptic_limit * rho) {
      V = elliptic_potential(g, rc, p2, a2, whole, eps);
    } else {
      return a / (elliptic_limit * rho);
    }
    return 0.0;
  }
  if (whole && !(a2 < 0.4 * eps * rc * rc)) return a2 / (0.4 * eps * rc * rc);
  V = inside_potential(g, rc, a, a2);
  return 0.0;
}

// The same for the field.
double field_outer_zones(const RingGeometry& g, double rc, double p2, double a, double a2, double eps,
                         double elliptic_limit, bool whole, Point2& field, EllipticLanes* defer = nullptr,
                         int slot = 0) {
  if (rc < 0.5 * a) {
    sphere_field(g, rc, a, field);
    return 0.0;
  }
  if (g.rho2 >= a2) {
    const double rho = std::sqrt(g.rho2);
    if (thin_ring_zone(g.rho2, a, a2, rc, eps)) {
      thin_ring_field(g, rc, a, a2, field);
    } else if (!whole || a < elliptic_limit * rho) {
      if (defer == nullptr) {
        elliptic_field(g, rc, p2, field);
      } else {
        const int j = defer->count++;
        defer->slot[j] = slot;
        defer->rc[j] = rc;
        defer->dz[j] = g.dz;
        defer->rho2[j] = g.rho2;
        defer->rhop2[j] = g.rhop2;
      }
    } else {
      return a / (elliptic_limit * rho);
    }
    return 0.0;
  }
  if (whole && !(a2 < 0.1 * eps * rc * rc)) return a2 / (0.1 * eps * rc * rc);
  inside_field(g, rc, a2, field);
  return 0.0;
}

double sub_cell_potential(const fields2d::AccuracyThresholds& t, double x, double z, double rc, double zc, double p2,
                          double h, double a, double a2) {
  const double eps = t.e;
  const RingGeometry g = ring_geometry(x, z, rc, zc, p2);
  if (g.rho2 / a2 > 10.0 && p2 / g.R2 < t.T16) return near_axis_corrected_potential(g, rc, p2, a2 / g.R2);
  const double u = rc / h + 0.5;
  const double v = g.r / h;
  const double w = std::abs(g.dz) / h;
  if (u < 5.0 && v * v * v * v < 20.0 * eps && w < 3.0) return rect_cell_potential(u, v, w, h, eps);
  double V = 0.0;
  potential_outer_zones(g, rc, p2, a, a2, eps, t.T19, false, V);
  return V;
}

void sub_cell_field_at(const fields2d::AccuracyThresholds& t, Point2& field, const RingGeometry& g, double rc,
                       double p2, double h, double a, double a2, const SubCellPlace& place, EllipticLanes* defer,
                       int slot) {
  const double eps = t.e;
  if (sub_cell_near_axis(g.rho2, a2, p2, g.R2, t.T20)) {
    near_axis_field(g, rc, g.r, field);
    correct_near_axis_field(g, rc, g.r, a2 / g.R2, p2 / g.R2, field);
    return;
  }
  if (sub_cell_cylinders(rc, g.r, g.dz, h, eps)) {
    rect_cell_field(place.u, place.v, place.w, h, eps, g.dz, field);
    return;
  }
  field_outer_zones(g, rc, p2, a, a2, eps, t.T20, false, field, defer, slot);
}

void sub_cell_field(const fields2d::AccuracyThresholds& t, Point2& field, double r, double z, double rc, double zc,
                    double p2, double h, double a, double a2) {
  const RingGeometry g = ring_geometry(r, z, rc, zc, p2);
  sub_cell_field_at(t, field, g, rc, p2, h, a, a2, {rc / h + 0.5, g.r / h, std::abs(g.dz) / h}, nullptr, 0);
}

}  // namespace

double POT_RECT_CELL(double w, double u, double vsq, double eps) {
  const double p = w + 0.5;
  const double m = std::abs(w - 0.5);
  const double Dp = std::sqrt(p * p + u * u);
  const double Dm = std::sqrt(m * m + u * u);
  double P0 = 0.0;
  if (w <= 0.5) {
    P0 = 0.5 * u * u * std::log((Dp + p) * (Dm + m) / (u * u)) + 0.5 * (p * Dp + m * Dm) - w * w - 0.25;
  } else {
    P0 = 0.5 * u * u * std::log((Dp + p) / (Dm + m)) + 0.5 * (p * Dp - m * Dm) - w;
  }
  if (vsq > 2.0 * eps) P0 -= ((Dm + Dp) / 2.0 - (Dp - Dm) * w) * vsq * 0.25 / (Dm * Dp);
  return P0;
}

void FIELD_RECT_CELL(Point2& field, double w, double u, double v, double eps, double dz) {
  const double p = w + 0.5;
  const double m = std::abs(w - 0.5);
  const double Dp = std::sqrt(p * p + u * u);
  const double Dm = std::sqrt(m * m + u * u);
  double Ez = ((4.0 * (u * u + w * w) + 1.0) * (Dp - Dm) * 0.25 - (Dm + Dp) * w) / (Dm * Dp);
  Ez += w <= 0.5 ? 2.0 * w : 1.0;
  field[1] = dz < 0.0 ? -Ez : Ez;
  field[0] = v <= 2.0 * eps ? 0.0 : ((Dm + Dp) / 2.0 - (Dp - Dm) * w) * v * 0.5 / (Dm * Dp);
}

double POT_CYL_SC(const SpaceChargeKernels2d& k, double x, double z, double rc, double zc, double p2, double h,
                  double a, double a2) {
  const fields2d::AccuracyThresholds& t = k.thresholds;
  const double eps = t.e;
  const RingGeometry g = ring_geometry(x, z, rc, zc, p2);
  // 1. Far: the monopole and its next two terms.
  if (ring_cell_beyond_far_radius(g.D2, rc, a2)) {
    const double D = std::sqrt(g.D2);
    const double f = (a + rc) / D;
    const RingCellFarInputs in = ring_cell_far_inputs(k, a, a2, true);
    if (f < in.T_limit) return ring_cell_far_potential_terms(rc, g.dz, g.D2, D, f, in);
  }
  // 2. Near the axis.
  if (g.rho2 / a2 > 10.0) {
    const double s = p2 / g.R2;
    if (s < t.T16) {
      const double e = a2 / g.R2;
      if (e < 8.0 * eps && s < 2.0 * eps) return 1.0 / std::sqrt(g.R2);
      if (e / t.T17 < 1.0) return near_axis_corrected_potential(g, rc, p2, e);
      return subdivided_potential(k, std::sqrt(e / t.T17), x, z, rc, zc, p2, h, a);
    }
  }
  // 3. A cell near the axis: the difference of two solid cylinders.
  const double u = rc / h + 0.5;
  const double v = g.r / h;
  if (u < 5.0 && v < u) {
    const double w = std::abs(g.dz) / h;
    if (v * v * v * v < 20.0 * eps && w < 3.0) return rect_cell_potential(u, v, w, h, eps);
    if (g.rho2 < 4.0 * a2) return subdivided_potential(k, 100.0, x, z, rc, zc, p2, h, a);
  }
  // 4 to 6. A cell on the axis (a uniform sphere), outside the
  // cross-section, inside it (the uniform torus).
  double V = 0.0;
  const double n = potential_outer_zones(g, rc, p2, a, a2, eps, t.T19, true, V);
  return n > 0.0 ? subdivided_potential(k, n, x, z, rc, zc, p2, h, a) : V;
}

double POT_CYL_SC2(const SpaceChargeKernels2d& k, double x, double z, double rc, double zc, double p2, double h,
                   double a, double a2) {
  return sub_cell_potential(k.thresholds, x, z, rc, zc, p2, h, a, a2);
}

void FIELD_CYL_SC(const SpaceChargeKernels2d& k, Point2& field, double r, double z, double rc, double zc, double p2,
                  double h, double a, double a2) {
  const fields2d::AccuracyThresholds& t = k.thresholds;
  const double eps = t.e;
  const RingGeometry g = ring_geometry(r, z, rc, zc, p2);
  // 1. Far.
  if (ring_cell_beyond_far_radius(g.D2, rc, a2)) {
    const double D = std::sqrt(g.D2);
    const double fa = a + rc;
    const RingCellFarInputs in = ring_cell_far_inputs(k, a, a2, false);
    if (ring_cell_far_field_taken(fa, D, in)) {
      ring_cell_far_field_terms(rc, g.dz, g.r, g.D2, D, fa, in, field[0], field[1]);
      return;
    }
  }
  // 2. Near the axis.
  if (g.rho2 / a2 > 10.0) {
    const double s = p2 / g.R2;
    if (s < t.T20) {
      const double e = a2 / g.R2;
      near_axis_field(g, rc, g.r, field);
      if (e < 2.7 * eps && s < 1.3 * eps) return;
      if (e / t.T21 < 1.0) {
        correct_near_axis_field(g, rc, g.r, e, s, field);
        return;
      }
      subdivided_field(k, std::sqrt(e / t.T21), field, r, z, rc, zc, p2, h, a);
      return;
    }
  }
  // 3. Near-axis cell.
  const double u = rc / h + 0.5;
  const double v = g.r / h;
  if (u < 5.0 && v < u) {
    const double w = std::abs(g.dz) / h;
    if (v * v * v < 20.0 * eps && w < 3.0) {
      rect_cell_field(u, v, w, h, eps, g.dz, field);
      return;
    }
    if (g.rho2 < 4.0 * a2) {
      subdivided_field(k, 100.0, field, r, z, rc, zc, p2, h, a);
      return;
    }
  }
  // 4 to 6. On the axis, outside, inside.
  const double n = field_outer_zones(g, rc, p2, a, a2, eps, t.T20, true, field);
  if (n > 0.0) subdivided_field(k, n, field, r, z, rc, zc, p2, h, a);
}

namespace {

// How FIELD_CYL_SC takes a whole cell that the far forms do not: the
// near-axis forms, a subdivision, the elliptic ring directly, or one of the
// rarer forms (the solid cylinders, the sphere, the thin ring, the torus).
constexpr int zone_near_axis = 0;
constexpr int zone_subdivided = 1;
constexpr int zone_elliptic = 2;
constexpr int zone_other = 3;

// FIELD_CYL_SC's zone tests for the whole cells list[0..n) of tables
// rc, zc (r = |point's r|) in vector lanes, the same operations in the
// same order: each cell's zone and its subdivision's real count estimate
// where it takes one, at the cell's place in the list.
TYX_VECTOR_CLONES
void whole_cell_zone_lanes(int n, const int* __restrict list, const double* __restrict rc,
                           const double* __restrict zc, double r, double z, double p2, double h, double a, double a2,
                           const fields2d::AccuracyThresholds& t, int* __restrict zone,
                           double* __restrict n_real) {
  const double eps = t.e;
  const double T20 = t.T20;
  const double T21 = t.T21;
#pragma omp simd
  for (int j = 0; j < n; ++j) {
    const double c = rc[list[j]];
    const RingGeometry g = ring_geometry(r, z, c, zc[list[j]], p2);
    // 2. Near the axis.
    const double s = p2 / g.R2;
    const bool axis = (g.rho2 / a2 > 10.0) & (s < T20);
    const double e = a2 / g.R2;
    const bool plain = (e < 2.7 * eps) & (s < 1.3 * eps);
    const bool corrected = e / T21 < 1.0;
    // 3. Near-axis cell.
    const double u = c / h + 0.5;
    const double v = g.r / h;
    const bool cylinder = (u < 5.0) & (v < u);
    const double w = std::abs(g.dz) / h;
    const bool rect = (v * v * v < 20.0 * eps) & (w < 3.0);
    const bool close = g.rho2 < 4.0 * a2;
    // 4 to 6. On the axis, outside, inside.
    const bool sphere = c < 0.5 * a;
    const bool outside = g.rho2 >= a2;
    const double rho = std::sqrt(g.rho2);
    const bool thin = thin_ring_zone(g.rho2, a, a2, c, eps);
    const bool ring = a < T20 * rho;
    const bool uniform = a2 < 0.1 * eps * c * c;
    const bool cylinder_subdivided = cylinder & !rect & close;
    const bool other =
        (cylinder & rect) | ((!cylinder_subdivided) & (sphere | (outside & thin) | (!outside & uniform)));
    const bool elliptic = !cylinder_subdivided & outside & ring;
    const int near_cell = other ? zone_other : elliptic ? zone_elliptic : zone_subdivided;
    const double outer_n = outside ? a / (T20 * rho) : a2 / (0.1 * eps * c * c);
    zone[j] = axis ? ((plain | corrected) ? zone_near_axis : zone_subdivided) : near_cell;
    n_real[j] = axis ? std::sqrt(e / T21) : cylinder_subdivided ? 100.0 : outer_n;
  }
}

// FIELD_CYL_SC's near-axis field (with its corrections where it takes
// them) of the whole cells list[0..n) of tables rc, zc that take it, at
// their places in the list.
TYX_VECTOR_CLONES
void whole_cell_near_axis_lanes(int n, const int* __restrict list, const double* __restrict rc,
                                const double* __restrict zc, double r, double z, double p2, double a2,
                                const fields2d::AccuracyThresholds& t, double* __restrict Er,
                                double* __restrict Ez) {
  const double eps = t.e;
#pragma omp simd
  for (int j = 0; j < n; ++j) {
    const double c = rc[list[j]];
    const RingGeometry g = ring_geometry(r, z, c, zc[list[j]], p2);
    const double s = p2 / g.R2;
    const double e = a2 / g.R2;
    const bool plain = (e < 2.7 * eps) & (s < 1.3 * eps);
    double fr, fz;
    near_axis_field_terms(g, c, g.r, fr, fz);
    double cr = fr, cz = fz;
    correct_near_axis_field_terms(g, c, g.r, e, s, cr, cz);
    Er[j] = plain ? fr : cr;
    Ez[j] = plain ? fz : cz;
  }
}

}  // namespace

void ring_cell_fields_listed(const SpaceChargeKernels2d& k, double r, double z, double p2, double h, double a,
                             double a2, const double* rc, const double* zc, const int* list, int count, double* Er,
                             double* Ez) {
  constexpr int most = RingCellSum2d::block;
  const double ra = std::abs(r);
  int zone[most];
  double n_real[most];
  whole_cell_zone_lanes(count, list, rc, zc, ra, z, p2, h, a, a2, k.thresholds, zone, n_real);
  // The cells listed by zone without branches.
  int axis[most], sub[most], ell[most], other[most];
  int na = 0, ns = 0, ne = 0, no = 0;
  for (int i = 0; i < count; ++i) {
    const int zi = zone[i];
    axis[na] = list[i];
    na += zi == zone_near_axis ? 1 : 0;
    sub[ns] = i;
    ns += zi == zone_subdivided ? 1 : 0;
    ell[ne] = i;
    ne += zi == zone_elliptic ? 1 : 0;
    other[no] = i;
    no += zi == zone_other ? 1 : 0;
  }
  double nEr[most], nEz[most];
  whole_cell_near_axis_lanes(na, axis, rc, zc, ra, z, p2, a2, k.thresholds, nEr, nEz);
  for (int q = 0; q < na; ++q) {
    Er[axis[q]] = nEr[q];
    Ez[axis[q]] = nEz[q];
  }
  for (int q = 0; q < no; ++q) {
    const int j = list[other[q]];
    Point2 f{};
    FIELD_CYL_SC(k, f, r, z, rc[j], zc[j], p2, h, a, a2);
    Er[j] = f[0];
    Ez[j] = f[1];
  }
  SubCellLanes sub_cells;
  sub_cells.r = ra;
  sub_cells.z = z;
  sub_cells.p2 = p2;
  sub_cells.Er = Er;
  sub_cells.Ez = Ez;
  for (int q = 0; q < ns; ++q) {
    const int i = sub[q];
    const int j = list[i];
    sub_cells.add(k, n_real[i], rc[j], zc[j], h, a, j);
  }
  sub_cells.evaluate();
  // The whole cells' elliptic rings.
  double erc[most], edz[most], rho2[most], rhop2[most], lEr[most], lEz[most];
  for (int q = 0; q < ne; ++q) {
    const int j = list[ell[q]];
    const RingGeometry g = ring_geometry(ra, z, rc[j], zc[j], p2);
    erc[q] = rc[j];
    edz[q] = g.dz;
    rho2[q] = g.rho2;
    rhop2[q] = g.rhop2;
  }
  elliptic_field_lanes(ne, erc, edz, rho2, rhop2, p2, 1.0 / (pi_k * ra), lEr, lEz);
  for (int q = 0; q < ne; ++q) {
    const int j = list[ell[q]];
    Er[j] = lEr[q];
    Ez[j] = lEz[q];
  }
}

void FIELD_CYL_SC2(const SpaceChargeKernels2d& k, Point2& field, double r, double z, double rc, double zc,
                   double p2, double h, double a, double a2) {
  sub_cell_field(k.thresholds, field, r, z, rc, zc, p2, h, a, a2);
}

double POT_PLA_SC(double C0, double x, double z, double xc, double zc, double a2, double log_a2) {
  const double d2 = (x - xc) * (x - xc) + (z - zc) * (z - zc);
  if (d2 >= a2) return C0 - std::log(d2);
  return C0 - d2 / a2 - log_a2 + 1.0;
}

void FIELD_PLA_SC(double x, double z, Point2& field, double xc, double zc, double a2) {
  const double dx = x - xc;
  const double dz = z - zc;
  const double s = std::max(dx * dx + dz * dz, a2);
  field = {2.0 / s * dx, 2.0 / s * dz};
}

void set_kernel_constants(char geometry_kind, SpaceChargeMesh2d& mesh, SpaceChargeRun2d& run) {
  mesh.effective_radius = cell_effective_radius(geometry_kind, mesh.spacing);
  mesh.effective_radius_sq = mesh.effective_radius * mesh.effective_radius;
  mesh.log_effective_radius_sq = mesh.effective_radius_sq > 0.0 ? std::log(mesh.effective_radius_sq) : 0.0;
  run.kernel_quarter_sq = mesh.effective_radius_sq * 0.25;
  run.kernel_fourth_power = mesh.effective_radius_sq * mesh.effective_radius_sq * 0.0048828125;
}

}  // namespace tyx::run2d
