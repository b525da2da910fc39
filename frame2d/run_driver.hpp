// How the Run command of tyx2d reaches the run driver `MAINPR`.
//
// The Run command calls the state's `run_driver` once per pass with the
// file to read (the data file, or "scratch.tmp" when the data builder holds
// the data) and the data file's own name. The driver performs the run on
// the frame's `Run2DState`, copies what the Run command and the Graphics
// window need into the frame's records, and unwinds with `RunAborted` after
// an error box (exit code 1 of the exception in batch mode). Tests give the
// state a driver of their own.
#pragma once

#include "frame2d/tyx2d_state.hpp"

namespace tyx::frame2d {

// A run whose ray-information line asks for no rays ends before the run
// phase: the charges are solved and listed and the field output written.
// The run says so in the information box and at the end of the ray output
// file; a run that traces rays does not.
inline constexpr const char* rays_not_traced_line =
    "No rays are traced: the ray-information line asks for none.";

// run2d's `MAINPR` on the state's `run_records`.
RunDriver2D mainpr_run_driver();

// run2d's `OUTPUT_POTSFLDS` in its after-run form, on the state's
// `run_records`: the repeat of the field output after a space-charge run.
FieldOutput2D run_field_output();

}  // namespace tyx::frame2d
