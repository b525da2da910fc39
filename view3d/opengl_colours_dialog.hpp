// The dialog "3D Colours": the red, green and blue of the sixteen base
// colours (0..255 each) and the white background of the 3D view, with a
// strip showing the colours. Apply repaints the strip; Cancel keeps the
// colours, palette.def and the colour table as they were; Ok, or closing
// the window, writes palette.def and takes the colours into the table. A
// palette.def that cannot be written is reported in one line of the
// information box and the new colours still take effect.
#pragma once

#include "view3d/view3d_state.hpp"

namespace tyx::view3d {

// Region identifier of the colour strip. The window library's own number 1
// is the 3D-Display's OpenGL region, which is open whenever this dialog is.
inline constexpr int colour_strip_region_id = 124;

int SET_OPENGL_PALETTE(const View3DContext& ctx);
// Paints the strip from the boxes: colour i (0..15 from the top) fills the
// rectangle (0, 25 i) to (50, 25 i + 25), then a black outline.
int test_colours(const View3DContext& ctx);

}  // namespace tyx::view3d
