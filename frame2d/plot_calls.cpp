#include "frame2d/plot_calls.hpp"

#include <algorithm>

#include "frame2d/tyx2d_state.hpp"
#include "frame3d/frame_core_records.hpp"

namespace tyx::frame2d {

namespace {

constexpr int wait_cursor = 2;

void clear_drawing_area(Tyx2dState& s) {
  if (s.gui.has_region(graphics_region_id_2d)) {
    s.gui.canvas(graphics_region_id_2d).clear();
    s.gui.show_region(graphics_region_id_2d);
  }
}

}  // namespace

// Stand-in: the working colours stay at their start values.
void LOAD_PALETTE(Tyx2dState&) {}

// Stand-in: the view's frame is not drawn yet.
void SETUPVIEW(Tyx2dState& s) { clear_drawing_area(s); }

// Stand-in: the segments are not drawn yet.
void SEGPLOT(Tyx2dState&) {}

// Stand-in: clears the drawing area and counts the picture.
void PLOT2D_SUB(Tyx2dState& s) {
  CURSORWAIT(s);
  SETUPVIEW(s);
  SEGPLOT(s);
  ++s.view.redraws;
  CURSORNORMAL(s);
}

// Stand-in: events are ignored while the mouse is off; the cursor read-out
// and the zoom are not built yet.
int DW_CALLBACK(Tyx2dState& s, const gui::RegionEvent&) {
  if (s.view.mouse_disabled != 0 || s.session.flags.run_control == -1) return 1;
  return 1;
}

// Stand-in of the Nonzoom command: the view becomes full_view.
int NONZOOM_CALLBACK(Tyx2dState& s) {
  const std::array<double, 4>& f = s.view.full_view;
  s.view.view_min = {f[1], f[0]};
  s.view.view_max = {f[3], f[2]};
  PLOT2D_SUB(s);
  return 1;
}

// Stand-in: the extent of the segment ends.
void LIMITS(Tyx2dState& s, int segment_count, const std::array<int, 2>& mirror, double& r_min, double& r_max,
            double& z_min, double& z_max) {
  namespace el = geometry2d::el;
  r_min = z_min = 1.0e30;
  r_max = z_max = -1.0e30;
  const int n = std::min(segment_count, static_cast<int>(s.run_records.electrodes.segments.records.size()));
  for (int i = 1; i <= n; ++i) {
    const geometry2d::SegmentRecord& rec = s.run_records.electrodes.segments[i];
    for (const int end : {el::first_end, el::second_end}) {
      r_min = std::min(r_min, rec(end));
      r_max = std::max(r_max, rec(end));
      z_min = std::min(z_min, rec(end + 1));
      z_max = std::max(z_max, rec(end + 1));
    }
  }
  if (n == 0) r_min = z_min = r_max = z_max = 0.0;
  if (mirror[0] != 0) r_min = std::min(r_min, -r_max);
  if (mirror[1] != 0) z_min = std::min(z_min, -z_max);
}

void DISABLE_DW_CALLBACK(Tyx2dState& s) { s.view.mouse_disabled = 1; }
void ENABLE_DW_CALLBACK(Tyx2dState& s) { s.view.mouse_disabled = 0; }

void CURSORWAIT(Tyx2dState& s) {
  s.windows.cursor = wait_cursor;
  s.gui.update(s.windows.cursor);
}

void CURSORNORMAL(Tyx2dState& s) {
  s.windows.cursor = frame3d::arrow_cursor;
  s.gui.update(s.windows.cursor);
}

}  // namespace tyx::frame2d
