#include "rays3d/run_control_poll.hpp"

namespace tyx {

namespace {
constexpr int pause = 1;
constexpr int resume = 2;
constexpr int step = 3;
constexpr int stop = 4;
constexpr int running = -1;
}  // namespace

RunControlPoll::RunControlPoll(Session& session, TracerFrame& frame, RayPassState& pass)
    : session_(session), frame_(frame), pass_(pass) {
  session_.flags.run_control = 0;
}

bool RunControlPoll::after_drawn_step() {
  int& run_control = session_.flags.run_control;
  frame_.yield();
  // A single step was let through at the previous poll: pause again.
  if (remembered_ == step) run_control = pause;
  if (run_control > 0) {
    while (run_control < resume) frame_.wait_for_input();
  }
  const bool stop_pressed = run_control == stop;
  if (stop_pressed) {
    // The pass as the status line numbers it, for the stop line, before
    // the counters are cleared to end the run.
    pass_.stopped_in_pass = pass_.pass_count;
    pass_.stopped_pass_limit = pass_.last_pass;
    pass_.pass_count = 0;
    pass_.last_pass = 0;
    pass_.stop_run = 1;
    pass_.run_stopped = 1;
    pass_.rays_aborted = 1;
  }
  remembered_ = run_control;
  if (remembered_ < stop) run_control = running;
  return !stop_pressed;
}

bool RunControlPoll::stopped() const { return session_.flags.run_control == stop; }

}  // namespace tyx
