// The emission laws of one cathode segment, shared by both programs.
#include "emission/emission_formulas.hpp"

#include <algorithm>
#include <cmath>

#include "common/constants.hpp"

namespace tyx {

namespace {

// The lowest dimensionless distance handed to the Langmuir solution.
constexpr double lowest_langmuir_xi = -2.5538;

// The share of the inner layer p (of n) in the Child-law charge between the
// cathode and the starting point: the charge density of a Child flow falls
// as x^(-2/3), so the charge within x grows as x^(1/3) and the layers sit at
// x = (p/n)^3 d.
double child_share(int p, int n) { return (std::pow(p, 1.5) - std::pow(p - 1, 1.5)) / std::pow(n, 1.5); }

}  // namespace

ChildStart child_start(const ChildGap& g, double current_limit, double V, int pass_count) {
  const double d = g.d;
  const double A = g.area;
  const double d43 = std::pow(d, 1.3333333333333333);
  // The Child current density at distance d, with the shape factor.
  const double Jc = g.shape_factor * g.K * std::pow(std::abs(V) / d43, 1.5);
  const double Jr = std::abs(current_limit / A);
  const double J = V * g.charge_sign < 0.0 ? std::min(Jr, Jc) : 0.0;
  ChildStart out;
  out.density = J;
  out.current = J * A * g.charge_sign;

  if (J >= 1e-6) {
    const double q = g.charge_number;
    const double m = g.mass;
    const double v = std::sqrt(-V * q * elementary_charge * 2.0 / m);  // m/s
    const double t_acc = d / (0.5 * v);  // ms: uniform acceleration over d
    if (pass_count == 0) {
      out.time = t_acc;
    } else {
      // The transit time of a space-charge-limited flow at density J.
      const double t_sc =
          10.0 * std::cbrt(std::abs(1.5 * m * d / (g.pi_value * coulomb_factor * std::abs(q) * J * elementary_charge)));
      if (J >= Jc) {
        out.time = t_sc;
      } else {
        const double p = std::pow(J / Jc, 2.0 / 3.0);
        out.time = p * std::sqrt(p) * t_sc + (1.0 - p) * t_acc;
      }
    }
  }
  return out;
}

void child_layer_charges(const ChildGap& g, double current, double V, std::span<const double> W,
                         std::span<double> charges) {
  const std::size_t n = charges.size();
  const double A = g.area;
  const double d = g.d;
  const double Fs = g.shape_factor;
  const double d43 = std::pow(d, 1.3333333333333333);
  const double J = current / A;
  // The potential difference whose Child density is J.
  const double Vs = d43 * std::pow(std::abs(J / (Fs * g.K)), 0.6666666666666666);
  const double Vm = std::min(Vs, std::abs(V));
  // The exponent 0.667 (not 2/3) is the law's own.
  const double Q = 3.0 * Vm * A * g.charge_sign * g.eps / d * std::pow(Fs, 0.667);
  for (std::size_t k = 0; k < n; ++k) {
    const double Fv = W[k];
    if (std::abs(V) < Vs) {
      charges[k] = Fv * Q / static_cast<double>(n);
    } else {
      const double ratio = Vs / std::abs(V);
      const double cc = std::sqrt(ratio) * (1.0 - ratio) * 0.6666666666666666;
      charges[k] = (ratio * Fv / static_cast<double>(n) + child_share(static_cast<int>(k) + 1, static_cast<int>(n)) * cc) * Q;
    }
  }
}

LangmuirEmission langmuir_emission(const LangmuirGap& g, double V, double current_guess, double tolerance, char mode,
                                   double normal_energy, int pass_count, bool ray_has_steps, int& emitting,
                                   std::span<const double> W, std::span<double> inner_charges,
                                   std::span<double> all_layers) {
  const LangmuirPackage& lp = g.package;
  const double dV = V;
  const double kT = g.kT;
  const double J0 = g.J0;
  const double A = g.gap.area;
  const double d = g.gap.d;
  const double sg = g.gap.charge_sign;
  const double C0 = g.gap.eps;
  const double K = g.gap.K;
  const double CL = g.CL;
  const double Cb = g.CT;
  const double Fs = g.gap.shape_factor;
  LangmuirEmission out;
  double& Vm = out.minimum;

  // 1. A field that holds the particles back, or no emission at all.
  if (dV * sg / kT > 20.0 || std::abs(J0) < 1e-7) {
    std::fill(all_layers.begin(), all_layers.end(), 0.0);
    emitting = 0;
    out.early_exit = 1;
    return out;
  }

  // 2. The start of the iteration on the current density J.
  const double Ve = mode == 'b' ? std::pow(Fs, 0.667) * dV : dV;
  double J = current_guess / A;
  if (std::abs(J0) <= std::abs(J)) J = 0.999 * J0;
  if (J / J0 < 1e-10) J = J0;
  double ratio = 1.0;
  int saturations = 0;

  // 3. Find J so that the potential the Langmuir solution gives at the
  // starting distance d matches the applied one, Ve.
  double Lf = 0.0;  // 1/mm: the Langmuir length scale
  double xm = 0.0;  // mm from the cathode to the minimum
  double J_prev = 0.0;
  double Vd_prev = 0.0;
  for (int n = 1;; ++n) {
    if (std::abs(J) >= std::abs(J0) - 1e-10) {
      ratio = std::abs(J / J0);
      J = J0;
      ++saturations;
      if (saturations == 2) break;
    }
    if (n > 20) break;
    const double eta_m = std::log(J / J0);  // signed eta of the cathode
    Vm = -sg * eta_m * kT;
    Lf = std::pow(kT, -0.75) * std::sqrt(std::abs(J)) * CL;
    const double xi_c = XI_ETA(lp, eta_m);
    xm = std::abs(xi_c) / (2.0 * Lf);
    const double xi_d = std::max((d - xm) * Lf * 2.0, lowest_langmuir_xi);
    const double eta_d = std::abs(ETA_XI(lp, xi_d));
    const double Vd = -sg * eta_d * kT + Vm;  // the potential at d that J implies
    const double S = (std::abs(Ve) + std::abs(Vm) + std::abs(Vd)) / 3.0;
    if (std::abs(Vd - Ve) < tolerance * S) break;

    const double ft = -sg * Ve;
    const double fm = -sg * Vm;
    const double fd = -sg * Vd;
    if (n == 1) {
      // A Child-law step: J scales as the potential to the power 3/2.
      const double s1 = 0.5 * (std::abs(ft - fm) + std::abs(fd - fm));
      const double q = std::clamp((ft - fd) / s1 + 1.0, 0.1, 10.0);
      double Jn = std::pow(q, 1.5) * J;
      if (std::abs(Jn) > 10.0 * std::abs(J)) Jn = 10.0 * J;
      J_prev = J;
      J = 0.5 * Jn + 0.5 * J;
      Vd_prev = Vd;
    } else {
      // Secant steps, in V^(3/2) where the potentials allow it.
      const double fp = -sg * Vd_prev;
      double Jn = 0.0;
      if (ft > 0.001 * S && fd > 0.001 * S && fp > 0.001 * S) {
        const double Ft = std::pow(ft, 1.5);
        const double Fd = std::pow(fd, 1.5);
        const double Fp = std::pow(fp, 1.5);
        Jn = std::abs(Fd - Fp) <= 1e-5 * S ? 2.0 * J_prev : (Ft - Fp) * (J - J_prev) / (Fd - Fp) + J_prev;
      } else {
        Jn = std::abs(Vd - Vd_prev) <= 1e-5 * S ? 2.0 * J_prev
                                                  : (Ve - Vd_prev) * (J - J_prev) / (Vd - Vd_prev) + J_prev;
      }
      const double step = std::clamp(Jn / J, 0.5, 2.0);
      J_prev = J;
      J = step * J;
      Vd_prev = Vd;
    }
  }
  out.J = J;
  out.ratio = ratio;
  out.saturations = saturations;
  out.Lf = Lf;
  out.xm = xm;

  // 4. Temperature-limited emission when the iteration reached J0 twice.
  double& current = out.current;
  if (saturations == 2) {
    current = A * J0;
    Vm = 0.0;
  } else {
    current = A * J;
  }
  // 5, 6. The Child limit of the gap as the upper bound.
  if (pass_count == 0 && mode == 'b') g.maximum_density = child_density(K, dV, d);
  const double limit = std::abs(g.maximum_density) * A;
  if (std::abs(current) > limit) current = std::copysign(limit, current);
  if (std::abs(current) > 1e-10) emitting = 1;

  const int ni = g.inner_layers;
  if (mode != 'b') {
    // 7. The charges of the inner layers.
    if (!ray_has_steps || emitting != 1) {
      std::fill(all_layers.begin(), all_layers.end(), 0.0);
      return out;
    }
    if (saturations <= 1) {
      if (xm > d) out.beyond_minimum = 1;
      for (int p = 1; p <= ni; ++p) {
        const double x0 = std::pow(static_cast<double>(p - 1) / ni, 3) * d;
        const double x1 = std::pow(static_cast<double>(p) / ni, 3) * d;
        const double w = x1 - x0;
        double u[2] = {0.2113, 0.7887};
        double gw[2] = {0.5, 0.5};
        if (p == 1) {
          u[0] = 0.0795, u[1] = 0.7198, gw[0] = 0.407, gw[1] = 0.6416;
        } else if (p == 2) {
          u[0] = 0.1619, u[1] = 0.7523, gw[0] = 0.4324, gw[1] = 0.5698;
        }
        double Sp = 0.0;
        for (int k = 0; k < 2; ++k) {
          const double xi = std::max((x0 + u[k] * w - xm) * Lf * 2.0, lowest_langmuir_xi);
          Sp += gw[k] * w * DEL_ETA_XI(lp, xi);
        }
        const auto at = static_cast<std::size_t>(p - 1);
        inner_charges[at] = W[at] * Sp * J * A * Cb / std::sqrt(kT) / 1000.0;
      }
    } else {
      const double Vc = std::pow(d, 1.3333333333333333) * std::pow(std::abs(J0 / K), 0.6666666666666666);
      const double Q = Vc * A * sg * C0 * 3.0 / d;
      const double rr = std::min(std::abs(Vc / dV), 1.0);
      const double cc = std::sqrt(rr) * (1.0 - rr) * 0.6666666666666666;
      for (int p = 1; p <= ni; ++p) {
        const auto at = static_cast<std::size_t>(p - 1);
        inner_charges[at] = (child_share(p, ni) * cc + W[at] * rr / ni) * Q;
      }
    }
    return out;
  }

  // 8. The starting time: the time of flight from the cathode to d.
  const double q = g.gap.charge_number;
  const double m = g.gap.mass;
  auto vel = [&](double E) { return std::sqrt(E * elementary_charge * 2.0 / m); };  // m/s
  const double En = normal_energy;
  if (pass_count == 0) {
    out.time = En - dV * q > 0.0 ? d / (0.5 * (vel(En) + vel(En - dV * q))) : 0.0;
    return out;
  }
  const int nt = 2 * ni < 6 ? 5 : 2 * ni;
  double t = 0.0;
  double Vk = 0.0;
  double xk = 0.0;
  for (int k = 1; k <= nt; ++k) {
    xk = (k - 0.5) * d / nt;
    const double xi = std::max((xk - xm) * Lf * 2.0, lowest_langmuir_xi);
    Vk = -sg * std::abs(ETA_XI(lp, xi)) * kT;
    t += (d / nt) / vel(En - Vk * q);
  }
  if (saturations == 2) {
    const double tu = d / (0.5 * (vel(En) + vel(En - dV * q)));
    const double rho = std::pow(ratio, -0.67);
    const double y = Vk * d / xk;
    if (y / dV > 0.0) t = std::sqrt(y / dV) * t;
    t = rho * t + (1.0 - rho) * tu;
  }
  out.time = t;
  return out;
}

FowlerNordheim fowler_nordheim(double En, double W, double A, std::span<const double, 4> c, double kT, bool thermal) {
  const double cy = c[0];
  const double b = c[1];
  const double a = c[2];
  const double cd = c[3];
  FowlerNordheim out;
  // The Schottky lowering of the barrier relative to its height.
  out.y = std::sqrt(std::abs(En)) * cy / W;
  if (out.y > 1.0) {
    out.status = EmissionStatus::barrier_too_low;
    return out;
  }
  const double y = out.y;
  // The Murphy-Good barrier functions t(y) and v(y) in their fitted forms.
  out.t = 1.0 + 0.1107 * std::pow(y, 1.33);
  out.v = 1.0 - std::pow(y, 1.69) + 0.0028 * std::sin(6.2832 * y);
  const double B = std::pow(W, 1.5) * out.v * b / En;  // negative for a drawing field
  out.current = -((En / out.t) * (En / out.t) * std::exp(B) * A * a) / W;
  // The energy spread of the emitted particles (eV).
  out.d = -(cd * En) / (std::sqrt(W) * out.t);
  if (thermal) {
    out.p = kT / out.d;
    if (out.p > 0.7) {
      out.status = EmissionStatus::temperature_too_high;
      return out;
    }
    // The thermal tail raises the current: (pi p) / sin(pi p).
    if (out.p > 0.01) out.current = out.current * (3.1416 * out.p) / std::sin(3.1416 * out.p);
  }
  return out;
}

ExtendedSchottky extended_schottky(double F, double W, double A, double c1, double c4, double kT, bool thermal) {
  ExtendedSchottky out;
  out.F = F;
  // The work function lowered by the image force, and the tunnelling
  // energy scale of the barrier top.
  out.We = W - c1 * std::sqrt(F);
  out.beta = std::pow(F, 0.75) * c4 * 0.9003 / std::sqrt(c1);
  out.q = thermal ? out.beta / kT : 1.0;
  if (out.q > 0.7) {
    out.status = EmissionStatus::schottky_out_of_range;
    return out;
  }
  const double x = 3.14159 * out.q;
  out.factor = x < 0.001 ? 1.0 : x / std::sin(x);
  // Richardson's constant for kT in eV and mA/mm^2.
  out.current = -(kT * kT * std::exp(-out.We / kT) * out.factor * A * 161830000000.0);
  return out;
}

}  // namespace tyx
