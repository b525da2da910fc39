// The ray tracer on the records of a tyx3d run: `TRAJINT` is handed the
// run's records through `tracer_records`, and the frame, the producers of
// the rays and the per-ray stages that the run state holds.
#pragma once

#include "common/session.hpp"
#include "rays3d/tracer_records.hpp"

namespace tyx {

struct Run3DState;

// References to the records of `state` that a tracing pass reads and writes.
TracerRecords tracer_records(Run3DState& state);

// One tracing pass of the run: `TRAJINT` with the run's records and services.
void trace_pass(Session& session, Run3DState& state);

}  // namespace tyx
