// The three-point Gauss-Legendre rule of the ring and strip kernels and the
// field cap that goes with it, as the run driver sets them at the start of
// every run: nodes at fractions of a segment from its first end, their
// weights, and the cap C of a tangential field component (C / L).
#pragma once

#include <array>

namespace tyx::fields2d {

struct GaussThreePointTable {
  std::array<double, 3> nodes{0.112702, 0.5, 0.887298};
  std::array<double, 3> weights{0.277778, 0.444444, 0.277778};
  double field_cap = 10.0;
};

}  // namespace tyx::fields2d
