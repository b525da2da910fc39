// Runs a built program (tyx3d, tyx2d) as a user's batch run would, without a
// display: in the working directory, with no standard input, standard output
// and standard error going to stdout.txt and stderr.txt there.
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <string_view>

namespace tyx::testing {

struct ProgramRunOptions {
  // Variables set for the run, "NAME=value" words separated by blanks.
  std::string environment{};
  // When above zero, the run is stopped after this many seconds.
  int time_limit_seconds = 0;
  // When above zero, the run's data size is limited to this many kilobytes
  // (ulimit -d: the heap and every private mapping that can be written, not
  // the code of the program and its libraries).
  int data_limit_kb = 0;
};

// Runs the built program `program` (tyx3d, tyx2d) with `arguments` as the
// shell gives them; returns its exit code, or -1 when it did not exit by
// itself.
inline int run_program(const std::string& program, const std::string& arguments,
                       const ProgramRunOptions& options = {}) {
  std::string command;
  if (options.data_limit_kb > 0) command += "ulimit -d " + std::to_string(options.data_limit_kb) + " && ";
  command += "env -u DISPLAY -u WAYLAND_DISPLAY ";
  if (!options.environment.empty()) command += options.environment + " ";
  if (options.time_limit_seconds > 0) command += "timeout " + std::to_string(options.time_limit_seconds) + " ";
  command += std::string(TYX_BIN_DIR) + "/" + program + " " + arguments + " </dev/null >stdout.txt 2>stderr.txt";
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline int run_tyx3d(const std::string& arguments, const ProgramRunOptions& options = {}) {
  return run_program("tyx3d", arguments, options);
}

inline int run_tyx2d(const std::string& arguments, const ProgramRunOptions& options = {}) {
  return run_program("tyx2d", arguments, options);
}

// Whether a run's standard error holds a report of the address or the
// undefined-behaviour sanitizer (under the sanitizer build).
inline bool has_sanitizer_report(std::string_view errors) {
  return errors.find("Sanitizer") != std::string_view::npos || errors.find("runtime error:") != std::string_view::npos;
}

// The name of a test of a data file: the file's name before its first
// point, without underscores ("keyword_deleted.dat" gives "keyworddeleted").
inline std::string data_file_test_name(std::string_view file) {
  std::string name;
  for (const char ch : file.substr(0, file.find('.'))) {
    if (ch != '_') name += ch;
  }
  return name;
}

}  // namespace tyx::testing
