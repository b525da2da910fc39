// The command line of tyx3d and the batch run.
//
// `tyx3d DATAFILE [DUMPFILE SWITCH]`. One word runs the data file without
// any window; with a dump file and a switch of 1 the run driver also writes
// every final segment to the dump file.
//
// The program takes its arguments as the system delivers them, one by one,
// so a name with blanks in it ("my sphere.dat") is one name, and a data file
// of any length of name from one character on is a batch run. The command
// line as one text of words separated by blanks, of which only the first 119
// characters are looked at, is the form tests and `READ_BATCH_INFO` take.
#pragma once

#include <string>
#include <vector>

#include "frame3d/frame_core.hpp"
#include "frame3d/frame_records.hpp"

namespace tyx::frame3d {

struct Tyx3dState;

inline constexpr const char* usage_text =
    "To run a data file without windows:\n"
    "  tyx3d DATAFILE [DUMPFILE SWITCH]\n";

// Sets batch_mode and the batch information from the command line, rewrites
// it in the three-word case, and opens the segment dump file on channel 99
// (a failure is ignored).
void READ_BATCH_INFO(Tyx3dState& state, std::string& command_line);
// The same for a command already split (from the program's arguments).
void READ_BATCH_INFO(Tyx3dState& state, const BatchCommand& command);

// The batch run of the start-up: opens the data file through the data
// builder, runs it with all three views, and closes the windows. Returns
// the exit code: 0 after a complete run, 1 when the data builder refused the
// file or an error, stop or restart ended the run.
int batch_run(Tyx3dState& state);

}  // namespace tyx::frame3d
