// A step that the tests post to the window layer again and again (it runs
// while a modal window or a run waits for the user) until it says it is
// done. Each posting holds the step itself, so nothing refers back to its
// own holder and nothing is left behind when the step ends.
#pragma once

#include <functional>
#include <utility>

#include "platform/gui.hpp"

namespace tyx::testing {

// Posts `step`; it is posted again after each call that returns true.
inline void post_until_done(gui::Gui& gui, std::function<bool()> step) {
  gui.post([&gui, step = std::move(step)]() mutable {
    if (step()) post_until_done(gui, std::move(step));
  });
}

}  // namespace tyx::testing
