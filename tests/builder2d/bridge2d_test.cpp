// The bridge entries: the close check and its question, failed and refused
// saves, Save As names, full lists, the quick view and the working files.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/builder2d/builder2d_harness.hpp"

namespace tyx::builder2d::testing {
namespace {

namespace fs = std::filesystem;

// HOST_FC gives 0 when the builder has closed and 1 when it stays open. The first round closes an
// unchanged file, so no question may be recorded; the later rounds change one value each and count
// the questions.
TEST_F(Builder2dTest, CloseAsksExactlyWhenSomethingChanged) {
  ASSERT_EQ(open_fixture("every_kind.dat"), 1);
  EXPECT_EQ(HOST_FC(builder), 0);
  EXPECT_TRUE(ui.questions.empty());
  EXPECT_FALSE(builder.file_open);

  // One field changed, the answer No: closed, the file as it was.
  ASSERT_EQ(open_fixture("every_kind.dat"), 1);
  // This is a copy, so changing it alone leaves the builder as it was. The change counts only once
  // go_to has set the position and update_database has put the copy back, as that call takes no
  // index.
  Electrode e = builder.electrodes[0];
  e.subdivisions = 11;
  builder.electrodes.go_to(0);
  builder.electrodes.update_database(e);
  // The scripted replies are used in order, one for each close: -1 is Cancel, 0 is No and, further
  // down, 1 is Yes.
  ui.choices = {-1, 0};
  // Cancel keeps the builder open; No closes it.
  EXPECT_EQ(HOST_FC(builder), 1);
  EXPECT_TRUE(builder.file_open);
  EXPECT_EQ(HOST_FC(builder), 0);
  // The list of questions runs on through the whole test. The unchanged close added none and
  // Cancel and No one each, so there are 2 here and 3 after the Yes round.
  ASSERT_EQ(ui.questions.size(), 2u);
  EXPECT_EQ(ui.questions[0],
            (std::vector<std::string>{"Do you wish to save changes to the data file", "every_kind.dat ?"}));
  EXPECT_EQ(read_file("every_kind.dat"), fixture_text("every_kind.dat"));

  // Again, the answer Yes: the data file and backup.tmp hold the change.
  ASSERT_EQ(open_fixture("every_kind.dat"), 1);
  // This time the change is in the segment data and not in a list, so the close check has to
  // notice both kinds.
  builder.segment.final_segments = 40;
  ui.choices = {1};
  EXPECT_EQ(HOST_FC(builder), 0);
  EXPECT_EQ(ui.questions.size(), 3u);
  const std::string saved = read_file("every_kind.dat");
  // The leading line break ties the match to the start of a line, so that a number such as 140
  // could not pass for 40.
  EXPECT_NE(saved.find("\n40    1  0.5  y   final nmbr segments"), std::string::npos);
  EXPECT_EQ(read_file("backup.tmp"), saved);
}

TEST_F(Builder2dTest, FailedSaveKeepsTheBuilderOpenAndBackupUnchanged) {
  ASSERT_EQ(open_fixture("planar_waves.dat"), 1);
  // Read before the change, so that the later comparisons show that neither the failed close nor
  // the failed save touched backup.tmp.
  const std::string backup = read_file("backup.tmp");
  // This letter is the one that opens the line "a c bbb" looked for in rescued.dat, which proves
  // that the change outlived both failed saves.
  builder.header.print_level = 'a';
  // The data file's place cannot take a file (a directory stands there),
  // whoever runs the test.
  fs::remove("planar_waves.dat");
  fs::create_directory("planar_waves.dat");
  ui.choices = {1};
  EXPECT_EQ(HOST_FC(builder), 1);
  EXPECT_TRUE(builder.file_open);
  ASSERT_EQ(ui.warnings.size(), 1u);
  EXPECT_NE(ui.warnings[0].find("Error, the file planar_waves.dat could not be written"), std::string::npos)
      << ui.warnings[0];
  EXPECT_EQ(read_file("backup.tmp"), backup);
  // A direct save meets the same obstacle as the save on closing: it must report failure by its
  // result and leave the backup alone.
  EXPECT_FALSE(HOST_SAVE(builder));
  EXPECT_EQ(read_file("backup.tmp"), backup);
  // Saved under another name, the data are kept and the builder closes.
  ASSERT_TRUE(HOST_SAVEAS(builder, named("rescued.dat")));
  EXPECT_EQ(HOST_FC(builder), 0);
  EXPECT_NE(read_file("rescued.dat").find("\na c bbb   n/p/m/a"), std::string::npos);
}

TEST_F(Builder2dTest, ReadOnlyFileAsksBeforeTheChangesAreLost) {
  ASSERT_EQ(open_fixture("planar_waves.dat"), 1);
  builder.header.data_title = "changed";
  fs::permissions("planar_waves.dat", fs::perms::owner_read);
  // The read-only question is answered from the yes/no list, not from the three-way choices. False
  // keeps the builder open with its changes; true closes it and gives them up, so the file still
  // equals the fixture.
  ui.answers = {false};
  EXPECT_EQ(HOST_FC(builder), 1);
  ASSERT_EQ(ui.questions.size(), 1u);
  EXPECT_EQ(ui.questions[0][0], "File planar_waves.dat is read-only,");
  EXPECT_TRUE(builder.file_open);
  ui.answers = {true};
  EXPECT_EQ(HOST_FC(builder), 0);
  EXPECT_EQ(read_file("planar_waves.dat"), fixture_text("planar_waves.dat"));
}

TEST_F(Builder2dTest, MissingDataFileAtCloseKeepsTheBuilderOpen) {
  ASSERT_EQ(open_fixture("planar_waves.dat"), 1);
  builder.header.data_title = "changed";
  fs::remove("planar_waves.dat");
  // The changed title is what makes this close need the data file; an unchanged builder closes
  // without a question.
  EXPECT_EQ(HOST_FC(builder), 1);
  EXPECT_EQ(ui.warnings, (std::vector<std::string>{"Error, file planar_waves.dat cannot be found."}));
}

TEST_F(Builder2dTest, SaveAsAddsDatOnlyToANameWithoutAPoint) {
  ASSERT_EQ(open_fixture("planar_waves.dat"), 1);
  // The third case has its point in the directory name only. It still gets the ending, so the test
  // for a point must look at the last part of the path and not at the whole name.
  const struct {
    const char* given;
    const char* stored;
  } cases[] = {{"plain", "plain.dat"}, {"with.point", "with.point"}, {"sub.d/inner", "sub.d/inner.dat"}};
  fs::create_directory("sub.d");
  for (const auto& c : cases) {
    ASSERT_TRUE(HOST_SAVEAS(builder, named(c.given))) << c.given;
    EXPECT_EQ(builder.data_file_name, c.stored);
    EXPECT_EQ(read_file(c.stored), fixture_text("planar_waves.dat"));
  }
}

TEST_F(Builder2dTest, FullElectrodeListRefusesTheFileAndNothingEnds) {
  const std::string text = fixture_text("planar_waves.dat");
  const std::string one =
      "straight electrode      plate\n-10 0 x and z of first end\n-10 20 x and z of second end\n"
      "1 1  numbers of 2 applied voltages (can be same, for equipotential electrode) \n"
      "20 1  number of subdivisions, type of subdivision\n";
  const std::size_t at = text.find("straight electrode");
  const std::size_t end = text.find("no more electrode information");
  // Everything from the first electrode up to the closing line is replaced by n equal electrodes,
  // so the files differ from the fixture in the electrode block only.
  const auto with_electrodes = [&](int n) {
    std::string many;
    for (int k = 0; k < n; ++k) many += one;
    return text.substr(0, at) + many + text.substr(end);
  };
  // The two counts stand on either side of the limit: 2000 electrodes are refused and 1999 are
  // accepted. A refused file must leave no electrodes behind, no open file and no backup.tmp.
  EXPECT_EQ(open_text(with_electrodes(2000)), 0);
  ASSERT_EQ(ui.warnings.size(), 1u);
  EXPECT_NE(ui.warnings[0].find("Warning, the number of entries exceeds the 2000 permitted.\nSearch for 'maximum' in "
                                "Help.  Or are you using a 3D data file?\nOr is the data file incorrect because you "
                                "have edited manually?"),
            std::string::npos)
      << ui.warnings[0];
  EXPECT_TRUE(ui.end_requests.empty());
  EXPECT_FALSE(builder.file_open);
  EXPECT_EQ(builder.electrodes.number(), 0);
  EXPECT_FALSE(fs::exists("backup.tmp"));

  // Warnings pile up in the recorder, so the one from the refused file has to go before the next
  // check for none.
  ui.warnings.clear();
  ASSERT_EQ(open_text(with_electrodes(1999)), 1);
  EXPECT_TRUE(ui.warnings.empty());
  EXPECT_EQ(builder.electrodes.number(), 1999);
  EXPECT_EQ(written(), with_electrodes(1999));
}

// The lists are built with the builder; a list whose arrays could not be
// allocated (a negative capacity stands in for a failed allocation) is
// reported and ends the program.
TEST(Builder2dLists, FailedAllocationIsReportedAndEndsTheProgram) {
  // Each case spoils one list and leaves the others sound, so a list that the check passes over
  // fails under its own name.
  struct Case {
    const char* list;
    std::function<void(DataBuilder2d&)> fail;
  };
  const Case cases[] = {
      {"electrodes", [](DataBuilder2d& b) { b.electrodes.alloc(-1); }},
      {"voltages", [](DataBuilder2d& b) { b.voltages.list.alloc(-1); }},
      {"rays", [](DataBuilder2d& b) { b.trajectories.list.alloc(-1); }},
      {"test planes", [](DataBuilder2d& b) { b.tests.list.alloc(-1); }},
      {"voltage sets", [](DataBuilder2d& b) { b.lens.sets.alloc(-1); }},
      {"along lines", [](DataBuilder2d& b) { b.alongline.list.alloc(-1); }},
      {"magnetic elements", [](DataBuilder2d& b) { b.magnets.list.alloc(-1); }},
      {"repeat elements", [](DataBuilder2d& b) { b.repeat_elements.list.alloc(-1); }},
  };
  {
    // The sound builder comes first: without it, a check that always reported failure would pass
    // every case below.
    RecordingBuilderUi ui;
    DataBuilder2d b(ui);
    EXPECT_TRUE(check_list_allocation(b));
    EXPECT_TRUE(ui.warnings.empty());
    EXPECT_TRUE(ui.end_requests.empty());
  }
  for (const Case& c : cases) {
    // A new recorder and builder for each case keep one spoilt list, and its warning, out of the
    // next.
    RecordingBuilderUi ui;
    DataBuilder2d b(ui);
    c.fail(b);
    EXPECT_FALSE(check_list_allocation(b)) << c.list;
    EXPECT_EQ(ui.warnings, std::vector<std::string>{"Error, unable to allocate sufficient memory in the databuilder"})
        << c.list;
    EXPECT_EQ(ui.end_requests, std::vector<int>{1}) << c.list;
  }
}

TEST_F(Builder2dTest, NoSaveAndQuickViewWriteNothing) {
  ASSERT_EQ(open_fixture("planar_waves.dat"), 1);
  // The marker text shows whether anything was written, since both calls return 1 even when they
  // skip the file.
  write_file("scratch.tmp", "kept");
  builder.no_save = true;
  EXPECT_EQ(HOST_TEMP_FILE(builder), 1);
  EXPECT_EQ(read_file("scratch.tmp"), "kept");
  // Cleared so that the second half depends on the running quick view alone.
  builder.no_save = false;
  builder.quick_view_running = true;
  EXPECT_EQ(save_callback(builder), 1);
  EXPECT_EQ(read_file("scratch.tmp"), "kept");
}

TEST_F(Builder2dTest, QuickViewFileShowsTheElectrodesOnly) {
  ASSERT_EQ(open_fixture("every_kind.dat"), 1);
  ASSERT_EQ(save_view_file(builder), 1);
  const std::string view = read_file("scratch.tmp");
  const std::string original = fixture_text("every_kind.dat");
  // The 30 is the length of the searched text with its line break, so the prefix kept from the
  // original includes the closing line of the electrodes.
  const std::size_t electrodes_end = original.find("no more electrode information\n") + 30;
  std::string expected = original.substr(0, electrodes_end);
  expected = with_change(expected, "kinds.pro name", "processed.tmp name");
  expected = with_change(expected, "kinds.out  name", "ray.tmp  name");
  expected +=
      "0   1   .5    x  final number of segments, number of steps, 'weight'   -note 13\n"
      "1.0              fractional inaccuracy of charge evaluation        -see note 14 \n"
      "constant applied voltages\n";
  for (int k = 0; k < 3; ++k) expected += "1. 2. 3. 4. 5. 6. 7. 8. 9. 10. 11.  \n";
  expected +=
      "n      no more magnetic fields from menu\n"
      "n          focal properties\n"
      "n n n        no potentials and fields along a line\n"
      "n   trace rays (y/n)?\n";
  EXPECT_EQ(view, expected);
  // The temporary names belong in the view file only; the builder must still hold its own names
  // afterwards, or a later save would write the temporary ones into the user's data.
  EXPECT_EQ(builder.header.processed_file_name, "kinds.pro");
  EXPECT_EQ(builder.header.ray_output_name, "kinds.out");
  EXPECT_EQ(builder.output_name, "backup.tmp");
}

TEST_F(Builder2dTest, UnopenableFileIsRefused) {
  EXPECT_EQ(HOST_FO(builder, named("absent.dat")), 0);
  EXPECT_FALSE(builder.file_open);
  ASSERT_EQ(ui.warnings.size(), 1u);
  // Searching backwards from position 0 can match only at the start, so this tests how the warning
  // begins.
  EXPECT_EQ(ui.warnings[0].rfind("The file absent.dat was not opened", 0), 0u);
  // With no file open, closing still succeeds.
  EXPECT_EQ(HOST_FC(builder), 0);
}

}  // namespace
}  // namespace tyx::builder2d::testing
