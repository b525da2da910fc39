/*
 * Redraws stored rays as line segments between consecutive points, in the one projection window
 * chosen or in all three when the fourth flag is 1, and supplies a vector length helper.
 */
#include "rays3d/ray_redraw.hpp"

#include <algorithm>
#include <cmath>

#include "rays3d/step_loop.hpp"

namespace tyx {

namespace {
struct Axes {
  int window, h, v;  // h, v: 0 x, 1 y, 2 z
};
}  // namespace

void PLOTTRAJECT(Session& session, DrawingWindows& drawing, const std::array<int, 4>& view_projection, int colour,
                 int ray_count, const RayStartData& store) {
  static const Axes zy{1, 2, 1}, xy{2, 0, 1}, zx{3, 2, 0};
  std::array<Axes, 3> windows{};
  int count = 0;
  if (view_projection[3] == 1) {
    windows = {zy, xy, zx};
    count = 3;
  } else if (view_projection[0] == 1) {
    windows[0] = zy, count = 1;
  } else if (view_projection[1] == 1) {
    windows[0] = xy, count = 1;
  } else if (view_projection[2] == 1) {
    windows[0] = zx, count = 1;
  }
  const int rays = std::min(ray_count, store.ray_count);
  // Points of all rays lie in one sequence. With last points 5 and 9, ray 2 starts at 6, so 5 and
  // 6 are never joined; a ray without points draws nothing.
  int first = 1;
  for (int i = 1; i <= rays; ++i) {
    const int last = store.last_point_of(i);
    for (int j = first + 1; j <= last; ++j) {
      for (int w = 0; w < count; ++w) {
        const Axes& a = windows[static_cast<std::size_t>(w)];
        if (!drawing.SELECT_WINDOW(a.window)) window_not_defined_stop(session);
        drawing.DRAW_LINE(store.value(j - 1, a.h + 1), store.value(j - 1, a.v + 1), store.value(j, a.h + 1),
                          store.value(j, a.v + 1), colour);
      }
    }
    first = last + 1;
  }
}

double VECTOR_LENGTH(const std::array<double, 3>& v) {
  // Squared sums up to 1.0e-20 are returned without taking the root.
  const double s = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
  return s > 1.0e-20 ? std::sqrt(s) : s;
}

}  // namespace tyx
