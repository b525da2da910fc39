// The reflection images of a point, as the potential and field routines
// sum them, and the symmetry integers passed with every request.
//
// Planes, in this order everywhere: x=0, y=0, z=0 and x=y. Each plane gives
// one image (not a plane of symmetry) or two; the second image of x=0, y=0 or
// z=0 negates that coordinate, the second image of x=y exchanges x and y after
// the other three reflections. The second image carries the voltage sign of
// the plane: +1 for symmetric voltages, -1 for anti-symmetric voltages.
#pragma once

#include <array>

#include "common/vec3.hpp"
#include "geometry3d/reflection_symmetry.hpp"

namespace tyx {

// The four symmetry integers s(1..4) passed with every potential and field
// request: +1 symmetric, -1 anti-symmetric voltages, 0 plane not used.
using SymmetryIntegers = std::array<int, 4>;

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

  Vec3 point(const Vec3& p) const {
    const Vec3 q{multiplier[0] * p.x, multiplier[1] * p.y, multiplier[2] * p.z};
    if (exchange_xy) return {q.y, q.x, q.z};
    return q;
  }
  Vec3 field_back(const Vec3& e) const {
    const Vec3 f = exchange_xy ? Vec3{e.y, e.x, e.z} : e;
    return {field_sign[0] * f.x, field_sign[1] * f.y, field_sign[2] * f.z};
  }
  // A direction (a geometric vector) is taken back by the exchange and the
  // coordinate multipliers alone, without voltage signs.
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
    const auto& M = sym.image_factor;
    const auto sign = [&](int p, int k) { return sym.image_sign[static_cast<std::size_t>(p)][static_cast<std::size_t>(k)]; };
    for (int i = 0; i < sym.image_count[0]; ++i)
      for (int j = 0; j < sym.image_count[1]; ++j)
        for (int l = 0; l < sym.image_count[2]; ++l)
          for (int k = 0; k < sym.image_count[3]; ++k) {
            ReflectionImage im;
            im.multiplier = {M[static_cast<std::size_t>(i)], M[static_cast<std::size_t>(j)], M[static_cast<std::size_t>(l)]};
            im.exchange_xy = k == 1;
            im.identity = i == 0 && j == 0 && l == 0 && k == 0;
            const double S1 = sign(0, i), S2 = sign(1, j), S3 = sign(2, l), S4 = sign(3, k);
            im.voltage_sign = S1 * S2 * S3 * S4;
            // Image 2 of x=y multiplies all three components by S(4) (after
            // the exchange); image 2 of a coordinate plane multiplies the
            // normal component by -S and the other two by S.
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
