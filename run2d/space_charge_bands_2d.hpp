// The pieces of a ring band's field (FIELD_CYL_TUBE) that the kernel and
// the block sums of SPCH_E share, so that both do the same operations and
// give the same bytes: the band's zones with their closed far forms, the
// points and azimuth count of its quadrature, the azimuths of its generator
// lines, a line's plain axis-segment field and the wall.
//
// Each is a branch-free function of plain numbers, inline, so that the
// block sums call it in vector loops (`#pragma omp simd`), a lane for a
// tube, an azimuth sum or a line, and the kernel calls it for one. Both
// sides of a choice are formed and one is selected: the program enables no
// floating-point traps and run2d is compiled without trapping math, so a
// value that the choice drops (a division by zero, an infinity) does no
// harm.
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

#include "fields3d/lane_math.hpp"
#include "run2d/lane_trig_2d.hpp"
#include "run2d/space_charge_2d.hpp"
#include "run2d/space_charge_lines_2d.hpp"

namespace tyx::run2d::bands_2d {

// The tube as the kernels see it: the record, cut to the pulse window, and
// the fraction of its charge that the window holds (0 when none). A tube
// that the window does not cut is used where it lies, without a copy; a cut
// one is a copy of this thread's own, valid until the next cut.
struct WindowedTube {
  const TubeRecord2d* rec = nullptr;
  double fraction = 1.0;
};

inline WindowedTube window_tube(const SpaceChargeKernels2d& k, const TubeRecord2d& tube) {
  namespace t2 = tube2d;
  WindowedTube w{&tube, 1.0};
  if (!k.pulsed_beam) return w;
  const double T = k.window_centre;
  const double ws = std::max(T - 0.5 * k.pulse_length, 0.0);
  const double we = T + 0.5 * k.pulse_length;
  const double t1 = tube(t2::start_time);
  const double t2v = tube(t2::end_time);
  const double c1 = std::max(t1, ws);
  const double c2 = std::min(t2v, we);
  if (c2 < c1) {
    w.fraction = 0.0;
    return w;
  }
  if (c1 == t1 && c2 == t2v) return w;
  const double span = t2v - t1;
  const double alpha = (c1 - t1) / span;
  const double beta = (t2v - c2) / span;
  const double f = (c2 - c1) / span;
  thread_local TubeRecord2d cut;
  cut = tube;
  w.rec = &cut;
  TubeRecord2d& r = cut;
  for (int c = 0; c < 2; ++c) {
    const double a = tube(t2::first_end + c);
    const double b = tube(t2::second_end + c);
    r(t2::first_end + c) = (1.0 - alpha) * a + alpha * b;
    r(t2::second_end + c) = beta * a + (1.0 - beta) * b;
  }
  // The ends move along the step, so the cut tube keeps its direction.
  const double L = f * tube(t2::length);
  const double rmean = 0.5 * (r(t2::first_end) + r(t2::second_end));
  const double ct = tube(t2::cos_angle);
  const double st = tube(t2::sin_angle);
  r(t2::length) = L;
  r(t2::axial_moment) = (L * L * (1.0 - 3.0 * ct * ct) + 12.0 * rmean * rmean) / 16.0;
  r(t2::cross_moment) = L * L * rmean * ct * st / 8.0;
  r(t2::start_time) = c1;
  r(t2::end_time) = c2;
  w.fraction = f;
  return w;
}

// A tube of no length: the ring cell of its thickness at its midpoint.
inline bool pointlike(const TubeRecord2d& t) { return !(t(tube2d::length) > 0.0); }

inline Point2 tube_midpoint(const TubeRecord2d& t) {
  return {0.5 * (t(tube2d::first_end) + t(tube2d::second_end)),
          0.5 * (t(tube2d::first_end + 1) + t(tube2d::second_end + 1))};
}

// The tubes' inaccuracy as the zones read it: eps0, 1 / eps0 and its root.
struct BandInaccuracy {
  double eps0, inverse, root;
};

inline BandInaccuracy band_inaccuracy(const SpaceChargeKernels2d& k) {
  const double eps0 = k.thresholds.e / k.reference_voltage;
  return {eps0, 1.0 / eps0, std::sqrt(eps0)};
}

// The cosines and sines of a quadrature's azimuths, and the weights of its
// intervals, made once per count for each thread with the C library's
// cosine and sine.
struct AzimuthRule {
  std::vector<double> cos_phi, sin_phi, weight;
};

// kind 0: the potential's n azimuths (j - 1/2) pi / n, equal weights;
// kind 1: the field's midpoints of n equal intervals of 0..3.14159.
inline const AzimuthRule& azimuth_rule(int kind, int n) {
  thread_local std::vector<AzimuthRule> rules[2];
  std::vector<AzimuthRule>& of_kind = rules[kind];
  if (static_cast<std::size_t>(n) >= of_kind.size()) of_kind.resize(static_cast<std::size_t>(n) + 1);
  AzimuthRule& rule = of_kind[static_cast<std::size_t>(n)];
  if (rule.weight.empty()) {
    for (int j = 0; j < n; ++j) {
      double phi = 0.0;
      double w = 0.0;
      if (kind == 0) {
        phi = (j + 0.5) * 3.1415926535 / n;
      } else {
        const double step = 3.14159 / n;
        const double phi0 = j * step;
        const double phi1 = (j + 1) * step;
        phi = 0.5 * (phi0 + phi1);
        w = (phi1 - phi0) / 3.14159;
      }
      rule.cos_phi.push_back(std::cos(phi));
      rule.sin_phi.push_back(std::sin(phi));
      rule.weight.push_back(w);
    }
  }
  return rule;
}

// The field's zones of a band: its far forms (the value given), the
// paraxial form from the axial potential (AXIS_TUBE), the line charge on
// the axis (CHARGE_AXIS), the quadrature over its generator lines.
inline constexpr double zone_far = 0.0;
inline constexpr double zone_axis = 1.0;
inline constexpr double zone_line = 2.0;
inline constexpr double zone_quadrature = 3.0;

// The paraxial ratio of the point (r, z) for the band of ends (r1, z1),
// (r2, z2), length L, direction (st, ct), mean radius rm, dz = z - zm:
// |r / dz| beyond the band (|dz| > W = max(L, rm)), else |r / (s W)| with
// s its share of the band's radius at z (at least 0.001).
[[gnu::always_inline]] inline double paraxial_share(double dz, double r1, double r2, double st, double ct,
                                                    double rm) {
  // One division for either form of s: min(r1, r2) / rm for a band about
  // as wide as it is long in z, else dz st / (rm ct) + 1, at most 1.
  const bool flat = std::abs(ct) <= 0.01;
  const double lower = std::min(r1, r2);
  const double cone = dz * st;
  const double quotient = (flat ? lower : cone) / (flat ? rm : rm * ct);
  const double capped = std::min(quotient + 1.0, 1.0);
  return std::max(flat ? quotient : capped, 0.001);
}

inline double paraxial_ratio(double r, double dz, double r1, double r2, double L, double st, double ct, double rm) {
  const double W = std::max(L, rm);
  if (std::abs(dz) > W) return std::abs(r / dz);
  return std::abs(r / (paraxial_share(dz, r1, r2, st, ct, rm) * W));
}

// Whether the paraxial ratio lies below root (without its division).
[[gnu::always_inline]] inline bool paraxial_below(double root, double r, double dz, double r1, double r2, double L,
                                                  double st, double ct, double rm) {
  const double W = std::max(L, rm);
  const double s = paraxial_share(dz, r1, r2, st, ct, rm);
  const double beyond = root * std::abs(dz);
  const double within = root * (s * W);
  return std::abs(r) < (std::abs(dz) > W ? beyond : within);
}

// trunc(x) for 0 <= x < 2^51 by arithmetic alone (every vector width has
// it): x + 2^52 rounds x to a whole number, one less where that lies above x.
[[gnu::always_inline]] inline double whole_part(double x) {
  constexpr double two52 = 4503599627370496.0;
  const double nearest = (x + two52) - two52;
  return nearest > x ? nearest - 1.0 : nearest;
}

// The azimuth count of the quadrature near the band (g0 = 0.3 Dn for the
// potential, 0.6 Dn for the field), as a whole number in a double: the
// band's count rp (trunc(ring_points)) doubled when the nearer end lies
// within g0, again within g0 / 2, and four times rp where the point lies
// next to the band's surface. d1, d2: the distances to the ends; rho_z the
// band's radius at the point's z.
[[gnu::always_inline]] inline double quadrature_count(double r, double z, double z1, double z2, double L, double ct,
                                                      double rm, double ring_points, double d1, double d2,
                                                      double rho_z, double g0) {
  const double k0 = whole_part(ring_points);
  const double nearer = std::min(d1, d2);
  const double k1 = nearer < g0 ? 2.0 * k0 : k0;
  const double k2 = 2.0 * nearer < g0 ? 2.0 * k1 : k1;
  const bool along = (z1 < z) & (z < z2) & (std::abs(ct) > 0.001);
  const double h = along & (L < 4.0 * rm) ? g0 : 0.5 * g0;
  const double k4 = whole_part(4.0 * ring_points);
  return along & (std::abs(rho_z - r) < h) ? k4 : k2;
}

// The field's far forms of the band at (r >= 0, z): 1 with (f0, f1) where
// the point charge (s = 0.75 D^2 / M > 1 / eps0) or the quadrupole
// (8 D^3 / (L^2 rm) > 1 / eps0) takes it, else 0. Both tests without
// their division, the forms from 1 / D^3.
[[gnu::always_inline]] inline double band_far_field(const BandInaccuracy& e, double r, double z, double r1,
                                                    double z1, double r2, double z2, double L, double M, double& f0,
                                                    double& f1) {
  const double rm = 0.5 * (r1 + r2);
  const double zm = 0.5 * (z1 + z2);
  const double dz = z - zm;
  const double D2 = r * r + dz * dz;
  const double D = std::sqrt(D2);
  const double D3 = D2 * D;
  const bool far_point = (0.75 * D2 > e.inverse * M) & (M >= 0.0);
  const bool far_quadrupole = 8.0 * D3 > e.inverse * (L * L * rm);
  const double inv_D3 = 1.0 / D3;
  const double inv_D2 = D * inv_D3;
  const double c2 = dz * dz * inv_D2;
  // 0.75 (n - 5 c2) / s = (n - 5 c2) M / D^2.
  const double m = M * inv_D2;
  const double fr = r * inv_D3;
  const double fz = dz * inv_D3;
  f0 = far_point ? fr : (1.0 + (1.0 - 5.0 * c2) * m) * fr;
  f1 = far_point ? fz : (1.0 + (3.0 - 5.0 * c2) * m) * fz;
  return far_point | far_quadrupole ? 1.0 : 0.0;
}

// What the azimuths of the band's field at (r, z) rest on: the radius a4
// of the point's foot on the generator, c and the stretch (c / a4)^2 of the
// azimuths near the generator lines; 0 where the point lies on a line or at
// a cone's apex (no azimuths: the field is 0), else 1.
[[gnu::always_inline]] inline double azimuth_setup(double r, double z, double r1, double z1, double r2, double st,
                                                   double ct, double& a4, double& c, double& stretch) {
  const double u = (r - r1) * st + (z - z1) * ct;
  a4 = u * st + r1;
  const double p = std::sqrt(std::max((z - z1) * (z - z1) + (r - r1) * (r - r1) - u * u, 1.0e-30));
  const bool none = (p < 0.001 * a4) | (a4 < 0.1 * r1) | (a4 < 0.1 * r2);
  c = std::sqrt((p + a4) * (p + a4) - a4 * a4);
  stretch = (c / a4) * (c / a4);
  return none ? 0.0 : 1.0;
}

// Where the far forms leave the band at (r >= 0, z): the zone whose form
// the caller takes (zone_axis, zone_line, zone_quadrature), and for the
// quadrature nh (half its azimuth count, at least 1), whether the point lies
// inside the wall and then the faces (r_in, z_in), (r_out, z_out) where the
// radius differs from the foot point's (a4) by the thickness, and the
// azimuths' set-up at the point itself (some, sa4, sc, stretch: see
// azimuth_setup). The band: ends (r1, z1), (r2, z2), length L, direction
// (st, ct), near distance Dn, thickness d, ring_points rp.
struct BandNear {
  double zone, nh, wall, a4, r_in, z_in, r_out, z_out, some, sa4, sc, stretch;
};

[[gnu::always_inline]] inline BandNear band_near_zone(const BandInaccuracy& e, double r, double z, double r1,
                                                      double z1, double r2, double z2, double L, double st,
                                                      double ct, double Dn, double d, double rp) {
  BandNear b;
  const double rm = 0.5 * (r1 + r2);
  const double zm = 0.5 * (z1 + z2);
  const double dz = z - zm;
  // The distances to the ends and the band's radius at z. The distances
  // are of the size of the system: their squares cannot overflow, so a
  // plain square root does what hypot does.
  const double dr1 = r - r1;
  const double dz1 = z - z1;
  const double dr2 = r - r2;
  const double dz2 = z - z2;
  const double d1 = std::sqrt(dr1 * dr1 + dz1 * dz1);
  const double d2 = std::sqrt(dr2 * dr2 + dz2 * dz2);
  const double inv_ct = 1.0 / ct;
  const double rho_z = (z - z1) * st * inv_ct + r1;
  const bool end_near = (d1 < Dn) | (d2 < Dn);
  const bool axis_first = paraxial_below(e.root, r, dz, r1, r2, L, st, ct, rm) & (r < 0.5 * rm);
  const bool middle = (z1 + Dn < z) & (z < z2 - Dn);
  const bool inside = r < rho_z - 0.5 * d;
  const bool line_middle = (z1 + 4.0 * Dn < z) & (z < z2 - 4.0 * Dn) & (r > rho_z + 0.5 * d);
  const bool line_beyond = (z < z1 - 6.0 * Dn) | (z > z2 + 6.0 * Dn) | (r > 6.0 * Dn);
  const double in_middle = inside ? zone_axis : line_middle ? zone_line : zone_quadrature;
  const double near = axis_first ? zone_axis : middle ? in_middle : line_beyond ? zone_line : zone_quadrature;
  b.zone = end_near ? zone_quadrature : near;
  // The quadrature: its azimuth count 2 nh (at least 2), and inside the
  // wall (away from the ends) the faces, where the band's charge spread
  // over a4 - d to a4 + d is seen from either side.
  const double n = quadrature_count(r, z, z1, z2, L, ct, rm, rp, d1, d2, rho_z, 0.6 * Dn);
  b.nh = whole_part(0.5 * (n < 3.0 ? 2.0 : n));
  const double u = (r - r1) * st + (z - z1) * ct;
  b.a4 = u * st + r1;
  b.wall = (z1 + d < z) & (z < z2 - d) & (std::abs(ct) > 0.001) & (std::abs(r - b.a4) < d) ? 1.0 : 0.0;
  const double zfoot = z1 + u * ct;
  const double tz = d * st * inv_ct;
  b.r_in = b.a4 - d;
  b.z_in = zfoot + tz;
  b.r_out = b.a4 + d;
  b.z_out = zfoot - tz;
  double sa4 = 0.0;
  double sc = 0.0;
  double stretch = 0.0;
  b.some = azimuth_setup(r, z, r1, z1, r2, st, ct, sa4, sc, stretch);
  b.sa4 = sa4;
  b.sc = sc;
  b.stretch = stretch;
  return b;
}


// Whether the azimuths follow the point (close to the generator lines) or
// are nh equal intervals of the half turn.
[[gnu::always_inline]] inline bool near_azimuths(double stretch) { return stretch < 1.0; }

// Close to the generator lines half of the 2 nh azimuth intervals lie
// within the angle Phi = atan(a4 / c) that the point's distance subtends,
// their ends at phi_j = atan(stretch tan(j Phi / nh)), j = 0 .. nh (the
// last is atan(c / a4) = pi / 2 - Phi, as stretch = (c / a4)^2); the rest
// are nh equal intervals from phi_nh to the half turn (3.14159). A line
// lies at the middle of its interval, weighted by its width / 3.14159.
//
// The directions are formed as unit vectors without a cosine or sine per
// line: (cos, sin) of j Phi / nh by turning by Phi / nh, the end's
// direction (cos t, stretch sin t) normalised, a near interval's middle as
// the normalised sum of its ends' directions, and the equal intervals'
// middles by turning by their width. The angles themselves, for the
// weights, take an arc tangent per end.
//
// The state that carries from one line to the next; near_start sets it
// for the sum of (a4, c, stretch) with nh, near_line(j) gives line j
// (0 .. nh - 1) and beyond_line(k) line nh + k, in that order.
struct NearAzimuths {
  double ca, sa;    // cos, sin of Phi / nh
  double C, S;      // cos, sin of j Phi / nh at the last end
  double ux, uy;    // the last end's direction
  double phi;       // and its angle
  double ex, ey;    // the direction of phi_nh
  double phi_nh;
  double step;      // the equal intervals' width
  double mx, my;    // the next equal interval's middle
  double cs, ss;    // cos, sin of the width
};

[[gnu::always_inline]] inline NearAzimuths near_start(double a4, double c, int nh) {
  NearAzimuths n;
  const double inv_h = 1.0 / std::sqrt(a4 * a4 + c * c);
  const double Phi = lane_math::lane_atan2(a4, c);
  lane_trig::lane_sincos(Phi / nh, n.sa, n.ca);
  n.C = 1.0;
  n.S = 0.0;
  n.ux = 1.0;
  n.uy = 0.0;
  n.phi = 0.0;
  // phi_nh = pi / 2 - Phi, direction (sin Phi, cos Phi).
  n.ex = a4 * inv_h;
  n.ey = c * inv_h;
  n.phi_nh = 1.57079632679489661923 - Phi;
  n.step = (3.14159 - n.phi_nh) / nh;
  double sh = 0.0;
  double ch = 0.0;
  lane_trig::lane_sincos(0.5 * n.step, sh, ch);
  n.mx = n.ex * ch - n.ey * sh;
  n.my = n.ey * ch + n.ex * sh;
  n.cs = ch * ch - sh * sh;
  n.ss = 2.0 * sh * ch;
  return n;
}

// The next near interval's line, from the last end to the next, which is
// not phi_nh (near_last gives the one that ends there).
[[gnu::always_inline]] inline void near_line(NearAzimuths& n, double stretch, double& cphi, double& sphi,
                                             double& w) {
  const double C = n.C * n.ca - n.S * n.sa;
  const double S = n.S * n.ca + n.C * n.sa;
  const double y = stretch * S;
  const double inv = 1.0 / std::sqrt(C * C + y * y);
  const double phi = lane_math::lane_atan2(y, C);
  const double ux = C * inv;
  const double uy = y * inv;
  const double vx = n.ux + ux;
  const double vy = n.uy + uy;
  const double inv_v = 1.0 / std::sqrt(vx * vx + vy * vy);
  cphi = vx * inv_v;
  sphi = vy * inv_v;
  w = (phi - n.phi) / 3.14159;
  n.C = C;
  n.S = S;
  n.ux = ux;
  n.uy = uy;
  n.phi = phi;
}

[[gnu::always_inline]] inline void near_last(NearAzimuths& n, double& cphi, double& sphi, double& w) {
  const double vx = n.ux + n.ex;
  const double vy = n.uy + n.ey;
  const double inv_v = 1.0 / std::sqrt(vx * vx + vy * vy);
  cphi = vx * inv_v;
  sphi = vy * inv_v;
  w = (n.phi_nh - n.phi) / 3.14159;
}

// Line nh + k: the middle of the k-th equal interval beyond phi_nh.
[[gnu::always_inline]] inline void beyond_line(NearAzimuths& n, int k, double& cphi, double& sphi, double& w) {
  cphi = n.mx;
  sphi = n.my;
  w = ((n.phi_nh + (k + 1) * n.step) - (n.phi_nh + k * n.step)) / 3.14159;
  const double mx = n.mx * n.cs - n.my * n.ss;
  const double my = n.my * n.cs + n.mx * n.ss;
  n.mx = mx;
  n.my = my;
}

// The plain axis-segment form of a generator line's field (CHARGE_LINE's
// field where CHARGE_AXIS takes the segment formula over the whole line:
// the point not within the line's thickness) at (r, z), the line at the
// azimuth of cosine cphi and sine sphi from the point's meridian, starting
// at (r1, z1) with direction (st, ct), length L (inv_L = 1 / L), thickness
// d; plain = 0 where the point lies within the thickness (the sphere's
// pieces: the caller takes charge_line_kernel), else 1.
//
// The segment formula's terms are formed with one division: with the point
// folded into the line's lower half (spj <= L / 2) and Da, Db its distances
// to the ends, 1 / (Aa Da) = na / (ma Da) (na = 1, ma = Da - spj at or
// below the lower end; na = Da + spj, ma = rho^2 above it, without
// cancellation), 1 / (Ab Db) = 1 / (Bb Db), Bb = L - spj + Db, and
// 1 / (Da Db) = ma Bb / (ma Da Bb Db). The transverse unit vector times
// the field away from the line, (rho / L) X (p / rho, y / rho), is
// (p, y) X / L without the square root of rho^2.
[[gnu::always_inline]] inline void plain_line_field(double r, double z, double r1, double z1, double L, double inv_L,
                                                    double st, double ct, double d, double cphi, double sphi,
                                                    double& e1, double& e2, double& plain) {
  const double R = 0.5 * d;
  const double zm = 0.5 * L;
  const double dzl = z - z1;
  const double far_up = 1.0e-4 * L;
  const double x = r * cphi - r1;
  const double y = -r * sphi;
  const double sj = dzl * ct + x * st;
  const double pj = x * ct - dzl * st;
  const double rho2 = pj * pj + y * y;
  const bool mirror = sj > zm;
  const double spj = mirror ? 2.0 * zm - sj : sj;
  const double sigma = mirror ? -1.0 : 1.0;
  const double Da = std::sqrt(spj * spj + rho2);
  const double Db = std::sqrt((spj - L) * (spj - L) + rho2);
  plain = ((!(Da < R)) & ((rho2 >= R * R) | (spj < 0.0) | (spj > L))) ? 1.0 : 0.0;
  const bool below = -spj >= 0.0;
  const double na = below ? 1.0 : Da + spj;
  const double ma = below ? Da - spj : rho2;
  const double Bb = (L - spj) + Db;
  const double BD = Bb * Db;
  const double inv = 1.0 / (ma * Da * BD);
  const double X = (na * BD - ma * Da) * inv;
  const double Es = (Da - Db) * (ma * Bb) * inv * inv_L * sigma;
  const bool transverse = rho2 >= far_up * far_up;
  const double Ap = transverse ? pj * inv_L * X : 0.0;
  const double Ay = transverse ? y * inv_L * X : 0.0;
  e1 = (st * Es + ct * Ap) * cphi - Ay * sphi;
  e2 = ct * Es - st * Ap;
}

// The field (f0, f1) of the band at (r >= 0, z) in the zones of the
// paraxial form (AXIS_TUBE with the paraxial ratio) and of the line charge
// on the axis between the band's ends (CHARGE_AXIS: it carries the band's
// unit charge over their axial distance).
inline void band_closed_field(double zone, const BandInaccuracy& e, double r, double z, double r1, double z1,
                              double r2, double z2, double L, double st, double ct, double d, double& f0,
                              double& f1) {
  const double rm = 0.5 * (r1 + r2);
  const double zm = 0.5 * (z1 + z2);
  if (zone == zone_axis) {
    const double q = paraxial_ratio(r, z - zm, r1, r2, L, st, ct, rm);
    AXIS_TUBE("fld", r, z - zm, rm, L, st, ct, q, f0, f1, d, e.eps0);
  } else {
    charge_axis_kernel(false, r, z, z1, z2, zm, z2 - z1, r * r, f0, f1, d);
  }
}

// Inside the wall: the field normal to it between its values at the inner
// and the outer face (for a long band 0 and 2 / ((a4 + d) L)); the field
// along it is the quadrature's at the point. The band's thickness d, the
// point's r, the sine and cosine of its slope.
inline void wall_field(double d, double r, double st, double ct, double a4, const double* inner, const double* outer,
                       const double* here, double* f) {
  const double En_in = inner[0] * ct - inner[1] * st;
  const double En_out = outer[0] * ct - outer[1] * st;
  // What goes linearly across the wall is the charge inside the radius,
  // r times the normal field.
  const double rin = a4 - d;
  const double rout = a4 + d;
  // A wall that reaches the axis: the field of a filled cylinder, in
  // proportion to r.
  const double En =
      rin > 0.0 ? (rin * En_in + (rout * En_out - rin * En_in) * (d + r - a4) / (2.0 * d)) / r : En_out * r / rout;
  const double along = here[0] * st + here[1] * ct;
  f[0] = En * ct + along * st;
  f[1] = -En * st + along * ct;
}

}  // namespace tyx::run2d::bands_2d
