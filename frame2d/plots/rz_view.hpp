// `PLOT2D_SUB`: the whole picture of tyx2d's Graphics window after a run and
// after every change of the view: the colour map, the segments, the rays
// with their mirror images and time markers, the first test plane, contour
// lines or field vectors, the colour scale, and the picture file.
#pragma once

#include <functional>
#include <string>

#include "common/session.hpp"
#include "frame2d/plots/field_map2d.hpp"
#include "frame2d/plots/palette2d.hpp"
#include "frame2d/plots/plot_state2d.hpp"
#include "frame2d/plots/rz_drawing.hpp"

namespace tyx::plots2d {

// Everything one redraw reads and writes.
struct RzViewContext {
  Session& session;
  RzDrawing& drawing;
  RzView& view;
  FieldMap& map;
  RunForPlots2d& run;
  WorkingColours& colours;
  RedrawFlags& redraw;
  // The picture of the Graphics window (for the picture file); empty: none.
  std::function<gui::Image()> picture;
  // The colour-scale window's painter and its size (width_px / 2 + 50 by
  // height_px + 30); null: no scale window on this platform.
  Painter* scale = nullptr;
  // Status line 1 of the main window.
  std::function<void(const std::string&)> status_line_1;
  // The progress window "Drawing rays": its text line and bar (rays drawn
  // over the ray count times the mirror images); empty: none.
  std::function<void(const std::string& text, double fraction)> ray_progress;
  // Closes that window when the rays are drawn.
  std::function<void()> ray_progress_end;
  // Warning box (the contour range too small).
  std::function<void(const std::string&)> warning;
  int rcosphi_rays = 0;
  int scale_window_open = 0;
};

// Redraws the view: print_flag 1 on the printer page the drawing is on
// (framed, not cleared), 0 on the screen.
void PLOT2D_SUB(RzViewContext& ctx, int print_flag);

// The colour index (32..45) of a colour-map cell with corner mean a.
int band_colour(double a, double grid_min, double grid_max);

}  // namespace tyx::plots2d
