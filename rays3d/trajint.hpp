// The ray tracer of tyx3d: one call of `TRAJINT` is one tracing pass of one
// ray set. At the first ray the pass reads the set's head (or, during an
// iteration, keeps the rays of the previous pass under the keyword "ite");
// then every ray of the set is taken from its source, traced to its end and
// followed by the run control; the pass ends with the end-of-pass sequence.
//
// The run loop calls it once per pass, with the run's records, the frame's
// window services, the producers of the rays and the per-ray stages. What
// carries over between passes is in `RayPassState` (pass counters, input
// unit, pulsed beam) and `CathodeData`; everything else starts afresh.
//
// Accuracy of the step loop. The integration of every ray uses the ray
// inaccuracy of the run (`ray_inaccuracy`, already raised to the smallest
// allowed one and multiplied by the inaccuracy factor) as it stands, down to
// 1e-6 and below; no range is put on it here. The per-derivative evaluation
// of time-dependent voltages is chosen by ray_inaccuracy / inaccuracy_factor
// below 0.000999. The range 0.001 to 0.3 belongs only to the tolerance that
// the space-charge deposit hands to the Langmuir law.
//
// Errors end the pass through `STOP_MESSAGE2` (RunAborted); Stop ends it
// normally, with `stop_run` set.
#pragma once

#include "common/session.hpp"
#include "rays3d/ray_set_sources.hpp"
#include "rays3d/ray_tracer.hpp"
#include "rays3d/tracer_frame.hpp"
#include "rays3d/tracer_records.hpp"

namespace tyx {

void TRAJINT(Session& session, TracerRecords& records, TracerFrame& frame, RaySetSources& sources,
             RayTracer& tracer);

}  // namespace tyx
