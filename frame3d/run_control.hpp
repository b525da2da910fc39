// Run control: the Pause, Resume, Step and Stop buttons of the ray-tracing
// window, which steer the ray tracer through `run_control` (1 pause,
// 2 resume, 3 step, 4 stop). The close call-back of the charge progress
// window, which cancels an unfinished charge calculation, is the charge
// solution's own `CLOSE_CALCULATION` (fields3d/charge_progress_window.hpp).
#pragma once

#include "frame3d/frame_core.hpp"

namespace tyx::frame3d {

struct Tyx3dState;

// Opens tyx3d's ray-tracing window (the frame core's, with tyx3d's ray table
// and the window position of the run).
void open_ray_tracing_window(Tyx3dState& state);
// Shows the ray table again after a writer changed it.
void refresh_ray_table(Tyx3dState& state);

}  // namespace tyx::frame3d
