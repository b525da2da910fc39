/*
 * Bumps a process-wide counter, leaving session and state untouched, and reads it back.
 */
#include "run2d/standin_run_phase.hpp"

#include <atomic>

namespace tyx::run2d {

namespace {
// Atomic, so concurrent calls lose no count.
std::atomic<int> standin_calls{0};
}  // namespace

void standin_run_phase(Session&, Run2DState&) { ++standin_calls; }

int standin_run_phase_calls() { return standin_calls.load(); }

}  // namespace tyx::run2d
