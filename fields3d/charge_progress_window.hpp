// The progress windows of the charge solution and their close call-back.
#pragma once

#include <memory>
#include <string>

#include "common/session.hpp"

namespace tyx {

// Close call-back of the windows "Calculating surface charges" and
// "Recalculating surface charges for dielectrics": while the solution is
// still running (charge_progress below 0.999) it asks the solution to stop
// (charge_cancel) and spoils the processed data file, so that the next run
// subdivides and solves again. Returns 0: the window may close.
int CLOSE_CALCULATION(Session& session);

// A progress window whose close box cancels the charge solution.
std::unique_ptr<ProgressWindow> open_cancellable_charge_window(Session& session, const std::string& caption,
                                                               const std::string& status);

}  // namespace tyx
