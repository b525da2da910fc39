// The mouse of tyx2d's Graphics window (`DW_CALLBACK`): refit on a resize,
// the cursor position in world coordinates in the two status lines, the
// value of a shown field map at the nearest grid point and at the cursor,
// and the zoom by a dragged box or by right-button magnification; the Zoom
// and Nonzoom items.
//
// The platform's part (mouse position and buttons, the rubber-band
// rectangle, the area size) comes in a `MouseInput`; what the call-back
// changes goes out through the view context and the hooks of `ZoomContext`.
#pragma once

#include <array>
#include <functional>
#include <string>

#include "frame2d/plots/rz_view.hpp"

namespace tyx::plots2d {

// What DW_CALLBACK keeps between calls.
struct MouseState {
  int last_x = 0;
  int last_y = 0;  // pixel row counted upward from the bottom
  std::array<int, 4> selection{0, 0, 0, 0};  // two corners, rows from the top
  int selection_idle = 1;
  int marked_i = 0;
  int marked_j = 0;
  std::array<double, 4> marker{0.0, 0.0, 0.0, 0.0};  // z1, r1, z2, r2
  int first_marker = 1;
  int marker_picture = 0;  // the redraw the marker was drawn on (RzView::pictures)
  int zoom_armed = 0;
  int magnify_pending = 0;
  int mouse_disabled = 0;
};

// One event of the graphics region.
struct MouseInput {
  int resizing = 0;
  int area_width = 0;
  int area_height = 0;
  int x = 0;  // pixel column
  int y = 0;  // pixel row from the top
  int buttons = 0;  // 1 left, 2 right
  std::array<int, 4> selected_area{0, 0, 0, 0};  // the rubber band's corners (x1, y1, x2, y2)
};

struct ZoomContext {
  RzViewContext& view;
  MouseState& mouse;
  int& run_control;
  std::array<std::string, 2>& status_lines;  // line 1 the file line, line 2 the message line
  std::string file_name;  // the builder's file when it holds one, else the file to run
  std::function<void(int)> set_graphics_selection;
  std::function<void(const std::string& text, const std::string& caption)> message_box;
  std::function<void()> refresh_status;
};

// A number of the status lines: F11.4 when 1 <= |v| < 100, else 1P,E11.4.
std::string status_number(double v);
// Two coordinates in one format: F11.4 only when both lie in that range.
std::array<std::string, 2> status_coordinates(double r, double z);

int DW_CALLBACK(ZoomContext& ctx, const MouseInput& in);
int ZOOMA_CALLBACK(ZoomContext& ctx);
int ZOOMN_CALLBACK(ZoomContext& ctx);
int NONZOOM_CALLBACK(ZoomContext& ctx);

// Redraws the view when the platform reports a resize (`resizing` 1).
int USER_RESIZE(ZoomContext& ctx, int resizing);

void DISABLE_DW_CALLBACK(MouseState& mouse);
void ENABLE_DW_CALLBACK(MouseState& mouse);

}  // namespace tyx::plots2d
