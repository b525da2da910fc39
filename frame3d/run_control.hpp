// Run control: the Pause, Resume, Step and Stop buttons of the ray-tracing
// window, which steer the ray tracer through `run_control` (1 pause,
// 2 resume, 3 step, 4 stop), and the close call-back of the charge progress
// window, which cancels an unfinished charge calculation.
#pragma once

namespace tyx::frame3d {

struct Tyx3dState;

inline constexpr const char* ray_tracing_caption = "Ray tracing";
inline constexpr double charge_finished_fraction = 0.999;

int PAUSE_CALLBACK(Tyx3dState& state);
int CONTINUE_CALLBACK(Tyx3dState& state);
int STEP_CALLBACK(Tyx3dState& state);
// Enables the data builder's Close, Save and Save As when it holds the
// data, then asks the ray tracer to stop.
int ABORT_CALLBACK(Tyx3dState& state);
// Close call-back of the charge progress window; returns 0 (it closes).
// Before the calculation is finished it sets charge_cancel and writes
// "spoil file" as the only line of the processed data file, so that the next
// run computes the geometry and the charges again.
int CLOSE_CALCULATION(Tyx3dState& state);

// Opens the ray-tracing window with its four buttons and the ray table
// (minimised in batch mode).
void open_ray_tracing_window(Tyx3dState& state);
// Shows the ray table again after a writer changed it.
void refresh_ray_table(Tyx3dState& state);

}  // namespace tyx::frame3d
