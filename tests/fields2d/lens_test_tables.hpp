// Axial tables of closed-form lens potentials for the lens-property tests,
// and a session whose information box and ray output file are kept as
// lines.
#pragma once

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/session.hpp"
#include "fields2d/lens_records_2d.hpp"

namespace tyx::fields2d {

// Fills set s of the tables with Phi(z) and Ez = -dPhi/dz at z1 + (i - 1) dz.
inline void fill_lens_set(LensAxialTables& t, int s, int n, double z1, double dz,
                          const std::function<double(double)>& phi, const std::function<double(double)>& Ez) {
  for (int i = 1; i <= n; ++i) {
    const double z = z1 + (i - 1) * dz;
    t.LensAxialPotentials(i, s) = phi(z);
    t.LensAxialFields(i, s) = Ez(z);
  }
}

// Phi = V0 (1 + eps exp(-(z - c)^2 / a^2)), a weak electrostatic lens.
struct GaussianLens {
  double V0 = 100.0, eps = 0.05, a = 5.0, c = 0.0;
  double phi(double z) const { return V0 * (1.0 + eps * std::exp(-(z - c) * (z - c) / (a * a))); }
  double dphi(double z) const { return V0 * eps * (-2.0 * (z - c) / (a * a)) * std::exp(-(z - c) * (z - c) / (a * a)); }
  double Ez(double z) const { return -dphi(z); }
  // The integral of (Phi'/Phi)^2 over the whole axis (fine midpoint sum).
  double integral_of_u_squared() const {
    const double L = 12.0 * a;
    const int m = 200000;
    const double h = 2.0 * L / m;
    double sum = 0.0;
    for (int i = 0; i < m; ++i) {
      const double z = c - L + (i + 0.5) * h;
      const double u = dphi(z) / phi(z);
      sum += u * u * h;
    }
    return sum;
  }
  void fill(LensAxialTables& t, int s, int n, double z1, double dz) const {
    fill_lens_set(t, s, n, z1, dz, [this](double z) { return phi(z); }, [this](double z) { return Ez(z); });
  }
};

struct LensSession {
  Session session;
  std::vector<std::string> info, ray;
  LensSession() {
    session.flags.batch_mode = 1;
    session.units.attach_sink(channel::info_box, [this](std::string_view r) { info.emplace_back(r); });
    session.units.attach_sink(channel::ray_output, [this](std::string_view r) { ray.emplace_back(r); });
  }
  static std::string joined(const std::vector<std::string>& lines) {
    std::string s;
    for (const auto& l : lines) s += l + "\n";
    return s;
  }
  std::string info_text() const { return joined(info); }
  std::string ray_text() const { return joined(ray); }
};

}  // namespace tyx::fields2d
