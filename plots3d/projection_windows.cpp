/*
 * Carries the drawing calls of a run to the Graphics window or the print page through the caller's
 * context, which must outlive the object because it is held by reference. Without a drawing area
 * these calls return at once.
 */
#include "plots3d/projection_windows.hpp"

#include "plots3d/electrode_plot.hpp"

namespace tyx::plots3d {

bool ProjectionWindows::SELECT_WINDOW(int w) {
  GraphicsWindow& g = ctx_.plot.graphics;
  g.selected = w;
  return w >= 1 && w <= max_drawing_windows && g.window(w).defined != 0;
}

void ProjectionWindows::DRAW_LINE(double x1, double y1, double x2, double y2, int colour) {
  if (!ctx_.has_target()) return;
  ctx_.drawing().DRAW_LINE(x1, y1, x2, y2, colour);
}

void ProjectionWindows::SETUP3VIEW(const std::array<double, 6>& field_of_view) {
  if (!ctx_.has_target()) return;
  Drawing d = ctx_.drawing();
  plots3d::SETUP3VIEW(d, ctx_.view.view_projection, field_of_view);
  if (ctx_.plot.print_target == nullptr) ctx_.gui.show_region(graphics_region_id);
}

void ProjectionWindows::SEGPLOT(int n, int window, int draw) { plots3d::SEGPLOT(ctx_, n, window, draw); }

void SEGPLOT(const PlotContext& ctx, int n, int window, int draw) {
  if (!ctx.has_target()) return;
  // With draw at 0 or no segment table nothing is drawn, but the region is still shown unless a
  // page is being printed.
  if (draw != 0 && ctx.plot.run.segments != nullptr) {
    const ElectrodeView e = electrode_view(ctx);
    ctx.plot.solid_switch = e.solid;
    Drawing d = ctx.drawing();
    PLOT_ELECTRODE(d, e, window, n, ctx.plot.work);
  }
  if (ctx.plot.print_target == nullptr) ctx.gui.show_region(graphics_region_id);
}

}  // namespace tyx::plots3d
