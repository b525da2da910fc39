// The drawing calls the frame of tyx2d makes into the 2D plots (plots2d):
// the palette, the r-z view of the Graphics window, its mouse call-back,
// the Zoom and Nonzoom commands and the segment extent.
//
// The frame keeps the view in `View2D` (its menus and the Run command read
// it); every call hands it to the plots' view and takes it back, with the
// View menu's toggles and the run's segments. The Graphics window's canvas
// is drawn on when the window is there; otherwise (a batch run) an
// off-screen canvas of the window's size, so that the picture file of a run
// is written all the same.
#pragma once

#include <array>
#include <string>

#include "frame2d/plots/mouse_zoom2d.hpp"
#include "frame2d/plots/palette2d.hpp"
#include "frame2d/plots/plot_dialogs2d.hpp"
#include "frame2d/plots/rz_view.hpp"
#include "platform/canvas.hpp"
#include "platform/gui.hpp"

namespace tyx::frame2d {

struct Tyx2dState;

inline constexpr int graphics_region_id_2d = 122;
inline constexpr const char* ray_progress_caption = "Drawing rays";
// The colour-scale window of a colour map ("Color scale (right-click below
// to copy)", region 124): its drawing area is width_px / 2 + 50 by
// height_px + 30, at (width_px + 60, 25) from the Graphics window's corner
// as if it stood at (0, 21), in the main window's frame region.
inline constexpr const char* colour_scale_caption_2d = "Color scale (right-click below to copy)";
inline constexpr gui::Point colour_scale_offset_2d{60, 25 - 21};
inline constexpr gui::Point colour_scale_beyond_2d{50, 30};

// The plots' records for the life of the program.
struct FramePlots2D {
  plots2d::GraphicsWindow window;
  gui::Canvas offscreen{800, 800};
  plots2d::RzView view;
  plots2d::FieldMap map;
  plots2d::RunForPlots2d run;
  plots2d::WorkingColours colours;
  plots2d::PaletteSettings palette;
  plots2d::RedrawFlags redraw;
  plots2d::MouseState mouse;
  plots2d::PlotDialogs2d dialogs;
  // Calls of the plots in progress: the mouse of the Graphics window is
  // not handled while one runs (a dialog, or the map's evaluation, which
  // yields to the window).
  int calls_in_progress = 0;
};

void LOAD_PALETTE(Tyx2dState& state);
// Draws the whole picture of the current view (with the wait cursor).
void PLOT2D_SUB(Tyx2dState& state);
int DW_CALLBACK(Tyx2dState& state, const gui::RegionEvent& event);
// The Zoom menu's items: a box dragged with the left button (or the right
// button's magnification) zooms, with aspect ratio 1 to 1 or as selected.
int ZOOMA_CALLBACK(Tyx2dState& state);
int ZOOMN_CALLBACK(Tyx2dState& state);
// The view becomes full_view and is drawn again.
int NONZOOM_CALLBACK(Tyx2dState& state);
// The extent of the first `segment_count` segments with margins; `mirror`
// is the view's mirror pair (z = 0 plane first, r = 0 axis second).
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
