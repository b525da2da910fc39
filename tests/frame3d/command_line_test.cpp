// The program's arguments: names with blanks, names of one character and
// names too long for a batch run, dump files that would overwrite a file of
// the run, the usage lines, and what a batch run leaves outside its
// working directory. The split and the refusals as functions, and the built
// tyx3d program run in a scratch directory.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "frame3d/batch_mode.hpp"
#include "tests/frame3d/frame_test_support.hpp"
#include "tests/support/program_run.hpp"

namespace tyx::frame3d {
namespace {

using testing::WorkingDirectory;
using tyx::testing::file_text;
using tyx::testing::make_file;

TEST(ProgramArguments, EachArgumentIsOneWord) {
  struct Case {
    std::vector<std::string> arguments;
    int batch;
    std::string data_file;
    std::string dump_file;
    int dump_switch;
  };
  const std::vector<Case> cases{
      {{}, 0, "", "", 0},
      {{"a"}, 1, "a", "", 0},  // one character is a data file too
      {{"my sphere.dat"}, 1, "my sphere.dat", "", 0},
      {{"a.dat", "seg.txt", "1"}, 1, "a.dat", "seg.txt", 1},
      {{"a.dat", "my segments.txt", "1", "extra"}, 1, "a.dat", "my segments.txt", 1},
      {{"a.dat", "seg.txt"}, 1, "a.dat", "seg.txt", 0},
      {{"a.dat", "seg.txt", "yes"}, 1, "a.dat", "seg.txt", 0},
  };
  for (const Case& c : cases) {
    const BatchCommand b = parse_batch_arguments(c.arguments);
    const std::string shown = c.arguments.empty() ? "(none)" : c.arguments[0];
    EXPECT_EQ(b.batch_mode, c.batch) << shown;
    EXPECT_EQ(b.info.data_file_name, c.data_file) << shown;
    EXPECT_EQ(b.info.dump_file_name, c.dump_file) << shown;
    EXPECT_EQ(b.info.dump_switch, c.dump_switch) << shown;
  }
  EXPECT_TRUE(asks_for_help({"--help"}));
  EXPECT_TRUE(asks_for_help({"-h"}));
  EXPECT_FALSE(asks_for_help({"help.dat"}));
}

TEST(ProgramArguments, NamesThatABatchRunCannotTakeAreRefused) {
  WorkingDirectory dir;
  make_file("case.dat", "title\nrun/case.pro  processed data file\ncase.ray  ray output\n");
  struct Case {
    std::vector<std::string> arguments;
    std::string phrase;  // of the refusal; empty: accepted
  };
  const std::vector<Case> cases{
      {{"case.dat"}, ""},
      {{std::string(118, 'd')}, ""},
      {{std::string(119, 'd')}, "at most 118 characters"},
      {{""}, "the data file name is empty"},
      {{"case.dat", "segments.txt", "1"}, ""},
      {{"case.dat", std::string(121, 's'), "1"}, "at most 120 characters"},
      {{"case.dat", "case.dat", "1"}, "is the input data file"},
      {{"case.dat", "./case.dat", "1"}, "is the input data file"},
      {{"case.dat", "run/case.pro", "1"}, "is the processed data file of the run"},
      {{"case.dat", "run/../run/case.yxx", "1"}, "is the binary file of the run"},
      {{"case.dat", "run/case.yyy", "1"}, "is a side file of the run"},
      {{"case.dat", "case.ray", "1"}, "is the ray output file of the run"},
      {{"case.dat", "scratch.tmp", "1"}, "scratch file"},
      {{"case.dat", "splash.ini", "1"}, "a start-up file"},
  };
  for (const Case& c : cases) {
    const std::string refusal = batch_command_refusal(parse_batch_arguments(c.arguments));
    const std::string shown = c.arguments[0].substr(0, 20) + " " + (c.arguments.size() > 1 ? c.arguments[1] : "");
    if (c.phrase.empty()) {
      EXPECT_EQ(refusal, "") << shown;
    } else {
      EXPECT_NE(refusal.find(c.phrase), std::string::npos) << shown << ": " << refusal;
    }
  }
}

// Runs the built tyx3d in the working directory without a display, with
// `arguments` as the shell gives them; returns the exit code, with standard
// output and standard error in files. The OpenGL shader cache is sent to a
// folder of the working directory, to see whether OpenGL started.
int run_tyx3d_with_gl_cache(const std::string& arguments) {
  const std::string cache = (std::filesystem::current_path() / "gl-cache").string();
  return tyx::testing::run_tyx3d(arguments, {.environment = "MESA_SHADER_CACHE_DIR='" + cache + "'"});
}

std::string example(const std::string& name) {
  return file_text(std::string(TYX_SOURCE_DIR) + "/examples/" + name);
}

TEST(ProgramArguments, ANameWithBlanksIsOneDataFile) {
  WorkingDirectory dir;
  make_file("my sphere.dat", example("isolated_sphere.dat"));
  EXPECT_EQ(run_tyx3d_with_gl_cache("'my sphere.dat'"), 0) << file_text("stderr.txt");
  // No data file "my", no dump file "sphere.dat" beside it.
  EXPECT_FALSE(std::filesystem::exists("sphere.dat"));
  EXPECT_FALSE(std::filesystem::exists("my"));
  EXPECT_TRUE(std::filesystem::exists("sphere.ray"));
  // A batch run that draws no 3D picture never starts OpenGL.
  EXPECT_FALSE(std::filesystem::exists("gl-cache"));
}

TEST(ProgramArguments, ADataFileNameOfOneCharacterIsABatchRun) {
  WorkingDirectory dir;
  make_file("a", example("isolated_sphere.dat"));
  EXPECT_EQ(run_tyx3d_with_gl_cache("a"), 0) << file_text("stderr.txt");
  EXPECT_TRUE(std::filesystem::exists("sphere.ray"));
}

TEST(ProgramArguments, ALongNameIsRefusedWithItsLimitBeforeAnythingIsWritten) {
  WorkingDirectory dir;
  const std::string name(119, 'd');
  make_file(name, example("isolated_sphere.dat"));
  EXPECT_EQ(run_tyx3d_with_gl_cache(name), 1);
  const std::string errors = file_text("stderr.txt");
  EXPECT_NE(errors.find("at most 118 characters"), std::string::npos) << errors;
  EXPECT_EQ(errors.find("no display"), std::string::npos) << errors;
  EXPECT_FALSE(std::filesystem::exists("splash.ini"));
}

TEST(ProgramArguments, ADumpFileThatIsAFileOfTheRunIsRefusedBeforeAnythingIsWritten) {
  for (const char* dump : {"sphere.dat", "sphere.pro", "sphere.ray"}) {
    WorkingDirectory dir;
    const std::string data = example("isolated_sphere.dat");
    make_file("sphere.dat", data);
    EXPECT_EQ(run_tyx3d_with_gl_cache(std::string("sphere.dat ") + dump + " 1"), 1) << dump;
    EXPECT_NE(file_text("stderr.txt").find(std::string("the segment dump file ") + dump), std::string::npos)
        << file_text("stderr.txt");
    EXPECT_EQ(file_text("sphere.dat"), data) << dump;
    EXPECT_FALSE(std::filesystem::exists("splash.ini")) << dump;
    EXPECT_FALSE(std::filesystem::exists("sphere.pro")) << dump;
  }
}

TEST(ProgramArguments, HelpPrintsTheUsageLinesAndEndsWithExitCode0) {
  for (const char* option : {"--help", "-h"}) {
    WorkingDirectory dir;
    EXPECT_EQ(run_tyx3d_with_gl_cache(option), 0) << option;
    EXPECT_EQ(file_text("stdout.txt"), usage_text) << option;
    EXPECT_FALSE(std::filesystem::exists("splash.ini")) << option;
  }
}

TEST(ProgramArguments, AMissingDataFileIsAnError) {
  WorkingDirectory dir;
  EXPECT_EQ(run_tyx3d_with_gl_cache("missing.dat"), 1);
  const std::string errors = file_text("stderr.txt");
  EXPECT_EQ(errors.rfind("Error message and advice for restarting:\nThe file missing.dat was not opened:\n", 0), 0u)
      << errors;
  EXPECT_EQ(errors.find("Warning"), std::string::npos) << errors;
}

}  // namespace
}  // namespace tyx::frame3d
