// Tube records for the space-charge tests: a straight tube between two
// ends, with its length, direction and thickness as the deposit writes
// them (a tube of no length points along z).
#pragma once

#include <cmath>

#include "run2d/space_charge_2d.hpp"

namespace tyx::run2d::test_records {

inline TubeRecord2d planar_tube(double x1, double z1, double x2, double z2, double d) {
  TubeRecord2d t;
  t(tube2d::first_end) = x1;
  t(tube2d::first_end + 1) = z1;
  t(tube2d::second_end) = x2;
  t(tube2d::second_end + 1) = z2;
  const double L = std::hypot(x2 - x1, z2 - z1);
  t(tube2d::length) = L;
  t(tube2d::sin_angle) = L > 0.0 ? (x2 - x1) / L : 0.0;
  t(tube2d::cos_angle) = L > 0.0 ? (z2 - z1) / L : 1.0;
  t(tube2d::thickness) = d;
  return t;
}

}  // namespace tyx::run2d::test_records
