// Space-charge-limited emission: the Child law (with the user law of a us1
// set) and Langmuir's law with thermal velocities.
#include <algorithm>
#include <cmath>

#include "common/constants.hpp"
#include "spacecharge3d/emission_laws.hpp"

namespace tyx {

namespace {

// The lowest dimensionless distance handed to the Langmuir solution.
constexpr double lowest_xi = -2.5538;

std::size_t index(int one_based) { return static_cast<std::size_t>(one_based - 1); }

// Whether ray i of the pass was traced and emitted, so that its charge
// counts: ray 1 holds points 1 .. ray_ends(1), ray i points ray_ends(i-1)+1
// .. ray_ends(i).
bool ray_counts(int ray, std::span<const int> ray_ends, int emitting) {
  if (emitting != 1) return false;
  if (ray == 1) return ray_ends[0] > 1;
  return ray_ends[index(ray - 1)] + 1 < ray_ends[index(ray)];
}

// The share of the inner virtual segment p (of n) in the Child-law charge
// between the cathode and the starting point: the charge density of a
// Child flow falls as x^(-2/3), so the charge within x grows as x^(1/3) and
// the segments sit at x = (p/n)^3 d.
double child_share(int p, int n) {
  return (std::pow(p, 1.5) - std::pow(p - 1, 1.5)) / std::pow(n, 1.5);
}

// The user law of a us1 set.
void user_child_law(EmissionRecords& r, int ray, double& ray_current, int pass_count, int last_pass,
                    std::span<double> start_times, double dV, int& emitting, const Vec3& start_point,
                    std::span<double> ray_source_table) {
  const SegmentRecord& s = r.segments[ray];
  CathodeUserBlock& b = r.user_block;
  b.input_value(1) = 1.0;
  const Vec3 c = s.vec(seg::centre);
  b.input_value(3) = c.x;
  b.input_value(4) = c.y;
  b.input_value(5) = c.z;
  b.input_value(6) = start_point.x;
  b.input_value(7) = start_point.y;
  b.input_value(8) = start_point.z;
  b.input_value(9) = s(seg::area);
  b.input_value(10) = 0.0;
  b.input_value(11) = dV;
  b.input_value(12) = r.constants.charge_number;
  b.input_value(13) = r.constants.particle_mass;
  b.input_value(14) = pass_count + 0.1;
  b.input_value(15) = r.cathode.cathode_current_density;
  const std::size_t start = index(ray) * ray_source_record_length;
  if (pass_count >= 1) b.output_value(1) = r.cathode.user_cathode_currents[index(ray)];
  for (int k = 0; k < 3; ++k) b.output_value(3 + k) = ray_source_table[start + 3 + static_cast<std::size_t>(k)];
  const bool keep_stored = r.special_stochastic != 0 && pass_count == last_pass - 1;
  if (!keep_stored && r.glue != nullptr) CATHODE(r.session, *r.glue, b);
  ray_current = b.output_value(1);
  if (std::abs(ray_current) > 1e-10) emitting = 1;
  r.cathode.user_cathode_currents[index(ray)] = ray_current;
  start_times[index(ray)] = 0.0;
  b.input_value(2) = 1.0;
  if (std::abs(b.output_value(3)) + std::abs(b.output_value(4)) + std::abs(b.output_value(5)) > 1e-10) {
    for (int k = 0; k < 3; ++k) ray_source_table[start + 3 + static_cast<std::size_t>(k)] = b.output_value(3 + k);
    r.cathode.user_start_velocity = 1;
  } else {
    r.cathode.user_start_velocity = 0;
  }
}

}  // namespace

void CHILD_LAW(EmissionRecords& r, int ray, int segment_count, std::span<double> virtual_charges, char mode,
               double& ray_current, int pass_count, int last_pass, std::span<double> start_times,
               double potential_difference, std::span<const int> ray_ends, int& emitting, const Vec3& start_point,
               std::span<double> ray_source_table) {
  const CathodeData& c = r.cathode;
  const double dV = potential_difference;
  const double A = r.segments[ray](seg::area);
  const double d = c.inner_distance;
  const double sg = r.particle.charge_sign;
  const double K = r.particle.cathode_factor_2;
  const double C0 = r.particle.cathode_factor_1;
  const double Fs = c.segment_child_factors[index(ray)];
  const double d43 = std::pow(d, 1.3333333333333333);

  if (mode == 'b') {
    if (c.user_cathode_law[cathode::thermionic_law] == 1) {
      user_child_law(r, ray, ray_current, pass_count, last_pass, start_times, dV, emitting, start_point,
                     ray_source_table);
      return;
    }
    // The Child current density at distance d, with the curvature factor.
    const double Jc = Fs * K * std::pow(std::abs(dV) / d43, 1.5);
    const double Jr = std::abs(ray_current / A);
    const double J = dV * sg < 0.0 ? std::min(Jr, Jc) : 0.0;
    if (std::abs(J) > 1e-10) emitting = 1;
    ray_current = J * A * sg;

    double t = 0.0;
    if (J >= 1e-6) {
      const double q = r.constants.charge_number;
      const double m = r.constants.particle_mass;
      const double v = std::sqrt(-dV * q * elementary_charge * 2.0 / m);  // m/s
      const double t_acc = d / (0.5 * v);  // ms: uniform acceleration over d
      if (pass_count == 0) {
        t = t_acc;
      } else {
        // The transit time of a space-charge-limited flow at density J.
        const double t_sc = 10.0 * std::cbrt(std::abs(1.5 * m * d /
                                                     (r.constants.pi_value * coulomb_factor * std::abs(q) * J *
                                                      elementary_charge)));
        if (J >= Jc) {
          t = t_sc;
        } else {
          const double p = std::pow(J / Jc, 2.0 / 3.0);
          t = p * std::sqrt(p) * t_sc + (1.0 - p) * t_acc;
        }
      }
    }
    start_times[index(ray)] = t;
    return;
  }

  // The charges of the inner virtual segments of the ray.
  const int n = c.inner_point_count;
  const int first = segment_count + (ray - 1) * c.interpolation_points;
  if (!ray_counts(ray, ray_ends, emitting)) {
    for (int p = 1; p <= n; ++p) virtual_charges[index(first + p)] = 0.0;
    return;
  }
  const double J = ray_current / A;
  const double Vs = d43 * std::pow(std::abs(J / (Fs * K)), 0.6666666666666666);
  const double Vm = std::min(Vs, std::abs(dV));
  const double Q = 3.0 * Vm * A * sg * C0 / d * std::pow(Fs, 0.667);
  for (int p = 1; p <= n; ++p) {
    const int v = first + p;
    const double Fv = c.virtual_child_factors[index(v)];
    if (std::abs(dV) < Vs) {
      virtual_charges[index(v)] = Fv * Q / n;
    } else {
      const double ratio = Vs / std::abs(dV);
      const double cc = std::sqrt(ratio) * (1.0 - ratio) * 0.6666666666666666;
      virtual_charges[index(v)] = (ratio * Fv / n + child_share(p, n) * cc) * Q;
    }
  }
}

void LANGMUIR_J(EmissionRecords& r, int ray, int segment_count, double& ray_current, double& minimum_potential,
                std::span<double> virtual_charges, double potential_difference, double current_guess,
                double tolerance, int& beyond_flag, char mode, double normal_energy, double& start_time,
                int pass_count, std::span<const int> ray_ends, int& emitting) {
  CathodeData& c = r.cathode;
  const LangmuirPackage& lp = r.langmuir;
  const double dV = potential_difference;
  const double kT = c.thermal_energy;
  const double J0 = c.cathode_current_density;
  const double A = r.segments[ray](seg::area);
  const double d = c.inner_distance;
  const double sg = r.particle.charge_sign;
  const double C0 = r.particle.cathode_factor_1;
  const double K = r.particle.cathode_factor_2;
  const double CL = r.particle.cathode_factor_3;
  const double Cb = r.particle.cathode_factor_4;
  const double Fs = c.segment_child_factors[index(ray)];
  const int first = segment_count + (ray - 1) * c.interpolation_points;
  double& Vm = minimum_potential;

  // 1. A field that holds the particles back, or no emission at all.
  beyond_flag = 0;
  if (dV * sg / kT > 20.0 || std::abs(J0) < 1e-7) {
    ray_current = 0.0;
    Vm = 0.0;
    start_time = 0.0;
    for (int p = 1; p <= c.interpolation_points; ++p) virtual_charges[index(first + p)] = 0.0;
    emitting = 0;
    return;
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
  Vm = 0.0;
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
    const double xi_d = std::max((d - xm) * Lf * 2.0, lowest_xi);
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
      const double g = std::clamp(Jn / J, 0.5, 2.0);
      J_prev = J;
      J = g * J;
      Vd_prev = Vd;
    }
  }

  // 4. Temperature-limited emission when the iteration reached J0 twice.
  if (saturations == 2) {
    ray_current = A * J0;
    Vm = 0.0;
  } else {
    ray_current = A * J;
  }
  // 5, 6. The Child limit of the gap as the upper bound.
  if (pass_count == 0 && mode == 'b') {
    c.maximum_current_density = K * std::pow(std::abs(dV) / std::pow(d, 1.3333333333333333), 1.5);
  }
  const double limit = std::abs(c.maximum_current_density) * A;
  if (std::abs(ray_current) > limit) ray_current = std::copysign(limit, ray_current);
  if (std::abs(ray_current) > 1e-10) emitting = 1;

  const int ni = c.inner_point_count;
  if (mode != 'b') {
    // 7. The charges of the inner virtual segments.
    if (!ray_counts(ray, ray_ends, emitting)) {
      for (int p = 1; p <= c.interpolation_points; ++p) virtual_charges[index(first + p)] = 0.0;
      return;
    }
    if (saturations <= 1) {
      if (xm > d) beyond_flag = 1;
      for (int p = 1; p <= ni; ++p) {
        const double x0 = std::pow(static_cast<double>(p - 1) / ni, 3) * d;
        const double x1 = std::pow(static_cast<double>(p) / ni, 3) * d;
        const double w = x1 - x0;
        double u[2] = {0.2113, 0.7887};
        double g[2] = {0.5, 0.5};
        if (p == 1) {
          u[0] = 0.0795, u[1] = 0.7198, g[0] = 0.407, g[1] = 0.6416;
        } else if (p == 2) {
          u[0] = 0.1619, u[1] = 0.7523, g[0] = 0.4324, g[1] = 0.5698;
        }
        double Sp = 0.0;
        for (int k = 0; k < 2; ++k) {
          const double xi = std::max((x0 + u[k] * w - xm) * Lf * 2.0, lowest_xi);
          Sp += g[k] * w * DEL_ETA_XI(lp, xi);
        }
        const int v = first + p;
        virtual_charges[index(v)] = c.virtual_child_factors[index(v)] * Sp * J * A * Cb / std::sqrt(kT) / 1000.0;
      }
    } else {
      const double Vc = std::pow(d, 1.3333333333333333) * std::pow(std::abs(J0 / K), 0.6666666666666666);
      const double Q = Vc * A * sg * C0 * 3.0 / d;
      const double rr = std::min(std::abs(Vc / dV), 1.0);
      const double cc = std::sqrt(rr) * (1.0 - rr) * 0.6666666666666666;
      for (int p = 1; p <= ni; ++p) {
        const int v = first + p;
        virtual_charges[index(v)] = (child_share(p, ni) * cc + c.virtual_child_factors[index(v)] * rr / ni) * Q;
      }
    }
    return;
  }

  // 8. The starting time: the time of flight from the cathode to d.
  const double q = r.constants.charge_number;
  const double m = r.constants.particle_mass;
  auto vel = [&](double E) { return std::sqrt(E * elementary_charge * 2.0 / m); };  // m/s
  const double En = normal_energy;
  if (pass_count == 0) {
    start_time = En - dV * q > 0.0 ? d / (0.5 * (vel(En) + vel(En - dV * q))) : 0.0;
    return;
  }
  const int nt = 2 * ni < 6 ? 5 : 2 * ni;
  double t = 0.0;
  double Vk = 0.0;
  double xk = 0.0;
  for (int k = 1; k <= nt; ++k) {
    xk = (k - 0.5) * d / nt;
    const double xi = std::max((xk - xm) * Lf * 2.0, lowest_xi);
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
  start_time = t;
}

}  // namespace tyx
