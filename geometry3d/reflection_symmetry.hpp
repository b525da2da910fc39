// The reflection planes of the electrode system: x = 0, y = 0, z = 0 and
// x = y, each either not a plane of reflection (code 0) or one with
// symmetric (+1) or anti-symmetric (-1) voltages, and the forced six-fold
// symmetry about the z axis.
//
// The potential and field routines sum over the images of every segment:
// for plane p there are `image_count[p]` images (1, or 2 when p reflects),
// the first with the sign 1.0, the second with the plane's code as its sign.
#pragma once

#include <array>

#include "common/constants.hpp"

namespace tyx {

struct ReflectionSymmetry {
  // Planes in the order x=0, y=0, z=0, x=y.
  static constexpr int plane_count = 4;

  std::array<int, plane_count> plane_codes{};  // 0, +1 or -1
  std::array<int, plane_count> image_count{1, 1, 1, 1};
  // image_sign[p][0] is the sign of the segment itself, [1] that of its image.
  std::array<std::array<double, 2>, plane_count> image_sign{{{1.0, 1.0}, {1.0, 1.0}, {1.0, 1.0}, {1.0, 1.0}}};
  // Multipliers of the reflected coordinate: itself, then its image.
  std::array<double, 2> coordinate_multiplier{1.0, -1.0};
  int six_fold_code = 0;  // 0 none, -6 forced anti-symmetry (h), +6 forced symmetry (H)
  double sector_angle = two_pi / 6.0;  // radians, the sector of the six-fold symmetry

  // Sets the image counts and signs of plane p (0-based) from its code.
  void set_plane(int p, int code) {
    plane_codes[p] = code;
    image_sign[p][0] = 1.0;
    if (code == 0) {
      image_count[p] = 1;
    } else {
      image_count[p] = 2;
      image_sign[p][1] = code;
    }
  }
};

}  // namespace tyx
