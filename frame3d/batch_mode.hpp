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

// The same from the program's arguments (argv[1] on): the data file, the
// dump file and the switch are the first three arguments; further ones are
// ignored. Any first argument asks for a batch run.
BatchCommand parse_batch_arguments(const std::vector<std::string>& arguments);

// The longest names a batch run takes: a data file name must leave a blank
// within the 119 characters of the command line that are looked at, and the
// dump file name has a field of 120 characters.
inline constexpr std::size_t longest_data_file_name = command_line_examined - 1;  // 118
inline constexpr std::size_t longest_dump_file_name = 120;

// Why a batch run of `command` cannot start, checked before anything is
// written: a name too long for its field, or a dump file that is the input
// data file or one of the files the run writes or reads (the processed data
// file, its side files and the ray output file named in the data file, the
// data builder's scratch files, the start-up and colour files). Empty when
// the run can start.
std::string batch_command_refusal(const BatchCommand& command);

// `tyx3d --help` and `tyx3d -h`: the usage lines, printed on standard
// output, and the program ends with exit code 0.
bool asks_for_help(const std::vector<std::string>& arguments);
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
