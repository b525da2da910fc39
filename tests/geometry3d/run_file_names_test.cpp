/*
 * Checks how the names of side files are derived from the processed data file and how an output
 * that would overwrite the input data file is refused. Names are compared as files, not as
 * strings: different spellings of one path count as the same file, whether or not it exists yet.
 */
#include "geometry3d/run_file_names.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "geometry_test_support.hpp"

namespace tyx {
namespace {

TEST(RunFileNames, SideFilesTakeTheProcessedFileNameWithTheirExtension) {
  struct Case {
    const char* processed;
    const char* binary;
  };
  // The extension goes in after the first dot of the last path part and covers three characters:
  // a.data gives a.yxxa, a.d grows to a.yxx, and my.run.dat keeps its .dat. Trailing blanks are
  // cut, and dots in directory names do not count.
  const Case cases[] = {
      {"temp.dat", "temp.yxx"},
      {"run1", "run1.yxx"},
      {"run1   ", "run1.yxx"},
      {"my.run.dat", "my.yxx.dat"},
      {"a.data", "a.yxxa"},
      {"a.d", "a.yxx"},
      {"./runs/temp.dat", "./runs/temp.yxx"},
      {"./temp.dat", "./temp.yxx"},
      {"../x.y/run", "../x.y/run.yxx"},
      {"/home/user/my.proj/run.dat", "/home/user/my.proj/run.yxx"},
      {"processed.tmp", "processed.yxx"},
  };
  for (const Case& c : cases) EXPECT_EQ(side_file_name(c.processed, binary_file_extension), c.binary) << c.processed;

  const SideFileNames names = side_file_names("res/temp.dat");
  EXPECT_EQ(names.binary, "res/temp.yxx");
  EXPECT_EQ(names.ray_coordinates, "res/temp.yzz");
  EXPECT_EQ(names.inverse_matrix, "res/temp.yyy");
}

TEST(RunFileNames, OutputNamedAsTheInputDataFileIsRefused) {
  testing::ScratchDir dir;
  const std::string input = dir.file("lens.dat");
  testing::make_file(input, "data\n");
  // sub has to exist for sub/../lens.dat to lead to the input through the file system.
  std::filesystem::create_directories(dir.path / "sub");

  const std::string others[] = {dir.file("lens.prc"), dir.file("lens.out"), dir.file("lens.yxx")};
  testing::RecordedSession fine;
  refuse_output_over_input(fine.session, input, others);
  EXPECT_TRUE(fine.ui.errors.empty());

  // The same file however it is named.
  for (const std::string& same : {input, dir.file("sub/../lens.dat"), dir.file("./lens.dat")}) {
    testing::RecordedSession refused;
    // The clash is in second place, so the check has to go through the list beyond its first name.
    const std::string outputs[] = {dir.file("lens.prc"), same};
    EXPECT_THROW(refuse_output_over_input(refused.session, input, outputs), RunAborted) << same;
    ASSERT_EQ(refused.ui.errors.size(), 1u);
    EXPECT_EQ(refused.ui.error_text(0).substr(0, 22), "The output file named\n");
    EXPECT_NE(refused.ui.error_text(0).find("is the input data file itself"), std::string::npos);
    EXPECT_EQ(testing::file_text(input), "data\n");
  }
  // A side file derived from the processed data file can be the input too.
  testing::RecordedSession side;
  const std::string input_yxx = dir.file("run.yxx");
  testing::make_file(input_yxx, "data\n");
  const SideFileNames names = side_file_names(dir.file("run.dat"));
  const std::string outputs[] = {dir.file("run.dat"), names.binary, names.ray_coordinates, names.inverse_matrix};
  EXPECT_THROW(refuse_output_over_input(side.session, input_yxx, outputs), RunAborted);
}

TEST(RunFileNames, NamesOfFilesNotYetMadeCompareByPath) {
  testing::ScratchDir dir;
  // Directory a does not exist, so the name can be reduced only as text.
  EXPECT_TRUE(names_same_file(dir.file("a/../new.dat"), dir.file("new.dat")));
  EXPECT_FALSE(names_same_file(dir.file("new.dat"), dir.file("New.dat")));
  EXPECT_FALSE(names_same_file("", dir.file("new.dat")));
}

// Relative names of files not yet made: "./x.out" and "x.out" are one file.
TEST(RunFileNames, RelativeNamesOfFilesNotYetMadeCompareByPath) {
  testing::ScratchDir dir;
  // The working directory belongs to the whole process. It is put back before dir goes out of
  // scope, so later tests do not start in a scratch directory.
  const std::filesystem::path old = std::filesystem::current_path();
  std::filesystem::current_path(dir.path);
  EXPECT_TRUE(names_same_file("./x.out", "x.out"));
  EXPECT_TRUE(names_same_file("sub/../x.out", "./x.out"));
  EXPECT_FALSE(names_same_file("./x.out", "y.out"));
  std::filesystem::current_path(old);
}

}  // namespace
}  // namespace tyx
