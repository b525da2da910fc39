// The ray tracer on the records of a tyx3d run: `TRAJINT` is handed the
// run's records through `tracer_records`, and the frame, the producers of
// the rays and the per-ray stages that the run state holds.
#pragma once

#include "common/session.hpp"
#include "rays3d/scattering.hpp"
#include "rays3d/tracer_records.hpp"

namespace tyx {

struct Run3DState;

// References to the records of `state` that a tracing pass reads and writes.
TracerRecords tracer_records(Run3DState& state);

// The space charge that the stochastic option reads, from the run's last
// deposit: the density (C/m^3) within the averaging radius at the middle of
// a step, leaving out while the tracing is active the deposited ray that
// started where the present ray started (its own earlier charge), and the
// two nearest points of the deposited trajectories.
SpaceChargeHooks stochastic_space_charge(Session& session, Run3DState& state);

// One tracing pass of the run: `TRAJINT` with the run's records and services.
void trace_pass(Session& session, Run3DState& state);

}  // namespace tyx
