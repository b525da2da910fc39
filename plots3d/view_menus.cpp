/*
 * Changes the menu checks, projection axes, zoom state or light position held in the context and
 * then redraws. Projection choices go through NONZOOM_CALLBACK(), which resets the limits to the
 * whole view; the toggles and the light dialog redraw the 2D or the 3D view, whichever menu.two_d
 * says is showing. The Zoom items only arm the flags that DW_CALLBACK() acts on later.
 */
#include "plots3d/view_menus.hpp"

#include "plots3d/final_view.hpp"
#include "plots3d/mouse_zoom.hpp"

namespace tyx::plots3d {

namespace {

int choose_axes(const PlotContext& ctx, int code) {
  ViewMenuStates& m = ctx.menu;
  m.check_zy = code == 1 ? 1 : 0;
  m.check_xy = code == 2 ? 1 : 0;
  m.check_zx = code == 3 ? 1 : 0;
  // Row code - 1 holds the axis numbers across, up and along the line of sight, then the code that
  // axes_of_view() is given: ZY is 3, 2, 1 and code 1. A code outside 1 to 3 would index past the
  // table.
  static constexpr std::array<std::array<int, 4>, 3> axes{{{3, 2, 1, 1}, {1, 2, 3, 2}, {3, 1, 2, 3}}};
  ctx.view.view_axes = axes[static_cast<std::size_t>(code - 1)];
  ctx.gui.refresh();
  // Runs after view_axes is set, because the fit and the redraw read it.
  NONZOOM_CALLBACK(ctx);
  ctx.plot.view.zoom_armed = 0;
  return 1;
}

// Segments: 1 becomes 0, anything else 1; the other toggles: anything but 0
// becomes 0, 0 becomes 1.
int toggle(const PlotContext& ctx, int& state, bool segments, Redraw3D redraw) {
  // A state of 2 thus becomes 1 for Segments but 0 for the other toggles.
  const bool on = segments ? state == 1 : state != 0;
  state = on ? 0 : 1;
  if (ctx.menu.two_d == 0) {
    PLOT2D_SUB(ctx);
  } else if (ctx.redraw_3d) {
    ctx.redraw_3d(redraw);
  }
  return 1;
}

int arm_zoom(const PlotContext& ctx, int equal_scales) {
  ctx.set_status(2, "Use LH mouse button to select zoom area, RH button to magnify.");
  ctx.gui.set_selection_mode(graphics_region_id, true);
  ctx.plot.view.zoom_armed = 1;
  DISABLE_CONTOURS(ctx.plot);
  // Takes effect when the finished zoom is fitted to the area, not now.
  ctx.plot.view.equal_scales = equal_scales;
  return 1;
}

}  // namespace

void DISABLE_CONTOURS(PlotState& plot) {
  plot.map_ready = 0;
  plot.plot_code = "  ";
}

int ZY_CALLBACK(const PlotContext& ctx) { return choose_axes(ctx, 1); }
int XY_CALLBACK(const PlotContext& ctx) { return choose_axes(ctx, 2); }
int ZX_CALLBACK(const PlotContext& ctx) { return choose_axes(ctx, 3); }

int SEG_CALLBACK(const PlotContext& ctx) {
  return toggle(ctx, ctx.menu.segments, true, Redraw3D::render_then_lists);
}
int TRAJ_CALLBACK(const PlotContext& ctx) { return toggle(ctx, ctx.menu.rays, false, Redraw3D::render_then_lists); }
int SPECIAL_CALLBACK(const PlotContext& ctx) {
  return toggle(ctx, ctx.menu.test_plane, false, Redraw3D::render_then_lists);
}
int AXES_CALLBACK(const PlotContext& ctx) { return toggle(ctx, ctx.menu.axes, false, Redraw3D::rebuild_and_render); }
int TIME_MARKER_CALLBACK(const PlotContext& ctx) {
  return toggle(ctx, ctx.menu.time_markers, false, Redraw3D::lists_only);
}
int FILL_CALLBACK(const PlotContext& ctx) { return toggle(ctx, ctx.menu.solid, false, Redraw3D::render_only); }
int FILL_CONSTANT(const PlotContext& ctx) { return toggle(ctx, ctx.menu.illumination, false, Redraw3D::lists_only); }

int ZOOMA_CALLBACK(const PlotContext& ctx) { return arm_zoom(ctx, 1); }
int ZOOMN_CALLBACK(const PlotContext& ctx) { return arm_zoom(ctx, 0); }

int NONZOOM_CALLBACK(const PlotContext& ctx) {
  ViewState& v = ctx.view;
  v.current = v.saved_full;
  // The fit below starts from saved, so it must be reset first; current alone would be overwritten
  // from the old zoom.
  v.saved = v.saved_full;
  ctx.plot.view.equal_scales = 1;
  fit_view_to_area(ctx);
  DISABLE_CONTOURS(ctx.plot);
  PLOT2D_SUB(ctx);
  ctx.set_status(2, "");
  ctx.plot.view.magnify = 0;
  return 1;
}

int LLUM_CALLBACK(const PlotContext& ctx) {
  std::array<double, 3>& light = ctx.plot.view.light;
  const std::array<double, 3> kept = light;
  gui::Description d;
  d.caption("Point light source");
  d.text(std::string("These coordinates give the direction ") + "of the light source.").new_line();
  d.text("Please place them ouside the field of view.").new_line();
  d.text("X:").real_field(light[0]).new_line();
  d.text("Y:").real_field(light[1]).new_line();
  d.text("Z:").real_field(light[2]).new_line();
  d.button("OK", {}, {.is_default = true}).button("Cancel");
  const int code = ctx.gui.run_modal(std::move(d));
  // The dialog is handed light itself, so anything but OK puts the earlier position back; the
  // redraw follows either way.
  if (code != 1) light = kept;  // Cancel, Escape or the close box
  if (ctx.menu.two_d == 0) {
    PLOT2D_SUB(ctx);
  } else if (ctx.redraw_3d) {
    ctx.redraw_3d(Redraw3D::relight);
  }
  return 1;
}

}  // namespace tyx::plots3d
