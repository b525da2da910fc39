// The unit-charge kernels of one trajectory tube: a conical ring band
// (rotational symmetry), cut to the pulse window for pulsed beams, and a
// flat strip (planar symmetry), seen from afar as a strip segment of the
// electrodes and near the point as a row of rods. Then the sums SPCH_V and
// SPCH_E over the cells or tubes and their images.
#include <algorithm>
#include <cmath>
#include <vector>

#include "common/vector_clones.hpp"
#include "fields2d/strip_segment_kernels.hpp"
#include "run2d/space_charge_2d.hpp"
#include "run2d/space_charge_bands_2d.hpp"
#include "run2d/space_charge_cell_sums_2d.hpp"
#include "run2d/space_charge_groups_2d.hpp"
#include "run2d/space_charge_lines_2d.hpp"
#include "run2d/space_charge_tube_sums_2d.hpp"

namespace tyx::run2d {

namespace {

namespace t2 = tube2d;

// What the rotational zones of the potential need of the point and the
// band. The far forms need only the band's centre and moment, so the
// distances to the ends and the wall's radius at the point's z are formed
// by near_parts() after them.
struct BandGeometry {
  double r1, z1, r2, z2, L, st, ct, Dn, M, d, ring_points;
  double r, rm, zm, dz, D2, d1, d2, rho_z;
};

BandGeometry band_geometry(const TubeRecord2d& t, const Point2& point) {
  BandGeometry g;
  g.r1 = t(t2::first_end);
  g.z1 = t(t2::first_end + 1);
  g.r2 = t(t2::second_end);
  g.z2 = t(t2::second_end + 1);
  g.L = t(t2::length);
  g.st = t(t2::sin_angle);
  g.ct = t(t2::cos_angle);
  g.Dn = t(t2::near_distance);
  g.M = t(t2::axial_moment);
  g.d = t(t2::thickness);
  g.ring_points = t(t2::ring_points);
  g.r = std::abs(point[0]);
  const double z = point[1];
  g.rm = 0.5 * (g.r1 + g.r2);
  g.zm = 0.5 * (g.z1 + g.z2);
  g.dz = z - g.zm;
  g.D2 = g.r * g.r + g.dz * g.dz;
  return g;
}

// The distances are of the size of the system: their squares cannot
// overflow, so a plain square root does what hypot does.
void near_parts(BandGeometry& g, double z) {
  const double dr1 = g.r - g.r1;
  const double dz1 = z - g.z1;
  const double dr2 = g.r - g.r2;
  const double dz2 = z - g.z2;
  g.d1 = std::sqrt(dr1 * dr1 + dz1 * dz1);
  g.d2 = std::sqrt(dr2 * dr2 + dz2 * dz2);
  g.rho_z = (z - g.z1) * g.st / g.ct + g.r1;
}

// The line charge on the axis between the band's ends: it carries the
// band's unit charge over their axial distance.
double axial_length(const BandGeometry& g) { return g.z2 - g.z1; }

double band_potential(const SpaceChargeKernels2d& k, BandGeometry& g, double z) {
  using namespace bands_2d;
  const BandInaccuracy e = band_inaccuracy(k);
  const double eps0 = e.eps0;
  double out1 = 0.0;
  double out2 = 0.0;
  const double s = 1.5 * g.D2 / g.M;
  const double D = std::sqrt(g.D2);
  if (s > e.inverse) return 1.0 / D;
  if (8.0 * g.D2 * D / (g.L * g.L * g.rm) > e.inverse) return (1.0 + 0.5 * (1.0 - 3.0 * g.dz * g.dz / g.D2) / s) / D;
  auto quadrature = [&]() {
    const int n = static_cast<int>(
        quadrature_count(g.r, z, g.z1, g.z2, g.L, g.ct, g.rm, g.ring_points, g.d1, g.d2, g.rho_z, 0.3 * g.Dn));
    const AzimuthRule& rule = azimuth_rule(0, n);
    double V = 0.0;
    for (int j = 0; j < n; ++j) {
      double v = 0.0;
      double unused = 0.0;
      charge_line_kernel(true, g.r, z, g.r1, g.z1, rule.cos_phi[j], rule.sin_phi[j], g.L, g.st, g.ct, v, unused, g.d);
      V += v;
    }
    return V / n;
  };
  auto line = [&]() {
    charge_axis_kernel(true, g.r, z, g.z1, g.z2, g.zm, axial_length(g), g.r * g.r, out1, out2, g.d);
    return out1;
  };
  auto axis = [&](double q) {
    AXIS_TUBE("pot", g.r, g.dz, g.rm, g.L, g.st, g.ct, q, out1, out2, g.d, eps0);
    return out1;
  };
  near_parts(g, z);
  if (g.d1 < g.Dn || g.d2 < g.Dn) return quadrature();
  const double q = paraxial_ratio(g.r, g.dz, g.r1, g.r2, g.L, g.st, g.ct, g.rm);
  if (q < e.root && g.r < 0.5 * g.rm) return axis(q);
  auto end_test = [&]() {
    if (g.z1 - 8.0 * g.Dn <= z && z <= g.z2 + 8.0 * g.Dn && g.r <= 8.0 * g.Dn) return quadrature();
    return line();
  };
  if (z <= g.z1 + g.Dn || z >= g.z2 - g.Dn) return end_test();
  if (g.r >= g.rho_z - 0.5 * g.d) {
    if (z <= g.z1 + 4.0 * g.Dn || z >= g.z2 - 4.0 * g.Dn || g.r <= g.rho_z + 0.5 * g.d) return end_test();
    return line();
  }
  return axis(q);
}

// The field at (r, z) of the band (ends (r1, z1), (r2, z2), length L,
// direction (st, ct), thickness d) as the sum over its 2 nh azimuths of its
// generator lines, in azimuth order, each line the plain form or, where the
// point lies within its thickness, the line kernel (0 on a line or at a
// cone's apex). The block sums take the same steps side by side.
// The band's values that its field reads.
struct BandValues {
  double r1, z1, r2, z2, L, st, ct, d;
};

BandValues band_values(const TubeRecord2d& t) {
  return {t(t2::first_end),  t(t2::first_end + 1), t(t2::second_end), t(t2::second_end + 1),
          t(t2::length),     t(t2::sin_angle),     t(t2::cos_angle),  t(t2::thickness)};
}

Point2 band_azimuth_sum(const TubeRecord2d& t, double r, double z, int nh) {
  using namespace bands_2d;
  const auto [r1, z1, r2, z2, L, st, ct, d] = band_values(t);
  double a4 = 0.0;
  double c = 0.0;
  double stretch = 0.0;
  if (azimuth_setup(r, z, r1, z1, r2, st, ct, a4, c, stretch) == 0.0) return {0.0, 0.0};
  const double inv_L = 1.0 / L;
  Point2 f{0.0, 0.0};
  auto line = [&](double cphi, double sphi, double w) {
    double e1 = 0.0;
    double e2 = 0.0;
    double plain = 0.0;
    plain_line_field(r, z, r1, z1, L, inv_L, st, ct, d, cphi, sphi, e1, e2, plain);
    if (plain == 0.0) charge_line_kernel(false, r, z, r1, z1, cphi, sphi, L, st, ct, e1, e2, d);
    f[0] += w * e1;
    f[1] += w * e2;
  };
  if (!near_azimuths(stretch)) {
    // Farther away the integrand is smooth and even in the azimuth: equal
    // intervals.
    const AzimuthRule& rule = azimuth_rule(1, 2 * nh);
    for (int j = 0; j < 2 * nh; ++j) {
      const std::size_t i = static_cast<std::size_t>(j);
      line(rule.cos_phi[i], rule.sin_phi[i], rule.weight[i]);
    }
    return f;
  }
  NearAzimuths near = near_start(a4, c, nh);
  double cphi = 0.0;
  double sphi = 0.0;
  double w = 0.0;
  for (int j = 0; j + 1 < nh; ++j) {
    near_line(near, stretch, cphi, sphi, w);
    line(cphi, sphi, w);
  }
  near_last(near, cphi, sphi, w);
  line(cphi, sphi, w);
  for (int k = 0; k < nh; ++k) {
    beyond_line(near, k, cphi, sphi, w);
    line(cphi, sphi, w);
  }
  return f;
}

// The field of the band at (r >= 0, z), before the sign of coordinate 1.
void band_field(const SpaceChargeKernels2d& k, const TubeRecord2d& t, double r, double z, Point2& f) {
  using namespace bands_2d;
  const BandInaccuracy e = band_inaccuracy(k);
  const auto [r1, z1, r2, z2, L, st, ct, d] = band_values(t);
  if (band_far_field(e, r, z, r1, z1, r2, z2, L, t(t2::axial_moment), f[0], f[1]) != 0.0) return;
  const BandNear b = band_near_zone(e, r, z, r1, z1, r2, z2, L, st, ct, t(t2::near_distance), d, t(t2::ring_points));
  if (b.zone != zone_quadrature) {
    band_closed_field(b.zone, e, r, z, r1, z1, r2, z2, L, st, ct, d, f[0], f[1]);
    return;
  }
  const int nh = static_cast<int>(b.nh);
  if (b.wall != 0.0) {
    const Point2 inner = band_azimuth_sum(t, b.r_in, b.z_in, nh);
    const Point2 outer = band_azimuth_sum(t, b.r_out, b.z_out, nh);
    const Point2 here = band_azimuth_sum(t, r, z, nh);
    wall_field(d, r, st, ct, b.a4, inner.data(), outer.data(), here.data(), f.data());
    return;
  }
  f = band_azimuth_sum(t, r, z, nh);
}

}  // namespace

double POT_CYL_TUBE(const SpaceChargeKernels2d& k, const Point2& point, const TubeRecord2d& tube) {
  using namespace bands_2d;
  const WindowedTube w = window_tube(k, tube);
  if (w.fraction == 0.0) return 0.0;
  const TubeRecord2d& t = *w.rec;
  if (pointlike(t)) {
    const Point2 c = tube_midpoint(t);
    const double d = t(t2::thickness);
    const double a = cell_effective_radius('c', d);
    return w.fraction * POT_CYL_SC(k, point[0], point[1], c[0], c[1], point[0] * point[0], d, a, a * a);
  }
  BandGeometry g = band_geometry(t, point);
  return w.fraction * band_potential(k, g, point[1]);
}

void FIELD_CYL_TUBE(const SpaceChargeKernels2d& k, Point2& field, const Point2& point, const TubeRecord2d& tube) {
  using namespace bands_2d;
  field = {0.0, 0.0};
  const WindowedTube w = window_tube(k, tube);
  if (w.fraction == 0.0) return;
  const TubeRecord2d& t = *w.rec;
  const double sigma = point[0] >= 0.0 ? 1.0 : -1.0;
  const double r = std::abs(point[0]);
  if (pointlike(t)) {
    const Point2 c = tube_midpoint(t);
    const double d = t(t2::thickness);
    const double a = cell_effective_radius('c', d);
    FIELD_CYL_SC(k, field, r, point[1], c[0], c[1], r * r, d, a, a * a);
  } else {
    band_field(k, t, r, point[1], field);
  }
  field = {sigma * w.fraction * field[0], w.fraction * field[1]};
}

void POTFIELD_PLA_FAR(const SpaceChargeKernels2d& k, char mode, double x, double z, double xc, double zc, double L,
                      double sin_t, double cos_t, double& potential, Point2& field) {
  // The strip kernels of the electrodes on the values a strip segment's
  // record would hold (the kernels read its centre, length and direction,
  // and for the potential two of its constants).
  fields2d::SegmentHot2d g{};
  g.rc = xc;
  g.zc = zc;
  g.L = L;
  g.sr = sin_t;
  g.sz = cos_t;
  if (mode == 'p') {
    g.k1 = 2.0 * (std::log(4.0 * k.system_size / L) + 1.0);
    g.k3 = 2.0 * std::log(2.0 * k.system_size / L) + 2.0;
    potential = fields2d::strip_potential(g, k.thresholds, k.planar_constant, x, z);
    return;
  }
  fields2d::strip_field(g, k.thresholds, k.gauss.field_cap, x, z, field);
}

namespace {

// How the kernel takes a planar tube of ends (x1, z1), (x2, z2), length L
// and thickness d at (x, z): one rod at its centre (xm, zm) when it has no
// length, the whole strip when the point is not near it, else n rods from
// b to a along it (weight w each, step apart) and the strip's parts beyond
// them.
struct PlanarTubeParts {
  enum Kind { rod, whole, rods_and_parts } kind = rod;
  double xm = 0.0, zm = 0.0;
  double b = 0.0, a = 0.0, step = 0.0, w = 0.0;
  int n = 0;
};

// The near distance in tube thicknesses, min(0.3 / elliptic_limit, 5).
double planar_near_factor(const SpaceChargeKernels2d& k) { return std::min(0.3 / k.thresholds.T19, 5.0); }

// The choice with the strip's centre (xm, zm) and its ends' offset
// (ex, ez) = (x2 - x1, z2 - z1) given.
PlanarTubeParts planar_tube_parts_from_centre(double near_factor, double x, double z, double xm, double zm, double ex,
                                              double ez, double L, double d) {
  PlanarTubeParts t;
  t.xm = xm;
  t.zm = zm;
  if (!(L > 0.0)) return t;
  const double ux = x - t.xm;
  const double uz = z - t.zm;
  // The offsets across and along the strip times L: the far test without
  // its divisions, which only a point near the strip needs.
  const double pL = ux * ez - uz * ex;
  const double sL = uz * ez + ux * ex;
  const double delta = near_factor * d;
  if (std::abs(pL) >= delta * L || std::abs(sL) >= (0.5 * L + delta) * L) {
    t.kind = PlanarTubeParts::whole;
    return t;
  }
  const double s = sL / L;
  t.kind = PlanarTubeParts::rods_and_parts;
  t.b = std::max(-0.5 * L, s - delta);
  t.a = std::min(0.5 * L, s + delta);
  t.n = static_cast<int>((t.a - t.b) / d + 1.0);
  t.step = (t.a - t.b) / t.n;
  t.w = ((t.a - t.b) / L) / t.n;
  return t;
}

PlanarTubeParts planar_tube_parts(double near_factor, double x, double z, double x1, double z1, double x2,
                                  double z2, double L, double d) {
  return planar_tube_parts_from_centre(near_factor, x, z, 0.5 * (x1 + x2), 0.5 * (z1 + z2), x2 - x1, z2 - z1, L, d);
}

// The field of the rods (their weights included) at (x, z), the strip's
// direction (st, ct).
Point2 rods_field(const SpaceChargeKernels2d& k, double x, double z, const PlanarTubeParts& t, double st, double ct) {
  Point2 E{};
  for (int j = 1; j <= t.n; ++j) {
    const double c = t.b + (j - 0.5) * t.step;
    Point2 f{};
    FIELD_PLA_SC(x, z, f, t.xm + c * st, t.zm + c * ct, k.rod_radius_sq);
    E[0] += f[0];
    E[1] += f[1];
  }
  return {E[0] * t.w, E[1] * t.w};
}

// The strip's parts beyond the rods: part(from, to, 0) for the lower one,
// then part(from, to, 1) for the upper one, each where there is one, from
// and to their distances from the centre along the strip of length L.
template <class Part>
void for_each_outer_part(const PlanarTubeParts& t, double L, Part part) {
  if (t.b > -0.5 * L) part(-0.5 * L, t.b, 0);
  if (t.a < 0.5 * L) part(t.a, 0.5 * L, 1);
}

}  // namespace

void POTFIELD_PLA_TUBE(const SpaceChargeKernels2d& k, char mode, const Point2& point, const TubeRecord2d& tube,
                       double& potential, Point2& field) {
  const double x = point[0];
  const double z = point[1];
  const double L = tube(t2::length);
  const PlanarTubeParts t = planar_tube_parts(planar_near_factor(k), x, z, tube(t2::first_end), tube(t2::first_end + 1),
                                              tube(t2::second_end), tube(t2::second_end + 1), L, tube(t2::thickness));
  const bool pot = mode == 'p';
  if (t.kind == PlanarTubeParts::rod) {
    // A strip of no length: one rod.
    if (pot) {
      potential = POT_PLA_SC(k.planar_constant, x, z, t.xm, t.zm, k.rod_radius_sq, k.log_rod_radius_sq);
    } else {
      FIELD_PLA_SC(x, z, field, t.xm, t.zm, k.rod_radius_sq);
    }
    return;
  }
  const double st = tube(t2::sin_angle);
  const double ct = tube(t2::cos_angle);
  if (t.kind == PlanarTubeParts::whole) {
    POTFIELD_PLA_FAR(k, mode, x, z, t.xm, t.zm, L, st, ct, potential, field);
    return;
  }
  double V = 0.0;
  Point2 E{};
  if (pot) {
    for (int j = 1; j <= t.n; ++j) {
      const double c = t.b + (j - 0.5) * t.step;
      V += POT_PLA_SC(k.planar_constant, x, z, t.xm + c * st, t.zm + c * ct, k.rod_radius_sq, k.log_rod_radius_sq);
    }
    V *= t.w;
  } else {
    E = rods_field(k, x, z, t, st, ct);
  }
  // The parts of the strip beyond the rods, each a strip of its own length.
  for_each_outer_part(t, L, [&](double from, double to, int) {
    const double len = to - from;
    const double c = 0.5 * (from + to);
    double v = 0.0;
    Point2 f{};
    POTFIELD_PLA_FAR(k, mode, x, z, t.xm + c * st, t.zm + c * ct, len, st, ct, v, f);
    const double share = len / L;
    V += share * v;
    E[0] += share * f[0];
    E[1] += share * f[1];
  });
  if (pot) {
    potential = V;
  } else {
    field = E;
  }
}

namespace {

// The choices of POTFIELD_PLA_TUBE for n tubes of the columns at (x, z),
// planar_tube_parts' tests in the same order: 0 a rod (a strip of no
// length), 1 the whole strip, 2 the rods near the point and the outer parts.
TYX_VECTOR_CLONES
void planar_choice_lanes(int n, double near_factor, double x, double z, const double* __restrict xm,
                         const double* __restrict zm, const double* __restrict ex, const double* __restrict ez,
                         const double* __restrict L, const double* __restrict d, double* __restrict kind) {
#pragma omp simd
  for (int i = 0; i < n; ++i) {
    const double ux = x - xm[i];
    const double uz = z - zm[i];
    const double pL = ux * ez[i] - uz * ex[i];
    const double sL = uz * ez[i] + ux * ex[i];
    const double Li = L[i];
    const double delta = near_factor * d[i];
    const bool whole = (std::abs(pL) >= delta * Li) | (std::abs(sL) >= (0.5 * Li + delta) * Li);
    kind[i] = !(Li > 0.0) ? 0.0 : whole ? 1.0 : 2.0;
  }
}

}  // namespace

void FIELD_PLA_TUBES(const SpaceChargeKernels2d& k, const Point2& point, const PlanarStripColumns2d& tubes,
                     int first_tube, int n, Point2* fields) {
  constexpr int most = fields2d::strip_lanes_most / 2;  // a near tube puts at most two strips in the lanes
  // The lanes run over whole vectors of 8 (past the last tube into the
  // columns' padding, and past the last outer part into repeats of the
  // first), so that no part of them is taken one by one.
  constexpr int vector = PlanarStripColumns2d::padding;
  auto whole_vectors = [](int m) { return (m + vector - 1) / vector * vector; };
  alignas(64) double kind[most], wEx[most], wEz[most];
  alignas(64) double sxc[fields2d::strip_lanes_most], szc[fields2d::strip_lanes_most];
  alignas(64) double sL[fields2d::strip_lanes_most], sst[fields2d::strip_lanes_most], sct[fields2d::strip_lanes_most];
  alignas(64) double sEx[fields2d::strip_lanes_most], sEz[fields2d::strip_lanes_most];
  int near[most], lower[most], upper[most];  // the near tubes and their outer parts in the lanes (-1: none)
  double lower_share[most], upper_share[most];
  const double x = point[0];
  const double z = point[1];
  const double near_factor = planar_near_factor(k);
  for (int first = 0; first < n; first += most) {
    const int count = std::min(most, n - first);
    const std::size_t at = static_cast<std::size_t>(first_tube + first);
    const double* xm = tubes.xm.data() + at;
    const double* zm = tubes.zm.data() + at;
    const double* L = tubes.L.data() + at;
    const double* st = tubes.sin_t.data() + at;
    const double* ct = tubes.cos_t.data() + at;
    const int count_v = whole_vectors(count);
    planar_choice_lanes(count_v, near_factor, x, z, xm, zm, tubes.ex.data() + at, tubes.ez.data() + at, L,
                        tubes.d.data() + at, kind);
    // Every tube's whole strip (kept where the tube takes it).
    fields2d::strip_field_lanes(count_v, xm, zm, L, st, ct, k.thresholds, k.gauss.field_cap, x, z, wEx, wEz);
    int lanes = 0;
    auto strip = [&](double xc, double zc, double len, double s, double c) {
      sxc[lanes] = xc;
      szc[lanes] = zc;
      sL[lanes] = len;
      sst[lanes] = s;
      sct[lanes] = c;
      return lanes++;
    };
    int nears = 0;
    for (int i = 0; i < count; ++i) {
      Point2& field = fields[first + i];
      if (kind[i] == 1.0) {
        field = {wEx[i], wEz[i]};
        continue;
      }
      if (kind[i] == 0.0) {
        FIELD_PLA_SC(x, z, field, xm[i], zm[i], k.rod_radius_sq);
        continue;
      }
      // The rods near the point (summed here) and the outer parts, as
      // POTFIELD_PLA_TUBE takes them.
      const std::size_t ti = at + static_cast<std::size_t>(i);
      const PlanarTubeParts t = planar_tube_parts_from_centre(near_factor, x, z, xm[i], zm[i], tubes.ex[ti],
                                                              tubes.ez[ti], L[i], tubes.d[ti]);
      const int m = nears++;
      near[m] = i;
      lower[m] = upper[m] = -1;
      field = rods_field(k, x, z, t, st[i], ct[i]);
      for_each_outer_part(t, L[i], [&](double from, double to, int which) {
        const double len = to - from;
        const double c = 0.5 * (from + to);
        (which == 0 ? lower : upper)[m] = strip(t.xm + c * st[i], t.zm + c * ct[i], len, st[i], ct[i]);
        (which == 0 ? lower_share : upper_share)[m] = len / L[i];
      });
    }
    if (lanes == 0) continue;
    const int lanes_v = whole_vectors(lanes);
    for (int j = lanes; j < lanes_v; ++j) {
      sxc[j] = sxc[0];
      szc[j] = szc[0];
      sL[j] = sL[0];
      sst[j] = sst[0];
      sct[j] = sct[0];
    }
    fields2d::strip_field_lanes(lanes_v, sxc, szc, sL, sst, sct, k.thresholds, k.gauss.field_cap, x, z, sEx, sEz);
    // The outer parts' fields into their tubes', in the kernel's order.
    for (int m = 0; m < nears; ++m) {
      Point2& field = fields[first + near[m]];
      if (lower[m] >= 0) {
        field[0] += lower_share[m] * sEx[lower[m]];
        field[1] += lower_share[m] * sEz[lower[m]];
      }
      if (upper[m] >= 0) {
        field[0] += upper_share[m] * sEx[upper[m]];
        field[1] += upper_share[m] * sEz[upper[m]];
      }
    }
  }
}

// ---- the sums
// --------------------------------------------------------------------

namespace {

// Calls visit(q, member, i, l) for every tube (or cell entry) whose charge
// passes the threshold |q| > tiny, and every image i (across coordinate
// 1 = 0) and l (across z = 0), in index order with the images i outer and
// l inner.
template <class Visit>
void for_each_image_of_members(const SpaceChargeSum2d& s, double tiny, Visit visit) {
  const int K1 = s.kernels.geometry_kind == 'c' ? 1 : s.images_1;
  const int K2 = s.images_z;
  const int first = s.use_tubes ? 1 : 0;
  const int last = s.use_tubes ? s.run.tube_count : s.mesh.cell_count;
  // The table's start read once (a visit that stores may otherwise have it
  // read again for every member).
  const double* charge = s.run.charge.data();
  for (int m = first; m <= last; ++m) {
    const double q = charge[m];
    if (!(std::abs(q) > tiny)) continue;
    for (int i = 1; i <= K1; ++i) {
      for (int l = 1; l <= K2; ++l) visit(q, m, i, l);
    }
  }
}

// The images (i, l) of the run's symmetry planes alone.
template <class Visit>
void for_each_image(const SpaceChargeSum2d& s, Visit visit) {
  const int K1 = s.kernels.geometry_kind == 'c' ? 1 : s.images_1;
  for (int i = 1; i <= K1; ++i) {
    for (int l = 1; l <= s.images_z; ++l) visit(i, l);
  }
}

// The image (i, l) of a cell centre.
Point2 image_of(const Point2& c, int i, int l) { return {i == 1 ? c[0] : -c[0], l == 1 ? c[1] : -c[1]}; }

}  // namespace

// The thresholds |q| 1e12 > 1e-12 and, for the field of cells,
// |q| 1e10 > 1e-10: a charge of at most 1e-24 (1e-20) adds nothing.
double SPCH_V(const SpaceChargeSum2d& s, const Point2& point) {
  const SpaceChargeKernels2d& k = s.kernels;
  const double x = point[0];
  const double z = point[1];
  const bool ring = k.geometry_kind == 'c';
  double sum = 0.0;
  if (!ring && s.groups != nullptr) {
    for_each_image(s, [&](int i, int l) { sum += s.groups->potential(s, image_of(point, i, l)); });
    return sum * coulomb_factor;
  }
  if (s.use_tubes) {
    for_each_image_of_members(s, 1.0e-24, [&](double q, int t, int i, int l) {
      // The point is reflected; the tube stays where it is.
      const Point2 P = image_of(point, i, l);
      double v = 0.0;
      if (ring) {
        v = POT_CYL_TUBE(k, P, s.tubes[t]);
      } else {
        Point2 unused{};
        POTFIELD_PLA_TUBE(k, 'p', P, s.tubes[t], v, unused);
      }
      sum += q * v;
    });
    return sum * coulomb_factor;
  }
  const SpaceChargeMesh2d& m = s.mesh;
  if (ring) {
    // The ring cells a block at a time (the far forms in vector lanes),
    // added in the same order.
    RingCellSum2d cells(k, m, x, z, true);
    cells.add_cells(s, 1.0e-24);
    cells.finish();
    return cells.sum[0] * coulomb_factor;
  }
  const double log_a2 = std::log(m.effective_radius_sq);
  for_each_image_of_members(s, 1.0e-24, [&](double q, int c, int i, int l) {
    const Point2 cc = image_of(m.cell_centroid[static_cast<std::size_t>(c)], i, l);
    sum += q * POT_PLA_SC(k.planar_constant, x, z, cc[0], cc[1], m.effective_radius_sq, log_a2);
  });
  return sum * coulomb_factor;
}

void SPCH_E(const SpaceChargeSum2d& s, const Point2& point, Point2& field) {
  field = {0.0, 0.0};
  const SpaceChargeKernels2d& k = s.kernels;
  const bool ring = k.geometry_kind == 'c';
  const double r = ring ? std::abs(point[0]) : point[0];
  const double z = point[1];
  auto add = [&](double q, const Point2& f) {
    field[0] += q * f[0];
    field[1] += q * f[1];
  };
  if (!ring && s.groups != nullptr) {
    // The image members at the real point are the members at the reflected
    // point, with the reflected components turned.
    for_each_image(s, [&](int i, int l) {
      const Point2 f = s.groups->field(s, image_of(point, i, l));
      add(1.0, {i == 2 ? -f[0] : f[0], l == 2 ? -f[1] : f[1]});
    });
    field[0] *= coulomb_factor;
    field[1] *= coulomb_factor;
    return;
  }
  if (s.use_tubes && ring) {
    // The ring tubes a block at a time in vector lanes, added in the same
    // order (tubes, then the image across z = 0 inner; the charge
    // threshold 1e-24).
    field = RingTubeFieldSum(k).field(s, r, z);
  } else if (s.use_tubes) {
    for_each_image_of_members(s, 1.0e-24, [&](double q, int t, int i, int l) {
      const Point2 P = image_of({r, z}, i, l);
      Point2 f{};
      double unused = 0.0;
      POTFIELD_PLA_TUBE(k, 'f', P, s.tubes[t], unused, f);
      if (i == 2) f[0] = -f[0];
      if (l == 2) f[1] = -f[1];
      add(q, f);
    });
  } else {
    const SpaceChargeMesh2d& m = s.mesh;
    // The image charge is evaluated at the real point: no component changes
    // sign.
    if (ring) {
      // The ring cells a block at a time (the far forms in vector lanes),
      // added in the same order.
      RingCellSum2d cells(k, m, r, z, false);
      cells.add_cells(s, 1.0e-20);
      cells.finish();
      field = cells.sum;
    } else {
      for_each_image_of_members(s, 1.0e-20, [&](double q, int c, int i, int l) {
        const Point2 cc = image_of(m.cell_centroid[static_cast<std::size_t>(c)], i, l);
        Point2 f{};
        FIELD_PLA_SC(r, z, f, cc[0], cc[1], m.effective_radius_sq);
        add(q, f);
      });
    }
  }
  if (ring && point[0] < 0.0) field[0] = -field[0];
  field = {field[0] * coulomb_factor, field[1] * coulomb_factor};
}

}  // namespace tyx::run2d
