// Closed-form fields behind the tracer's field interface, and a ray
// integrated through them step by step as the step loop integrates it
// (fields at the step start, error scales from the step, Bulirsch-Stoer
// steps of the proposed length, limited to the maximum step).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include "common/session.hpp"
#include "rays3d/bulirsch_stoer.hpp"
#include "rays3d/equations_of_motion.hpp"
#include "rays3d/ray_field_source.hpp"
#include "rays3d/ray_kinematics.hpp"
#include "tests/support/recording_ui.hpp"

namespace tyx::rays_testing {

inline constexpr double e_charge = 1.602189e-19;  // C
inline constexpr double m_electron = 9.109534e-31;  // kg
inline constexpr double c_light = 299790000.0;    // m/s

// Uniform electric field E (V/mm), with the potential -E . p (V), and
// uniform magnetic flux density B (T). Counts the evaluations.
class UniformFields : public RayFieldSource {
 public:
  UniformFields(const Vec3& E, const Vec3& B = {}) : E_(E), B_(B) {}
  double potential(const Vec3& p, double) override { return -dot(E_, p); }
  Vec3 electric_field(const Vec3&, double) override {
    ++electric_calls;
    return E_;
  }
  Vec3 magnetic_field(const Vec3&, double) override {
    ++magnetic_calls;
    return B_;
  }
  bool voltages_at(double) override {
    ++voltage_calls;
    return voltages_ok;
  }
  ImageRecord image() const override { return image_record; }

  int electric_calls = 0;
  int magnetic_calls = 0;
  int voltage_calls = 0;
  bool voltages_ok = true;
  ImageRecord image_record;

 private:
  Vec3 E_;
  Vec3 B_;
};

// Fields given by functions of the point.
class FunctionFields : public RayFieldSource {
 public:
  std::function<double(const Vec3&)> V = [](const Vec3&) { return 0.0; };
  std::function<Vec3(const Vec3&)> E = [](const Vec3&) { return Vec3{}; };
  std::function<Vec3(const Vec3&)> B = [](const Vec3&) { return Vec3{}; };
  double potential(const Vec3& p, double) override { return V(p); }
  Vec3 electric_field(const Vec3& p, double) override { return E(p); }
  Vec3 magnetic_field(const Vec3& p, double) override { return B(p); }
};

// The kinetic energy (eV) of a particle of rest mass m (kg) at speed v (m/s).
inline double kinetic_energy(double m, double v) {
  const double gamma = 1.0 / std::sqrt(1.0 - v * v / (c_light * c_light));
  return (gamma - 1.0) * m * c_light * c_light / e_charge;
}
// The speed (m/s) of a particle of rest mass m (kg) with kinetic energy E (eV).
inline double speed_of(double m, double E) {
  const double gamma = 1.0 + E * e_charge / (m * c_light * c_light);
  return c_light * std::sqrt(1.0 - 1.0 / (gamma * gamma));
}

// One ray integrated through `fields`: an electron unless told otherwise.
struct TracedRay {
  TracedRay(RayFieldSource& f, double inaccuracy, char magnetic = 'n') : fields(f), eps(inaccuracy) {
    switches.magnetic_field = magnetic;
    kinematics.rest_charge_to_mass = kinematics.charge_number * e_charge / kinematics.particle_mass;
  }

  MotionContext motion() { return {session, fields, switches, kinematics}; }

  // The step-start settings of the step loop: q/m for the speed, and the
  // relativistic equations once (v/c)^2 reaches the inaccuracy.
  void start_step() {
    const Vec3 v = velocity_of(y);
    const double g = 1.0 - dot(v, v) / (c_light * c_light);
    kinematics.charge_to_mass = std::sqrt(g) * kinematics.rest_charge_to_mass;
    kinematics.relativistic = g <= 1.0 - eps ? 1 : 0;
  }

  // The error scales of the step loop for the step htry.
  RayState error_scales(const RayState& dydx, double htry) const {
    double xmax = 0.0, vmax = 0.0, amax = -1.0;
    for (int i = 0; i < 3; ++i) {
      xmax = std::max(xmax, std::fabs(y[static_cast<std::size_t>(i)]));
      vmax = std::max(vmax, std::fabs(y[static_cast<std::size_t>(i + 3)]));
      amax = std::max(amax, std::fabs(dydx[static_cast<std::size_t>(i + 3)]));
    }
    const Vec3 v = velocity_of(y);
    const double g = 1.0 - dot(v, v) / 8.98740441e16;
    const double gamma = g < 1.0e-4 ? 100.0 : 1.0 / std::sqrt(g);
    RayState yscal{};
    for (int i = 0; i < 3; ++i) {
      yscal[static_cast<std::size_t>(i)] = (reference_extent + xmax) / 2.0 + 10.0 * std::fabs(htry) * gamma * vmax;
      yscal[static_cast<std::size_t>(i + 3)] = 10.0 * std::fabs(htry) * gamma * amax + vmax;
    }
    return yscal;
  }

  // One step of at most `hmax` (ms) that ends at `t_end` at the latest.
  BulirschStoerStep step(double t_end = 1.0e30) {
    start_step();
    kinematics.fields_ready = 'n';
    MotionContext m = motion();
    const RayState dydx = DERIVS(m, t, y);
    double h = std::min(htry, hmax);
    h = std::min(h, t_end - t);
    const RayState yscal = error_scales(dydx, h);
    const BulirschStoerStep s = BSSTEP(m, tables, y, dydx, t, h, eps, yscal, 1);
    htry = s.hnext;
    ++steps;
    return s;
  }

  // Steps to the time t_end exactly.
  void run_to(double t_end) {
    while (t < t_end && t_end - t > 1.0e-15 * t_end) step(t_end);
  }

  tyx::testing::RecordingUserInterface ui;
  Session session{ui};
  RayFieldSource& fields;
  MotionSwitches switches;
  RayKinematics kinematics;
  BulirschStoerTables tables;
  RayState y{};
  double t = 0.0;
  double eps;
  double htry = 1.0e-9;
  double hmax = 1.0e30;
  double reference_extent = 100.0;
  int steps = 0;
};

}  // namespace tyx::rays_testing
