// The bridge operations of the data builder: refusing unreadable files,
// the close check, saving, Save As names, and what happens when a save
// fails, a file is read-only, a list is full or an allocation fails.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "builder3d/data_builder.hpp"
#include "test_support.hpp"

namespace tyx::builder3d {
namespace {

using testing::fixture;
using testing::lines_of;
using testing::read_file;
using testing::ScopedWorkDir;
using testing::write_file;

// These tests drive the HOST_ functions of the data builder on real files in a scratch directory
// and check three things: the return value, what the recording ui was told or asked, and the files
// left behind. The builder must be initialised before a file is opened. Opening leaves a copy of
// the data in backup.tmp, which later serves to tell whether the data has changed. Replies to
// questions are put in ui.answers before the call that asks.
class Bridge : public ::testing::Test {
 protected:
  void SetUp() override {
    // The requested size. FailedAllocationIsReportedAndEndsTheProgram passes -1 in its place to
    // make the same call fail.
    int n = 3000;
    ASSERT_TRUE(HOST_INIT(builder, n));
  }

  static CurrentDataFile named(const std::string& name) {
    // The frame's field is blank-padded; the builder takes `length` characters.
    std::string field = name;
    // The length is taken from the name before padding. A name over 128 characters would be cut
    // here while its length still counted all of them, so test names must stay shorter.
    field.resize(128, ' ');
    return CurrentDataFile{field, static_cast<int>(name.size())};
  }

  // Gives 1 when the file was opened and 0 when it was refused.
  int open(const std::string& name) { return HOST_FO(builder, settings, named(name)); }

  // Writes the fixture `fixture_name` under `name` with line `number`
  // (from 1) replaced by `replacement`.
  static void write_changed(const std::string& fixture_name, const std::string& name, int number,
                            const std::string& replacement) {
    auto lines = lines_of(read_file(fixture(fixture_name)));
    // at() throws when the fixture has fewer lines than the number asked for, so a shortened
    // fixture is noticed instead of memory being overwritten.
    lines.at(static_cast<std::size_t>(number - 1)) = replacement;
    std::string text;
    for (const auto& line : lines) text += line + "\n";
    write_file(name, text);
  }

  // The order of the members matters: the builder is constructed from ui, so ui has to come before
  // it and is destroyed after it.
  ScopedWorkDir dir;
  RecordingBuilderUi ui;
  DataBuilder builder{ui};
  BuilderSettings settings;
};

// The line counts from 1. The text is both what is put into the file and what the warning must
// quote.
struct UnreadableCase {
  const char* fixture;
  int line;
  const char* text;
};

class UnreadableNumber : public Bridge, public ::testing::WithParamInterface<UnreadableCase> {};

TEST_P(UnreadableNumber, FileIsRefusedWithTheLineNamed) {
  const UnreadableCase& c = GetParam();
  write_changed(c.fixture, "bad.dat", c.line, c.text);
  EXPECT_EQ(open("bad.dat"), 0);
  ASSERT_EQ(ui.warnings.size(), 1u) << ui.warnings.front();
  const std::string& text = ui.warnings.front();
  EXPECT_NE(text.find("line " + std::to_string(c.line) + " of the data file bad.dat"), std::string::npos) << text;
  EXPECT_NE(text.find(c.text), std::string::npos) << text;
  EXPECT_NE(text.find("The file has not been opened."), std::string::npos);
  EXPECT_FALSE(builder.file_open);
  EXPECT_FALSE(std::filesystem::exists("backup.tmp"));
  // Nothing of the refused file is held.
  EXPECT_EQ(builder.voltages.list.number(), 0);
  EXPECT_EQ(builder.header.title, "Created by tyx3d data-builder");
}

// Many of the texts start like a number, such as "2S", "0.01T" or "2O" with a letter O. Reading
// only the leading digits would accept them with a wrong value, and the cases demand a refusal
// instead.
INSTANTIATE_TEST_SUITE_P(
    WhereNumbersAreNeeded, UnreadableNumber,
    ::testing::Values(
        UnreadableCase{"front_constant.dat", 5, " one -1  0  0 h   voltage refln syms"},
        UnreadableCase{"front_constant.dat", 6, "two   number of different voltages (time-independent)"},
        UnreadableCase{"front_constant.dat", 7, "0.001  2O    1   allowed consistency error"},
        UnreadableCase{"front_constant.dat", 23, "0     3  O.5  ya 2     final nmbr, steps, wt"},
        UnreadableCase{"front_constant.dat", 24, "half   nearness factor"},
        UnreadableCase{"front_constant.dat", 28, "1.0000000E+0x2      cathode"},
        UnreadableCase{"front_constant.dat", 34, "2S     Number of points"},
        UnreadableCase{"front_constant.dat", 35, "1e-0.5    inaccuracy of evaluation"},
        UnreadableCase{"front_constant.dat", 52, "F first 120  range of segments for calculating net force"},
        UnreadableCase{"front_sinusoidal.dat", 22, "0 100 2..5 0  lens voltage"},
        UnreadableCase{"front_sinusoidal.dat", 26, "0.01T    uniform field strength (Teslas)"},
        UnreadableCase{"front_sinusoidal.dat", 67, "1 0 0 1c  symmetries of rays"}));

TEST_F(Bridge, MissingFileIsReportedAndNotOpened) {
  EXPECT_EQ(open("missing.dat"), 0);
  ASSERT_EQ(ui.warnings.size(), 1u);
  // Searching backwards from position 0 can match only at the start, so the reason given after the
  // line break is left open.
  EXPECT_EQ(ui.warnings[0].rfind("The file missing.dat was not opened:\n", 0), 0u) << ui.warnings[0];
  EXPECT_FALSE(std::filesystem::exists("backup.tmp"));
}

TEST_F(Bridge, FileNamesAreUsedExactlyAsGiven) {
  write_file("Lens.dat", read_file(fixture("front_user.dat")));
  // This needs a file system that tells capitals from small letters; on another one lens.dat would
  // be found.
  EXPECT_EQ(open("lens.dat"), 0);
  ui.warnings.clear();
  ASSERT_EQ(open("Lens.dat"), 1);
  builder.header.title = "Changed";
  ASSERT_TRUE(HOST_SAVE(builder, settings));
  EXPECT_FALSE(std::filesystem::exists("lens.dat"));
  EXPECT_EQ(lines_of(read_file("Lens.dat")).front(), "Changed");
}

TEST_F(Bridge, CloseCheckAsksOnlyAboutChangedData) {
  const std::string original = read_file(fixture("front_constant.dat"));
  write_file("c.dat", original);
  ASSERT_EQ(open("c.dat"), 1);
  // Unchanged data is closed without a question. The later count of one question relies on this,
  // since the list of questions is not emptied in between.
  EXPECT_EQ(HOST_FC(builder, settings), 0);
  EXPECT_TRUE(ui.questions.empty());

  // Changed and answered No: the file stays as it was.
  ASSERT_EQ(open("c.dat"), 1);
  builder.header.consistency_error = 0.002;
  ui.answers = {false};
  EXPECT_EQ(HOST_FC(builder, settings), 0);
  ASSERT_EQ(ui.questions.size(), 1u);
  EXPECT_EQ(ui.questions[0], (std::vector<std::string>{"Do you wish to save changes to the data file", "c.dat"}));
  EXPECT_EQ(read_file("c.dat"), original);

  // Changed and answered Yes: the file holds the change.
  ASSERT_EQ(open("c.dat"), 1);
  // The answer No left the file alone, so reopening brought the old value back and the same edit
  // is a change again.
  builder.header.consistency_error = 0.002;
  ui.answers = {true};
  EXPECT_EQ(HOST_FC(builder, settings), 0);
  EXPECT_EQ(lines_of(read_file("c.dat"))[6].rfind("0.002  20    1", 0), 0u);
}

TEST_F(Bridge, CloseCheckRefusesWhenTheDataFileIsGone) {
  write_file("gone.dat", read_file(fixture("front_user.dat")));
  ASSERT_EQ(open("gone.dat"), 1);
  builder.header.title = "edited";
  std::filesystem::remove("gone.dat");
  // A result of 1 means that the close is refused, so the edited data stays in the builder and can
  // still be saved elsewhere.
  EXPECT_EQ(HOST_FC(builder, settings), 1);
  EXPECT_EQ(ui.warnings.back(), "Error, file gone.dat cannot be found.");
  EXPECT_TRUE(builder.file_open);
}

TEST_F(Bridge, ChangesToAReadOnlyFileAreReportedBeforeTheyAreLost) {
  const std::string original = read_file(fixture("front_user.dat"));
  write_file("ro.dat", original);
  ASSERT_EQ(open("ro.dat"), 1);
  builder.header.title = "edited";
  ::chmod("ro.dat", 0444);

  // No means that the changes are not to be given up, so the close is refused. Yes, further down,
  // lets it go through.
  ui.answers = {false};
  EXPECT_EQ(HOST_FC(builder, settings), 1);  // kept open for Save As
  ASSERT_EQ(ui.questions.size(), 1u);
  EXPECT_EQ(ui.questions[0][0], "File ro.dat is read-only,");
  EXPECT_TRUE(builder.file_open);

  EXPECT_FALSE(HOST_SAVE(builder, settings));
  EXPECT_NE(ui.warnings.back().find(" is read-only."), std::string::npos);
  EXPECT_EQ(read_file("ro.dat"), original);

  // Save As is the way out for a read-only file: the edit goes to copy.dat while ro.dat keeps its
  // old text.
  ASSERT_TRUE(HOST_SAVEAS(builder, settings, named("copy")));
  EXPECT_EQ(lines_of(read_file("copy.dat")).front(), "edited");

  ui.answers = {true};
  EXPECT_EQ(HOST_FC(builder, settings), 0);
}

TEST_F(Bridge, SaveAsAddsDatOnlyWhenTheFileNameHasNoDot) {
  write_file("x.dat", read_file(fixture("front_user.dat")));
  std::filesystem::create_directory("runs.2");
  ASSERT_EQ(open("x.dat"), 1);
  struct Case {
    const char* given;
    const char* written;
  };
  // In the third case the dot belongs to the directory runs.2 and not to the file name, so .dat is
  // still added.
  for (const Case& c : {Case{"lens", "lens.dat"}, Case{"lens.txt", "lens.txt"}, Case{"runs.2/lens", "runs.2/lens.dat"}}) {
    ASSERT_TRUE(HOST_SAVEAS(builder, settings, named(c.given))) << c.given;
    EXPECT_TRUE(std::filesystem::exists(c.written)) << c.written;
    EXPECT_EQ(builder.data_file_name, c.written);
  }
  // After Save As the backup has to equal the file just written, or the next close would take the
  // saved data for changed.
  EXPECT_EQ(read_file("backup.tmp"), read_file("runs.2/lens.dat"));
}

TEST_F(Bridge, FailedSaveIsReportedAndStillCountsAsUnsaved) {
  std::filesystem::create_directory("sub");
  write_file("sub/lens.dat", read_file(fixture("front_user.dat")));
  ASSERT_EQ(open("sub/lens.dat"), 1);
  builder.header.title = "edited";
  // With the directory gone, the save has nowhere to create its file and must fail.
  std::filesystem::remove_all("sub");

  EXPECT_FALSE(HOST_SAVE(builder, settings));
  EXPECT_NE(ui.warnings.back().find("Error, the file sub/lens.dat could not be written:"), std::string::npos);
  // backup.tmp still holds the data as opened, so the close check sees the
  // change (and here refuses, the file being gone).
  EXPECT_EQ(lines_of(read_file("backup.tmp")).front(), "Plain title without prefix");
  EXPECT_EQ(HOST_FC(builder, settings), 1);
}

TEST_F(Bridge, FailedSaveAsKeepsTheOldDataFile) {
  write_file("x.dat", read_file(fixture("front_user.dat")));
  ASSERT_EQ(open("x.dat"), 1);
  // Missing directories are not created. The builder must keep the name x.dat, or a later Save
  // would aim at a file that was never written.
  EXPECT_FALSE(HOST_SAVEAS(builder, settings, named("no/such/dir/y.dat")));
  EXPECT_EQ(builder.data_file_name, "x.dat");
}

TEST_F(Bridge, SavingKeepsTheFilePermissions) {
  write_file("p.dat", read_file(fixture("front_user.dat")));
  ::chmod("p.dat", 0640);
  ASSERT_EQ(open("p.dat"), 1);
  builder.header.title = "edited";
  ASSERT_TRUE(HOST_SAVE(builder, settings));
  struct stat st {};
  ASSERT_EQ(::stat("p.dat", &st), 0);
  // The mask leaves the permission bits and drops the file type. Mode 0640 is a telling choice,
  // because a file newly created under the common umask 022 would get 0644.
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(read_file("backup.tmp"), read_file("p.dat"));
}

TEST_F(Bridge, FileEndingInsideTheVoltagesOpensWithDefaultsAfterThem) {
  // The header asks for two voltages; the file ends after the first.
  auto lines = lines_of(read_file(fixture("front_constant.dat")));
  lines.resize(28);
  std::string text;
  for (const auto& line : lines) text += line + "\n";
  write_file("short.dat", text);

  ASSERT_EQ(open("short.dat"), 1);
  ASSERT_EQ(ui.warnings.size(), 1u);
  EXPECT_EQ(ui.warnings[0], "Premature end-of-file while reading voltages.\nAre you using a 2D data file?");
  // The backup holds what was read, completed with defaults: the count of voltages falls from 2 to
  // 1, and the later sections are written as empty.
  const std::string backup = read_file("backup.tmp");
  EXPECT_NE(backup.find("1.0000000E+02       cathode\n"), std::string::npos);
  EXPECT_NE(backup.find("1     number of different voltages"), std::string::npos);
  EXPECT_NE(backup.find("n      no more magnetic fields from menu\n"
                        "n n n        no more potentials and fields along a line\nno ray information\n"),
            std::string::npos);

  // A plain Save would replace the file with only what was read: asked first.
  ui.answers = {false};
  // After No, the save reports failure and the short file keeps its text. After Yes, it is
  // replaced by the same text that the backup holds.
  EXPECT_FALSE(HOST_SAVE(builder, settings));
  EXPECT_EQ(read_file("short.dat"), text);
  ASSERT_EQ(ui.questions.size(), 1u);
  EXPECT_EQ(ui.questions[0][0], "The data file short.dat was not read completely,");
  ui.answers = {true};
  EXPECT_TRUE(HOST_SAVE(builder, settings));
  EXPECT_EQ(read_file("short.dat"), backup);
}

TEST_F(Bridge, ScratchFileStaysWhileTheQuickViewRuns) {
  write_file("scratch.tmp", "quick view\n");
  // With no_save set the call still returns 1 but leaves scratch.tmp alone, so a quick view that
  // is reading it does not lose its data.
  builder.no_save = true;
  EXPECT_EQ(HOST_TEMP_FILE(builder, settings), 1);
  EXPECT_EQ(read_file("scratch.tmp"), "quick view\n");
}

TEST_F(Bridge, QuickViewFileShowsTheElectrodesOnly) {
  write_file("c.dat", read_file(fixture("front_constant.dat")));
  ASSERT_EQ(open("c.dat"), 1);
  ASSERT_EQ(save_view_file(builder), 1);
  const auto lines = lines_of(read_file("scratch.tmp"));
  // The sum follows the blocks of the file: indexes 0 to 21 run to the end of the electrodes, 22
  // to 24 hold the segments, 25 and 26 the two number lines, and 27 to 29 the closing "no" lines.
  ASSERT_EQ(lines.size(), 8u + 14u + 3u + 2u + 3u);
  // The view file names its own output files, so running it does not overwrite the results of the
  // real data file, lens1.pro.
  EXPECT_EQ(lines[1], "processed.tmp name of hidden output file, for processed data");
  EXPECT_EQ(lines[2], "ray.tmp  name of main ray output file, for ray data");
  EXPECT_EQ(lines[21], "end of electrode information");
  EXPECT_EQ(lines[22], "0   1   .5    x  final number of segments, number of steps, 'weight'");
  EXPECT_EQ(lines[23], "1.0           x   fractional inaccuracy of charge evaluation ");
  EXPECT_EQ(lines[24], "end of segment information ");
  EXPECT_EQ(lines[25], "1. 2. 3. 4. 5. 6. 7. 8. 9. 10. 11. ");
  EXPECT_EQ(lines[26], "1. 2. 3. 4. 5. 6. 7. 8. 9. 10. 11. ");
  EXPECT_EQ(lines[27], "n          no magnetic field  ");
  EXPECT_EQ(lines[28], "n n n      no potentials and electric and magnetic fields");
  EXPECT_EQ(lines[29], "no ray information  ");
  // The names of the data are restored.
  EXPECT_EQ(builder.header.processed_file, "lens1.pro");
  EXPECT_EQ(builder.output_name, "backup.tmp");
}

TEST_F(Bridge, CompareFilesComparesEveryBlock) {
  write_file("a", "");
  write_file("b", "");
  // Two empty files count as equal, while a file that cannot be found, further down, counts as
  // different.
  EXPECT_EQ(compare_files("a", "b"), 1);
  std::string big(70000, 'x');
  write_file("a", big);
  // The changed byte lies beyond the first 65536, so a comparison that stopped after a first block
  // of that size would miss it.
  big[66000] = 'y';
  write_file("b", big);
  EXPECT_EQ(compare_files("a", "b"), 0);
  write_file("b", big.substr(0, 69999));
  EXPECT_EQ(compare_files("a", "b"), 0);
  EXPECT_EQ(compare_files("a", "missing"), 0);
  EXPECT_EQ(compare_files("a", "a"), 1);
}

TEST_F(Bridge, FileTooLargeForAListEndsTheProgram) {
  std::string text = read_file(fixture("front_user.dat"));
  const std::string end = "n n n        no more potentials and fields along a line\n";
  std::string requests;
  for (int k = 0; k < 1000; ++k) requests += "n n y    u   potentials and fields at user-supplied points\np.dat name\n";
  // A replaced length of 0 makes this an insertion before the closing line. If the fixture lost
  // that line, find would give npos and replace would throw.
  text.replace(text.find(end), 0, requests);
  write_file("big.dat", text);
  EXPECT_EQ(open("big.dat"), 0);
  ASSERT_EQ(ui.warnings.size(), 1u);
  EXPECT_EQ(ui.warnings[0],
            "Warning, the number of entries exceeds the 1000 permitted.\nSearch for 'maximum' in Help.\nAre you using a 2D "
            "data file?");
  // The recording ui only notes the request to end with code 1, so the test can go on and look at
  // the state afterwards.
  EXPECT_EQ(ui.end_requests, std::vector<int>{1});
  EXPECT_TRUE(ui.questions.empty());  // a file being read holds no unsaved changes
}

TEST_F(Bridge, FullListOffersToSaveTheChangesBeforeTheProgramEnds) {
  write_file("c.dat", read_file(fixture("front_constant.dat")));
  ASSERT_EQ(open("c.dat"), 1);
  magnets hoop;
  hoop.type_letter = 'h';
  hoop.current = 10;
  hoop.radius1 = 5;
  // 999 records fit. The final count is also 999, which holds only while front_constant.dat brings
  // no magnets of its own.
  for (int k = 0; k < 999; ++k) ASSERT_EQ(add_record(builder, builder.magnets.list, hoop), 1);
  EXPECT_TRUE(ui.end_requests.empty());
  ui.answers = {true};
  // The 1000th record is refused and not stored. Its warning, the question about saving and the
  // request to end all come from this one call.
  EXPECT_EQ(insert_record(builder, builder.magnets.list, hoop), 0);
  EXPECT_EQ(ui.warnings.back(),
            "Warning, the number of entries exceeds the 1000 permitted.\nSearch for 'maximum' in Help.\nOr are you using a "
            "2D data file?");
  ASSERT_EQ(ui.questions.size(), 1u);
  EXPECT_EQ(ui.questions[0][0], "Do you wish to save changes to the data file");
  EXPECT_EQ(ui.end_requests, std::vector<int>{1});
  // The hoops reached the file because the question was answered Yes; without that save they would
  // be lost when the program ends.
  EXPECT_NE(read_file("c.dat").find("h    circular current hoop\n10 5  current, radius(mm) of hoop\n"), std::string::npos);
  EXPECT_EQ(builder.magnets.list.number(), 999);
}

TEST_F(Bridge, FailedAllocationIsReportedAndEndsTheProgram) {
  // A builder and ui of its own are needed, because SetUp has already initialised the shared
  // builder successfully.
  RecordingBuilderUi other_ui;
  DataBuilder other(other_ui);
  int n = -1;
  EXPECT_FALSE(HOST_INIT(other, n));
  EXPECT_EQ(other_ui.warnings, std::vector<std::string>{"Error, unable to allocate sufficient memory in the databuilder"});
  EXPECT_EQ(other_ui.end_requests, std::vector<int>{1});
}

TEST_F(Bridge, BatchModeWritesTheRefusalToStandardError) {
  ConsoleBuilderUi console;
  DataBuilder batch(console);
  int n = 3000;
  ASSERT_TRUE(HOST_INIT(batch, n));
  write_changed("front_user.dat", "bad.dat", 6, "2x   t User-defined time dependence");
  ::testing::internal::CaptureStderr();
  // The console ui has no box to show, so the same refusal is looked for on standard error, headed
  // by "Warning:" and quoting the unreadable line.
  EXPECT_EQ(HOST_FO(batch, settings, named("bad.dat")), 0);
  const std::string text = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(text.find("Warning:\nError, a number cannot be read from line 6 of the data file bad.dat:\n2x   t"),
            std::string::npos)
      << text;
}

}  // namespace
}  // namespace tyx::builder3d
