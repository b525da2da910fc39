#include "frame2d/run_drawing_2d.hpp"

#include <memory>

#include "frame2d/tyx2d_state.hpp"
#include "run2d/run_loop_2d.hpp"

namespace tyx::frame2d {

namespace {

// The canvas the run draws on: the Graphics window's, or the off-screen one.
gui::Canvas& run_canvas(Tyx2dState& s) {
  return s.gui.has_region(graphics_region_id_2d) ? s.gui.canvas(graphics_region_id_2d) : s.plots.offscreen;
}

// Runs `call` with the plots' drawing windows over the run's canvas, the
// run's segments and its reflection symmetries (r = 0 axis first).
template <class Call>
void with_run_windows(Tyx2dState& s, Call&& call) {
  gui::Canvas& canvas = run_canvas(s);
  plots2d::CanvasPainter painter(canvas);
  plots2d::RzDrawing drawing(s.plots.window, painter);
  Run2DState& r = s.run_records;
  plots2d::RzDrawingWindows windows(drawing, r.electrodes.segments, r.geometry.segment_count, r.geometry.symmetry,
                                    s.plots.colours, &s.session, &s.plots.palette);
  call(windows);
}

void show_graphics(Tyx2dState& s) {
  if (s.gui.has_region(graphics_region_id_2d)) s.gui.show_region(graphics_region_id_2d);
}

}  // namespace

void RunDrawing2D::DRAW_LINE(double x1, double y1, double x2, double y2, int colour) {
  with_run_windows(state_, [&](DrawingWindows& w) { w.DRAW_LINE(x1, y1, x2, y2, colour); });
}

void RunDrawing2D::refresh() { show_graphics(state_); }

void RunDrawing2D::SETUP3VIEW(const std::array<double, 6>& field_of_view) {
  // The mapping follows the canvas's size as the redraw of the view does.
  const gui::Canvas& canvas = run_canvas(state_);
  plots2d::GraphicsWindow& g = state_.plots.window;
  if (canvas.width() > 0 && canvas.height() > 0) {
    g.width_px = canvas.width();
    g.height_px = canvas.height();
  }
  with_run_windows(state_, [&](DrawingWindows& w) { w.SETUP3VIEW(field_of_view); });
  show_graphics(state_);
}

void RunDrawing2D::SEGPLOT(int n, int window, int draw) {
  with_run_windows(state_, [&](DrawingWindows& w) { w.SEGPLOT(n, window, draw); });
  show_graphics(state_);
}

void bind_run_drawing(Tyx2dState& s) {
  Run2DState& r = s.run_records;
  if (!r.run_loop) r.run_loop = std::make_shared<run2d::RunLoop2D>();
  if (!s.run_drawing) s.run_drawing = std::make_unique<RunDrawing2D>(s);
  run2d::RunLoop2D& loop = *r.run_loop;
  loop.drawing = s.run_drawing.get();
  loop.seams.setup_view = [](Session&, Run2DState& st, run2d::RunLoop2D& l) {
    if (l.drawing == nullptr) return;
    // screen_view: lower r, lower z, upper r, upper z.
    const std::array<double, 4>& v = st.output.screen_view;
    l.drawing->SETUP3VIEW({v[0], 0.0, v[1], v[2], 0.0, v[3]});
    const int n = st.geometry.segment_count;
    l.drawing->SEGPLOT(n, 1, n > 0 ? 1 : 0);
  };
}

}  // namespace tyx::frame2d
