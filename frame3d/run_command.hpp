// The Run command: the one entry to a calculation. It resets the display of
// the previous run, chooses the file the run reads (the data file, or
// scratch.tmp written from the data builder's data), calls the run driver,
// repeats the run after a restart choice, and after a run that ended
// without an error shows the completion box, repeats the field output when
// the data ask for it, sets the view box and the View menu, draws, and sets
// the menu states.
//
// A Run command that arrives while a run is in progress (the ray tracer
// yields to the event loop) returns at once. In batch mode an error unwinds
// through `RUN` (RunAborted with exit code 1) to the batch driver.
#pragma once

namespace tyx::frame3d {

struct Tyx3dState;

// At most this many repetitions of a run after restart choices within one
// Run command.
inline constexpr int max_run_repetitions = 100;

int RUN(Tyx3dState& state);

// Writes the data that the data builder or the manual editor holds to
// scratch.tmp; false when it could not be written.
bool SAVE_AS_TEMPORARY_FILE(Tyx3dState& state);

}  // namespace tyx::frame3d
