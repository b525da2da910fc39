// The help viewer's argument form: the one the Help items give it.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/process.hpp"
#include "temporary_directory.hpp"
#include "tools/help_request.hpp"

namespace {

using tyx::tools::parse_help_arguments;

TEST(HelpViewerArguments, TheLauncherFormGivesTopicAndHelpFile) {
  struct Case {
    std::vector<std::string> arguments;
    std::string topic;
    std::string help_file;
    bool print_topic;
  };
  // `-TYX` may be left out and `--print-topic` may stand first or last, but the topic is the
  // argument directly after `-#klink`, taken whole. Blanks, semicolons and a leading space in it
  // must survive; just the enclosing double quotes of the fourth case are removed.
  const std::vector<Case> cases = {
      {{"-TYX", "-#klink", "Welcome to TYX programs", "guide.chm"},
       "Welcome to TYX programs", "guide.chm", false},
      {{"-TYX", "-#klink", "SOS;HELP!!", "guide.chm", "--print-topic"},
       "SOS;HELP!!", "guide.chm", true},
      {{"--print-topic", "-TYX", "-#klink", " miscellaneous programs;programs, miscellaneous",
        "other.chm"},
       " miscellaneous programs;programs, miscellaneous", "other.chm", true},
      // The topic as a Windows command line quotes it.
      {{"-TYX", "-#klink", "\"section 2.5, units\"", "guide.chm"}, "section 2.5, units",
       "guide.chm", false},
      // A topic that looks like an option is still the topic.
      {{"-#klink", "-TYX"}, "-TYX", "guide.chm", false},
  };
  for (const Case& c : cases) {
    const auto parsed = parse_help_arguments(c.arguments);
    // An empty error text means the arguments were accepted, so it is checked before the fields of
    // the request.
    EXPECT_EQ(parsed.error, "") << c.topic;
    EXPECT_EQ(parsed.request.topic, c.topic);
    EXPECT_EQ(parsed.request.help_file, c.help_file);
    EXPECT_EQ(parsed.request.print_topic, c.print_topic);
  }
}

TEST(HelpViewerArguments, ArgumentsItDoesNotUnderstandAreReported) {
  // In turn: nothing at all, no `-#klink`, nothing after `-#klink`, a second help file, and an
  // option in the place where the help file belongs.
  const std::vector<std::vector<std::string>> bad = {
      {},
      {"-TYX", "guide.chm"},
      {"-TYX", "-#klink"},
      {"-TYX", "-#klink", "topic", "guide.chm", "second.chm"},
      {"-TYX", "-#klink", "topic", "-x"},
  };
  for (const auto& arguments : bad) {
    EXPECT_NE(parse_help_arguments(arguments).error, "") << arguments.size();
  }
}

TEST(HelpViewerArguments, WindowTextNamesTheTopicAndSaysItIsNotAvailable) {
  // Only the topic is set here, so the name guide.chm found below does not come from this test's
  // input.
  tyx::tools::HelpRequest request;
  request.topic = "printing levels";
  const std::string text = tyx::tools::help_window_text(request);
  EXPECT_NE(text.find("printing levels"), std::string::npos);
  EXPECT_NE(text.find("not available"), std::string::npos);
  EXPECT_NE(text.find("guide.chm"), std::string::npos);
}

// Runs the viewer with the launcher's arguments plus `extra` in `directory`,
// its standard output going to out.txt there. Result: its exit status.
int run_help_viewer(const std::filesystem::path& directory, std::vector<std::string> arguments) {
  // The first argument is a placeholder that is replaced by the viewer built with the tests, so no
  // installed viewer can be run by mistake. The list must therefore not be empty.
  arguments[0] = TYX_HELP_PROGRAM;
  // The word after the script becomes `$0` and the rest `$@`, both quoted, so the shell passes on
  // each argument as it is, without splitting or expanding it. `exec` puts the viewer in the place
  // of the shell, which makes the exit status the viewer's own.
  std::vector<std::string> shell = {"/bin/sh", "-c", "exec \"$0\" \"$@\" > out.txt 2> err.txt"};
  shell.insert(shell.end(), arguments.begin(), arguments.end());
  const auto outcome = tyx::platform::start_program(shell, tyx::platform::WaitMode::wait_for_end,
                                                    directory);
  EXPECT_TRUE(outcome.started);
  return outcome.exit_status;
}

TEST(HelpViewer, PrintsTheTopicTheLauncherAskedFor) {
  tyx::test::TemporaryDirectory directory;
  // The topic is full of characters that a shell would act on. It must come back in out.txt byte
  // for byte, followed by one line end.
  const std::string topic = "SOS;HELP!! \"$(quoted)\" 'and' `ticks`";
  auto arguments = tyx::platform::help_launcher_arguments(topic);
  arguments.push_back("--print-topic");
  EXPECT_EQ(run_help_viewer(directory.path(), arguments), 0);
  EXPECT_EQ(tyx::test::read_file(directory.path() / "out.txt"), topic + "\n");
}

TEST(HelpViewer, RefusesArgumentsWithoutATopic) {
  tyx::test::TemporaryDirectory directory;
  // Without `-#klink` there is no topic, and the viewer must end with status 2 and say so on
  // standard error.
  EXPECT_EQ(run_help_viewer(directory.path(), {"tyx-help", "-TYX", "guide.chm", "--print-topic"}), 2);
  EXPECT_NE(tyx::test::read_file(directory.path() / "err.txt").find("no help topic"),
            std::string::npos);
}

}  // namespace
