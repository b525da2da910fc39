// The vector-lane forms of the ring tubes' field against the forms they
// stand for: the lanes' sine and cosine against the C library's, a
// generator line's plain field against the line kernel, the near rule's
// azimuths (turned unit vectors) against their angles written out, and the
// band's field against the quadrature of FIELD_CYL_TUBE written out with
// the C library's functions. The lane forms do other roundings, so each is
// held within a bound far below the kernels' inaccuracy (and stated).
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <limits>
#include <random>
#include <vector>

#include "run2d/lane_trig_2d.hpp"
#include "run2d/space_charge_2d.hpp"
#include "run2d/space_charge_bands_2d.hpp"
#include "run2d/space_charge_lines_2d.hpp"
#include "fields2d/accuracy_thresholds.hpp"
#include "tests/run2d/space_charge_tubes_2d.hpp"

namespace tyx::run2d {
namespace {

std::string figure(double v) {
  char b[32];
  std::snprintf(b, sizeof b, "%.3g", v);
  return b;
}

// Units in the last place between two doubles.
double ulps_apart(double a, double b) {
  if (a == b) return 0.0;
  const auto ordered = [](double v) {
    const auto i = std::bit_cast<std::int64_t>(v);
    return i < 0 ? std::numeric_limits<std::int64_t>::min() - i : i;
  };
  return std::fabs(static_cast<double>(ordered(a) - ordered(b)));
}

// Within 1 ulp of the C library's sin and cos: densely over the band
// quadratures' azimuths (0 to pi), about the multiples of pi / 4 where the
// reduction changes, and at random up to 1e5 either side of 0.
TEST(LaneTrig2d, SincosWithinOneUlpOfTheLibrary) {
  std::vector<double> xs;
  for (int i = 0; i <= 200000; ++i) xs.push_back(3.14159265358979 * i / 200000.0);
  for (int k = -16; k <= 16; ++k) {
    const double b = k * 0.78539816339744830962;
    for (int d = -40; d <= 40; ++d) xs.push_back(b + d * 1.0e-15 * (1.0 + std::abs(b)));
  }
  std::mt19937_64 g(2087);
  std::uniform_real_distribution<double> wide(-1.0e5, 1.0e5);
  for (int i = 0; i < 200000; ++i) xs.push_back(wide(g));
  std::uniform_real_distribution<double> expo(-300.0, 0.0);
  for (int i = 0; i < 20000; ++i) xs.push_back(std::pow(10.0, expo(g)));
  xs.push_back(0.0);
  xs.push_back(-0.0);
  double worst_sin = 0.0;
  double worst_cos = 0.0;
  for (const double x : xs) {
    double s = 0.0;
    double c = 0.0;
    lane_trig::lane_sincos(x, s, c);
    worst_sin = std::max(worst_sin, ulps_apart(s, std::sin(x)));
    worst_cos = std::max(worst_cos, ulps_apart(c, std::cos(x)));
    ASSERT_EQ(std::signbit(s), std::signbit(std::sin(x))) << x;
  }
  EXPECT_LE(worst_sin, 1.0);
  EXPECT_LE(worst_cos, 1.0);
  RecordProperty("worst_ulp_sin", figure(worst_sin));
  RecordProperty("worst_ulp_cos", figure(worst_cos));
}

// The plain form of a generator line's field (one division, no square root
// of rho^2) against charge_line_kernel wherever the line kernel takes the
// segment formula over the whole line: lines of every slope and of lengths
// 0.02 to 3 and thicknesses 0.01 to 0.2, points at every azimuth, below,
// beside, above and far from the line and next to its thickness, and on
// its axis beyond either end. Each component within 1e-12 of the field's
// magnitude; where the point lies within the thickness the lanes take the
// line kernel itself (plain 0), and nowhere else.
TEST(SpaceChargeBands2d, PlainLineIsTheLineKernelsSegmentForm) {
  double worst = 0.0;
  int plain_lines = 0;
  int kernel_lines = 0;
  for (double slope : {-1.4, -0.6, 0.0, 0.3, 1.1, 1.5707}) {
    for (double L : {0.02, 0.4, 3.0}) {
      for (double d : {0.01, 0.05, 0.2}) {
        const double r1 = 0.7;
        const double z1 = -0.3;
        const double st = std::sin(slope);
        const double ct = std::cos(slope);
        for (double phi : {0.0, 0.01, 0.3, 1.2, 2.5, 3.14}) {
          for (double along : {-2.0, -0.5, -0.01, 0.0, 0.2, 0.5, 0.97, 1.0, 1.3, 4.0}) {
            for (double off : {0.0, 0.004, 0.3 * d, 0.49 * d, 0.51 * d, 1.5 * d, 0.2, 1.0, 7.0}) {
              // A point at the given offset from the line's own meridian
              // position, then turned by phi about the axis.
              const double lr = r1 + along * L * st + off * ct;
              const double lz = z1 + along * L * ct - off * st;
              if (lr < 0.0) continue;
              const double r = lr;
              const double cphi = std::cos(phi);
              const double sphi = std::sin(phi);
              double e1 = 0.0;
              double e2 = 0.0;
              double plain = 0.0;
              bands_2d::plain_line_field(r, lz, r1, z1, L, 1.0 / L, st, ct, d, cphi, sphi, e1, e2, plain);
              double k1 = 0.0;
              double k2 = 0.0;
              charge_line_kernel(false, r, lz, r1, z1, cphi, sphi, L, st, ct, k1, k2, d);
              if (plain == 0.0) {
                ++kernel_lines;
                continue;
              }
              ++plain_lines;
              const double scale = std::hypot(k1, k2);
              ASSERT_GT(scale, 0.0);
              const double err = std::max(std::abs(e1 - k1), std::abs(e2 - k2)) / scale;
              worst = std::max(worst, err);
              EXPECT_LE(err, 1.0e-12) << slope << " " << L << " " << d << " " << phi << " " << along << " " << off;
            }
          }
        }
      }
    }
  }
  EXPECT_GT(plain_lines, 10000);
  EXPECT_GT(kernel_lines, 100);
  RecordProperty("worst_relative", figure(worst));
}

// The near rule's 2 nh lines (bands_2d::NearAzimuths) against the angles
// written out: the ends phi_j = atan(stretch tan(j Phi / nh)), Phi =
// atan(a4 / c), the lines at the intervals' middles, the equal intervals
// from phi_nh to 3.14159, the weights their widths / 3.14159. Directions
// and weights within 1e-14 over stretches from 1e-8 to 0.999 and counts
// 1 to 16.
TEST(SpaceChargeBands2d, NearAzimuthsAreTheQuadraturesAngles) {
  double worst = 0.0;
  for (double a4 : {0.05, 1.0, 30.0}) {
    for (double ratio : {1.0e-4, 0.01, 0.2, 0.5, 0.9, 0.9995}) {
      const double c = ratio * a4;
      const double stretch = (c / a4) * (c / a4);
      ASSERT_TRUE(bands_2d::near_azimuths(stretch));
      for (int nh : {1, 2, 3, 5, 10, 16}) {
        // The lines as the angles give them.
        std::vector<double> rc, rs, rw;
        const double Phi = std::atan(a4 / c);
        double phi0 = 0.0;
        double phi1 = 0.0;
        for (int j = 1; j <= nh; ++j) {
          phi1 = std::atan(stretch * std::tan(j * Phi / nh));
          const double mid = 0.5 * (phi0 + phi1);
          rc.push_back(std::cos(mid));
          rs.push_back(std::sin(mid));
          rw.push_back((phi1 - phi0) / 3.14159);
          phi0 = phi1;
        }
        const double step = (3.14159 - phi1) / nh;
        for (int j = 0; j < nh; ++j) {
          const double mid = phi1 + (j + 0.5) * step;
          rc.push_back(std::cos(mid));
          rs.push_back(std::sin(mid));
          rw.push_back(step / 3.14159);
        }
        // The lanes' form.
        bands_2d::NearAzimuths n = bands_2d::near_start(a4, c, nh);
        for (int j = 0; j < 2 * nh; ++j) {
          double cphi = 0.0;
          double sphi = 0.0;
          double w = 0.0;
          if (j + 1 < nh) {
            bands_2d::near_line(n, stretch, cphi, sphi, w);
          } else if (j + 1 == nh) {
            bands_2d::near_last(n, cphi, sphi, w);
          } else {
            bands_2d::beyond_line(n, j - nh, cphi, sphi, w);
          }
          const std::size_t i = static_cast<std::size_t>(j);
          const double err =
              std::max({std::abs(cphi - rc[i]), std::abs(sphi - rs[i]), std::abs(w - rw[i])});
          worst = std::max(worst, err);
          EXPECT_LE(err, 1.0e-14) << a4 << " " << ratio << " " << nh << " line " << j;
        }
      }
    }
  }
  RecordProperty("worst_absolute", figure(worst));
}

SpaceChargeKernels2d ring_kernels(double e) {
  SpaceChargeKernels2d k;
  k.geometry_kind = 'c';
  k.thresholds = fields2d::accuracy_thresholds(e, 1.0e-7);
  return k;
}

// FIELD_CYL_TUBE's azimuth sum at (r, z) written out with the C library's
// arc tangent, tangent, cosine and sine, and CHARGE_LINE for every line.
Point2 written_out_azimuth_sum(const TubeRecord2d& t, double r, double z, int nh) {
  const double r1 = t(tube2d::first_end);
  const double z1 = t(tube2d::first_end + 1);
  const double r2 = t(tube2d::second_end);
  const double L = t(tube2d::length);
  const double st = t(tube2d::sin_angle);
  const double ct = t(tube2d::cos_angle);
  const double d = t(tube2d::thickness);
  const double u = (r - r1) * st + (z - z1) * ct;
  const double a4 = u * st + r1;
  const double p = std::sqrt(std::max((z - z1) * (z - z1) + (r - r1) * (r - r1) - u * u, 1.0e-30));
  if (p < 0.001 * a4 || a4 < 0.1 * r1 || a4 < 0.1 * r2) return {0.0, 0.0};
  const double c = std::sqrt((p + a4) * (p + a4) - a4 * a4);
  const double stretch = (c / a4) * (c / a4);
  Point2 f{0.0, 0.0};
  auto line = [&](double phi0, double phi1) {
    double e1 = 0.0;
    double e2 = 0.0;
    CHARGE_LINE("fld", r, z, r1, z1, 0.5 * (phi0 + phi1), L, st, ct, e1, e2, d);
    f[0] += (phi1 - phi0) / 3.14159 * e1;
    f[1] += (phi1 - phi0) / 3.14159 * e2;
  };
  if (!(stretch < 1.0)) {
    const double step = 3.14159 / (2 * nh);
    for (int j = 0; j < 2 * nh; ++j) line(j * step, (j + 1) * step);
    return f;
  }
  const double Phi = std::atan(a4 / c);
  double phi0 = 0.0;
  double phi1 = 0.0;
  for (int j = 1; j <= nh; ++j) {
    phi1 = std::atan(stretch * std::tan(j * Phi / nh));
    line(phi0, phi1);
    phi0 = phi1;
  }
  const double step = (3.14159 - phi1) / nh;
  for (int j = 0; j < nh; ++j) line(phi1 + j * step, phi1 + (j + 1) * step);
  return f;
}

// FIELD_CYL_TUBE (at r >= 0) written out: the zones with their divisions,
// the far forms as their formulas read, AXIS_TUBE and CHARGE_AXIS, the
// quadrature by written_out_azimuth_sum and the wall between its faces.
// `zone` counts which form was taken: 0 point charge, 1 quadrupole, 2
// paraxial, 3 line charge, 4 quadrature near the lines, 5 quadrature of
// equal intervals, 6 the wall.
Point2 written_out_field(const SpaceChargeKernels2d& k, const TubeRecord2d& t, double r, double z, int& zone) {
  const double eps0 = k.thresholds.e / k.reference_voltage;
  const double r1 = t(tube2d::first_end);
  const double z1 = t(tube2d::first_end + 1);
  const double r2 = t(tube2d::second_end);
  const double z2 = t(tube2d::second_end + 1);
  const double L = t(tube2d::length);
  const double st = t(tube2d::sin_angle);
  const double ct = t(tube2d::cos_angle);
  const double Dn = t(tube2d::near_distance);
  const double M = t(tube2d::axial_moment);
  const double d = t(tube2d::thickness);
  const double rm = 0.5 * (r1 + r2);
  const double zm = 0.5 * (z1 + z2);
  const double dz = z - zm;
  const double D2 = r * r + dz * dz;
  const double D = std::sqrt(D2);
  const double D3 = D2 * D;
  const double s = 0.75 * D2 / M;
  if (s > 1.0 / eps0) {
    zone = 0;
    return {r / D3, dz / D3};
  }
  if (8.0 * D3 / (L * L * rm) > 1.0 / eps0) {
    zone = 1;
    const double c2 = dz * dz / D2;
    return {(1.0 + 0.75 * (1.0 - 5.0 * c2) / s) * r / D3, (1.0 + 0.75 * (3.0 - 5.0 * c2) / s) * dz / D3};
  }
  const double d1 = std::hypot(r - r1, z - z1);
  const double d2 = std::hypot(r - r2, z - z2);
  const double rho_z = (z - z1) * st / ct + r1;
  const double W = std::max(L, rm);
  double share = std::abs(ct) <= 0.01 ? std::min(r1, r2) / rm : std::min(dz * st / (rm * ct) + 1.0, 1.0);
  share = std::max(share, 0.001);
  const double q = std::abs(dz) > W ? std::abs(r / dz) : std::abs(r / (share * W));
  Point2 f{};
  auto axis = [&]() {
    zone = 2;
    AXIS_TUBE("fld", r, dz, rm, L, st, ct, q, f[0], f[1], d, eps0);
    return f;
  };
  auto line = [&]() {
    zone = 3;
    CHARGE_AXIS("fld", r, z, z1, z2, zm, z2 - z1, r * r, f[0], f[1], d);
    return f;
  };
  auto quadrature = [&]() {
    int n = static_cast<int>(t(tube2d::ring_points));
    const double m = std::min(d1, d2) / (0.6 * Dn);
    if (m < 1.0) n *= 2;
    if (2.0 * m < 1.0) n *= 2;
    double h = 0.3 * Dn;
    if (z1 < z && z < z2 && std::abs(ct) > 0.001) {
      if (L < 4.0 * rm) h = 0.6 * Dn;
      if (std::abs(rho_z - r) < h) n = static_cast<int>(4.0 * t(tube2d::ring_points));
    }
    if (n < 3) n = 2;
    const int nh = n / 2;
    const double u = (r - r1) * st + (z - z1) * ct;
    const double a4 = u * st + r1;
    const double p = std::sqrt(std::max((z - z1) * (z - z1) + (r - r1) * (r - r1) - u * u, 1.0e-30));
    const double c = std::sqrt((p + a4) * (p + a4) - a4 * a4);
    zone = (c / a4) * (c / a4) < 1.0 ? 4 : 5;
    if (z1 + d < z && z < z2 - d && std::abs(ct) > 0.001 && std::abs(r - a4) < d) {
      zone = 6;
      const double zfoot = z1 + u * ct;
      const double tz = d * st / ct;
      const Point2 inner = written_out_azimuth_sum(t, a4 - d, zfoot + tz, nh);
      const Point2 outer = written_out_azimuth_sum(t, a4 + d, zfoot - tz, nh);
      const Point2 here = written_out_azimuth_sum(t, r, z, nh);
      bands_2d::wall_field(d, r, st, ct, a4, inner.data(), outer.data(), here.data(), f.data());
      return f;
    }
    return written_out_azimuth_sum(t, r, z, nh);
  };
  if (d1 < Dn || d2 < Dn) return quadrature();
  if (q < std::sqrt(eps0) && r < 0.5 * rm) return axis();
  if (z1 + Dn < z && z < z2 - Dn) {
    if (r < rho_z - 0.5 * d) return axis();
    if (z1 + 4.0 * Dn < z && z < z2 - 4.0 * Dn && r > rho_z + 0.5 * d) return line();
    return quadrature();
  }
  if (z < z1 - 6.0 * Dn || z > z2 + 6.0 * Dn || r > 6.0 * Dn) return line();
  return quadrature();
}

// FIELD_CYL_TUBE, whose quadrature takes the lanes' forms (the plain line,
// the turned unit vectors, the far forms and zone tests without their
// divisions), against the same field written out: bands of every slope,
// long and short, thin and thick, next to the axis and away from it, at
// points in every zone (each of the seven forms taken more than once), at
// three inaccuracies. Within 1e-11 of the field's magnitude: roundings,
// against the kernels' inaccuracy of 1e-4 and more.
TEST(SpaceChargeBands2d, BandFieldIsItsQuadratureWrittenOut) {
  int zones[7] = {};
  double worst = 0.0;
  for (double e : {3.0e-3, 3.0e-4, 1.0e-6}) {
    const SpaceChargeKernels2d k = ring_kernels(e);
    struct Band {
      double r1, z1, r2, z2, d;
    };
    for (const Band& b : {Band{0.5, -0.25, 0.5 + 1e-7, 0.25, 0.05}, Band{0.05, 0.0, 0.05 + 1e-7, 1.5, 0.1},
                          Band{0.3, -0.5, 0.9, 0.5, 0.05}, Band{1.8, 0.0, 1.2, 0.3, 0.1},
                          Band{2.0, 1.0, 2.3, 1.01, 0.02}, Band{0.8, 0.0, 0.81, 6.0, 0.1}}) {
      const TubeRecord2d t = test_records::ring_band(b.r1, b.z1, b.r2, b.z2, b.d, e / 3.0);
      const double rm = 0.5 * (b.r1 + b.r2);
      const double zm = 0.5 * (b.z1 + b.z2);
      std::vector<Point2> points;
      for (double pr : {0.0, 0.003, 0.02, 0.1, 0.3, 0.7, 1.3, 2.1, 4.0, 40.0}) {
        for (double pz : {-60.0, -3.0, -0.6, -0.1, 0.02, 0.13, 0.31, 0.9, 1.7, 3.3, 5.0, 80.0}) {
          points.push_back({pr, pz});
        }
      }
      // In and next to the wall, along the band.
      for (double f : {0.2, 0.5, 0.8}) {
        const double wr = b.r1 + f * (b.r2 - b.r1);
        const double wz = b.z1 + f * (b.z2 - b.z1);
        for (double off : {-0.7, -0.3, 0.0, 0.4, 0.9, 2.5}) {
          if (wr + off * b.d >= 0.0) points.push_back({wr + off * b.d, wz});
        }
      }
      points.push_back({rm, zm});
      for (const Point2& p : points) {
        int zone = -1;
        const Point2 ref = written_out_field(k, t, p[0], p[1], zone);
        Point2 got{};
        FIELD_CYL_TUBE(k, got, p, t);
        ++zones[zone];
        const double scale = std::hypot(ref[0], ref[1]);
        if (scale == 0.0) {
          EXPECT_EQ(got[0], 0.0);
          EXPECT_EQ(got[1], 0.0);
          continue;
        }
        const double err = std::max(std::abs(got[0] - ref[0]), std::abs(got[1] - ref[1])) / scale;
        worst = std::max(worst, err);
        EXPECT_LE(err, 1.0e-11) << e << " band " << b.r1 << " " << b.z1 << " at " << p[0] << " " << p[1]
                                << " zone " << zone;
      }
    }
  }
  for (int z = 0; z < 7; ++z) EXPECT_GT(zones[z], 1) << "zone " << z;
  RecordProperty("worst_relative", figure(worst));
}

}  // namespace
}  // namespace tyx::run2d
