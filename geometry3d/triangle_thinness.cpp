/*
 * Gets the area of a triangle from its side lengths alone, stops the run when that area is
 * negligible, and otherwise derives the aspect ratio and updates the caller's thinness sign.
 */
#include "geometry3d/triangle_thinness.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "common/fortran_format.hpp"
#include "common/message_lines.hpp"

namespace tyx {

ThinnessResult TEST_THINNESS(Session& session, std::span<const Vec3, 3> p, double& sign) {
  const double L1 = distance(p[0], p[1]);
  const double L2 = distance(p[1], p[2]);
  const double L3 = distance(p[2], p[0]);
  const double Lmax = std::max({L1, L2, L3});
  const double s = 0.5 * (L1 + L2 + L3);
  // Heron's formula; rounding can make the product of a flat triangle
  // slightly negative.
  const double A = std::sqrt(std::max(0.0, s * (s - L1) * (s - L2) * (s - L3)));

  // With two sides of 1 and a short base, s is about 1 and A half the base, so bases below about
  // 0.002 are refused. Coincident corners give 0 > 0, which only the equality test catches.
  if (0.001 * s * s > A || A == 0.0) {
    MessageLines lines;
    CLEAR_S(lines);
    std::string text =
        "A triangle has been found that is flat or nearly flat.\n"
        "Have you disabled the aspect ratio test,\n"
        "which is there for very good reasons.\n"
        "The corners have the following x,y,z values:";
    const fio::Format corner_format("(1P,E10.3,2E11.3)");
    for (const Vec3& c : p) {
      text += '\n';
      text += fio::write(corner_format, c.x, c.y, c.z);
    }
    write_message_everywhere(session, lines, text);
    STOP_MESSAGE2(session, lines);
  }

  ThinnessResult result;
  // Sides 3, 4, 5 give A = 6, h = 2.4 and a ratio of about 2.08.
  const double h = 2.0 * A / Lmax;
  result.ratio = Lmax / h;
  result.thin = (result.ratio > thin_triangle_ratio || sign < 0.0) ? 1 : 0;
  if (result.thin == 1) sign = -std::abs(sign);
  return result;
}

}  // namespace tyx
