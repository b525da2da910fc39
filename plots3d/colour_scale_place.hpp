// Where the colour-scale window of a colour map goes (both programs): in the
// main window's frame region, beside the Graphics window.
//
// The window is placed at `offset` from the Graphics window's corner, the x
// offset counted past the drawing area's width; it is moved left to stay
// inside the frame region, but never over the Graphics window, and moved up
// to keep its bottom inside the frame region (never above its top).
#pragma once

#include "platform/gui.hpp"

namespace tyx::plots3d {

// `scale_size`: the colour-scale window with its frame.
gui::Point colour_scale_place(const gui::Gui& gui, gui::WindowId graphics, gui::WindowId frame_window, int area_width,
                              gui::Point scale_size, gui::Point offset);

}  // namespace tyx::plots3d
