// The line kernels of the rotational tubes with the mode already decided
// (true: the potential alone; false: the field alone) and, for a generator
// line, the cosine and sine of its azimuth given, so that the band's
// quadrature can take them from a table made once. Inline, so that the
// band's loops over its generator lines call no function per line.
#pragma once

#include <cmath>

namespace tyx::run2d {

namespace line_kernels_2d {

// The piece za..zb (length ell) of a segment on the axis carrying the
// fraction w of the charge, at (rho, s). A point beyond the lower end takes
// the form without cancellation.
struct AxisPiece {
  double V = 0.0, Erho = 0.0, Es = 0.0;
};

inline double axis_end_term(double zend, double s, double D, double rho2) {
  const double t = zend - s;
  // t + D, formed without cancellation when t is negative.
  return t >= 0.0 ? t + D : rho2 / (D - t);
}

// Only what the mode asks for is formed: the potential's logarithm is not
// taken for a field, nor the field for a potential.
// Da is the distance to the lower end, sqrt((s - za)^2 + rho2).
inline AxisPiece axis_piece_from(bool pot, double za, double zb, double w, double ell, double rho, double s,
                                 double rho2, double Da) {
  const double Db = std::sqrt((s - zb) * (s - zb) + rho2);
  const double Aa = axis_end_term(za, s, Da, rho2);
  const double Ab = axis_end_term(zb, s, Db, rho2);
  AxisPiece p;
  if (pot) {
    p.V = w * std::log(Ab / Aa) / ell;
    return p;
  }
  p.Erho = w * (rho / ell) * (1.0 / (Aa * Da) - 1.0 / (Ab * Db));
  p.Es = w * (1.0 / Db - 1.0 / Da) / ell;
  return p;
}

inline AxisPiece axis_piece(bool pot, double za, double zb, double w, double ell, double rho, double s, double rho2) {
  return axis_piece_from(pot, za, zb, w, ell, rho, s, rho2, std::sqrt((s - za) * (s - za) + rho2));
}

inline void axial_cell_kernel(bool pot, double rho, double s, double d, double zc, double rho2, double& out1,
                              double& out2, double& out3) {
  const double a = 0.949 * d;
  const double ds = s - zc;
  const double D2 = ds * ds + rho2;
  if (pot) {
    const double D = std::sqrt(D2);
    out1 = D < a ? (3.0 * a * a - D2) / (2.0 * a * a * a) : 1.0 / D;
    out2 = 0.0;
    out3 = 0.0;
    return;
  }
  const double c = D2 <= a * a ? 1.0 / (a * a * a) : 1.0 / (D2 * std::sqrt(D2));
  out1 = 0.0;
  out2 = rho * c;
  out3 = ds * c;
}

inline AxisPiece sphere_piece(bool pot, double w, double rho, double s, double d, double zc, double rho2) {
  AxisPiece p;
  double o1 = 0.0, o2 = 0.0, o3 = 0.0;
  axial_cell_kernel(pot, rho, s, d, zc, rho2, o1, o2, o3);
  if (pot) {
    p.V = w * o1;
  } else {
    p.Erho = w * o2;
    p.Es = w * o3;
  }
  return p;
}

inline AxisPiece operator+(AxisPiece a, const AxisPiece& b) {
  a.V += b.V;
  a.Erho += b.Erho;
  a.Es += b.Es;
  return a;
}

}  // namespace line_kernels_2d

inline void charge_axis_kernel(bool pot, double rho, double s, double z1, double z2, double zm, double L, double rho2,
                               double& out1, double& out2, double d) {
  using namespace line_kernels_2d;
  const double R = 0.5 * d;
  double sp = s;
  double sigma = 1.0;
  if (s > zm) {
    sp = 2.0 * zm - s;
    sigma = -1.0;
  }
  const double D1 = std::sqrt((sp - z1) * (sp - z1) + rho2);
  AxisPiece total;
  if (D1 < R) {
    if (d >= L) {
      total = sphere_piece(pot, 1.0, rho, sp, d, zm, rho2);
    } else {
      total = sphere_piece(pot, d / L, rho, sp, d, z1 + R, rho2) +
              axis_piece(pot, z1 + d, z2, 1.0 - d / L, L - d, rho, sp, rho2);
    }
  } else if (std::abs(rho) >= R || sp < z1 || sp > z2) {
    total = axis_piece_from(pot, z1, z2, 1.0, L, rho, sp, rho2, D1);
  } else if (d >= L) {
    total = sphere_piece(pot, 1.0, rho, sp, d, 0.5 * (z1 + z2), rho2);
  } else if (sp < z1 + d) {
    total = sphere_piece(pot, d / L, rho, sp, d, z1 + R, rho2) +
            axis_piece(pot, z1 + d, z2, 1.0 - d / L, L - d, rho, sp, rho2);
  } else {
    // Three pieces: the segment below the point's sphere (seen from the
    // mirror of the point below it, which sees the same, without the
    // logarithm of zero on the axis), the sphere, the rest.
    const double lo = sp - R - z1;
    const double hi = z2 - sp - R;
    AxisPiece below;
    if (lo > 0.0) below = axis_piece(pot, z1, sp - R, lo / L, lo, rho, z1 - R, rho2);
    AxisPiece above;
    if (hi > 0.0) above = axis_piece(pot, sp + R, z2, hi / L, hi, rho, sp, rho2);
    total = below + sphere_piece(pot, d / L, rho, sp, d, sp, rho2) + above;
    if (!pot) {
      const double D2 = std::sqrt((sp - z2) * (sp - z2) + rho2);
      total.Es = (1.0 / D2 - 1.0 / D1) / L;
    }
  }
  if (pot) {
    out1 = total.V;
    return;
  }
  out1 = total.Erho;
  out2 = total.Es * sigma;
}

inline void charge_line_kernel(bool pot, double r, double z, double r1, double z1, double cphi, double sphi, double L,
                               double sin_t, double cos_t, double& out1, double& out2, double d) {
  const double x = r * cphi - r1;
  const double y = -r * sphi;
  const double dzl = z - z1;
  const double s = dzl * cos_t + x * sin_t;
  const double p = x * cos_t - dzl * sin_t;
  const double rho2 = p * p + y * y;
  const double rho = std::sqrt(rho2);
  double up = 0.0;
  double uy = 0.0;
  if (rho >= 1.0e-4 * L) {
    up = p / rho;
    uy = y / rho;
  }
  double a = 0.0;
  double b = 0.0;
  charge_axis_kernel(pot, rho, s, 0.0, L, 0.5 * L, L, rho2, a, b, d);
  if (pot) {
    out1 = a;
    return;
  }
  out1 = (sin_t * b + cos_t * a * up) * cphi - a * uy * sphi;
  out2 = cos_t * b - sin_t * a * up;
}

}  // namespace tyx::run2d
