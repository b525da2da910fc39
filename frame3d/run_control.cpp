/*
 * Binds the frame core's ray-tracing window to the program state, which keeps the window that the
 * four-argument overload returns.
 */
#include "frame3d/run_control.hpp"

#include "frame3d/tyx3d_state.hpp"

namespace tyx::frame3d {

void open_ray_tracing_window(Tyx3dState& s) {
  s.ray_tracing_window = open_ray_tracing_window(s, s.ray_table, s.ray_tracing_window_open, s.run.ray_window_position);
}

void refresh_ray_table(Tyx3dState& s) { s.gui.refresh(); }

}  // namespace tyx::frame3d
