// The electrode list and what the list editor does to it: the work record is
// always the current electrode, nothing is stored past the end of the list,
// and Cancel returns to the list as it was when the editor opened.
#include <gtest/gtest.h>

#include "builder3d/electrode_list.hpp"
#include "builder3d/electrode_writers.hpp"
#include "electrode_test_support.hpp"
#include "tests/support/text_lines.hpp"

namespace tyx::builder3d {
namespace {

using electrode_tests::BuilderOnFile;
using electrode_tests::data_file;
using electrode_tests::entries_fixture;

// Gives a record that can be added as it stands. The three corners form a right triangle with legs
// 4 and 3, and the fourth corner is left at the default point. Equal volt1 and volt2 mean there is
// no gradient line, so its text takes 7 rows: type, three corners, voltage numbers, subdivisions
// and colour.
Electrode triangle(const std::string& comment, int voltage) {
  Electrode e = new_electrode_record();
  e.type_word = "tri";
  e.comment = comment;
  e.corners = {Point{0, 0, 0}, Point{4, 0, 0}, Point{0, 3, 0}, Point{}};
  e.volt1 = e.volt2 = voltage;
  e.subdiv1 = 4;
  e.colour = 1;
  return e;
}

// Holds a list of five records with no file behind it. A list keeps one record free, so it takes
// four electrodes. googletest builds a new fixture for each test, so neither the list nor the
// recorded warnings carry over.
class EditorOnList : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running on a list without records.
  void SetUp() override { ASSERT_TRUE(allocate_electrodes(list, 5)); }

  // Adds an electrode as Add does after its type dialog.
  bool add(const Electrode& e) {
    list.work = e;
    return add_electrode(list, ui);
  }
  // Reads only the first count records, so what lies behind the end of the list does not show here
  // and has to be checked through items.
  std::vector<std::string> comments() const {
    std::vector<std::string> result;
    for (int k = 0; k < list.count; ++k) result.push_back(list.items[static_cast<std::size_t>(k)].comment);
    return result;
  }

  RecordingBuilderUi ui;
  ElectrodeList list;
};

// The status counts from 1 while current counts from 0, so index 0 shows as "Electrode 1 of 1". In
// the first row the comment starts in column 30: 29 characters of type name and padding plus the 5
// of "first" make the 34 compared. Rows are padded to the full width of the text form.
TEST_F(EditorOnList, EmptyListShowsNothingAndTakesTheFirstElectrodeAtIndexZero) {
  open_electrode_editor(list, ui);
  EXPECT_EQ(list.status, "Electrode 0 of 0");
  EXPECT_EQ(list.not_empty, 0);
  EXPECT_EQ(list.more_than_one, 0);
  list.work = triangle("first", 1);
  ASSERT_TRUE(insert_electrode(list, ui));
  EXPECT_EQ(list.current, 0);
  EXPECT_EQ(list.status, "Electrode 1 of 1");
  EXPECT_EQ(list.not_empty, 1);
  EXPECT_EQ(list.text_form.row_count, 7);
  EXPECT_EQ(list.text_form.rows[0].substr(0, 34), "triangle                     first");
  EXPECT_EQ(list.text_form.rows[0].size(), static_cast<std::size_t>(text_form_width));
}

// After the two adds current is 1, at "c". Insert puts "b" at index 1, pushes "c" to 2 and leaves
// current on the new electrode. Add same then copies "b" to the end, index 3, and not next to its
// original.
TEST_F(EditorOnList, InsertGoesBeforeTheCurrentElectrodeAndAddAfterTheLast) {
  ASSERT_TRUE(add(triangle("a", 1)));
  ASSERT_TRUE(add(triangle("c", 1)));
  EXPECT_EQ(list.current, 1);
  list.work = triangle("b", 1);
  ASSERT_TRUE(insert_electrode(list, ui));
  EXPECT_EQ(comments(), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(list.current, 1);
  EXPECT_EQ(list.status, "Electrode 2 of 3");
  EXPECT_EQ(list.more_than_one, 1);
  ASSERT_TRUE(add_same_electrode(list, ui));
  EXPECT_EQ(comments(), (std::vector<std::string>{"a", "b", "c", "b"}));
  EXPECT_EQ(list.current, 3);
}

// goto_electrode takes the number the user sees, counted from 1: 1 gives index 0, and 99 is cut to
// the last of three, index 2. Next at the last electrode and previous at the first leave both
// current and the work record where they were.
TEST_F(EditorOnList, MovingStopsAtBothEndsAndGoToStaysInTheList) {
  for (const char* c : {"a", "b", "c"}) ASSERT_TRUE(add(triangle(c, 1)));
  next_electrode(list, ui);
  EXPECT_EQ(list.current, 2);
  EXPECT_EQ(list.work.comment, "c");
  goto_electrode(list, 1, ui);
  previous_electrode(list, ui);
  EXPECT_EQ(list.current, 0);
  EXPECT_EQ(list.work.comment, "a");
  goto_electrode(list, 99, ui);
  EXPECT_EQ(list.current, 2);
  EXPECT_EQ(list.status, "Electrode 3 of 3");
}

TEST_F(EditorOnList, DeletingTheLastElectrodesEmptiesTheListAndItsDisplay) {
  for (const char* c : {"a", "b", "c"}) ASSERT_TRUE(add(triangle(c, 1)));
  delete_electrode(list, ui);  // the last: the one before becomes current
  EXPECT_EQ(comments(), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(list.current, 1);
  EXPECT_EQ(list.work.comment, "b");
  goto_electrode(list, 1, ui);
  delete_electrode(list, ui);  // not the last: the next moves down into its place
  EXPECT_EQ(comments(), (std::vector<std::string>{"b"}));
  EXPECT_EQ(list.current, 0);
  EXPECT_EQ(list.work.comment, "b");
  delete_electrode(list, ui);
  EXPECT_EQ(list.count, 0);
  EXPECT_EQ(list.not_empty, 0);
  // An emptied list shows a type word of three blanks in the work record, unlike an unused slot of
  // items, whose type word is the empty string.
  EXPECT_EQ(list.work.type_word, "   ");
  EXPECT_EQ(list.text_form.rows[0], std::string(text_form_width, ' '));
  EXPECT_EQ(list.status, "Electrode 0 of 0");
  // Add same has nothing to repeat on an empty list.
  EXPECT_FALSE(add_same_electrode(list, ui));
  EXPECT_EQ(list.count, 0);
}

// The backup is taken by open_electrode_editor, so "kept" must be added before it and the other
// two after it. Cancel has to undo both kinds of change: the two additions, and the "changed" that
// store_edited_electrode has already written into items[0].
TEST_F(EditorOnList, CancelOfTheEditorReturnsToTheListAtOpening) {
  ASSERT_TRUE(add(triangle("kept", 1)));
  open_electrode_editor(list, ui);
  ASSERT_TRUE(add(triangle("new 1", 2)));
  ASSERT_TRUE(add(triangle("new 2", 3)));
  list.work.comment = "edited";
  goto_electrode(list, 1, ui);
  list.work.comment = "changed";
  store_edited_electrode(list, ui);
  restore_electrode_backup(list, ui);
  EXPECT_EQ(comments(), (std::vector<std::string>{"kept"}));
  EXPECT_EQ(list.work.comment, "kept");
  EXPECT_EQ(list.items[1].type_word, "");  // the slots behind the list are empty again
}

// All three ways of adding go through the same limit, and each refusal gives one warning. Index 4
// is the last record allocated and must stay empty, since that is where a fifth electrode would
// land.
TEST_F(EditorOnList, FullListRefusesAnotherElectrodeAndStoresNothing) {
  // A list of 5 records holds 4 electrodes.
  for (const char* c : {"a", "b", "c", "d"}) ASSERT_TRUE(add(triangle(c, 1)));
  EXPECT_TRUE(electrode_list_full(list));
  list.work = triangle("e", 1);
  EXPECT_FALSE(add_electrode(list, ui));
  EXPECT_FALSE(insert_electrode(list, ui));
  EXPECT_FALSE(add_same_electrode(list, ui));
  EXPECT_EQ(list.count, 4);
  EXPECT_EQ(list.items[4].type_word, "");
  ASSERT_EQ(ui.warnings.size(), 3u);
  EXPECT_EQ(ui.warnings[0], "The number of electrodes is about to exceed the maximum.");
}

TEST(TextForm, RowsBeyondTwentyAreRefusedOnTheDisplayButWrittenToTheFile) {
  // A users-equation interface with six clipping planes takes 22 lines.
  Electrode e = new_electrode_record();
  e.type_word = "usr";
  e.names = {"u", "v", "0", "0", "0", "0"};
  e.u_limits = {0, 1};
  e.v_limits = {0, 1};
  e.equations = {"u", "v", "0"};
  e.volt1 = -1;
  e.volt2 = -2;
  e.is_dielectric = 1;
  e.ref_inside = 1;
  e.apply1 = 1;
  e.apply2 = 2;
  e.subdiv1 = e.subdiv2 = 4;
  e.clip_on = 1;
  e.clip_count = 6;
  // The pair {1, 0} marks a "min" plane and {0, 1} a "max" plane. The coefficients stay as the new
  // record has them, which is why the last plane is written with four zeros.
  for (auto& kind : e.clip_kind) kind = {1, 0};
  e.colour = 3;

  RecordingBuilderUi ui;
  ElectrodeList list;
  ASSERT_TRUE(allocate_electrodes(list, 3));
  list.work = e;
  ASSERT_TRUE(add_electrode(list, ui));
  // The display stops at 20 rows and gives one warning for each row it turns away: 22 - 20 = 2.
  EXPECT_EQ(list.text_form.row_count, 20);
  ASSERT_EQ(ui.warnings.size(), 2u);
  EXPECT_EQ(ui.warnings[0], "in copy_to_string_array, line>=rows");

  std::string out;
  write_electrodes(out, list, ui);
  const std::vector<std::string> lines = tyx::testing::lines_of(out);
  ASSERT_EQ(lines.size(), 23u);
  // Index 20 is the 21st line, the sixth clipping plane and the first line the display had no room
  // for. The file holds the 22 lines of the electrode and the terminator, 23 in all.
  EXPECT_EQ(lines[20], "min    0 0 0 0    ie remove if 0*x + 0*y + 0*z < 0");
  EXPECT_EQ(lines[21], "colour    3");
  EXPECT_EQ(lines[22], "end of electrode information");
}

// The result is a maximum and not a sum: 2, 5 and 3 give 5 until volt2 of the first electrode is
// raised to 7. Both voltage numbers of an electrode count, and an empty list gives -10000.
TEST(VoltageNumbers, LargestOfAllElectrodes) {
  ElectrodeList list;
  ASSERT_TRUE(allocate_electrodes(list, 4));
  EXPECT_EQ(add_up_voltages(list), -10000);
  RecordingBuilderUi ui;
  for (int v : {2, 5, 3}) {
    list.work = triangle("t", v);
    ASSERT_TRUE(add_electrode(list, ui));
  }
  list.items[0].volt2 = 7;
  EXPECT_EQ(add_up_voltages(list), 7);
}

// ---- the list of an opened file ------------------------------------------------

TEST_F(BuilderOnFile, WritingTheFileLeavesTheCurrentElectrodeInTheWorkRecord) {
  // Writing and scanning go through the whole list. If either left its last electrode in the work
  // record or moved current, the edit below would be stored over the wrong electrode. Number 2 is
  // index 1, so only items[1] may change.
  ASSERT_EQ(open_text(data_file(entries_fixture("flat_polygons.entries"))), 1);
  ElectrodeList& list = builder.electrodes;
  EXPECT_EQ(list.current, 0);
  EXPECT_EQ(list.work.comment, "end cap");  // the first electrode is shown
  goto_electrode(list, 2, ui);
  const std::vector<Electrode> before(list.items.begin(), list.items.begin() + list.count);
  scratch();                 // a run's scratch file: every electrode written
  add_up_voltages(list);     // and every electrode scanned
  EXPECT_EQ(list.work.comment, "plate");
  list.work.subdiv1 = 8;     // an Edit now lands on the electrode shown
  store_edited_electrode(list, ui);
  EXPECT_EQ(list.items[1].subdiv1, 8);
  for (int k = 0; k < list.count; ++k) {
    if (k != 1) {
      EXPECT_EQ(list.items[static_cast<std::size_t>(k)].comment, before[static_cast<std::size_t>(k)].comment);
    }
  }
  EXPECT_EQ(list.items[5].subdiv1, 4);  // the last electrode is untouched
}

// The small builder reports to the fixture's ui, so its warnings are found there. Three electrodes
// fill the list without a warning. With the fourth the file still opens, returning 1, but the
// first three are all that is kept and partial_read records that the list is incomplete.
TEST_F(BuilderOnFile, FileWithMoreElectrodesThanTheListHoldsStopsWithTheMaximumWarning) {
  DataBuilder small(ui);
  int n = 4;  // holds 3 electrodes
  ASSERT_TRUE(HOST_INIT(small, n));
  std::string entries;
  for (int k = 0; k < 3; ++k) {
    entries +=
        "triangle                     t\n0 0 0    corner 1\n4 0 0    corner 2\n0 3 0    corner 3\n"
        "  1  1  numbers of 2 applied voltages (can be same)\n4            number of subdivisions\ncolour    1\n";
  }
  tyx::testing::make_file("three.dat", data_file(entries));
  ASSERT_EQ(HOST_FO(small, settings, CurrentDataFile{"three.dat", 9}), 1);
  EXPECT_TRUE(ui.warnings.empty());
  EXPECT_EQ(small.electrodes.count, 3);
  EXPECT_FALSE(small.partial_read);

  entries += "triangle                     t\n0 0 0    corner 1\n4 0 0    corner 2\n0 3 0    corner 3\n"
             "  1  1  numbers of 2 applied voltages (can be same)\n4            number of subdivisions\ncolour    1\n";
  tyx::testing::make_file("four.dat", data_file(entries));
  ASSERT_EQ(HOST_FC(small, settings), 0);
  ASSERT_EQ(HOST_FO(small, settings, CurrentDataFile{"four.dat", 8}), 1);
  ASSERT_GE(ui.warnings.size(), 1u);
  EXPECT_EQ(ui.warnings[0], "The number of electrodes is about to exceed the maximum.");
  EXPECT_EQ(small.electrodes.count, 3);
  EXPECT_TRUE(small.partial_read);
}

}  // namespace
}  // namespace tyx::builder3d
