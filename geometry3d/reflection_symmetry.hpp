// The reflection symmetries of a 3D electrode system.
//
// The electrode system may be mirror-symmetric in the planes x=0, y=0, z=0
// and x=y. For each plane the voltages are symmetric (+1), anti-symmetric (-1)
// or the plane is no plane of symmetry (0). The field, charge and ray routines
// sum the charges of the electrode system and of its mirror images; this
// record holds the image counts and signs they use. Set by the electrode
// reader from the first header line of the electrode section, or by the
// primary-segment reader from the processed data file.
#pragma once

#include <array>

namespace tyx {

// Plane numbers, 1-based as in the symmetry array: x=0, y=0, z=0, x=y.
namespace plane {
inline constexpr int x0 = 1;
inline constexpr int y0 = 2;
inline constexpr int z0 = 3;
inline constexpr int xy = 4;
}  // namespace plane

// The symmetry array handed to the electrode reader and the checks: elements
// 1 to 4 the plane values, 5 set when any of x=0, y=0, z=0 is in use, 6 to 8
// set when the x, y or z axis is a line where two symmetric planes meet.
// Stored 0-based: element k is at index k-1.
using SymmetryArray = std::array<int, 8>;

struct ReflectionSymmetry {
  static constexpr int plane_count = 4;

  // Per plane p = 1..4 (index p-1): 0, +1 or -1 as read.
  std::array<int, plane_count> plane_codes{};
  // Per plane: 1 when the plane is not in use, else 2.
  std::array<int, plane_count> image_count{1, 1, 1, 1};
  // Per plane p and image k = 1..2 (indices p-1, k-1): the factor on the
  // charge of image k; image 1 is the system itself (1.0).
  std::array<std::array<double, 2>, plane_count> image_sign{{{1.0, 0.0}, {1.0, 0.0}, {1.0, 0.0}, {1.0, 0.0}}};
  // Per image k: the factor on the coordinate normal to the plane.
  std::array<double, 2> image_factor{1.0, -1.0};
  // 1 when any of x=0, y=0, z=0 is a plane of symmetry.
  int reflection_present = 0;
  // -6 forced six-fold anti-symmetry, 6 forced six-fold symmetry, 0 none.
  int six_fold_code = 0;
  // Set only with a six-fold code: 2 pi and the sector angle 2 pi / 6 (rad).
  double full_turn = 0.0;
  double sector_angle = 0.0;

  // Sets the code, image count and image signs of plane p (0-based).
  void set_plane(int p, int code) {
    plane_codes[static_cast<std::size_t>(p)] = code;
    image_sign[static_cast<std::size_t>(p)][0] = 1.0;
    if (code == 0) {
      image_count[static_cast<std::size_t>(p)] = 1;
    } else {
      image_count[static_cast<std::size_t>(p)] = 2;
      image_sign[static_cast<std::size_t>(p)][1] = static_cast<double>(code);
    }
    reflection_present = (plane_codes[0] != 0 || plane_codes[1] != 0 || plane_codes[2] != 0) ? 1 : 0;
  }
};

}  // namespace tyx
