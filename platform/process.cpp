/*
 * Finds a program, starts it with posix_spawn and either waits for it or leaves the waiting to a
 * detached thread. start_program resolves the first argument through find_program, makes the
 * result absolute, builds the argument vector and spawns; launch_help_topic is a thin layer over
 * it that does not wait. Failures before and during the spawn come back as errno values in
 * ProgramOutcome, with started left false.
 */
#include "platform/process.hpp"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <string>
#include <system_error>
#include <thread>

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace tyx::platform {
namespace {

// True when `file` is a regular file that this process may execute.
bool is_executable_file(const std::filesystem::path& file) {
  struct stat info {};
  if (::stat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  return ::access(file.c_str(), X_OK) == 0;
}

// The search path: PATH, or the system's default path when PATH is unset.
std::string search_path() {
  // A PATH that is set but empty is returned as it is; find_program then sees one empty entry and
  // looks in the working directory.
  if (const char* path = std::getenv("PATH")) return path;
  // With a null buffer confstr returns the size needed, counting the closing null character, which
  // the resize below takes off again.
  const std::size_t length = ::confstr(_CS_PATH, nullptr, 0);
  if (length == 0) return "/bin:/usr/bin";
  std::string path(length, '\0');
  ::confstr(_CS_PATH, path.data(), length);
  path.resize(length - 1);
  return path;
}

// Waits for child `pid` to end, retrying when a signal interrupts the wait.
// Result: its exit status, 128 + the signal number when a signal ended it,
// -1 when the wait failed.
int wait_for_child(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  // A child ended by signal 9 gives 137.
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

// Owns the posix_spawn attribute and file-action objects of one start.
struct SpawnSetup {
  posix_spawnattr_t attributes{};
  posix_spawn_file_actions_t actions{};
  SpawnSetup() {
    ::posix_spawnattr_init(&attributes);
    ::posix_spawn_file_actions_init(&actions);
  }
  ~SpawnSetup() {
    ::posix_spawn_file_actions_destroy(&actions);
    ::posix_spawnattr_destroy(&attributes);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;
};

}  // namespace

std::optional<std::filesystem::path> find_program(std::string_view name) {
  if (name.empty()) return std::nullopt;
  if (name.find('/') != std::string_view::npos) {
    std::filesystem::path given(name);
    if (is_executable_file(given)) return given;
    return std::nullopt;
  }

  const std::filesystem::path own_directory = executable_directory();
  if (!own_directory.empty()) {
    std::filesystem::path beside = own_directory / name;
    if (is_executable_file(beside)) return beside;
  }

  const std::string path = search_path();
  std::size_t start = 0;
  // The comparison includes path.size() so that an empty last entry is looked at too: for "/bin:"
  // the second round starts at 5, the length, and yields an empty directory. After the last entry
  // start becomes size + 1 and the loop ends.
  while (start <= path.size()) {
    std::size_t end = path.find(':', start);
    if (end == std::string::npos) end = path.size();
    const std::string directory = path.substr(start, end - start);
    std::filesystem::path candidate = directory.empty() ? std::filesystem::path(name)
                                                        : std::filesystem::path(directory) / name;
    if (is_executable_file(candidate)) return candidate;
    start = end + 1;
  }
  return std::nullopt;
}

ProgramOutcome start_program(std::span<const std::string> arguments, WaitMode mode,
                             const std::filesystem::path& working_directory) {
  ProgramOutcome outcome;
  if (arguments.empty()) {
    outcome.error_code = EINVAL;
    return outcome;
  }
  const std::optional<std::filesystem::path> found = find_program(arguments[0]);
  if (!found) {
    outcome.error_code = ENOENT;
    return outcome;
  }
  // Absolute, because a change of directory happens before the program is
  // loaded.
  std::error_code path_error;
  const std::filesystem::path program = std::filesystem::absolute(*found, path_error);
  if (path_error) {
    outcome.error_code = path_error.value();
    return outcome;
  }

  std::vector<char*> argv;
  argv.reserve(arguments.size() + 1);
  // The pointers borrow the strings of `arguments`, which stay alive through the spawn. The cast
  // is needed because posix_spawn takes char* elements, though it does not change the text.
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  // posix_spawn finds the end of the vector by this null pointer.
  argv.push_back(nullptr);

  SpawnSetup setup;
  // The child starts with no blocked signals, whatever this thread blocks.
  sigset_t no_signals;
  sigemptyset(&no_signals);
  ::posix_spawnattr_setsigmask(&setup.attributes, &no_signals);
  ::posix_spawnattr_setflags(&setup.attributes, POSIX_SPAWN_SETSIGMASK);
  if (!working_directory.empty()) {
    ::posix_spawn_file_actions_addchdir_np(&setup.actions, working_directory.c_str());
  }

  pid_t pid = 0;
  const int error = ::posix_spawn(&pid, program.c_str(), &setup.actions, &setup.attributes,
                                  argv.data(), environ);
  // posix_spawn returns the error number itself, so errno is not consulted.
  if (error != 0) {
    outcome.error_code = error;
    return outcome;
  }
  outcome.started = true;
  if (mode == WaitMode::wait_for_end) {
    outcome.exit_status = wait_for_child(pid);
  } else {
    // The thread holds its own copy of pid and uses nothing else of this call, so it may outlive
    // it. exit_status keeps its initial -1 in this mode.
    std::thread([pid] { wait_for_child(pid); }).detach();
  }
  return outcome;
}

std::vector<std::string> help_launcher_arguments(std::string_view topic) {
  return {std::string(help_viewer_program), "-TYX", "-#klink", std::string(topic),
          std::string(help_file_name)};
}

int launch_help_topic(std::string_view topic) {
  const std::vector<std::string> arguments = help_launcher_arguments(topic);
  const ProgramOutcome outcome = start_program(arguments, WaitMode::no_wait);
  return outcome.started ? 0 : outcome.error_code;
}

}  // namespace tyx::platform
