// The Graphics window's mouse call-back: the cursor read-out in the status
// lines and the mouse zoom.
//
// On a resize the view is fitted to the new area (equal scales when that
// switch is on) and drawn again. In the 2D view, while the mouse call-back
// is on, the second status line shows the world coordinates under the
// cursor; after a Zoom item a dragged box becomes the new view ("Zoom box
// too small." for a box of 2 pixels or less; "Maximum zooming limit
// reached." below 1e-8 of the whole view), and a right click magnifies by
// two around the cursor, again at each right click until a left click.
// The read-out of a field map's values belongs to the field-map routines,
// which are not part of the program yet.
#pragma once

#include "platform/gui_description.hpp"
#include "plots3d/plot_state.hpp"

namespace tyx::plots3d {

int DW_CALLBACK(const PlotContext& ctx, const gui::RegionEvent& event);

// The view limits from the zoom base, widened for equal scales while that
// switch is on, on the drawing area's present size.
void fit_view_to_area(const PlotContext& ctx);

// A value of the read-out: F11.4 for 1 <= |v| < 100, else 1P,E11.4.
std::string long_form(double v);

}  // namespace tyx::plots3d
