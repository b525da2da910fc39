// The segment charges of a run with time-dependent voltages.
//
// With oscillating voltages ('s') each applied voltage is its static value
// plus its wave form at the time; with user-defined ones ('t') the
// time-dependence plug-in gives every voltage at the time. The charges are
// the superposition of the unit-voltage charge sets with those voltages.
// They are written into a span of the caller's (one value per segment), so
// that the run's stored charges can stay as solved while the field output,
// the plots or a ray take the charges of their own time.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "common/session.hpp"
#include "run2d/run_state_2d.hpp"

namespace tyx::run2d {

// q[i - 1] for segments i = 1 .. q.size() at `time` (ms). An error reported
// by the plug-in stops the run ("Stopped because of an error in
// User-supplied routine for time-dependent voltages"); the grid listing of
// the plots words the first line of that message its own way.
inline constexpr const char* user_voltages_failure = "Stopped because of an error in User-supplied";
void charges_at_time(Session& session, Run2DState& state, double time, std::span<double> q,
                     std::string_view failure_line = user_voltages_failure);

}  // namespace tyx::run2d
