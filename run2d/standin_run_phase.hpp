// The run phase of tyx2d's run driver is not built yet: `MAINPR` hands its
// records, with every option line read, to this stand-in, which only
// counts the calls, so that a run ends normally after the option lines.
#pragma once

#include "common/session.hpp"
#include "run2d/run_state_2d.hpp"

namespace tyx::run2d {

void standin_run_phase(Session& session, Run2DState& state);

// The calls made so far in this process.
int standin_run_phase_calls();

}  // namespace tyx::run2d
