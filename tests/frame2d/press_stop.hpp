// Stop pressed in the ray-tracing window of a tyx2d run from the frame's
// tests, once the run has come where the test wants it.
#pragma once

#include <functional>
#include <memory>
#include <utility>

#include "frame2d/tyx2d_state.hpp"
#include "tests/support/posted_steps.hpp"

namespace tyx::frame2d::testing {

// Presses Stop in the ray-tracing window once `ready` has held for `polls`
// polls (the tracer yields after every drawn step). Posted before the Run.
inline void press_stop_when(Tyx2dState& s, std::function<bool()> ready, int polls) {
  auto seen = std::make_shared<int>(0);
  tyx::testing::post_until_done(s.gui, [&s, ready = std::move(ready), polls, seen] {
    const gui::WindowId w = s.gui.find_window(frame3d::ray_tracing_caption);
    if (!w || !ready() || ++*seen < polls) return true;
    s.gui.press(w, "St&op");
    return false;
  });
}

}  // namespace tyx::frame2d::testing
