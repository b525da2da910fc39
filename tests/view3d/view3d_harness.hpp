// The 3D view on the headless window layer: the plots' harness (a Graphics
// window with region 122 and the run's records) with a "3D-Display" window
// holding the OpenGL region 1, drawn off screen by OSMesa, whose call-back
// is the view's own, and the 3D view's state and palette over them.
#pragma once

#include <gtest/gtest.h>

#include "tests/plots3d/plot_harness.hpp"
#include "view3d/opengl_view.hpp"
#include "view3d/view3d_state.hpp"

namespace tyx::view3d::testing {

inline constexpr int region = 1;

struct View3DHarness : plots3d::testing::PlotHarness {
  explicit View3DHarness(int gl_width = 200, int gl_height = 200, gui::BackendKind kind = gui::BackendKind::headless)
      : PlotHarness(400, 400, kind) {
    gui::Description d;
    d.caption("3D-Display");
    d.opengl_region(region, gl_width, gl_height,
                    {.double_buffer = true, .depth_bits = 16, .on_draw = [this](gui::GlReason r) {
                       return OPENGL_PROC(v, r);
                     }});
    display = gui.open(std::move(d));
    v.hooks.display_window = [this] { return display; };
    v.hooks.graphics_window = [this] { return window; };
    menu.axes = 0;
    menu.illumination = 1;
    menu.three_d = 1;  // the 2D view shows
    COPY_FROM_PALETTE(colours, palette);
  }

  // A flat square of side 2a in the plane z = 0 facing +z, colour code c.
  void add_square(double a, int c = 1) {
    add_segment(4, {{-a, -a, 0.0}, {a, -a, 0.0}, {a, a, 0.0}, {-a, a, 0.0}}, c);
  }

  gui::Image picture() { return gui.gl_read(region); }

  View3DState state;
  PaletteSettings palette;
  int builder_colouring = 3;
  gui::WindowId display;
  View3DContext v{ctx, state, palette, builder_colouring, {}, region};
};

// A lit red surface: red well above green and blue.
inline bool reddish(gui::Rgb p) { return p.r > 60 && p.g < 40 && p.b < 40; }

// The first and last column of row y whose pixel is reddish (-1, -1 when none).
inline std::pair<int, int> red_span(const gui::Image& im, int y) {
  int first = -1;
  int last = -1;
  for (int x = 0; x < im.width; ++x) {
    if (reddish(im.pixel(x, y))) {
      if (first < 0) first = x;
      last = x;
    }
  }
  return {first, last};
}

}  // namespace tyx::view3d::testing
