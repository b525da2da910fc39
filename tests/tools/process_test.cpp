/*
 * Starts real programs through `start_program` and checks what comes back: whether the program
 * started, its exit status and the error code. Most tests wait for the end; for one that does not,
 * a named pipe serves to meet the running program. Where arguments matter, a small helper program
 * writes those it received to a file, each ended by NUL, and `split_at_nul` turns that file back
 * into a list to compare. The last tests cover the search for a program and the argument list of
 * the help viewer.
 */
#include "platform/process.hpp"

#include <cerrno>
#include <string>
#include <vector>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "temporary_directory.hpp"

namespace {

using tyx::platform::ProgramOutcome;
using tyx::platform::WaitMode;
using tyx::platform::start_program;

// NUL ends each part rather than separating them, so an empty argument is kept as an empty part:
// `a`, NUL, NUL gives "a" and "". Text after the last NUL is dropped.
std::vector<std::string> split_at_nul(const std::string& text) {
  std::vector<std::string> parts;
  std::string part;
  for (const char c : text) {
    if (c == '\0') {
      parts.push_back(part);
      part.clear();
    } else {
      part += c;
    }
  }
  return parts;
}

TEST(StartProgram, ReportsTheExitStatusOfAProgramWaitedFor) {
  const ProgramOutcome success = start_program(std::vector<std::string>{"/bin/true"}, WaitMode::wait_for_end);
  EXPECT_TRUE(success.started);
  EXPECT_EQ(success.exit_status, 0);

  const ProgramOutcome failure = start_program(std::vector<std::string>{"/bin/false"}, WaitMode::wait_for_end);
  EXPECT_TRUE(failure.started);
  EXPECT_EQ(failure.exit_status, 1);

  // A program ended by a signal: 128 + the signal number, as the shell gives.
  const ProgramOutcome killed = start_program(
      std::vector<std::string>{"/bin/sh", "-c", "kill -TERM $$"}, WaitMode::wait_for_end);
  EXPECT_TRUE(killed.started);
  // SIGTERM is signal 15, so the status is 143.
  EXPECT_EQ(killed.exit_status, 128 + 15);
}

TEST(StartProgram, ArgumentsArriveUnchanged) {
  tyx::test::TemporaryDirectory directory;
  const std::filesystem::path out = directory.path() / "arguments.bin";
  // Each entry would be changed by a shell: blanks split, quotes removed, patterns and variables
  // expanded. The two `touch` commands would also leave a file behind, which the last check looks
  // for.
  const std::vector<std::string> passed = {
      "two  blanks and a trailing one ",
      "\"double\" and 'single' quotes",
      "a; rm -rf /; b",
      "$(touch injected) `touch injected` $HOME",
      "",
      "* ? [a-z] ~ > < | &",
      "SOS;HELP!!",
  };
  // The helper takes its first argument as the output file and writes just those after it, so the
  // file should equal `passed` exactly.
  std::vector<std::string> arguments = {TYX_WRITE_ARGUMENTS_PROGRAM, out.string()};
  arguments.insert(arguments.end(), passed.begin(), passed.end());

  // The working directory is the test's own, so a file made by an expanded `touch injected` would
  // appear where the check looks.
  const ProgramOutcome outcome = start_program(arguments, WaitMode::wait_for_end, directory.path());
  ASSERT_TRUE(outcome.started);
  EXPECT_EQ(outcome.exit_status, 0);
  EXPECT_EQ(split_at_nul(tyx::test::read_file(out)), passed);
  EXPECT_FALSE(std::filesystem::exists(directory.path() / "injected"));
}

TEST(StartProgram, StartsInTheGivenWorkingDirectory) {
  tyx::test::TemporaryDirectory directory;
  // The output name is relative, so the file turns up in the test's directory only if the program
  // really started there.
  const ProgramOutcome outcome = start_program(
      std::vector<std::string>{TYX_WRITE_ARGUMENTS_PROGRAM, "relative.bin", "x"},
      WaitMode::wait_for_end, directory.path());
  ASSERT_TRUE(outcome.started);
  EXPECT_EQ(outcome.exit_status, 0);
  EXPECT_TRUE(std::filesystem::exists(directory.path() / "relative.bin"));
}

TEST(StartProgram, AMissingProgramIsReportedAsNotStarted) {
  const std::vector<std::vector<std::string>> missing = {
      {"tyx-no-such-program"},
      {"/nonexistent/directory/program"},
      {"/etc/hostname"},  // a file that may not be executed
      {"/tmp"},           // a directory
      {""},
      {},
  };
  for (const auto& arguments : missing) {
    const ProgramOutcome outcome = start_program(arguments, WaitMode::wait_for_end);
    // The empty argument list has no first element to show, so the message needs the guard.
    EXPECT_FALSE(outcome.started) << (arguments.empty() ? "(no arguments)" : arguments[0]);
    EXPECT_NE(outcome.error_code, 0);
    // -1 stands for no exit status, which keeps a failed start apart from any status a program
    // could return.
    EXPECT_EQ(outcome.exit_status, -1);
  }
  // Without waiting, a failed start must still be reported to the caller with its cause, here that
  // no such file exists.
  EXPECT_EQ(start_program(std::vector<std::string>{"tyx-no-such-program"}, WaitMode::no_wait).error_code,
            ENOENT);
}

TEST(StartProgram, AMissingWorkingDirectoryIsReportedAsNotStarted) {
  // The program itself exists, so the failure can come only from the directory.
  const ProgramOutcome outcome = start_program(std::vector<std::string>{"/bin/true"},
                                               WaitMode::wait_for_end, "/nonexistent/directory");
  EXPECT_FALSE(outcome.started);
  EXPECT_NE(outcome.error_code, 0);
}

TEST(StartProgram, ProgramStartedWithoutWaitingRuns) {
  tyx::test::TemporaryDirectory directory;
  // The program writes into a named pipe: opening it for reading here waits
  // until the program has opened it, and the read ends when the program has
  // closed it, so no polling is needed.
  const std::filesystem::path pipe = directory.path() / "pipe";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const ProgramOutcome outcome = start_program(
      std::vector<std::string>{TYX_WRITE_ARGUMENTS_PROGRAM, pipe.string(), "ran"}, WaitMode::no_wait);
  // This must stop the test: with no program to open the pipe for writing, the read below would
  // wait for ever.
  ASSERT_TRUE(outcome.started);
  // The program has started but its end was not awaited, so there is no exit status to give.
  EXPECT_EQ(outcome.exit_status, -1);
  EXPECT_EQ(split_at_nul(tyx::test::read_file(pipe)), std::vector<std::string>{"ran"});
}

TEST(FindProgram, LooksBesideTheExecutableBeforeThePath) {
  const std::filesystem::path own = tyx::platform::executable_directory();
  // Both sides are made canonical because one directory can be spelt in different ways, for
  // example through a symbolic link.
  EXPECT_EQ(std::filesystem::canonical(own), std::filesystem::canonical(TYX_BIN_DIR));

  // The stand-in tools are built beside the programs (and this test).
  const auto help = tyx::platform::find_program("tyx-help");
  ASSERT_TRUE(help.has_value());
  EXPECT_EQ(help->parent_path(), own);

  // A program that is only on PATH.
  const auto shell = tyx::platform::find_program("sh");
  ASSERT_TRUE(shell.has_value());
  EXPECT_EQ(shell->filename(), "sh");

  EXPECT_FALSE(tyx::platform::find_program("tyx-no-such-program").has_value());
}

TEST(HelpLauncher, ArgumentsNameTheViewerTheTopicAndTheHelpFile) {
  const std::vector<std::string> expected = {"tyx-help", "-TYX", "-#klink", "SOS;HELP!!",
                                             "guide.chm"};
  EXPECT_EQ(tyx::platform::help_launcher_arguments("SOS;HELP!!"), expected);
  // The topic is the fourth argument, and its leading blank must not be trimmed.
  EXPECT_EQ(tyx::platform::help_launcher_arguments(" miscellaneous programs")[3],
            " miscellaneous programs");
}

}  // namespace
