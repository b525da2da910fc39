// The run driver of tyx2d: one calculation from the input data file.
//
// `MAINPR` is what the frame's Run command (and its batch entry) calls, once
// per calculation, on the GUI thread:
//
//   MAINPR(session, state, run_file_name, shown_file_name);
//
// - `session`: the channel table, the run flags and the user interface.
//   Channel 2 (the information box) is attached to a sink by the frame; in
//   batch mode `session.flags.batch_mode` is 1. Channel 90 is the segment
//   dump file of a batch run, opened by the frame when the command line
//   names one (`state.segment_dump` then 1).
// - `state`: the records of tyx2d's runs (run_state_2d.hpp), owned by the
//   frame for the life of the program.
// - `run_file_name`: the file read on channel 4; the frame's data file, or
//   "scratch.tmp" when the data builder holds the data.
// - `shown_file_name`: the data file's own name, shown in the log when the
//   run file is "scratch.tmp" and handed to the charge solution.
//
// The run: the reset of the per-run state, the run header and files
// (channels 4, 8, 5, 6, 7, 3), the symmetry and printing-level lines; the
// geometry and charge phase (the electrode and segment-information lines
// compared with the copy in the processed data file: an unchanged geometry
// reloads segments and unit charges from the binary file, a change
// subdivides and solves again); the voltage section with the segment
// charges for the applied voltages; the option sections after the voltages
// (the magnetic section, the lens and method lines, the ray printing level,
// views and limits, crossing, time and step-length lines, the step regions,
// test planes, focus and particle sections) and the run phase (the run loop
// of the ray sets with its space-charge passes, then the field output).
//
// Returns normally at the end of the run. An error shows the error box and
// unwinds by throwing `RunAborted` (exit code 1 in batch mode); `abort_run`
// is then 1. On every way out channel 7 is closed, and channel 21 when the
// segment options opened it; channels 3, 4, 5, 6 and 8 stay open until the
// next run (or the frame) closes them.
#pragma once

#include <string_view>

#include "common/session.hpp"
#include "run2d/run_state_2d.hpp"

namespace tyx::run2d {

void MAINPR(Session& session, Run2DState& state, std::string_view run_file_name, std::string_view shown_file_name);

// channel >= 1: registers the background file open on `channel`; channel < 1:
// writes the list with the files' sizes (unless a focus optimisation or a
// cathode ray set is in force).
void OPEN_FILE_LIST(Session& session, Run2DState& state, int channel, std::string_view name);

}  // namespace tyx::run2d
