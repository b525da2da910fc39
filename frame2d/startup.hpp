// The entry of tyx2d, its start-up files and its command line.
//
// `MAIN` runs `WINDOWS_SETUP` and then serves the call-backs of the main
// window until it closes; it returns the program's exit code.
// `WINDOWS_SETUP` gives the frame its start values, reads maxlines.dat and
// manual.dat, reads the command line, opens the main window, shows the
// welcome boxes and the tip of the day (not in batch mode; their counters
// in splash.ini and splash2.ini advance at every start), runs the batch job
// when the command line asks for one, and writes 0 to splash3.ini.
#pragma once

#include <string>

#include "frame3d/frame_core.hpp"

namespace tyx::frame2d {

struct Tyx2dState;

inline constexpr const char* usage_text_2d =
    "To run a data file without windows:\n"
    "  tyx2d DATAFILE [DUMPFILE SWITCH]\n";

// The batch refusal's view of tyx2d: its name and its colour file.
frame3d::BatchProgram batch_program_2d();

int MAIN(Tyx2dState& state);
void WINDOWS_SETUP(Tyx2dState& state);

// The welcome boxes and the tip of the day with their counters in
// splash.ini and splash2.ini.
void welcome_step(Tyx2dState& state);

// Takes the split command line: batch_mode, BatchInfo, data_file_name and
// the segment dump file on channel 90. A dump file that cannot be opened
// clears dump_requested, with a line on standard error.
void READ_BATCH_INFO(Tyx2dState& state, const frame3d::BatchCommand& command);

// The batch run: the data builder reads the data file and writes
// scratch.tmp, RUN runs it, then the main window closes. Returns the exit
// code: 0 after a complete run, 1 when the builder refused the file or read
// it only in part, or an error, stop or restart ended the run.
int batch_run(Tyx2dState& state);

// Ends the program: every window closes and `code` becomes the exit code.
void end_program(Tyx2dState& state, int code);

}  // namespace tyx::frame2d
