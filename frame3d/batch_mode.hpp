// The command line of tyx3d and the batch run.
//
// `tyx3d DATAFILE [DUMPFILE SWITCH]`: words are separated by blanks (there
// is no quoting) and only the first 119 characters are looked at. One word
// runs the data file without any window; with a dump file and a switch of 1
// the run driver also writes every final segment to the dump file.
#pragma once

#include <string>

#include "frame3d/frame_records.hpp"

namespace tyx::frame3d {

struct Tyx3dState;

// What the command line asks for.
struct BatchCommand {
  int batch_mode = 0;
  BatchInfo info;
  // The command line as READ_BATCH_INFO leaves it (word 1 over the first 120
  // characters in the three-word case).
  std::string command_line;
};

// The split of the command line; nothing is opened.
BatchCommand parse_batch_command(const std::string& command_line);

// Sets batch_mode and the batch information from the command line, rewrites
// it in the three-word case, and opens the segment dump file on channel 99
// (a failure is ignored).
void READ_BATCH_INFO(Tyx3dState& state, std::string& command_line);

// The batch run of the start-up: opens the data file through the data
// builder, runs it with all three views, and closes the windows. Returns
// the exit code: 0 after a complete run, 1 when the data builder refused the
// file or an error, stop or restart ended the run.
int batch_run(Tyx3dState& state);

}  // namespace tyx::frame3d
