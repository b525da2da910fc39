// The run's live drawing of tyx2d: the run loop and the ray tracer draw
// into the Graphics window while the rays are traced.
//
// At the top of every pass of ray tracing the run loop clears the window,
// maps the run's field of view onto it (the segment ends when the view
// lines give none) and draws the electrodes; the tracer then draws every
// step of every ray into that mapping, and the redraw of the previous rays
// goes the same way. The drawing lands on the Graphics window's canvas when
// the window is there, otherwise (a batch run) on the off-screen canvas of
// the window's size that the picture file is written from, so a batch run
// draws exactly as a desktop run does. The window is shown again at the
// tracer's yield after every drawn step.
#pragma once

#include <array>

#include "records3d/drawing_windows.hpp"

namespace tyx::frame2d {

struct Tyx2dState;

class RunDrawing2D final : public DrawingWindows {
 public:
  explicit RunDrawing2D(Tyx2dState& state) : state_(state) {}

  bool SELECT_WINDOW(int w) override { return w == 1; }
  // A line from (z1, r1) to (z2, r2), mm, clipped to the field of view.
  void DRAW_LINE(double x1, double y1, double x2, double y2, int colour) override;
  // Loads colour2d.def, clears the window and maps the field of view:
  // minimum r, -, z, then maximum r, -, z (the middle values unused).
  void SETUP3VIEW(const std::array<double, 6>& field_of_view) override;
  // Draws segments 1..n with their mirror images in the electrode colour
  // when `draw` is non-zero, and shows the window again.
  void SEGPLOT(int n, int window, int draw) override;
  // Shows the Graphics window again (the redraw of the previous rays).
  void refresh() override;

 private:
  Tyx2dState& state_;
};

// Gives the run loop of `state` this drawing and binds its set-up of the
// view at the top of every pass (`SETUPVIEW` for the run's field of view,
// then `SEGPLOT`).
void bind_run_drawing(Tyx2dState& state);

}  // namespace tyx::frame2d
