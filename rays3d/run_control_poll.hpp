// The run control of a tracing pass: after every accepted step, once it is
// drawn in the open views, the tracer yields to the window and acts on
// `run_control`, which the "Ray tracing" window's buttons set during the
// yield (1 Pause, 2 Resume, 3 Step, 4 Stop).
//
// Pause holds the pass inside the step until Resume; Step lets exactly one
// more step run and pauses again; Stop ends the ray, the set and the run
// without an error box (the pass counters are set so that the run loop
// ends; the pass they held is kept in `stopped_in_pass` and
// `stopped_pass_limit` for the stop line). The pause loop waits in the
// frame's `wait_for_input` at every repetition, where the window layer
// sleeps until the next event.
#pragma once

#include "common/session.hpp"
#include "records3d/ray_pass_records.hpp"
#include "rays3d/tracer_frame.hpp"

namespace tyx {

class RunControlPoll {
 public:
  // Entry state of a pass: `run_control` 0 and no step remembered.
  RunControlPoll(Session& session, TracerFrame& frame, RayPassState& pass);

  // The poll after a drawn step; false when Stop ended the pass, and the
  // present ray must end at once.
  bool after_drawn_step();

  // True once Stop has been seen in this pass (`run_control` 4).
  bool stopped() const;

 private:
  Session& session_;
  TracerFrame& frame_;
  RayPassState& pass_;
  int remembered_ = -1;  // run_control as the previous poll left it
};

}  // namespace tyx
