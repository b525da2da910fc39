// Where the colour-scale window of a colour map goes (both programs): in the
// main window's frame region, beside the Graphics window.
//
// The window is placed at `offset` from the Graphics window's corner, the x
// offset counted past the drawing area's width; it is moved left to stay
// inside the frame region, and up to keep its bottom inside it (never above
// its top). Beside the Graphics window where the frame region has room for
// it there; where it has not (a Graphics window whose right edge is nearer
// the frame's edge than the scale is wide), the scale stays whole inside the
// frame region, and so on the screen, over as little of the Graphics
// window's right edge as it must, never left of the frame's left edge.
#pragma once

#include "platform/gui.hpp"

namespace tyx::plots3d {

// `scale_size`: the colour-scale window with its frame.
gui::Point colour_scale_place(const gui::Gui& gui, gui::WindowId graphics, gui::WindowId frame_window, int area_width,
                              gui::Point scale_size, gui::Point offset);

// Closes the colour-scale window whose keep-open control is `keep_open`
// (-1 while it is open); nothing when it is closed.
void close_colour_scale(gui::Gui& gui, int& keep_open);

}  // namespace tyx::plots3d
