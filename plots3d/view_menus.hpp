// The call-backs of the View, Zoom and Nonzoom items of the main window.
//
// View > ZY, XY, ZX choose the projection of the final view and show the
// whole view again; the View toggles (Segments, Rays, Test plane, Axes,
// Time markers, Solid, Illumination) flip their check and redraw; the Zoom
// items arm the mouse zoom of the Graphics window (with equal scales or
// without) and remove the field map, the picture being redrawn only after
// the zoom; Nonzoom returns to the whole view with equal scales; View > Set
// light source asks for the light direction. Every call-back returns 1 (the
// main window stays open). The Run items, which start a run, are the
// frame's.
#pragma once

#include "plots3d/plot_state.hpp"

namespace tyx::plots3d {

// Removes the field map: no map is shown until a Contour item is chosen again.
void DISABLE_CONTOURS(PlotState& plot);

// View > ZY, XY, ZX.
int ZY_CALLBACK(const PlotContext& ctx);
int XY_CALLBACK(const PlotContext& ctx);
int ZX_CALLBACK(const PlotContext& ctx);

// The View toggles.
int SEG_CALLBACK(const PlotContext& ctx);
int TRAJ_CALLBACK(const PlotContext& ctx);
int SPECIAL_CALLBACK(const PlotContext& ctx);
int AXES_CALLBACK(const PlotContext& ctx);
int TIME_MARKER_CALLBACK(const PlotContext& ctx);
int FILL_CALLBACK(const PlotContext& ctx);
int FILL_CONSTANT(const PlotContext& ctx);

// Zoom > With aspect ratio 1 to 1, With selected aspect ratio; Nonzoom.
int ZOOMA_CALLBACK(const PlotContext& ctx);
int ZOOMN_CALLBACK(const PlotContext& ctx);
int NONZOOM_CALLBACK(const PlotContext& ctx);

// View > Set light source: the dialog "Point light source".
int LLUM_CALLBACK(const PlotContext& ctx);

}  // namespace tyx::plots3d
