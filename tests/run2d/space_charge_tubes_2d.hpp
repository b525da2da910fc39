// Tube records for the space-charge tests: a straight tube between two
// ends, with its length, direction and thickness as the deposit writes
// them (a tube of no length points along z); a ring band with the values
// the rotational kernels read as well, for the tubes' inaccuracy eps0.
#pragma once

#include <algorithm>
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

inline TubeRecord2d ring_band(double r1, double z1, double r2, double z2, double d, double eps0) {
  TubeRecord2d t = planar_tube(r1, z1, r2, z2, d);
  const double L = t(tube2d::length);
  const double rmax = std::max(r1, r2);
  const double rmean = 0.5 * (r1 + r2);
  const double ct = t(tube2d::cos_angle);
  t(tube2d::near_distance) = std::max(-std::log10(eps0) * rmax * 0.5, rmax);
  t(tube2d::ring_points) = std::max(static_cast<int>(0.01 - std::log10(eps0)) + 1, 2) + 0.1;
  t(tube2d::axial_moment) = (12.0 * rmean * rmean + (1.0 - 3.0 * ct * ct) * L * L) / 16.0;
  t(tube2d::cross_moment) = L * L * ct * t(tube2d::sin_angle) * rmean / 8.0;
  return t;
}

}  // namespace tyx::run2d::test_records
