#pragma once
// Starting outside programs: the file selector, the help viewer.
//
// A program is always started from an argument vector with posix_spawn,
// never through a shell, so a topic or a file name passed as an argument
// reaches the program unchanged, whatever blanks, quotes, ';' or '$(...)' it
// holds.
//
// Where a program is looked for (`find_program`):
//   1. a name holding a '/' is used as given (relative to the working
//      directory when it does not start with '/');
//   2. otherwise the directory of the running executable (/proc/self/exe),
//      where the build and an installation put the stand-in tools beside
//      `tyx3d` and `tyx2d`;
//   3. then each directory of PATH in order (an empty entry is the working
//      directory, as for the shell; without PATH the system's default path).
// The first regular file there that may be executed is taken.

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/executable_directory.hpp"

namespace tyx::platform {

// Whether the caller waits until the started program has ended.
enum class WaitMode { wait_for_end, no_wait };

// What became of a program start.
struct ProgramOutcome {
  bool started = false;  // the program was found and could be started
  int error_code = 0;    // errno of the failed start (ENOENT: not found)
  // With WaitMode::wait_for_end: the exit status of the program, or
  // 128 + the signal number when a signal ended it. -1 when not waited for
  // or not started.
  int exit_status = -1;
};

// The file that would be started for `name`, looked up in the order above;
// nothing when no such program is found.
std::optional<std::filesystem::path> find_program(std::string_view name);

// Starts the program arguments[0] (looked up by `find_program`) with the
// whole vector as its arguments (arguments[0] is passed as its name). The
// program inherits the environment and the standard channels. When
// `working_directory` is not empty the program starts there. A program
// started without waiting is reaped by a background thread when it ends, so
// no finished child is left behind.
ProgramOutcome start_program(std::span<const std::string> arguments, WaitMode mode,
                             const std::filesystem::path& working_directory = {});

// Name of the help viewer, the program that shows a topic of the help file.
inline constexpr std::string_view help_viewer_program = "tyx-help";
// The help file whose topics the help viewer is asked for.
inline constexpr std::string_view help_file_name = "guide.chm";

// The argument vector that opens help `topic` in the help viewer:
// tyx-help -TYX -#klink <topic> guide.chm. The topic is one argument, as it
// stands (several keywords separated by ';' included).
std::vector<std::string> help_launcher_arguments(std::string_view topic);

// Starts the help viewer on `topic` without waiting for it. Result 0 when it
// started, else the system error code of the failed start.
int launch_help_topic(std::string_view topic);

}  // namespace tyx::platform
