/*
 * Turns mouse and resize events on the Graphics window into new view limits and a redraw.
 * DW_CALLBACK() takes the events and, by the flags in GuiState, passes them to the cursor
 * read-out, the box zoom or the magnifier. Both zooms put the chosen limits in v.current, copy
 * them to v.saved as the zoom base, and let widen_from_zoom_base() derive v.current from that base
 * before PLOT2D_SUB() draws. The flags zoom_armed, magnify and zoom_idle carry a zoom from button
 * press to release.
 */
#include "plots3d/mouse_zoom.hpp"

#include <cmath>
#include <cstdlib>

#include "common/fortran_format.hpp"
#include "plots3d/electrode_plot.hpp"
#include "plots3d/final_view.hpp"
#include "plots3d/view_menus.hpp"

namespace tyx::plots3d {

namespace {

constexpr int left_button = 1;
constexpr int right_button = 2;

void warning(const PlotContext& ctx, const std::string& text) {
  gui::Description d;
  d.caption("Warning");
  d.text(text).new_line();
  d.centre().button("OK", {}, {.width = 9, .is_default = true});
  ctx.gui.run_modal(std::move(d));
}

std::array<double, 3> mins(const Box3& b) { return {b.min(1), b.min(2), b.min(3)}; }
std::array<double, 3> maxs(const Box3& b) { return {b.max(1), b.max(2), b.max(3)}; }

// The view limits become the zoom base widened for equal scales.
void widen_from_zoom_base(const PlotContext& ctx) {
  // Starts from v.saved and not from v.current, so repeated resizes do not widen an already
  // widened view.
  ViewState& v = ctx.view;
  const ViewAxes axes = axes_of_view(v.view_axes[3]);
  std::array<double, 3> lo{};
  std::array<double, 3> hi{};
  int width = 0;
  int height = 0;
  const gui::Canvas& area = ctx.target();
  ASPECT_RATIO(lo, hi, mins(v.saved), maxs(v.saved), axes.h, axes.v, width, height, area.width(), area.height(),
               ctx.gui.screen_size().height, ctx.plot.view.equal_scales);
  for (int a = 1; a <= 3; ++a) {
    v.current.min(a) = lo[static_cast<std::size_t>(a - 1)];
    v.current.max(a) = hi[static_cast<std::size_t>(a - 1)];
  }
}

void read_out(const PlotContext& ctx, double wx, double wy) {
  if (ctx.map_readout && ctx.map_readout(wx, wy)) return;
  const ViewAxes axes = axes_of_view(ctx.view.view_axes[3]);
  std::array<double, 3> point{0.0, 0.0, 0.0};
  point[static_cast<std::size_t>(axes.h - 1)] = wx;
  point[static_cast<std::size_t>(axes.v - 1)] = wy;
  point[static_cast<std::size_t>(axes.depth - 1)] = ctx.plot.depth_coordinate;
  const char* const letters = "XYZ";
  std::string file = ctx.shown_file ? ctx.shown_file() : std::string();
  // The 20 characters of fixed text and axis letters plus these 60 fill the 80 of a status line.
  file.resize(60, ' ');
  ctx.set_status(1, std::string("2D view: ") + letters[axes.h - 1] + letters[axes.v - 1] + "   File: " + file);
  ctx.set_status(2, "Cursor x=" + long_form(point[0]) + ", y=" + long_form(point[1]) + ", z=" + long_form(point[2]));
}

void box_zoom(const PlotContext& ctx) {
  ViewState& v = ctx.view;
  const std::optional<gui::Selection> s = ctx.gui.selected_area(graphics_region_id);
  // A side must span more than 2 pixels: x from 100 to 102 is refused, 100 to 103 is taken.
  if (!s || std::abs(s->x1 - s->x2) <= 2 || std::abs(s->y1 - s->y2) <= 2) {
    warning(ctx, "Zoom box too small.");
  } else {
    ctx.gui.set_selection_mode(graphics_region_id, false);
    const ViewAxes axes = axes_of_view(v.view_axes[3]);
    Drawing d = ctx.drawing();
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    d.AXIS_COORD(s->x1, s->y1, x1, y1);
    d.AXIS_COORD(s->x2, s->y2, x2, y2);
    const double whole_h = v.saved_full.max(axes.h) - v.saved_full.min(axes.h);
    const double whole_v = v.saved_full.max(axes.v) - v.saved_full.min(axes.v);
    // For a whole view 200 mm wide the box must be wider than 2e-6 mm; a smaller one leaves
    // v.current untouched here.
    if (std::fabs(x2 - x1) > 1e-8 * std::fabs(whole_h) && std::fabs(y2 - y1) > 1e-8 * std::fabs(whole_v)) {
      v.current.min(axes.h) = std::min(x1, x2);
      v.current.max(axes.h) = std::max(x1, x2);
      v.current.min(axes.v) = std::min(y1, y2);
      v.current.max(axes.v) = std::max(y1, y2);
    } else {
      warning(ctx, "Maximum zooming limit reached.");
    }
    for (int a : {axes.h, axes.v}) {
      if (v.current.min(a) > v.current.max(a)) std::swap(v.current.min(a), v.current.max(a));
    }
    v.saved = v.current;
    widen_from_zoom_base(ctx);
    PLOT2D_SUB(ctx);
  }
  ctx.set_status(2, "");
  // Reached after a refused box too, so each try needs a Zoom item chosen anew.
  ctx.plot.view.zoom_idle = 1;
  ctx.plot.view.zoom_armed = 0;
}

void magnify(const PlotContext& ctx, int mx, int my) {
  ViewState& v = ctx.view;
  ctx.gui.set_selection_mode(graphics_region_id, false);
  const ViewAxes axes = axes_of_view(v.view_axes[3]);
  Drawing d = ctx.drawing();
  // A quarter of the area on each side of the click makes a box half as wide and high: in an area
  // 800 wide, a click at 400 gives 200 to 600. Adding h4 gives the lower limit, since pixel rows
  // count downwards.
  const int w4 = ctx.plot.graphics.area_width / 4;
  const int h4 = ctx.plot.graphics.area_height / 4;
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  d.AXIS_COORD(mx - w4, my + h4, x1, y1);
  d.AXIS_COORD(mx + w4, my - h4, x2, y2);
  v.current.min(axes.h) = x1;
  v.current.max(axes.h) = x2;
  v.current.min(axes.v) = y1;
  v.current.max(axes.v) = y2;
  v.saved = v.current;
  widen_from_zoom_base(ctx);
  PLOT2D_SUB(ctx);
  ctx.set_status(2, "RH button for more magnification, LH for coordinates or contours or new zoom");
  // zoom_armed and magnify stay set, so the next right click magnifies again; zoom_idle = 1 keeps
  // mere movement from doing so.
  ctx.plot.view.zoom_idle = 1;
}

}  // namespace

std::string long_form(double v) {
  static const fio::Format fixed("(F11.4)");
  static const fio::Format exponent("(1P,E11.4)");
  // The sign plays no part in the choice: 12.5 is written fixed, while 0, -0.5 and 100 take the
  // exponent form.
  const double a = std::fabs(v);
  return fio::write(a >= 1.0 && a < 100.0 ? fixed : exponent, v);
}

void fit_view_to_area(const PlotContext& ctx) {
  if (ctx.has_target()) widen_from_zoom_base(ctx);
}

int DW_CALLBACK(const PlotContext& ctx, const gui::RegionEvent& event) {
  PlotState& plot = ctx.plot;
  const int mode = ctx.menu.display_mode;
  if (event.kind == gui::RegionEvent::Kind::resize) {
    if (mode == 2 || mode == 3) {
      fit_view_to_area(ctx);
      plot.graphics.area_width = event.width;
      plot.graphics.area_height = event.height;
      DISABLE_CONTOURS(plot);
      if (mode == 2) {
        PLOT2D_SUB(ctx);
      } else if (ctx.redraw_3d) {
        ctx.redraw_3d(Redraw3D::lists_only);
      }
    }
    return 1;
  }
  if (plot.graphics.mouse_callback_off != 0 || mode != 2 || !ctx.has_target()) return 1;
  GuiState& g = plot.view;
  const int mx = event.x + 1;
  const int my = event.y + 1;
  const int flags = event.buttons;
  if (g.zoom_armed == 0) {
    double wx = 0.0;
    double wy = 0.0;
    ctx.drawing().AXIS_COORD(mx, my, wx, wy);
    read_out(ctx, wx, wy);
    return 1;
  }
  // A press only sets the flags; the zoom is done at the release, when flags is 0 and zoom_idle
  // still 0.
  if (flags == right_button) {
    g.zoom_idle = 0;
    g.magnify = 1;
  } else if (flags == left_button) {
    // A left press during magnifying ends the zoom instead of starting a box, and the read-out
    // resumes with the next event.
    if (g.magnify != 0) {
      g.magnify = 0;
      g.zoom_idle = 1;
      g.zoom_armed = 0;
    } else {
      g.zoom_idle = 0;
    }
  } else if (flags == 0 && g.zoom_idle == 0) {
    if (g.magnify == 0) {
      box_zoom(ctx);
    } else {
      magnify(ctx, mx, my);
    }
  }
  ctx.gui.update(ctx.status_lines[0]);
  ctx.gui.update(ctx.status_lines[1]);
  return 1;
}

}  // namespace tyx::plots3d
