// Stretching and clipping of primary segments (see the header).
#include "geometry3d/stretching_and_clipping.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "common/fortran_format.hpp"
#include "common/message_lines.hpp"
#include "common/whole_numbers.hpp"

namespace tyx {

namespace {

// A side counts as not perpendicular to the stretching direction when its
// component along it exceeds this fraction of the side's length.
constexpr double perpendicular_tolerance = 1e-4;

bool not_perpendicular(const Vec3& side, const Vec3& d) {
  return std::fabs(dot(side, d)) > perpendicular_tolerance * norm(side);
}

[[noreturn]] void rectangle_cannot_be_stretched(Session& session, const std::array<Vec3, 4>& c, const Vec3& d) {
  std::string text =
      "A rectangular segment cannot be stretched if none of\n"
      "its sides is perpendicular to the stretching direction.\n"
      "(Otherwise the angles would not be 90 degrees).\n"
      "The corners of the rectangle are at x,y,z=\n";
  for (const Vec3& p : c) text += fio::write("(1P,3E11.3)", p.x, p.y, p.z) + "\n";
  text += "and the stretching direction has x,y,z components=\n";
  text += fio::write("(1P,3E11.3)", d.x, d.y, d.z);
  // This message goes to the information box and the error box only.
  MessageLines lines;
  CLEAR_S(lines);
  if (session.units.is_open(channel::info_box)) session.units.write(channel::info_box, text);
  lines.set_records(1, text);
  STOP_MESSAGE2(session, lines);
}

}  // namespace

void STRETCH_SEGMENT(Session& session, const StretchRecord& stretch, int corner_count, std::array<Vec3, 4>& c) {
  const Vec3& d = stretch.stretch_axis;
  const Vec3& M = stretch.stretch_mid_point;
  const double f = stretch.stretch_factor;
  if (corner_count == 4) {
    const int oblique_sides = (not_perpendicular(c[1] - c[0], d) ? 1 : 0) + (not_perpendicular(c[2] - c[1], d) ? 1 : 0);
    if (oblique_sides == 2) rectangle_cannot_be_stretched(session, c, d);
  }
  for (int k = 0; k < corner_count; ++k) {
    const Vec3 w = c[k] - M;
    const double h = dot(w, d);
    const Vec3 w_perp = w - h * d;
    c[k] = M + w_perp + f * (w - w_perp);
  }
}

void LOOK_FOR_CLIPPING(int& keep, int corner_count, const std::array<Vec3, 4>& corners,
                       const std::array<int, 4>& plane_codes, const ClipTable& clip_table) {
  // The image of the segment in the sector that the reflections keep.
  std::array<Vec3, 4> c = corners;
  for (int k = 0; k < corner_count; ++k) {
    Vec3& p = c[k];
    for (int i = 0; i < 3; ++i)
      if (plane_codes[i] != 0) p[i] = std::fabs(p[i]);
    if (plane_codes[3] != 0 && p.x < p.y) std::swap(p.x, p.y);
  }
  const int n = std::clamp(whole(clip_table[0](clip::count)), 0, ClipTable::max_planes);
  for (int i = 1; i <= n; ++i) {
    const ClipRecord& plane = clip_table[i];
    const double s = plane(clip::sense);
    for (int k = 0; k < corner_count; ++k) {
      const Vec3& p = c[k];
      const double v = plane(clip::a) * p.x + plane(clip::b) * p.y + plane(clip::c) * p.z - plane(clip::d);
      if ((s < 0.0 && v < 0.0) || (s > 0.0 && v > 0.0)) {
        keep = 0;
        return;
      }
    }
  }
}

}  // namespace tyx
