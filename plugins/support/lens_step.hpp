// Ideal thin lenses at planes z = z_k with third-order spherical and
// first-order chromatic aberration, shared by the lens build and the
// lens-and-collision build of deflex3.
//
// A ray whose step crosses a lens plane is moved to the plane; its slope m
// at radius r becomes m - r/f (the object two focal lengths before the lens
// is imaged two focal lengths behind it), the meridional angle a then gains
// the spherical term (1 - a^2) Cs a^3 / f and loses the chromatic term
// dE Cc a / f (dE the relative deviation of the kinetic energy from the
// lens's nominal energy E0, taken for an electron), and the speed is kept.
// At most one lens acts in a step: the first in the list whose plane the
// step crosses (z0 < z_k <= z1 or z1 <= z_k < z0).
#pragma once

#include <array>

#include "plugins/support/data_file.hpp"

namespace tyx::plugins {

struct LensTable {
  static constexpr int capacity = 9;
  int count = 0;
  // Lens k (0-based): plane (mm), focal length (mm), aberration
  // coefficients, nominal kinetic energy (eV).
  std::array<double, capacity> z{}, f{}, Cs{}, Cc{}, E0{};
};

// Reads the number of lenses L and five values per lens (z, f, Cs, Cc, E0)
// into the store (store[1] = L + 0.1, store[2 + 5i ..] the values of lens i)
// and from there into `lenses`. More than 9 lenses, a focal length of 0 or a
// nominal energy of 0 is an error of the data file.
void read_lens_table(DataFile& file, double* store, LensTable& lenses);

// What a lens made of the step: the point on the plane, the time there (ms)
// and the new velocity (m/s).
struct LensPassage {
  bool acted = false;
  double x = 0.0, y = 0.0, z = 0.0, t = 0.0;
  std::array<double, 3> v{};
};

// The lens step for the ray at the start of the step (`ray_data`: x, y, z,
// vx, vy, vz, E, V, t, ...) and at its end (`step_end`). A ray that meets a
// lens plane without any velocity along z cannot be deflected: an error.
LensPassage lens_passage(const LensTable& lenses, const double* ray_data, const double* step_end);

}  // namespace tyx::plugins
