// The dialog "User-defined colour palette" of the main window's Palette
// item: the colouring mode of the electrodes, the electrode and ray colour
// rotations with their recycle numbers, the colours of the other objects,
// and the "Edit palette" button that opens the base colours ("3D Colours").
// The user clicks a colour box, then a square of the swatch below the
// pages: the focus monitor `ELCOL1` puts that colour's number into the box.
//
// OK stores the boxes into the palette record and colour3d.def; Cancel
// leaves both as they were; Defaults writes the default colours to
// colour3d.def at once and shows them. However the dialog closes, the
// groups whose boxes differ from the record as it was set their change
// flags, so the next redraw of the projection view redraws them.
#pragma once

#include <array>

#include "platform/gui.hpp"
#include "view3d/view3d_state.hpp"

namespace tyx::view3d {

// Region identifier of the swatch.
inline constexpr int swatch_region_id = 123;

// Paints the swatch: colours 1 to 8 in the top row and 9 to 16 below, in
// squares of 40 pixels, and a black outline.
void paint_swatch(gui::Canvas& canvas, const plots3d::RgbColourTable& table);

// The swatch colour number under the pixel (x, y): column x / 40 + 1, plus 8
// below the first row.
int swatch_colour(int x, int y);

int SET_PALETTE(const View3DContext& ctx);
int COLOUR_BY_CALLBACK(const View3DContext& ctx);
int COLOUR_CALLBACK(const View3DContext& ctx);
int PALETTE_OK(const View3DContext& ctx);
int PALETTE_CANCEL(const View3DContext& ctx);
int PALETTE_DEFAULTS(const View3DContext& ctx);
int ELCOL1(const View3DContext& ctx, const gui::FocusChange& change);
void DRAW_COLOURS(const View3DContext& ctx);

}  // namespace tyx::view3d
