// The field-map layers of the projection view: the colour map under the
// electrodes, and over them the contour lines, the arrows of the field
// vectors and the colour-scale window. The frame hands `draw_map_layer` to
// the plots as the context's map layer.
#pragma once

#include "maps3d/contour_grid.hpp"
#include "plots3d/plot_state.hpp"

namespace tyx::maps3d {

// Region of the colour-scale window.
inline constexpr int colour_scale_region_id = 125;
// The colour-scale window: its drawing area is the Graphics window's area
// width / 2 + 50 by its height + 50, at (area width + 90, 53) from the
// Graphics window's corner as if it stood at (0, 21).
inline constexpr gui::Point colour_scale_offset{90, 53 - 21};
inline constexpr gui::Point colour_scale_beyond{50, 50};
// The colour maps' ramp starts after this colour number.
inline constexpr int contour_start = 31;

void draw_map_layer(const plots3d::PlotContext& ctx, plots3d::Drawing& d, ContourGrid& grid, int stage);

// Mouse call-back of the colour-scale window: a right-button event copies the
// scale picture to the clipboard. Returns 1.
int CONTOUR_SCALE_CALLBACK(gui::Gui& gui, const gui::RegionEvent& e);

// The information box "Unable to plot contours because range is too small."
void unable_to_plot_contours(gui::Gui& gui);

}  // namespace tyx::maps3d
