// Small builders of space charge for the tests: tubes laid down step by
// step as the deposit lays them, and uniform round beams of parallel rays.
#pragma once

#include <cmath>
#include <vector>

#include "spacecharge3d/space_charge.hpp"

namespace tyx::space_charge_testing {

inline constexpr double k_coulomb = 8.987552e9;

// A state for tubes of diameter `diameter` at the accuracy eps.
inline SpaceChargeState tube_state(double diameter, double eps) {
  SpaceChargeState sc;
  sc.run.space_charge_on = 1;
  sc.run.tube_method = 1;
  sc.run.input_diameter = diameter;
  sc.mesh.cell_size = diameter;
  sc.field.field_inaccuracy = eps * 3.0;
  sc.field.inaccuracy_reference = 3.0;
  return sc;
}

// Adds one tube of charge q from a to b (ray `ray`), times t1, t2.
inline void add_tube(Session& session, SpaceChargeState& sc, const Vec3& a, const Vec3& b, double q, int ray = 1,
                     double t1 = 0.0, double t2 = 1.0e-6) {
  TubeDepositContext c;
  c.ray = ray;
  std::array<double, 6> p1{a.x, a.y, a.z, 0.0, 0.0, 1.0e6};
  std::array<double, 6> p2{b.x, b.y, b.z, 0.0, 0.0, 1.0e6};
  double dq = q;
  DEPOSIT_CHARGE_TUBE(session, sc, c, dq, p1, p2, t1, t2, 0.0);
  sc.mesh.highest_cell = sc.run.tube_count;
}

// Points spread evenly over a disc of radius `radius` (a sunflower).
inline std::vector<std::array<double, 2>> disc_points(int n, double radius) {
  std::vector<std::array<double, 2>> p;
  const double golden = 2.399963229728653;
  for (int i = 0; i < n; ++i) {
    const double r = radius * std::sqrt((i + 0.5) / n);
    p.push_back({r * std::cos(i * golden), r * std::sin(i * golden)});
  }
  return p;
}

}  // namespace tyx::space_charge_testing
