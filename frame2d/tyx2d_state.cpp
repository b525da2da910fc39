/*
 * Wires the 2D run functions and drawing into a new state, and answers the frame core's virtual
 * calls with this frame's own functions.
 */
#include "frame2d/tyx2d_state.hpp"

#include "frame2d/boxes.hpp"
#include "frame2d/frame_tracer_window_2d.hpp"
#include "frame2d/run_drawing_2d.hpp"
#include "frame2d/run_driver.hpp"
#include "frame2d/startup.hpp"

namespace tyx::frame2d {

// The bridge receives a state still under construction; members initialise in declaration order,
// so the records declared above it already exist, but run_driver and field_output do not.
Tyx2dState::Tyx2dState(gui::BackendKind backend, StartupEnvironment startup)
    : FrameCore(backend, std::move(startup)),
      bridge(std::make_unique<Builder2dBridge>(*this)),
      run_driver(mainpr_run_driver()),
      field_output(run_field_output()) {
  attach_tracer_window(*this);
  bind_run_drawing(*this);
}

void Tyx2dState::show_welcome_box(int& do_not_show, int from_menu) { ABOUT_BOX(*this, do_not_show, from_menu); }

void Tyx2dState::end_frame_program(int code) { end_program(*this, code); }

}  // namespace tyx::frame2d
