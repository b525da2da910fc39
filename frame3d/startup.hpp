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

#include "frame3d/frame_records.hpp"

namespace tyx::frame3d {

struct Tyx3dState;

inline constexpr int default_text_window_lines = 5000;
inline constexpr int default_ray_line_limit = 75000;

// The two numbers of maxlines.dat (channel 32): the text-window line limit
// and the ray-line limit; both defaults when the file is missing or either
// number cannot be read.
struct MaxLines {
  int text_window_lines = default_text_window_lines;
  int ray_line_limit = default_ray_line_limit;
};
MaxLines read_maxlines(Tyx3dState& state);

// 1 when manual.dat (channel 12) holds today's year, month and day, else 0.
int read_manual_editing(Tyx3dState& state);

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

// OK of the modeless stop box: deletes the processed data file and the
// binary file, closes the main window and ends the program. Returns 1.
int STOP_CALLBACK(Tyx3dState& state);

// Closes the main window (with its attached windows) and the ray-tracing
// window by their keep-open controls.
void close_main_and_ray_windows(Tyx3dState& state);

// Ends the program: every window closes and `exit_code` becomes the
// program's exit code.
void end_program(Tyx3dState& state, int exit_code);

// After a call-back: ends the program when the calculation code or the data
// builder asked for it and no run is in progress (a modeless stop box is
// left for its OK), and does the commands deferred during a run.
void after_command(Tyx3dState& state);

}  // namespace tyx::frame3d
