// How the run loop and the ray tracer draw into the Graphics window without
// knowing the window layer: the drawing windows of the plots behind one small
// interface, beside the user interface of the session.
//
// A run lays out its drawing windows with `SETUP3VIEW` (one window for the
// ZY, XY or ZX projection, or three for all three views), draws the
// electrodes into each with `SEGPLOT`, and the ray tracer then draws its
// steps with `SELECT_WINDOW` and `DRAW_LINE`. World coordinates are mm in the
// two axes of the window's projection; colours are colour numbers of the
// palette (1..50, anything else black). `DRAW_LINE` clips to the selected
// window, so a step outside the field of view draws nothing.
//
// The plots (plots3d/) implement the interface on the Graphics window; a run
// without plots (tests, command-line harnesses) uses `NoDrawing`.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>

namespace tyx {

class DrawingWindows {
 public:
  virtual ~DrawingWindows() = default;

  // Makes window w (1..3) the selected window; false when it has not been
  // laid out yet (the caller stops the run).
  virtual bool SELECT_WINDOW(int w) = 0;
  // A line from (x1, y1) to (x2, y2), mm, in the selected window, clipped to
  // its world rectangle, in colour number `colour`.
  virtual void DRAW_LINE(double x1, double y1, double x2, double y2, int colour) = 0;
  // Clears the Graphics window and lays out the windows of the run's
  // projection for the field of view: minimum x, y, z, then maximum x, y, z (mm).
  virtual void SETUP3VIEW(const std::array<double, 6>& field_of_view) = 0;
  // Draws the first n segments of the run into window `window` when `draw`
  // is non-zero; shows the Graphics window again in any case.
  virtual void SEGPLOT(int n, int window, int draw) = 0;
  // Shows the lines drawn so far in the Graphics window at once, for a
  // caller that draws many lines without yielding to the window layer (the
  // redraw of the stored rays). Drawings that show their lines as they draw
  // them do nothing.
  virtual void refresh() {}
};

// Drawing that goes nowhere: every window counts as laid out.
class NoDrawing final : public DrawingWindows {
 public:
  bool SELECT_WINDOW(int) override { return true; }
  void DRAW_LINE(double, double, double, double, int) override {}
  void SETUP3VIEW(const std::array<double, 6>&) override {}
  void SEGPLOT(int, int, int) override {}
};

// Makes the range a..b symmetric about zero when `flag` is non-zero (a plane
// of reflection symmetry shows the mirror image): b = max(|a|, |b|), a = -b.
// Otherwise the range stays as it is. Used by the default field of view and
// by the ray tracer.
inline void SORT_ORDER(double& a, double& b, int flag) {
  if (flag == 0) return;
  b = std::max(std::fabs(a), std::fabs(b));
  a = -b;
}

}  // namespace tyx
