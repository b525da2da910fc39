// The run loop of tyx3d: one run of the ray sets with its space-charge
// passes (`RUN_PROBLEM`), the size of focus of a traced run (`SIZE_FOCUS`),
// the focus trial (`SIMPLEX_TRY`) and the downhill simplex over voltages or
// magnetic scale factors (`SIMPLEX`), and the run phase of the run driver
// that drives them once, per voltage step, or in the focus optimisation.
//
// Every routine works on the run's records (`Run3DState`): the run values
// (`MainprValues`), the pass state the ray tracer shares (`RayPassState`),
// the focus settings and the applied voltages. Errors show the error box
// and unwind by throwing `RunAborted`; the "Ray tracing" window that
// `RUN_PROBLEM` opens closes on every way out. The space charge, the
// reflection of rays in symmetry planes and the clock are reached through
// `RunDriverServices` (run_state.hpp).
#pragma once

#include <string>

#include "common/session.hpp"
#include "run3d/elapsed_time.hpp"
#include "run3d/run_state.hpp"

namespace tyx {

// One run: traces the ray sets of the input from the first set on, with
// the space-charge passes the space-charge line asks for, and positions
// the input back on the first set so that the next call traces the same
// rays. After a stop by the user `RayPassState::stop_run` is 1 and the
// input stays where the tracing left it.
void RUN_PROBLEM(Session& session, Run3DState& state);

// The size of focus of the traced rays (mm; minus the accepted current for
// the measure z), from the final values of the pass and the voltages in
// force. `call_count` is incremented on entry.
double SIZE_FOCUS(Session& session, Run3DState& state, int& call_count);

// One focus trial: mode 's' evaluates `point` (the first `variable_count`
// values), mode 'g' makes the trial point from the simplex by `factor`
// (-1 reflection, 2 expansion, 0.5 contraction) with `point` the sums of
// the vertices and replaces vertex `worst` when the trial is better.
// Returns the size of focus; counts the trial and keeps the best so far.
double SIMPLEX_TRY(Session& session, Run3DState& state, char mode, OneBasedList<double>& point, int worst,
                   double factor);

// The downhill simplex from the evaluated starting simplex
// (`MainprValues::vertices`, `vertex_values`) until the tolerance or the
// trial limit is reached; closes the ray output file at its end.
void SIMPLEX(Session& session, Run3DState& state);

// The run phase of the run driver, after the particle line: a single run,
// the voltage steps, the automatic focusing or a single evaluation, then
// the plot index, the beam section and non-negative point times.
void run_phase(Session& session, Run3DState& state);

// The segment charges for the applied voltages in force:
// q(s) = sum over k of V(k) U(s, k).
void superpose_segment_charges(Run3DState& state);

}  // namespace tyx
