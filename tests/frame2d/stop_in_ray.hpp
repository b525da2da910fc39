// Stop pressed in the ray-tracing window of a tyx2d run from the frame's
// tests, at a chosen ray.
#pragma once

#include <memory>

#include "frame2d/tyx2d_state.hpp"
#include "run2d/run_loop_2d.hpp"
#include "tests/support/posted_steps.hpp"

namespace tyx::frame2d::testing {

// Presses Stop in the ray-tracing window once ray `ray` has been traced for
// a while (the tracer yields after every drawn step).
inline void press_stop_in_ray(Tyx2dState& s, int ray) {
  auto polls = std::make_shared<int>(0);
  tyx::testing::post_until_done(s.gui, [&s, ray, polls] {
    const gui::WindowId w = s.gui.find_window(frame3d::ray_tracing_caption);
    if (!w || s.run_records.run_loop->rays.ray_count < ray || ++*polls < 20) return true;
    s.gui.press(w, "St&op");
    return false;
  });
}

}  // namespace tyx::frame2d::testing
