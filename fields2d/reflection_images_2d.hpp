// The reflection images of a 2D segment sum, derived by the run driver from
// the two symmetry integers: s1 for the plane x = 0 (r = 0), s2 for z = 0;
// +1 symmetric, -1 anti-symmetric voltages, 0 plane not used. In rotational
// symmetry the axis is no plane of images (one image in r).
//
// Image (ix, iz), each 1 or 2, is the point (T(ix) x, T(iz) z) with
// T = (1, -1); its charges carry the sign S(1, ix) S(2, iz), and a field
// computed there is taken back with the component factors F(c, ix, iz).
#pragma once

#include <array>

namespace tyx::fields2d {

struct ReflectionImages2d {
  int n_x = 1;
  int n_z = 1;
  // S[p][k]: the charge sign of image k (0, 1) across plane p (0: x = 0, 1: z = 0).
  std::array<std::array<double, 2>, 2> S{{{1.0, 1.0}, {1.0, 1.0}}};
  std::array<double, 2> T{1.0, -1.0};
  // F[c][ix][iz] for the field components c (0: x or r, 1: z).
  std::array<std::array<std::array<double, 2>, 2>, 2> F{};
};

inline ReflectionImages2d reflection_images_2d(int s1, int s2, bool rotational) {
  ReflectionImages2d im;
  im.n_x = rotational || s1 == 0 ? 1 : 2;
  im.n_z = s2 == 0 ? 1 : 2;
  im.S[0][1] = s1;
  im.S[1][1] = s2;
  for (int c = 0; c < 2; ++c)
    for (int ix = 0; ix < 2; ++ix)
      for (int iz = 0; iz < 2; ++iz) {
        double f = im.S[0][ix] * im.S[1][iz];
        if ((c == 0 && ix == 1) || (c == 1 && iz == 1)) f = -f;
        im.F[c][ix][iz] = f;
      }
  return im;
}

}  // namespace tyx::fields2d
