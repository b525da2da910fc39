// STAND-INS of the plotting subsystem (see plot_standins.hpp).
#include "frame3d/plot_standins.hpp"

#include "frame3d/plot_commands.hpp"
#include "frame3d/tyx3d_state.hpp"

namespace tyx::frame3d {

void RESET_VIEW(Tyx3dState& state) { ++state.reset_view_calls; }

void CLEAR(Tyx3dState&) {}
void OPENGLSETUP(Tyx3dState& state) { state.plot.scale = 2.0; }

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

void SETUPLIGHT(Tyx3dState& state) { state.view3d_calls.push_back("SETUPLIGHT"); }
void MYRESHAPE(Tyx3dState& state, int width, int height) {
  state.view3d_calls.push_back("MYRESHAPE " + std::to_string(width) + " " + std::to_string(height));
}
void PLOT3D_SUB(Tyx3dState& state, int mode, double, double, double) {
  state.view3d_calls.push_back("PLOT3D_SUB " + std::to_string(mode) + " rebuild " +
                               std::to_string(state.plot.rebuild_lists));
}
void DO_TRANSLATION(Tyx3dState& state, int no_swap) {
  state.view3d_calls.push_back("DO_TRANSLATION " + std::to_string(no_swap));
}
void CLIPBD(Tyx3dState& state, int display_bits) {
  state.view3d_calls.push_back("CLIPBD " + std::to_string(display_bits));
}

}  // namespace tyx::frame3d
