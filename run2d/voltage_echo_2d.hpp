// The two echoes of the applied voltages in tyx2d's run driver: after the
// inaccuracy line (the voltages as entered with their first oscillation
// values) and after the focus section. The form follows the time-dependence
// letter and, for oscillating voltages, the kind of the first voltage's
// wave form; a kind of 2.5 or more is not echoed. Internal to run2d.
#pragma once

#include "common/session.hpp"
#include "run2d/run_state_2d.hpp"

namespace tyx::run2d {

void write_first_voltage_echo(Session& session, const Run2DState& state);
void write_second_voltage_echo(Session& session, const Run2DState& state);

}  // namespace tyx::run2d
