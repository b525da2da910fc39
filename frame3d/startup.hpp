// The entry of tyx3d, its start-up and its ending.
//
// `MAIN` sizes the data builder's tables, calls `WINDOWS_SETUP` and then
// serves the call-backs of the main window until it closes; it returns the
// program's exit code. `WINDOWS_SETUP` gives the frame its start values,
// reads the start-up files of the working directory (maxlines.dat,
// manual.dat, palette.def, the splash counters), reads the command line,
// opens the main window, the information box and the two graphics windows,
// and performs the batch run when the command line asks for one.
#pragma once

#include <string>

#include "frame3d/frame_core.hpp"
#include "frame3d/frame_records.hpp"

namespace tyx::frame3d {

struct Tyx3dState;

// The welcome step's counters of splash.ini and splash2.ini (the boxes are
// shown unless in batch mode), and the reset of splash3.ini.
void welcome_step(Tyx3dState& state);
void reset_completion_flags();

int MAIN(Tyx3dState& state);
// MAIN without the event loop: sizes the data builder's tables and runs
// WINDOWS_SETUP. False when the program has already ended (the builder's
// tables could not be had).
bool start_program(Tyx3dState& state);
void WINDOWS_SETUP(Tyx3dState& state);

// Closure call-back of the main window: 1 the window stays, 0 it closes.
int CLOSE_ALL_DOWN(Tyx3dState& state);

// Closes the main window (with its attached windows) and the ray-tracing
// window by their keep-open controls.
void close_main_and_ray_windows(Tyx3dState& state);

// Ends the program: every window closes and `exit_code` becomes the
// program's exit code.
void end_program(Tyx3dState& state, int exit_code);


}  // namespace tyx::frame3d
