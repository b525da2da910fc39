// The line and band kernels that the rotational tubes are built from: a
// charged segment of finite thickness on an axis, the sphere that stands for
// the part of it nearest the point, one generator line of a conical band,
// and the band near its axis from its axial potential.
#include "run2d/space_charge_lines_2d.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "run2d/space_charge_2d.hpp"

namespace tyx::run2d {

namespace {

bool potential_mode(const char* mode) { return std::strncmp(mode, "pot", 3) == 0; }

}  // namespace

void AXIAL_CELL(const char* mode, double rho, double s, double d, double zc, double rho2, double& out1, double& out2,
                double& out3) {
  line_kernels_2d::axial_cell_kernel(potential_mode(mode), rho, s, d, zc, rho2, out1, out2, out3);
}

void CHARGE_AXIS(const char* mode, double rho, double s, double z1, double z2, double zm, double L, double rho2,
                 double& out1, double& out2, double d) {
  charge_axis_kernel(potential_mode(mode), rho, s, z1, z2, zm, L, rho2, out1, out2, d);
}

void CHARGE_LINE(const char* mode, double r, double z, double r1, double z1, double phi, double L, double sin_t,
                 double cos_t, double& out1, double& out2, double d) {
  charge_line_kernel(potential_mode(mode), r, z, r1, z1, std::cos(phi), std::sin(phi), L, sin_t, cos_t, out1, out2, d);
}

void AXIS_TUBE(const char* mode, double r, double dz, double rm, double L, double sin_t, double cos_t, double q,
               double& out1, double& out2, double d, double eps0) {
  const bool pot = potential_mode(mode);
  const double u = std::abs(dz);
  const double S = dz < 0.0 ? -sin_t : sin_t;
  const double sigma = dz < 0.0 ? -1.0 : 1.0;
  const double h = 0.01 * L;
  // The band's potential on its axis at height zp, per unit charge.
  auto axial = [&](double zp) {
    const double base = zp * zp + rm * rm + 0.25 * L * L;
    const double A = base + L * zp * cos_t - rm * L * S;
    const double B = base - L * zp * cos_t + rm * L * S;
    const double C = zp * zp - 0.25 * L * L + rm * rm;
    const double Y1 = L * std::sqrt(A) + C - A;
    const double Y2 = L * std::sqrt(B) + B - C;
    const double t = -rm / S;
    double V = 0.0;
    if (Y1 < 0.0 || Y2 < 0.0 || std::sqrt(std::abs(t * Y1 / L)) < 0.001 || std::sqrt(std::abs(t * Y2 / L)) < 0.001) {
      V = std::log((0.5 * L + t) / (t - 0.5 * L)) / L;
    } else {
      V = std::log(Y2 / Y1) / L;
    }
    return std::min(V, 10.0 / rm);
  };
  const double cap = 1.0 / (d * d);
  if (q <= eps0) {
    if (pot) {
      out1 = axial(u);
      return;
    }
    double Ez = -(axial(u + h) - axial(u - h)) / (2.0 * h) * sigma;
    if (std::abs(Ez) > cap) Ez = std::copysign(cap, Ez);
    out1 = 0.0;
    out2 = Ez;
    return;
  }
  const double V0 = axial(u);
  const double Vp = axial(u + h);
  const double Vm = axial(u - h);
  double Er = -r * (2.0 * V0 - Vp - Vm) / (h * h) * 0.5;
  if (pot) {
    out1 = V0 - Er * r * 0.5;
    return;
  }
  double Ez = -(Vp - Vm) / (2.0 * h) * sigma;
  if (std::abs(Ez) > cap) {
    const double f = cap / std::abs(Ez);
    Er *= f;
    Ez *= f;
  }
  out1 = Er;
  out2 = Ez;
}

}  // namespace tyx::run2d
