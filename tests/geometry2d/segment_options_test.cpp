// The segment information after the electrode section: the adaptive
// segmentation, the overlap switches, the requested inaccuracy and the
// charge options, as READ_MORE leaves them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/geometry2d/electrode_input_harness.hpp"

namespace tyx::geometry2d::test {
namespace {

// Runs the electrode input on variants of the rotational fixture and compares the records, the
// messages and the processed data text with worked values. with_lines swaps in a new line A, line
// C or printing level, and line_c sets out line C by columns. Both rest on plain text replacement,
// so the two constants below have to match the fixture blank for blank. Most cases start from a
// fresh ElectrodeInputRun; where one object is run twice, the second run is compared with what the
// first one left behind, and the order of the two calls matters.
const std::string fixture_line_a = "   0 3  0.50     final number of segments, number of steps, weight";
const std::string fixture_line_c = "1.00E-03         inaccuracy, zero total charge, improve, space charge, import";

// Line C with the value in columns 1 to 14 and the letters from column 15.
std::string line_c(const std::string& value, const std::string& letters) {
  std::string line = value;
  // resize pads a short value, so "0.5" gets 11 blanks and the first letter lands in column 15. A
  // value longer than 14 characters would be cut here.
  line.resize(14, ' ');
  return line + letters;
}

// Since the replacement is plain text, either argument may carry a line break and so insert a
// further data line: the overlap letter y brings its factor that way, and the import letter brings
// a file name. The default level "p" leaves the fixture's level line as it was.
std::string with_lines(const std::string& a, const std::string& c, const std::string& level = "p") {
  std::string text = with_change(fixture_text("rotational.dat"), fixture_line_a, a);
  text = with_change(text, fixture_line_c, c);
  return with_change(text, "p         n/p/m/a", level + "         n/p/m/a");
}

// The step count ends up between 1 and 9, so 0 becomes 1 and 12 becomes 9. A final number of 0 is
// replaced by 24, and the 5 steps asked for with it become 1. 1500 is still accepted, while 1501
// stops the run.
TEST(SegmentOptions, NumberOfStepsIsClamped) {
  const struct {
    const char* line;
    int final_segments;
    int steps;
  } cases[] = {{"  100 0  0.50", 100, 1}, {"  100 12 0.50", 100, 9}, {"    0 5  0.50", 24, 1}, {" 1500 4  0.50", 1500, 4}};
  for (const auto& c : cases) {
    ElectrodeInputRun run;
    ASSERT_TRUE(run.run(with_lines(c.line, fixture_line_c))) << c.line << run.error();
    EXPECT_EQ(run.final_segments, c.final_segments) << c.line;
    EXPECT_EQ(run.steps, c.steps) << c.line;
    // The weight stands behind both counts, so 0.5 also shows that a wider number such as 1500 did
    // not disturb the reading of the rest of the line.
    EXPECT_DOUBLE_EQ(run.wtchrg, 0.5);
  }
  ElectrodeInputRun run;
  EXPECT_FALSE(run.run(with_lines(" 1501 4  0.50", fixture_line_c)));
  EXPECT_NE(run.error().find("holds a number out of range:\n 1501 4  0.50\n"
                             "The final number of segments can be at most 1500"),
            std::string::npos)
      << run.error();
}

// x turns the tests off, z turns them on with factor 1.0, and y takes the factor from the next
// data line. There 0.02 is raised to 0.1, with one pause at level "m", while 0.25 is kept without
// a pause. The pause for x depends on the level: it comes at "p" but not at "n".
TEST(SegmentOptions, OverlapLetter) {
  const struct {
    const char* line;
    const char* level;
    int overlap_test;
    double nearness_factor;
    int pauses;
  } cases[] = {
      {"   0 3  0.50  x", "p", 0, 1.0, 1},      {"   0 3  0.50  x", "n", 0, 1.0, 0},
      {"   0 3  0.50  y\n0.02", "m", 1, 0.1, 1}, {"   0 3  0.50  y\n0.25", "p", 1, 0.25, 0},
      {"   0 3  0.50  z", "p", 1, 1.0, 0},
  };
  for (const auto& c : cases) {
    ElectrodeInputRun run;
    ASSERT_TRUE(run.run(with_lines(c.line, fixture_line_c, c.level))) << c.line << run.error();
    EXPECT_EQ(run.records.overlap.overlap_test, c.overlap_test) << c.line;
    // Compared with overlap_test on purpose: no letter in the table sets one switch without the
    // other.
    EXPECT_EQ(run.records.overlap.nearness_test, c.overlap_test) << c.line;
    EXPECT_DOUBLE_EQ(run.records.overlap.nearness_factor, c.nearness_factor) << c.line;
    EXPECT_EQ(static_cast<int>(run.ui.pauses.size()), c.pauses) << c.line;
  }
  ElectrodeInputRun run;
  ASSERT_TRUE(run.run(with_lines("   0 3  0.50  y\n0.25", fixture_line_c)));
  // The processed text holds the settled values, not the typed ones: "0 3" is written as "24 1",
  // and the factor keeps a line of its own below.
  EXPECT_NE(run.processed_text().find("   24 1  0.50 y final number of segments, number of steps, weight\n  0.25\n"),
            std::string::npos);
  ElectrodeInputRun off;
  // Needs the default level "p"; at "n" there would be no pause whose text could be read.
  ASSERT_TRUE(off.run(with_lines("   0 3  0.50  x", fixture_line_c)));
  EXPECT_EQ(off.ui.pause_text(),
            "You have disabled the checks for overlapping segments,\n"
            "which is definitely not advisable and should only be temporary.\n"
            "(This message does not appear at lower print levels.)\n"
            "But ignore this message if you are using Quickview,\n"
            "since this temporarily disables the checks.");
}

// 0 and 1.0e-9 are raised to the lowest allowed value, 1.0e-7. A negative value lowers that limit
// to its own magnitude, but not below 1.0e-9: -1.0e-8 puts 1.0e-8 in both fields, and -1.0e-12
// ends at 1.0e-9. Note that 0.001 also ends at 1.0e-7, while 0.1 and 0.5 are kept.
TEST(SegmentOptions, RequestedInaccuracy) {
  const struct {
    const char* value;
    const char* level;
    double inaccuracy;
    double lowest;
    bool notice;
  } cases[] = {
      {"0.001", "p", 1.0e-7, 1.0e-7, false}, {"0.1", "p", 0.1, 1.0e-7, false},
      {"0.5", "p", 0.5, 1.0e-7, false},      {"0", "m", 1.0e-7, 1.0e-7, true},
      {"0", "p", 1.0e-7, 1.0e-7, false},     {"1.0e-9", "a", 1.0e-7, 1.0e-7, true},
      {"-1.0e-8", "m", 1.0e-8, 1.0e-8, false}, {"-1.0e-12", "m", 1.0e-9, 1.0e-9, true},
  };
  for (const auto& c : cases) {
    ElectrodeInputRun run;
    ASSERT_TRUE(run.run(with_lines(fixture_line_a, line_c(c.value, ""), c.level))) << c.value << run.error();
    EXPECT_DOUBLE_EQ(run.records.requested_inaccuracy, c.inaccuracy) << c.value;
    EXPECT_DOUBLE_EQ(run.records.lowest_allowed_inaccuracy, c.lowest) << c.value;
    // The comparison with npos yields a bool, so the rows with false also prove that the notice is
    // absent. "0" gives it at level "m" but not at "p".
    EXPECT_EQ(run.info_box.find("The inaccuracy has been reset to the lowest allowed value, ") != std::string::npos,
              c.notice)
        << c.value << run.info_box;
  }
  ElectrodeInputRun run;
  ASSERT_TRUE(run.run(with_lines(fixture_line_a, line_c("0", ""), "m")));
  // The notice states the limit in percent: 1.0e-7 times 100 is 1.0E-05.
  EXPECT_NE(run.info_box.find("The inaccuracy has been reset to the lowest allowed value,  1.0E-05 percent"),
            std::string::npos)
      << run.info_box;
}

// The letters count by column: 15 total charge, 16 improve, 17 space charge, 18 import. A blank or
// the unknown q in column 15 is taken as y, and "y x" needs its blank to bring x to column 17.
// With a single voltage, y turns into n.
TEST(SegmentOptions, ChargeOptionLetters) {
  const struct {
    const char* letters;
    const char* voltages;
    char zero_total_charge;
    int improve;
    int space_charge;
    const char* written;  // columns 15 to 18 in the processed data file
  } cases[] = {
      {"", "2", 'y', 0, 0, "y   "},   {"n", "2", 'n', 0, 0, "n   "}, {"q", "2", 'y', 0, 0, "y   "},
      {"yi", "2", 'y', 1, 0, "yi  "}, {"y x", "2", 'y', 0, 1, "y x "}, {"y", "1", 'n', 0, 0, "n   "},
  };
  for (const auto& c : cases) {
    std::string text = with_lines(fixture_line_a, line_c("1.0E-03", c.letters));
    // Going from two voltages to one takes three changes that must agree: the count, the voltage
    // numbers of an electrode together with its line of application points, and a later pair of
    // numbers.
    if (std::string(c.voltages) == "1") {
      text = with_change(text, "2     number of different voltages", "1     number of different voltages");
      text = with_change(text, "1 2              voltage numbers\n2 10.0 13.0      direction, points of application\n",
                         "1 1\n");
      // The search text runs on into the next line, which ties the change to the pair standing
      // directly before a line that starts with 6.
      text = with_change(text, "2 2\n   6", "1 1\n   6");
    }
    ElectrodeInputRun run;
    ASSERT_TRUE(run.run(text)) << c.letters << run.error();
    EXPECT_EQ(run.records.charge.zero_total_charge, c.zero_total_charge) << c.letters;
    EXPECT_EQ(run.records.charge.improve_inverse, c.improve) << c.letters;
    EXPECT_EQ(run.records.charge.space_charge_matrix, c.space_charge) << c.letters;
    // The number with its blanks fills columns 1 to 14, so the expected letters are checked in
    // their exact columns. The typed 1.0E-03 appears as 1.00E-07, as in RequestedInaccuracy.
    EXPECT_NE(run.processed_text().find(std::string(" 1.00E-07     ") + c.written + " inacc of chrg eval"),
              std::string::npos)
        << c.letters << run.processed_text();
  }
  ElectrodeInputRun both;
  // The leading blank keeps column 15 at its default, so i and x fall in columns 16 and 17 and
  // both options are on at once.
  EXPECT_FALSE(both.run(with_lines(fixture_line_a, line_c("1.0E-03", " ix"))));
  EXPECT_EQ(both.error(),
            "The space-charge option cannot be combined with\n"
            "the option to improve the inverse matrix (which is\n"
            "intended only for extrememly accurate calculations).");
}

// A y in column 18 calls for one more data line with a file name; the word after the name is not
// part of it. If the file cannot be opened the run stops and the message quotes that line.
TEST(SegmentOptions, ImportedPotentialsFileMustExist) {
  ElectrodeInputRun missing;
  const std::string name = missing.dir.file("pots.dat");
  EXPECT_FALSE(missing.run(with_lines(fixture_line_a, line_c("1.0E-03", "y  y") + "\n" + name + " potentials")));
  EXPECT_EQ(missing.error(),
            "The file of imported potentials named on the last data line\n"
            "cannot be opened: does it exist, and may it be read?\n"
            "Last data line is:\n" +
                name + " potentials");
  // A check that opened the file for writing would create it and then succeed, so the name must
  // still be absent after the refusal.
  EXPECT_FALSE(std::filesystem::exists(name));

  ElectrodeInputRun present;
  const std::string pots = present.dir.file("pots.dat");
  tyx::testing::make_file(pots, "grid\n");
  const std::string text = with_lines(fixture_line_a, line_c("1.0E-03", "y  y") + "\n" + pots + " potentials");
  ASSERT_TRUE(present.run(text)) << present.error();
  EXPECT_EQ(present.records.import.import_potentials, 1);
  EXPECT_EQ(present.records.import.import_file_name, pots);
  EXPECT_EQ(present.records.import_read_at_first_use, 1);
  // Importing potentials overrides the y typed in column 15.
  EXPECT_EQ(present.records.charge.zero_total_charge, 'n');
  std::string name_line = pots;
  // The name is written padded to 80 columns; a longer path would be cut here.
  name_line.resize(80, ' ');
  EXPECT_NE(present.processed_text().find(" 1.00E-07        y inacc of chrg eval, non-zero tot Q, improve matrix, "
                                          "space-chrg, import\n" + name_line + "\n"),
            std::string::npos)
      << present.processed_text();
  // Same object and same text: the data count as unchanged although the processed text shows
  // 1.00E-07 where the input has 1.0E-03.
  ASSERT_TRUE(present.run(text));
  EXPECT_EQ(present.primary_data_unchanged, 1);
}

// 0.504 agrees with the fixture's 0.50 to two decimals and counts as unchanged, 0.52 does not. The
// letter z is the same as giving no letter, while x switches the tests off and so is a change.
TEST(SegmentOptions, ComparedWithTheProcessedDataFile) {
  const struct {
    const char* line_a;
    int unchanged;
  } cases[] = {{"   0 3  0.504", 1}, {"   0 3  0.52", 0}, {"   0 3  0.50  x", 0}, {"   0 3  0.50  z", 1}};
  for (const auto& c : cases) {
    ElectrodeInputRun run;
    // Has to come first: it leaves the data with which the next run is compared.
    ASSERT_TRUE(run.run_fixture("rotational.dat"));
    ASSERT_TRUE(run.run(with_lines(c.line_a, fixture_line_c))) << run.error();
    EXPECT_EQ(run.primary_data_unchanged, c.unchanged) << c.line_a;
  }
}

}  // namespace
}  // namespace tyx::geometry2d::test
