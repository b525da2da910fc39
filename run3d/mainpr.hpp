// The run driver of tyx3d: one whole calculation from the input data file.
//
// `MAINPR` is what the frame's Run command (and its batch entry) calls, once
// per calculation, on the GUI thread:
//
//   MAINPR(session, state, run_file_name, shown_file_name);
//
// - `session`: the channel table, the run flags and the user interface.
//   Channel 2 (the information box) is attached to a sink by the frame; in
//   batch mode `session.flags.batch_mode` is 1. Channel 99 is the segment
//   dump file of a batch run, opened by the frame when the command line
//   names one (`state.batch_info.segment_dump` then 1).
// - `state`: the records of tyx3d's runs (run_state.hpp), owned by the
//   frame for the life of the program. `state.builder_settings` is the
//   frame's `BuilderSettings`, which the run reads and writes (colouring
//   mode, dielectric or Neumann surfaces present, view-only run).
// - `run_file_name`: the file read on channel 4; the frame's data file, or
//   "scratch.tmp" when the data builder holds the data. Trailing blanks of a
//   128-character field are ignored; the name is used exactly as given.
// - `shown_file_name`: the data file's own name, shown in the run header
//   when the run file is "scratch.tmp" and handed to the charge solution.
//
// The run: run header and files (channels 4, 3, 8, 5, 6, 7), printing level,
// the geometry phase (the electrode and segment-information lines compared
// with the copy at the top of the processed data file: unchanged geometry
// reloads segments and charges from the processed data file and the binary
// file, a change subdivides and solves again), the voltages and the segment
// charges for them, the option sections, the ray-information header (a run
// without rays ends there), the ray-tracing options, the run option line
// with the test planes and the focus settings, and the particle line; then
// the run phase (run_loop.hpp): the rays traced once, per voltage step or in
// the focus optimisation, the plot index and the beam section.
//
// Returns normally at the end of the run. An error shows the error box and
// unwinds by throwing `RunAborted` (exit code 1 in batch mode), which the
// Run command or the batch driver catches; `abort_run` is then 1. On every
// way out channel 7 is closed; channels 3, 4, 5, 6 and 8 stay open until
// the next run (or the frame's close) closes them.
#pragma once

#include <string_view>

#include "common/session.hpp"
#include "run3d/run_state.hpp"

namespace tyx {

void MAINPR(Session& session, Run3DState& state, std::string_view run_file_name, std::string_view shown_file_name);

}  // namespace tyx
