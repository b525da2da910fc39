// STAND-INS of the plotting subsystem (see plot_standins.hpp), and the
// reader of palette.def.
#include "frame3d/plot_standins.hpp"

#include <cstdio>

#include "frame3d/run_command.hpp"
#include "frame3d/tyx3d_state.hpp"

namespace tyx::frame3d {

OpenGlColours default_opengl_colours() {
  OpenGlColours t;
  const std::array<std::array<int, 3>, 16> base{{{255, 0, 0},
                                                 {0, 255, 0},
                                                 {0, 0, 255},
                                                 {255, 255, 0},
                                                 {255, 0, 255},
                                                 {0, 255, 255},
                                                 {100, 100, 100},
                                                 {255, 75, 25},
                                                 {100, 100, 255},
                                                 {255, 255, 100},
                                                 {255, 100, 255},
                                                 {255, 150, 50},
                                                 {50, 255, 150},
                                                 {130, 130, 130},
                                                 {0, 0, 0},
                                                 {255, 255, 255}}};
  for (std::size_t k = 0; k < base.size(); ++k) t.rgb[k] = base[k];
  t.white_background = 1;
  return t;
}

void READ_OPENGL_COLOURS(OpenGlColours& table) {
  OpenGlColours read = default_opengl_colours();
  if (std::FILE* f = std::fopen("palette.def", "r")) {
    bool ok = true;
    for (int k = 0; k < 16 && ok; ++k) {
      unsigned r = 0, g = 0, b = 0;
      ok = std::fscanf(f, "%3u %3u %3u", &r, &g, &b) == 3;
      if (ok) read.rgb[static_cast<std::size_t>(k)] = {static_cast<int>(r), static_cast<int>(g), static_cast<int>(b)};
    }
    unsigned white = 0;
    if (ok && std::fscanf(f, "%u", &white) == 1) read.white_background = static_cast<int>(white);
    std::fclose(f);
  }
  // Grey ramp: entry 16 + k has all three components 16 (k - 1).
  for (int k = 1; k <= 16; ++k) {
    const int grey = 16 * (k - 1);
    read.rgb[static_cast<std::size_t>(15 + k)] = {grey, grey, grey};
  }
  table = read;
}

void DISABLE_CONTOURS(Tyx3dState& state) {
  state.plot.plot_code = "  ";
  state.plot.plot_code_number = 0;
}

void DISABLE_DW_CALLBACK(Tyx3dState& state) { state.plot.mouse_disabled = 1; }
void ENABLE_DW_CALLBACK(Tyx3dState& state) { state.plot.mouse_disabled = 0; }
void RESET_VIEW(Tyx3dState& state) { ++state.plot.reset_view_calls; }

void LOAD_PALETTE(Tyx3dState& state) {
  ++state.plot.load_palette_calls;
  state.plot.colour_tables_loaded = 1;
}

void LIMITS(Tyx3dState&, std::array<double, 6>& box) { box.fill(0.0); }

void PLOT2D_SUB(Tyx3dState& state) {
  ++state.plot.plot2d_calls;
  if (state.gui.has_region(graphics_region_id)) {
    state.gui.canvas(graphics_region_id).clear();
    state.gui.show_region(graphics_region_id);
  }
}

void CLEAR(Tyx3dState&) {}
void OPENGLSETUP(Tyx3dState& state) { state.plot.scale = 2.0; }

namespace {

int choose_projection(Tyx3dState& state, int k) {
  state.view.view_projection = {0, 0, 0, 0};
  state.view.view_projection[static_cast<std::size_t>(k)] = 1;
  state.menu.run = 1;
  state.menu.three_d = 0;
  return RUN(state);
}

// Redraws after a View item: the 2D projections when the 2D item is grey,
// else the OpenGL view.
void redraw(Tyx3dState& state) {
  if (state.menu.two_d == 0) {
    PLOT2D_SUB(state);
  } else if (state.gui.has_gl_region(opengl_region_id)) {
    state.gui.gl_redraw(opengl_region_id);
  }
}

}  // namespace

int ZYVIEW_CALLBACK(Tyx3dState& state) { return choose_projection(state, 0); }
int XYVIEW_CALLBACK(Tyx3dState& state) { return choose_projection(state, 1); }
int ZXVIEW_CALLBACK(Tyx3dState& state) { return choose_projection(state, 2); }
int ALL3VIEW_CALLBACK(Tyx3dState& state) { return choose_projection(state, 3); }

int VIEW_AXES_CALLBACK(Tyx3dState& state, int k) {
  state.menu.check_zy = k == 1;
  state.menu.check_xy = k == 2;
  state.menu.check_zx = k == 3;
  static constexpr std::array<std::array<int, 4>, 3> axes{{{3, 2, 1, 1}, {1, 2, 3, 2}, {3, 1, 2, 3}}};
  state.view.view_axes = axes[static_cast<std::size_t>(k - 1)];
  PLOT2D_SUB(state);
  return 1;
}

int VIEW_TOGGLE_CALLBACK(Tyx3dState& state, int& check) {
  check = check != 0 ? 0 : 1;
  redraw(state);
  return 1;
}

int CUT_CALLBACK(Tyx3dState& state, int k) {
  state.menu.cut_away.fill(0);
  state.menu.cut_away[static_cast<std::size_t>(k - 1)] = 1;
  if (state.menu.display_mode == 2) PLOT2D_SUB(state);
  if (state.menu.display_mode == 3 && state.gui.has_gl_region(opengl_region_id)) state.gui.gl_redraw(opengl_region_id);
  return 1;
}

void close_tool_window(Tyx3dState& state) {
  state.windows.tool_window_open = 0;
  state.gui.update(state.windows.tool_window_open);
}

int TWO_D(Tyx3dState& state) {
  MenuStates& m = state.menu;
  m.display_mode = 2;
  m.two_d = 0;
  m.three_d = 1;
  m.view_axes = 1;
  m.zoom = m.nonzoom = m.contour = 1;
  m.solid = 0;
  close_tool_window(state);
  if (state.windows.graphics) state.gui.focus(state.windows.graphics);
  PLOT2D_SUB(state);
  return 1;
}

int THREE_D(Tyx3dState& state) {
  MenuStates& m = state.menu;
  if (!state.gui.is_open(state.windows.tool_window)) {
    gui::Description d;
    d.style(gui::Style::no_border | gui::Style::topmost | gui::Style::no_maxbox).caption("3D view");
    d.keep_open(state.windows.tool_window_open);
    state.windows.tool_window = state.gui.open(std::move(d));
  }
  m.display_mode = 3;
  m.two_d = 1;
  m.three_d = 0;
  m.view_axes = 0;
  m.zoom = m.nonzoom = m.contour = 0;
  m.solid = 1;
  if (state.gui.has_gl_region(opengl_region_id)) state.gui.gl_redraw(opengl_region_id);
  return 1;
}

int PLOT_ITEM_STANDIN(Tyx3dState&, const std::string&) { return 1; }

}  // namespace tyx::frame3d
