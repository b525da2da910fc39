// The unit-charge kernels of one trajectory tube: a conical ring band
// (rotational symmetry), cut to the pulse window for pulsed beams, and a
// flat strip (planar symmetry), seen from afar as a strip segment of the
// electrodes and near the point as a row of rods. Then the sums SPCH_V and
// SPCH_E over the cells or tubes and their images.
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "common/vector_clones.hpp"
#include "fields2d/strip_segment_kernels.hpp"
#include "run2d/space_charge_2d.hpp"
#include "run2d/space_charge_cell_sums_2d.hpp"
#include "run2d/space_charge_groups_2d.hpp"
#include "run2d/space_charge_lines_2d.hpp"

namespace tyx::run2d {

namespace {

namespace t2 = tube2d;

// The tube as the kernels see it: the record, cut to the pulse window, and
// the fraction of its charge that the window holds (0 when none). A tube
// that the window does not cut is used where it lies, without a copy; a cut
// one is a copy of this thread's own, valid until the next cut.
struct WindowedTube {
  const TubeRecord2d* rec = nullptr;
  double fraction = 1.0;
};

WindowedTube window_tube(const SpaceChargeKernels2d& k, const TubeRecord2d& tube) {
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

// What the rotational zones need of the point and the band. The far forms
// need only the band's centre and moment, so the distances to the ends and
// the wall's radius at the point's z are formed by near_parts() after them.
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

// The paraxial ratio of the point.
double paraxial_ratio(const BandGeometry& g) {
  const double W = std::max(g.L, g.rm);
  if (std::abs(g.dz) > W) return std::abs(g.r / g.dz);
  double s = 0.0;
  if (std::abs(g.ct) <= 0.01) {
    s = std::min(g.r1, g.r2) / g.rm;
  } else {
    s = std::min(g.dz * g.st / (g.rm * g.ct) + 1.0, 1.0);
  }
  s = std::max(s, 0.001);
  return std::abs(g.r / (s * W));
}

// The azimuth count of the quadrature near the band (g0 = 0.3 Dn for the
// potential, 0.6 Dn for the field).
int quadrature_count(const BandGeometry& g, double z, double g0) {
  int k = static_cast<int>(g.ring_points);
  const double m = std::min(g.d1, g.d2) / g0;
  if (m < 1.0) k *= 2;
  if (2.0 * m < 1.0) k *= 2;
  double h = 0.5 * g0;
  if (g.z1 < z && z < g.z2 && std::abs(g.ct) > 0.001) {
    if (g.L < 4.0 * g.rm) h = g0;
    if (std::abs(g.rho_z - g.r) < h) k = static_cast<int>(4.0 * g.ring_points);
  }
  return k;
}

// The cosines and sines of a quadrature's azimuths, and the weights of its
// intervals, made once per count for each thread and formed exactly as the
// quadrature forms them, so a table gives the same bytes as the direct
// evaluation.
struct AzimuthRule {
  std::vector<double> cos_phi, sin_phi, weight;
};

// kind 0: the potential's n azimuths (j - 1/2) pi / n, equal weights;
// kind 1: the field's midpoints of n equal intervals of 0..3.14159.
const AzimuthRule& azimuth_rule(int kind, int n) {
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

// The line charge on the axis between the band's ends: it carries the
// band's unit charge over their axial distance.
double axial_length(const BandGeometry& g) { return g.z2 - g.z1; }

// The plain axis-segment form of charge_line_kernel's field for the
// generator line at the azimuth of cosine cphi and sine sphi, at (r, z),
// with its operations unchanged, and plain = 0 where the line's point lies
// within its thickness (the sphere's pieces), which takes the scalar
// kernel. Written once for the loops over a band's lines and over a block's.
// The program enables no floating-point traps and run2d is compiled without
// trapping math, so the compiler may form both sides of a choice and blend
// them; the values are the same bytes.
[[gnu::always_inline]] inline void plain_line_field(double r, double z, double r1, double z1, double L, double st,
                                                    double ct, double d, double cphi, double sphi, double& e1,
                                                    double& e2, double& plain) {
  const double R = 0.5 * d;
  const double zm = 0.5 * L;
  const double dzl = z - z1;
  const double far_up = 1.0e-4 * L;
  const double x = r * cphi - r1;
  const double y = -r * sphi;
  const double sj = dzl * ct + x * st;
  const double pj = x * ct - dzl * st;
  const double rho2 = pj * pj + y * y;
  // Both sides formed, then chosen: a select, not a branch.
  const bool mirror = sj > zm;
  const double mirrored = 2.0 * zm - sj;
  const double spj = mirror ? mirrored : sj;
  const double sigma = mirror ? -1.0 : 1.0;
  const double rj = std::sqrt(rho2);
  const double Da = std::sqrt((spj - 0.0) * (spj - 0.0) + rho2);
  const double Dbj = std::sqrt((spj - L) * (spj - L) + rho2);
  plain = ((!(Da < R)) & ((std::abs(rj) >= R) | (spj < 0.0) | (spj > L))) ? 1.0 : 0.0;
  const double up_any = pj / rj;
  const double uy_any = y / rj;
  const double up = rj >= far_up ? up_any : 0.0;
  const double uy = rj >= far_up ? uy_any : 0.0;
  const double ta = 0.0 - spj;
  const double tb = L - spj;
  const double Aa_near = ta + Da;
  const double Aa_far = rho2 / (Da - ta);
  const double Ab_near = tb + Dbj;
  const double Ab_far = rho2 / (Dbj - tb);
  const double Aa = ta >= 0.0 ? Aa_near : Aa_far;
  const double Ab = tb >= 0.0 ? Ab_near : Ab_far;
  const double a = 1.0 * (rj / L) * (1.0 / (Aa * Da) - 1.0 / (Ab * Dbj));
  const double b = (1.0 * (1.0 / Dbj - 1.0 / Da) / L) * sigma;
  e1 = (st * b + ct * a * up) * cphi - a * uy * sphi;
  e2 = ct * b - st * a * up;
}

// The field at (r, z) of n generator lines of the band at the azimuths of
// cosines cphi and sines sphi, weighted by w and summed in line order: the
// plain form for every line in one pass the compiler vectorises, the
// scalar kernel for the lines it does not take.
constexpr int most_batched_lines = 128;

void add_lines_field(const BandGeometry& g, double r, double z, const double* cphi, const double* sphi,
                     const double* w, int n, Point2& f) {
  if (n > most_batched_lines) {
    for (int j = 0; j < n; ++j) {
      double e1 = 0.0;
      double e2 = 0.0;
      charge_line_kernel(false, r, z, g.r1, g.z1, cphi[j], sphi[j], g.L, g.st, g.ct, e1, e2, g.d);
      f[0] += w[j] * e1;
      f[1] += w[j] * e2;
    }
    return;
  }
  alignas(16) double e1[most_batched_lines], e2[most_batched_lines], plain[most_batched_lines];
#pragma omp simd
  for (int j = 0; j < n; ++j) {
    plain_line_field(r, z, g.r1, g.z1, g.L, g.st, g.ct, g.d, cphi[j], sphi[j], e1[j], e2[j], plain[j]);
  }
  for (int j = 0; j < n; ++j) {
    if (plain[j] == 0.0) {
      charge_line_kernel(false, r, z, g.r1, g.z1, cphi[j], sphi[j], g.L, g.st, g.ct, e1[j], e2[j], g.d);
    }
    f[0] += w[j] * e1[j];
    f[1] += w[j] * e2[j];
  }
}

// What the azimuths of the band's field at (r, z) rest on: the radius a4
// of the point's foot on the generator, c and the stretch (c / a4)^2 of the
// azimuths near the generator lines; 0 where the point lies on a line or at
// a cone's apex (no azimuths: the field is 0), else 1. Written once for the
// band's sum and the block sums' lanes.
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

// The 2 nh azimuths of the band's field from its set-up, handed to `lines`:
// lines.add_rule(cosines, sines, weights, m) takes a whole table,
// lines.add(cosine, sine, weight) one azimuth, and lines.done() ends the
// azimuths that add gave.
template <class Lines>
void azimuths_from(double a4, double c, double stretch, int nh, Lines& lines) {
  if (!(stretch < 1.0)) {
    // Farther away the integrand is smooth and even in the azimuth: equal
    // intervals.
    const AzimuthRule& rule = azimuth_rule(1, 2 * nh);
    lines.add_rule(rule.cos_phi.data(), rule.sin_phi.data(), rule.weight.data(), 2 * nh);
    return;
  }
  // Close to the generator lines: half of the azimuths within the angle
  // that the point's distance subtends, the rest beyond it. Each interval's
  // end is the next one's start.
  auto add = [&](double phi0, double phi1) {
    const double phi = 0.5 * (phi0 + phi1);
    lines.add(std::cos(phi), std::sin(phi), (phi1 - phi0) / 3.14159);
  };
  const double Phi = std::atan(a4 / c);
  double phi1 = 0.0;
  // atan(stretch tan(0 Phi / nh)), which is 0 Phi / nh with its sign: Phi
  // is finite here and stretch not negative.
  double phi0 = 0 * Phi / nh;
  for (int j = 1; j <= nh; ++j) {
    phi1 = std::atan(stretch * std::tan(j * Phi / nh));
    add(phi0, phi1);
    phi0 = phi1;
  }
  const double step = (3.14159 - phi1) / nh;
  for (int j = 0; j < nh; ++j) add(phi1 + j * step, phi1 + (j + 1) * step);
  lines.done();
}

// The azimuths of the band's field at (r, z) as the sum over 2 nh azimuths
// of its generator lines, handed to `lines` (none on a line or at a cone's
// apex, where the field is 0).
template <class Lines>
void band_azimuths(const BandGeometry& g, double r, double z, int nh, Lines& lines) {
  double a4 = 0.0;
  double c = 0.0;
  double stretch = 0.0;
  if (azimuth_setup(r, z, g.r1, g.z1, g.r2, g.st, g.ct, a4, c, stretch) == 0.0) return;
  azimuths_from(a4, c, stretch, nh, lines);
}

// The azimuths' lines summed at once: the near azimuths gathered and summed
// together (in chunks, for counts beyond the arrays).
struct BandLineSum {
  BandLineSum(const BandGeometry& band, double at_r, double at_z) : g(band), r(at_r), z(at_z) {}

  const BandGeometry& g;
  double r, z;
  Point2 f{0.0, 0.0};
  int m = 0;
  double cs[most_batched_lines], sn[most_batched_lines], ws[most_batched_lines];

  void add_rule(const double* c, const double* s, const double* w, int n) { add_lines_field(g, r, z, c, s, w, n, f); }
  void add(double c, double s, double w) {
    cs[m] = c;
    sn[m] = s;
    ws[m] = w;
    if (++m == most_batched_lines) {
      add_lines_field(g, r, z, cs, sn, ws, m, f);
      m = 0;
    }
  }
  void done() { add_lines_field(g, r, z, cs, sn, ws, m, f); }
};

// The band's field at (r, z) as the sum over 2 nh azimuths of its
// generator lines (0 on a line or at a cone's apex).
Point2 band_azimuth_sum(const BandGeometry& g, double r, double z, int nh) {
  BandLineSum sum(g, r, z);
  band_azimuths(g, r, z, nh, sum);
  return sum.f;
}

// The tubes' inaccuracy as the zones read it: eps0, 1 / eps0 and its root.
struct BandInaccuracy {
  double eps0, inverse, root;
};

BandInaccuracy band_inaccuracy(const SpaceChargeKernels2d& k) {
  const double eps0 = k.thresholds.e / k.reference_voltage;
  return {eps0, 1.0 / eps0, std::sqrt(eps0)};
}

double band_potential(const SpaceChargeKernels2d& k, BandGeometry& g, double z) {
  const BandInaccuracy e = band_inaccuracy(k);
  const double eps0 = e.eps0;
  double out1 = 0.0;
  double out2 = 0.0;
  const double s = 1.5 * g.D2 / g.M;
  const double D = std::sqrt(g.D2);
  if (s > e.inverse) return 1.0 / D;
  if (8.0 * g.D2 * D / (g.L * g.L * g.rm) > e.inverse) return (1.0 + 0.5 * (1.0 - 3.0 * g.dz * g.dz / g.D2) / s) / D;
  auto quadrature = [&]() {
    const int n = quadrature_count(g, z, 0.3 * g.Dn);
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
  const double q = paraxial_ratio(g);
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

// The quadrature of the band's field near it: the azimuth count 2 nh, and
// the points of its azimuth sums: inside the wall (the band's charge spread
// over a4 - d to a4 + d) the inner face, the outer face and the point
// itself, else the point alone.
struct BandQuadrature {
  int nh = 0;
  bool wall = false;
  double a4 = 0.0;
  Point2 at[3];
};

BandQuadrature band_quadrature(const BandGeometry& g, double z) {
  BandQuadrature b;
  int n = quadrature_count(g, z, 0.6 * g.Dn);
  if (n < 3) n = 2;
  b.nh = n / 2;
  const double u = (g.r - g.r1) * g.st + (z - g.z1) * g.ct;
  b.a4 = u * g.st + g.r1;
  if (g.z1 + g.d < z && z < g.z2 - g.d && std::abs(g.ct) > 0.001 && std::abs(g.r - b.a4) < g.d) {
    // The faces where the radius differs from the foot point's by d.
    const double zfoot = g.z1 + u * g.ct;
    const double tz = g.d * g.st / g.ct;
    b.wall = true;
    b.at[0] = {b.a4 - g.d, zfoot + tz};
    b.at[1] = {b.a4 + g.d, zfoot - tz};
    b.at[2] = {g.r, z};
    return b;
  }
  b.at[0] = {g.r, z};
  return b;
}

// Inside the wall: the field normal to it between its values at the inner
// and the outer face (for a long band 0 and 2 / ((a4 + d) L)); the field
// along it is the quadrature's at the point. The band's thickness d, the
// point's r, the sine and cosine of its slope.
Point2 wall_field(double d, double r, double st, double ct, double a4, const Point2& inner, const Point2& outer,
                  const Point2& here) {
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
  return {En * ct + along * st, -En * st + along * ct};
}

// The field of the band at (r >= 0, z), before the sign of coordinate 1,
// where the zones give a closed form; quadrature() takes the band where
// they give its quadrature (and leaves f to it).
template <class Quadrature>
void band_field_zones(const BandInaccuracy& e, BandGeometry& g, double z, Point2& f, Quadrature quadrature) {
  const double eps0 = e.eps0;
  const double s = 0.75 * g.D2 / g.M;
  const double D = std::sqrt(g.D2);
  const double D3 = g.D2 * D;
  if (s > e.inverse) {
    f = {g.r / D3, g.dz / D3};
    return;
  }
  if (8.0 * D3 / (g.L * g.L * g.rm) > e.inverse) {
    const double c2 = g.dz * g.dz / g.D2;
    f = {(1.0 + 0.75 * (1.0 - 5.0 * c2) / s) * g.r / D3, (1.0 + 0.75 * (3.0 - 5.0 * c2) / s) * g.dz / D3};
    return;
  }
  auto axis = [&](double q) { AXIS_TUBE("fld", g.r, g.dz, g.rm, g.L, g.st, g.ct, q, f[0], f[1], g.d, eps0); };
  auto line = [&]() {
    charge_axis_kernel(false, g.r, z, g.z1, g.z2, g.zm, axial_length(g), g.r * g.r, f[0], f[1], g.d);
  };
  near_parts(g, z);
  if (g.d1 < g.Dn || g.d2 < g.Dn) return quadrature();
  const double q = paraxial_ratio(g);
  if (q < e.root && g.r < 0.5 * g.rm) return axis(q);
  if (g.z1 + g.Dn < z && z < g.z2 - g.Dn) {
    if (g.r < g.rho_z - 0.5 * g.d) return axis(q);
    if (g.z1 + 4.0 * g.Dn < z && z < g.z2 - 4.0 * g.Dn && g.r > g.rho_z + 0.5 * g.d) return line();
    return quadrature();
  }
  if (z < g.z1 - 6.0 * g.Dn || z > g.z2 + 6.0 * g.Dn || g.r > 6.0 * g.Dn) return line();
  quadrature();
}

// The field of the band at (r >= 0, z), before the sign of coordinate 1.
void band_field(const SpaceChargeKernels2d& k, BandGeometry& g, double z, Point2& f) {
  band_field_zones(band_inaccuracy(k), g, z, f, [&]() {
    const BandQuadrature b = band_quadrature(g, z);
    if (b.wall) {
      const Point2 inner = band_azimuth_sum(g, b.at[0][0], b.at[0][1], b.nh);
      const Point2 outer = band_azimuth_sum(g, b.at[1][0], b.at[1][1], b.nh);
      const Point2 here = band_azimuth_sum(g, b.at[2][0], b.at[2][1], b.nh);
      f = wall_field(g.d, g.r, g.st, g.ct, b.a4, inner, outer, here);
      return;
    }
    f = band_azimuth_sum(g, g.r, z, b.nh);
  });
}

// A tube of no length: the ring cell of its thickness at its midpoint.
bool pointlike(const TubeRecord2d& t) { return !(t(t2::length) > 0.0); }

Point2 tube_midpoint(const TubeRecord2d& t) {
  return {0.5 * (t(t2::first_end) + t(t2::second_end)), 0.5 * (t(t2::first_end + 1) + t(t2::second_end + 1))};
}

}  // namespace

double POT_CYL_TUBE(const SpaceChargeKernels2d& k, const Point2& point, const TubeRecord2d& tube) {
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
    BandGeometry g = band_geometry(t, point);
    band_field(k, g, point[1], field);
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

PlanarTubeParts planar_tube_parts(const SpaceChargeKernels2d& k, double x, double z, double x1, double z1,
                                  double x2, double z2, double L, double d) {
  PlanarTubeParts t;
  t.xm = 0.5 * (x1 + x2);
  t.zm = 0.5 * (z1 + z2);
  if (!(L > 0.0)) return t;
  const double ux = x - t.xm;
  const double uz = z - t.zm;
  const double p = (ux * (z2 - z1) - uz * (x2 - x1)) / L;
  const double s = (uz * (z2 - z1) + ux * (x2 - x1)) / L;
  const double delta = std::min(0.3 / k.thresholds.T19, 5.0) * d;
  if (std::abs(p) >= delta || std::abs(s) >= 0.5 * L + delta) {
    t.kind = PlanarTubeParts::whole;
    return t;
  }
  t.kind = PlanarTubeParts::rods_and_parts;
  t.b = std::max(-0.5 * L, s - delta);
  t.a = std::min(0.5 * L, s + delta);
  t.n = static_cast<int>((t.a - t.b) / d + 1.0);
  t.step = (t.a - t.b) / t.n;
  t.w = ((t.a - t.b) / L) / t.n;
  return t;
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
  const PlanarTubeParts t = planar_tube_parts(k, x, z, tube(t2::first_end), tube(t2::first_end + 1),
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

void FIELD_PLA_TUBES(const SpaceChargeKernels2d& k, const Point2& point, const PlanarStrip2d* tubes, int n,
                     Point2* fields) {
  constexpr int most = fields2d::strip_lanes_most / 2;  // a tube puts at most two strips in the lanes
  alignas(64) double sxc[fields2d::strip_lanes_most], szc[fields2d::strip_lanes_most];
  alignas(64) double sL[fields2d::strip_lanes_most], sst[fields2d::strip_lanes_most], sct[fields2d::strip_lanes_most];
  alignas(64) double sEx[fields2d::strip_lanes_most], sEz[fields2d::strip_lanes_most];
  int whole[most], lower[most], upper[most];  // each tube's strips in the lanes (-1: none)
  double lower_share[most], upper_share[most];
  const double x = point[0];
  const double z = point[1];
  for (int first = 0; first < n; first += most) {
    const int count = std::min(most, n - first);
    int lanes = 0;
    auto strip = [&](double xc, double zc, double len, double st, double ct) {
      sxc[lanes] = xc;
      szc[lanes] = zc;
      sL[lanes] = len;
      sst[lanes] = st;
      sct[lanes] = ct;
      return lanes++;
    };
    // Each tube's choice as POTFIELD_PLA_TUBE makes it: a rod, the whole
    // strip, or the rods near the point (summed here) and the outer parts.
    for (int i = 0; i < count; ++i) {
      const PlanarStrip2d& tube = tubes[first + i];
      Point2& field = fields[first + i];
      whole[i] = lower[i] = upper[i] = -1;
      const double L = tube.L;
      const PlanarTubeParts t = planar_tube_parts(k, x, z, tube.x1, tube.z1, tube.x2, tube.z2, L, tube.d);
      if (t.kind == PlanarTubeParts::rod) {
        FIELD_PLA_SC(x, z, field, t.xm, t.zm, k.rod_radius_sq);
        continue;
      }
      const double st = tube.sin_t;
      const double ct = tube.cos_t;
      if (t.kind == PlanarTubeParts::whole) {
        whole[i] = strip(t.xm, t.zm, L, st, ct);
        continue;
      }
      field = rods_field(k, x, z, t, st, ct);
      for_each_outer_part(t, L, [&](double from, double to, int which) {
        const double len = to - from;
        const double c = 0.5 * (from + to);
        (which == 0 ? lower : upper)[i] = strip(t.xm + c * st, t.zm + c * ct, len, st, ct);
        (which == 0 ? lower_share : upper_share)[i] = len / L;
      });
    }
    fields2d::strip_field_lanes(lanes, sxc, szc, sL, sst, sct, k.thresholds, k.gauss.field_cap, x, z, sEx, sEz);
    // The strips' fields into their tubes', the outer parts in the kernel's order.
    for (int i = 0; i < count; ++i) {
      Point2& field = fields[first + i];
      if (whole[i] >= 0) {
        field = {sEx[whole[i]], sEz[whole[i]]};
        continue;
      }
      if (lower[i] >= 0) {
        field[0] += lower_share[i] * sEx[lower[i]];
        field[1] += lower_share[i] * sEz[lower[i]];
      }
      if (upper[i] >= 0) {
        field[0] += upper_share[i] * sEx[upper[i]];
        field[1] += upper_share[i] * sEz[upper[i]];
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

// The generator lines of a block's band quadratures, each with its point
// and its band, in one table: the plain form of all of them in one pass.
struct QueuedLines {
  std::vector<double> r, z, r1, z1, L, st, ct, d, cphi, sphi, w, e1, e2, plain;
  int n = 0;

  // Room for m more lines.
  void reserve(int m) {
    const std::size_t want = static_cast<std::size_t>(n + m);
    if (want <= w.size()) return;
    const std::size_t size = std::max(want, 2 * w.size());
    for (std::vector<double>* a : {&r, &z, &r1, &z1, &L, &st, &ct, &d, &cphi, &sphi, &w, &e1, &e2, &plain}) {
      a->resize(size);
    }
  }
};

// The plain form of lines 0..n (see plain_line_field).
TYX_VECTOR_CLONES
void queued_lines_field(QueuedLines& q) {
  const int n = q.n;
  const double* __restrict r = q.r.data();
  const double* __restrict z = q.z.data();
  const double* __restrict r1 = q.r1.data();
  const double* __restrict z1 = q.z1.data();
  const double* __restrict L = q.L.data();
  const double* __restrict st = q.st.data();
  const double* __restrict ct = q.ct.data();
  const double* __restrict d = q.d.data();
  const double* __restrict cphi = q.cphi.data();
  const double* __restrict sphi = q.sphi.data();
  double* __restrict e1 = q.e1.data();
  double* __restrict e2 = q.e2.data();
  double* __restrict plain = q.plain.data();
#pragma omp simd
  for (int j = 0; j < n; ++j) {
    plain_line_field(r[j], z[j], r1[j], z1[j], L[j], st[j], ct[j], d[j], cphi[j], sphi[j], e1[j], e2[j], plain[j]);
  }
}

// The azimuths' set-up of a block's azimuth sums side by side (see
// azimuth_setup).
TYX_VECTOR_CLONES
void azimuth_setup_lanes(int n, const double* __restrict r, const double* __restrict z,
                         const double* __restrict r1, const double* __restrict z1, const double* __restrict r2,
                         const double* __restrict st, const double* __restrict ct, double* __restrict some,
                         double* __restrict a4, double* __restrict c, double* __restrict stretch) {
#pragma omp simd
  for (int j = 0; j < n; ++j) {
    some[j] = azimuth_setup(r[j], z[j], r1[j], z1[j], r2[j], st[j], ct[j], a4[j], c[j], stretch[j]);
  }
}

// Collects the ring tubes of the field sum SPCH_E (charge q, the point P
// with P[0] >= 0 or its image, the tube) in the caller's order and adds q
// times each one's FIELD_CYL_TUBE at P (with the sign of its z component
// turned for an image across z = 0) to `sum`, a block at a time; finish()
// adds what is left. Each tube's zones are decided as the kernel decides
// them, its closed forms taken at once; the azimuth sums of the
// quadratures of a whole block are set up side by side, their azimuths
// formed one sum after the other and their generator lines gathered, the
// plain kernel of all lines formed in one pass, the scalar kernel taken for
// the lines it does not take, and every azimuth sum is then added in its
// own line order, the wall combined from its three, and the block summed in
// the tubes' order: the same bytes as the tube-by-tube sum.
class RingTubeFieldSum {
 public:
  static constexpr int block = 256;

  explicit RingTubeFieldSum(const SpaceChargeKernels2d& k)
      : k_(k), inaccuracy_(band_inaccuracy(k)), t_(thread_tables()) {
    t_.lines.n = 0;
  }

  void add(double q, const Point2& P, bool mirrored, const TubeRecord2d& tube);
  void finish() { flush(); }
  Point2 sum{};

 private:
  // A tube of the block: its field f (before the fraction and the signs)
  // where it needs no quadrature (sums 0), else the first of its 1 or 3
  // azimuth sums, and for the wall what combines them.
  struct Member {
    double q, fraction, sigma;
    bool mirrored;
    int sums, first;
    Point2 f;
    double d, r, st, ct, a4;
  };
  // An azimuth sum: its count 2 nh, the band's length and thickness, then
  // lines first .. first + count of the table.
  struct AzimuthSum {
    int nh;
    double L, d;
    int first, count;
    Point2 f;
  };
  // The lines of one azimuth sum appended to the table (which has room for
  // its 2 nh lines).
  struct Append {
    QueuedLines& q;
    void add_rule(const double* c, const double* s, const double* w, int m) {
      std::copy(c, c + m, q.cphi.data() + q.n);
      std::copy(s, s + m, q.sphi.data() + q.n);
      std::copy(w, w + m, q.w.data() + q.n);
      q.n += m;
    }
    void add(double c, double s, double w) {
      q.cphi[static_cast<std::size_t>(q.n)] = c;
      q.sphi[static_cast<std::size_t>(q.n)] = s;
      q.w[static_cast<std::size_t>(q.n)] = w;
      ++q.n;
    }
    void done() {}
  };

  // The block's tables: its tubes, its azimuth sums with their points,
  // bands and set-up, and the lines. One per thread, off the stack (a
  // block is worked out within one sum).
  static constexpr int most_sums = 3 * block;
  struct Tables {
    Member members[block];
    AzimuthSum sums[most_sums];
    double r[most_sums], z[most_sums], r1[most_sums], z1[most_sums], r2[most_sums], st[most_sums], ct[most_sums];
    double some[most_sums], a4[most_sums], c[most_sums], stretch[most_sums];
    QueuedLines lines;
  };

  static Tables& thread_tables() {
    thread_local std::unique_ptr<Tables> tables;
    if (!tables) tables = std::make_unique<Tables>();
    return *tables;
  }
  void queue_azimuth_sum(const BandGeometry& g, double r, double z, int nh);
  void flush();

  const SpaceChargeKernels2d& k_;
  const BandInaccuracy inaccuracy_;
  Tables& t_;
  int n_ = 0;
  int sums_ = 0;
};

void RingTubeFieldSum::queue_azimuth_sum(const BandGeometry& g, double r, double z, int nh) {
  const int i = sums_++;
  AzimuthSum& a = t_.sums[i];
  a.nh = nh;
  a.L = g.L;
  a.d = g.d;
  t_.r[i] = r;
  t_.z[i] = z;
  t_.r1[i] = g.r1;
  t_.z1[i] = g.z1;
  t_.r2[i] = g.r2;
  t_.st[i] = g.st;
  t_.ct[i] = g.ct;
}

void RingTubeFieldSum::add(double q, const Point2& P, bool mirrored, const TubeRecord2d& tube) {
  Member& m = t_.members[n_++];
  m.q = q;
  m.mirrored = mirrored;
  m.sums = 0;
  m.f = {0.0, 0.0};
  const WindowedTube w = window_tube(k_, tube);
  m.fraction = w.fraction;
  m.sigma = P[0] >= 0.0 ? 1.0 : -1.0;
  if (w.fraction != 0.0) {
    const TubeRecord2d& t = *w.rec;
    if (pointlike(t)) {
      const double r = std::abs(P[0]);
      const Point2 c = tube_midpoint(t);
      const double d = t(t2::thickness);
      const double a = cell_effective_radius('c', d);
      FIELD_CYL_SC(k_, m.f, r, P[1], c[0], c[1], r * r, d, a, a * a);
    } else {
      BandGeometry g = band_geometry(t, P);
      const double z = P[1];
      band_field_zones(inaccuracy_, g, z, m.f, [&]() {
        const BandQuadrature b = band_quadrature(g, z);
        m.first = sums_;
        m.sums = b.wall ? 3 : 1;
        for (int i = 0; i < m.sums; ++i) queue_azimuth_sum(g, b.at[i][0], b.at[i][1], b.nh);
        m.d = g.d;
        m.r = g.r;
        m.st = g.st;
        m.ct = g.ct;
        m.a4 = b.a4;
      });
    }
  }
  if (n_ == block) flush();
}

void RingTubeFieldSum::flush() {
  const int n = n_;
  n_ = 0;
  if (n == 0) return;
  // The azimuth sums' set-up, their azimuths and lines.
  azimuth_setup_lanes(sums_, t_.r, t_.z, t_.r1, t_.z1, t_.r2, t_.st, t_.ct, t_.some, t_.a4, t_.c, t_.stretch);
  QueuedLines& q = t_.lines;
  for (int s = 0; s < sums_; ++s) {
    AzimuthSum& a = t_.sums[s];
    a.first = q.n;
    if (t_.some[s] != 0.0) {
      q.reserve(2 * a.nh);
      Append append{q};
      azimuths_from(t_.a4[s], t_.c[s], t_.stretch[s], a.nh, append);
    }
    a.count = q.n - a.first;
    for (int j = a.first; j < q.n; ++j) {
      const std::size_t i = static_cast<std::size_t>(j);
      q.r[i] = t_.r[s];
      q.z[i] = t_.z[s];
      q.r1[i] = t_.r1[s];
      q.z1[i] = t_.z1[s];
      q.L[i] = a.L;
      q.st[i] = t_.st[s];
      q.ct[i] = t_.ct[s];
      q.d[i] = a.d;
    }
  }
  queued_lines_field(q);
  for (int j = 0; j < q.n; ++j) {
    const std::size_t i = static_cast<std::size_t>(j);
    if (q.plain[i] == 0.0) {
      charge_line_kernel(false, q.r[i], q.z[i], q.r1[i], q.z1[i], q.cphi[i], q.sphi[i], q.L[i], q.st[i], q.ct[i],
                         q.e1[i], q.e2[i], q.d[i]);
    }
  }
  for (int s = 0; s < sums_; ++s) {
    AzimuthSum& a = t_.sums[s];
    Point2 f{0.0, 0.0};
    for (int j = a.first; j < a.first + a.count; ++j) {
      const std::size_t i = static_cast<std::size_t>(j);
      f[0] += q.w[i] * q.e1[i];
      f[1] += q.w[i] * q.e2[i];
    }
    a.f = f;
  }
  q.n = 0;
  sums_ = 0;
  double s0 = sum[0];
  double s1 = sum[1];
  for (int j = 0; j < n; ++j) {
    const Member& m = t_.members[j];
    Point2 f = m.f;
    if (m.sums == 1) {
      f = t_.sums[m.first].f;
    } else if (m.sums == 3) {
      const AzimuthSum* a = t_.sums + m.first;
      f = wall_field(m.d, m.r, m.st, m.ct, m.a4, a[0].f, a[1].f, a[2].f);
    }
    // FIELD_CYL_TUBE's fraction and sign, the image's sign, then the sum.
    if (m.fraction != 0.0) f = {m.sigma * m.fraction * f[0], m.fraction * f[1]};
    if (m.mirrored) f[1] = -f[1];
    s0 += m.q * f[0];
    s1 += m.q * f[1];
  }
  sum = {s0, s1};
}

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
    for_each_image_of_members(s, 1.0e-24, [&](double q, int c, int i, int l) {
      const Point2 cc = image_of(m.cell_centroid[static_cast<std::size_t>(c)], i, l);
      cells.add(q, cc[0], cc[1]);
    });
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
    // The ring tubes a block at a time (the quadratures' lines in one
    // pass), added in the same order.
    RingTubeFieldSum tubes(k);
    for_each_image_of_members(s, 1.0e-24, [&](double q, int t, int i, int l) {
      tubes.add(q, image_of({r, z}, i, l), l == 2, s.tubes[t]);
    });
    tubes.finish();
    field = tubes.sum;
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
      for_each_image_of_members(s, 1.0e-20, [&](double q, int c, int i, int l) {
        const Point2 cc = image_of(m.cell_centroid[static_cast<std::size_t>(c)], i, l);
        cells.add(q, cc[0], cc[1]);
      });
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
