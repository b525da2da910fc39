// Reflection symmetry of the electrode system, as the potential and field
// routines read it, and the list of reflection images of a point.
//
// Planes, in this order everywhere: x=0, y=0, z=0 and x=y. Each plane gives
// one image (not a plane of symmetry) or two; the second image of x=0, y=0 or
// z=0 negates that coordinate, the second image of x=y exchanges x and y after
// the other three reflections. The second image carries the voltage sign of
// the plane: +1 for symmetric voltages, -1 for anti-symmetric voltages. A
// six-fold (hexagonal) system is folded into its central sector of 2 pi / 6.
#pragma once

#include <array>

#include "common/constants.hpp"
#include "common/vec3.hpp"

namespace tyx {

// The four symmetry integers s(1..4) passed with every potential and field
// request: +1 symmetric, -1 anti-symmetric voltages, 0 plane not used.
using SymmetryIntegers = std::array<int, 4>;

struct ReflectionSymmetry {
  // Image count of each plane: 1 when its code is 0, else 2.
  std::array<int, 4> image_count{1, 1, 1, 1};
  // Voltage sign S(p) of the second image of each plane (the first image has
  // sign 1).
  std::array<double, 4> second_image_sign{1.0, 1.0, 1.0, 1.0};
  // Coordinate multipliers of the first and second image.
  static constexpr std::array<double, 2> multiplier{1.0, -1.0};
  // Six-fold code: 0 none, +6 all six sectors alike, -6 alternate sectors
  // anti-symmetric about the potential on the axis.
  int six_fold = 0;
  double sector_angle = two_pi / 6.0;
  // The run driver's copy of the four plane codes.
  std::array<int, 4> plane_codes{0, 0, 0, 0};

  // The record for the plane codes (+1, -1 or 0 each) and six-fold code.
  static ReflectionSymmetry from_plane_codes(const std::array<int, 4>& codes, int six_fold_code = 0) {
    ReflectionSymmetry r;
    for (int p = 0; p < 4; ++p) {
      r.image_count[p] = codes[p] == 0 ? 1 : 2;
      r.second_image_sign[p] = codes[p] == 0 ? 1.0 : static_cast<double>(codes[p]);
    }
    r.six_fold = six_fold_code;
    r.plane_codes = codes;
    return r;
  }
};

// One reflection image: where a point goes and how a potential or a field
// computed at the image point is taken back to the point.
struct ReflectionImage {
  std::array<double, 3> multiplier{1.0, 1.0, 1.0};  // applied to x, y, z first
  bool exchange_xy = false;                          // then x and y exchanged
  bool identity = true;
  // Product of the four voltage signs of this image.
  double voltage_sign = 1.0;
  // A field at the image point becomes, at the point: first (Ey, Ex, Ez)
  // when exchange_xy, then each component times field_sign.
  std::array<double, 3> field_sign{1.0, 1.0, 1.0};
  // A direction (geometric vector) is taken back by the same exchange and
  // the coordinate multipliers alone, without voltage signs.

  Vec3 point(const Vec3& p) const {
    Vec3 q{multiplier[0] * p.x, multiplier[1] * p.y, multiplier[2] * p.z};
    if (exchange_xy) return {q.y, q.x, q.z};
    return q;
  }
  Vec3 field_back(const Vec3& e) const {
    const Vec3 f = exchange_xy ? Vec3{e.y, e.x, e.z} : e;
    return {field_sign[0] * f.x, field_sign[1] * f.y, field_sign[2] * f.z};
  }
  Vec3 direction_back(const Vec3& d) const {
    const Vec3 f = exchange_xy ? Vec3{d.y, d.x, d.z} : d;
    return {multiplier[0] * f.x, multiplier[1] * f.y, multiplier[2] * f.z};
  }
};

// All images of a point, the x=0 plane outermost and x=y innermost; the
// identity image comes first.
struct ReflectionImages {
  std::array<ReflectionImage, 16> image{};
  int count = 0;

  explicit ReflectionImages(const ReflectionSymmetry& sym) {
    const auto& M = ReflectionSymmetry::multiplier;
    for (int i = 0; i < sym.image_count[0]; ++i)
      for (int j = 0; j < sym.image_count[1]; ++j)
        for (int l = 0; l < sym.image_count[2]; ++l)
          for (int k = 0; k < sym.image_count[3]; ++k) {
            ReflectionImage im;
            im.multiplier = {M[i], M[j], M[l]};
            im.exchange_xy = k == 1;
            im.identity = i == 0 && j == 0 && l == 0 && k == 0;
            const double S1 = i == 1 ? sym.second_image_sign[0] : 1.0;
            const double S2 = j == 1 ? sym.second_image_sign[1] : 1.0;
            const double S3 = l == 1 ? sym.second_image_sign[2] : 1.0;
            const double S4 = k == 1 ? sym.second_image_sign[3] : 1.0;
            im.voltage_sign = S1 * S2 * S3 * S4;
            // The x=y exchange multiplies all three components by S(4); the
            // reflection in a coordinate plane multiplies the normal
            // component by -S and the other two by S.
            std::array<double, 3> f{S4, S4, S4};
            if (i == 1) { f[0] *= -S1; f[1] *= S1; f[2] *= S1; }
            if (j == 1) { f[0] *= S2; f[1] *= -S2; f[2] *= S2; }
            if (l == 1) { f[0] *= S3; f[1] *= S3; f[2] *= -S3; }
            im.field_sign = f;
            image[static_cast<std::size_t>(count++)] = im;
          }
  }
};

}  // namespace tyx
