// The drawing calls the frame of tyx2d makes: the palette, the electrodes
// and the r-z view, the mouse call-back of the Graphics window, the
// Nonzoom command and the segment extent.
//
// LOAD_PALETTE, SETUPVIEW, SEGPLOT, PLOT2D_SUB, DW_CALLBACK, NONZOOM_CALLBACK
// and LIMITS are stand-ins until the plots of tyx2d land: they keep the
// view's values as the real routines leave them but draw nothing beyond a
// clear of the drawing area; PLOT2D_SUB counts its pictures.
#pragma once

#include "platform/gui.hpp"

namespace tyx::frame2d {

struct Tyx2dState;

inline constexpr int graphics_region_id_2d = 122;

void LOAD_PALETTE(Tyx2dState& state);
void SETUPVIEW(Tyx2dState& state);
void SEGPLOT(Tyx2dState& state);
// Draws the whole picture of the current view (with the wait cursor).
void PLOT2D_SUB(Tyx2dState& state);
int DW_CALLBACK(Tyx2dState& state, const gui::RegionEvent& event);
// The view becomes full_view and is drawn again.
int NONZOOM_CALLBACK(Tyx2dState& state);
// The extent of the first `segment_count` segments: r from r_min to r_max,
// z from z_min to z_max (both halves when a mirror flag is set).
void LIMITS(Tyx2dState& state, int segment_count, const std::array<int, 2>& mirror, double& r_min, double& r_max,
            double& z_min, double& z_max);

// The Graphics window ignores (disable) and handles (enable) the mouse.
void DISABLE_DW_CALLBACK(Tyx2dState& state);
void ENABLE_DW_CALLBACK(Tyx2dState& state);

// The wait cursor over the main window and the Graphics window while the
// view is drawn, and the arrow again.
void CURSORWAIT(Tyx2dState& state);
void CURSORNORMAL(Tyx2dState& state);

}  // namespace tyx::frame2d
