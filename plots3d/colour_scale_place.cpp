#include "plots3d/colour_scale_place.hpp"

#include <algorithm>
#include <optional>

namespace tyx::plots3d {

gui::Point colour_scale_place(const gui::Gui& gui, gui::WindowId graphics, gui::WindowId frame_window, int area_width,
                              gui::Point scale_size, gui::Point offset) {
  const gui::Rect g = gui.geometry(graphics);
  const int right_of_graphics = g.x + std::max(g.width, area_width) + 1;
  int x = std::max(g.x + area_width + offset.x, right_of_graphics);
  int y = g.y + offset.y;
  if (const std::optional<gui::Point> frame = gui.frame_region_size(frame_window)) {
    // The frame region cuts off what lies past its edges: the scale moves
    // left, over the Graphics window's edge only as far as it must.
    if (x + scale_size.x > frame->x) x = std::max(frame->x - scale_size.x, 0);
    if (y + scale_size.y > frame->y) y = std::max(frame->y - scale_size.y, 0);
  }
  return {x, y};
}

void close_colour_scale(gui::Gui& gui, int& keep_open) {
  if (keep_open == 0) return;
  keep_open = 0;
  gui.update(keep_open);
}

}  // namespace tyx::plots3d
