/*
 * Paints a field map in two passes steered by the two-character plot code, whose first letter
 * gives the quantity and whose second gives the display. At stage 1 draw_map_layer sets the
 * palette and fills the colour cells; at any other stage it adds contour lines or arrows and opens
 * the colour-scale window. Cells and scale take their colour numbers from the same range above
 * contour_start, so the palette has to be set before the scale is filled.
 */
#include "maps3d/map_layers.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

#include "plots3d/colour_scale_place.hpp"
#include "plots3d/electrode_plot.hpp"
#include "view3d/colour_ramps.hpp"

namespace tyx::maps3d {

namespace {

// The size follows the target's drawing area, so the scale bands together are about as high as the
// map. With no levels the window still opens, but its region is only cleared.
void open_colour_scale(const plots3d::PlotContext& ctx, const ContourGrid& grid) {
  plots3d::PlotState& plot = ctx.plot;
  const gui::Canvas& area = ctx.target();
  const int w = area.width() / 2 + colour_scale_beyond.x;
  const int h = area.height() + colour_scale_beyond.y;
  gui::Gui& g = ctx.gui;
  plot.colour_scale_open = -1;
  gui::Description d;
  d.caption("Color scale (right-click below to copy)");
  if (g.is_open(plot.graphics_window)) {
    // With its frame, taken as the Graphics window's.
    const gui::Point frame_of = g.decoration_size(plot.graphics_window);
    const gui::Point framed{w + frame_of.x, h + frame_of.y};
    const gui::Point at =
        plots3d::colour_scale_place(g, plot.graphics_window, plot.frame_window, area.width(), framed, colour_scale_offset);
    d.attach_to(plot.frame_window).position(at.x, at.y);
  } else {
    d.position(area.width() + 90, 53);
  }
  // The call-back holds the Gui by reference, so the Gui has to outlive this window.
  d.keep_open(plot.colour_scale_open)
      .graphics_region(colour_scale_region_id, w, h,
                       {.on_event = [&g](const gui::RegionEvent& e) { return CONTOUR_SCALE_CALLBACK(g, e); }});
  g.open(std::move(d));
  if (!g.has_region(colour_scale_region_id)) return;
  gui::Canvas& c = g.canvas(colour_scale_region_id);
  c.clear();
  const int levels = grid.contour_count;
  if (levels < 1) return;
  // Whole pixels only: a height of 600 with 20 levels gives bands of 30. The last one ends at y =
  // 612, inside the region's 650.
  const int hb = area.height() / levels;
  const std::vector<std::string> labels = scale_labels(grid);
  int y = 10;
  // The highest level is drawn first, at the top. labels[0] marks that upper edge, and the label
  // written after the loop marks the lower edge of the last band.
  for (int l = levels; l >= 1; --l) {
    c.fill_rectangle(1, y + 2, 50, y + hb + 2, plots3d::MY_RGB(plot.rgb_colours, l + contour_start));
    c.text(labels[static_cast<std::size_t>(levels - l)], 50, y - hb / 10, gui::colour::black);
    y += hb;
  }
  c.text(labels.back(), 50, y - hb / 10, gui::colour::black);
  g.show_region(colour_scale_region_id);
}

}  // namespace

void unable_to_plot_contours(gui::Gui& gui) {
  gui::Description d;
  d.caption("Information");
  d.text("Unable to plot contours because range is too small.").new_line();
  d.centre().button("OK", {}, {.width = 9, .is_default = true});
  gui.run_modal(std::move(d));
}

int CONTOUR_SCALE_CALLBACK(gui::Gui& gui, const gui::RegionEvent& e) {
  if (e.kind == gui::RegionEvent::Kind::mouse && e.buttons == 2) {
    gui.copy_region_to_clipboard(colour_scale_region_id, 0, 0, e.width / 2, e.height + 20);
  }
  return 1;
}

void draw_map_layer(const plots3d::PlotContext& ctx, plots3d::Drawing& d, ContourGrid& grid, int stage) {
  plots3d::PlotState& plot = ctx.plot;
  const char quantity = plot.plot_code.size() > 0 ? plot.plot_code[0] : ' ';
  const char display = plot.plot_code.size() > 1 ? plot.plot_code[1] : ' ';
  const int levels = static_cast<int>(grid.levels.size());
  if (stage == 1) {
    view3d::SET_CONTOUR_PALETTE(plot.rgb_colours, grid.contour_count, 0, contour_start);
    if (plot.map_ready != 0 && display == 'G') {
      ctx.set_status(2, "Colour contours ");
      // A practically constant map has no range to share out among the colours, so no cells are
      // drawn.
      if (std::abs(grid.maximum - grid.minimum) > 1e-12) {
        for (const MapCell& c : colour_cells(grid)) {
          // Level index 3 becomes colour 34, the number open_colour_scale gives its band l = 3.
          // Change the two together, or the scale no longer matches the map.
          d.DRAW_RECTANGLE(c.h1, c.v1, c.h2, c.v2, c.level_index + contour_start, 1);
        }
      }
    }
    return;
  }
  if (plot.map_ready == 0) return;
  const Box3& limits = ctx.view.current;
  const plots3d::ViewAxes axes = plots3d::axes_of_view(grid.view_code);
  if (display == 'C') {
    if (std::abs(grid.maximum - grid.minimum) <= smallest_range(quantity) || levels == 0) {
      unable_to_plot_contours(ctx.gui);
    } else {
      int size = 0;
      // The number of points per side comes back in `size`, so this call has to come before
      // CONTOUR.
      const std::vector<double> values = contour_values(grid, quantity, size);
      const std::vector<int> colours(static_cast<std::size_t>(levels), ctx.colours.contour);
      CONTOUR(values, size, size, grid.levels, colours,
              {limits.min(axes.h), limits.max(axes.h), limits.min(axes.v), limits.max(axes.v)},
              [&d](double x1, double y1, double x2, double y2, int colour) { d.DRAW_LINE(x1, y1, x2, y2, colour); });
    }
  } else if (display == 'V') {
    const double hr = limits.max(axes.h) - limits.min(axes.h);
    const double vr = limits.max(axes.v) - limits.min(axes.v);
    for (const MapArrow& a : field_arrows(grid, quantity, hr, vr)) {
      d.DRAW_LINE(a.h, a.v, a.tip_h, a.tip_v, ctx.colours.arrow);
      d.DRAW_LINE(a.tip_h, a.tip_v, a.head[0], a.head[1], ctx.colours.arrow);
      d.DRAW_LINE(a.tip_h, a.tip_v, a.head[2], a.head[3], ctx.colours.arrow);
    }
  }
  // Printing opens no window, so a printed colour map comes without its scale.
  if (display == 'G' && plot.print_target == nullptr) open_colour_scale(ctx, grid);
}

}  // namespace tyx::maps3d
