// How the Run command reaches the run driver `MAINPR`.
//
// The Run command calls the state's `run_driver` once per run with the file
// to read (the data file, or "scratch.tmp" when the data builder holds the
// data) and the name to show. The driver performs the whole run, leaves its
// results in `state.run_results`, and unwinds with `RunAborted` after an
// error box (exit code 1 of the exception in batch mode). Tests give the
// state a driver of their own.
#pragma once

#include <array>
#include <functional>
#include <string>

#include "records3d/view_records.hpp"

namespace tyx::frame3d {

struct Tyx3dState;

using RunDriver = std::function<void(Tyx3dState& state, const std::string& run_name, const std::string& shown_name)>;

// The run driver `MAINPR` on the state's run records: the frame's settings
// go in and come back, and the run's results are copied for the Run command.
RunDriver mainpr_run_driver();

// The field output repeated after a space-charge run (channels 4 and 7 are
// open on the run's input data file and its ray output file).
using FieldOutput = std::function<void(Tyx3dState& state, int printing_level)>;

// The run's field of view (minimum x, y, z, then maximum x, y, z, as the
// field-of-view lines give it) as a view box.
Box3 view_box_of_field_of_view(const std::array<double, 6>& field_of_view);

// `OUTPUT_POTSFLDS` of the run loop on the state's run records.
FieldOutput run_loop_field_output();

}  // namespace tyx::frame3d
