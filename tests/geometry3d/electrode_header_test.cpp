// The four header lines of the electrode section: what they set, what they
// echo to the processed data file, and the checks made on them.
#include <gtest/gtest.h>

#include "electrode_reader_harness.hpp"

namespace tyx::testing {
namespace {

// One header section to feed to the reader. The tests outside the table fill it with an empty name
// and a null error_line1, because section() reads neither. The members are filled by position, so
// a new one must go at the end or every initialiser in the file shifts.
struct HeaderCase {
  const char* name;
  const char* symmetry_line;
  const char* voltage_line;
  const char* consistency_line;
  const char* inscribing_line;
  char level;                  // printing-level letter
  const char* error_line1;     // nullptr: accepted
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// HeaderCase. Without it a failing case would be printed as raw bytes instead of its name.
void PrintTo(const HeaderCase& c, std::ostream* os) { *os << c.name; }

// Builds a complete input text, since the header is reached only by reading from the title
// onwards. The single cylinder gives an accepted header an electrode to go on with. The title must
// remain the first thing in the text: one test below cuts it off by its length and puts another in
// its place.
std::string section(const HeaderCase& c) {
  return std::string("header case\np.dat\nr.dat\n") + c.level + "  printing\n" + c.symmetry_line + "\n" +
         c.voltage_line + "\n" + c.consistency_line + "\n" + c.inscribing_line + "\n" +
         "cyl\n5.0 0 0 0\n0 0 10\n1 1\n4 12\nend of electrode information\n";
}

class HeaderTable : public ::testing::TestWithParam<HeaderCase> {};

// An accepted case checks only that the run succeeds; the values it sets are left to the separate
// tests below.
TEST_P(HeaderTable, AcceptsOrStopsWithItsMessage) {
  const HeaderCase& c = GetParam();
  ReaderRun run;
  const bool ok = run.run_text(section(c));
  if (c.error_line1 == nullptr) {
    EXPECT_TRUE(ok) << run.error_text();
  } else {
    EXPECT_FALSE(ok);
    // Exactly one error box is required, so a reader that went on after the first error and raised
    // a second would fail here. It is an ASSERT because the next line reads from that box.
    ASSERT_EQ(run.ui.errors.size(), 1u);
    EXPECT_EQ(run.error_line(1), c.error_line1) << run.error_text();
  }
}

// Limits are tested from both sides: 500 voltages pass and 501 stop, a side ratio of 20.0 passes
// and 20.5 stops. The ratio is limited by its size, not its sign: -50 stops here, while -5 is
// accepted in the consistency table below. The plane x=y needs nonzero codes for both x=0 and y=0,
// whether its own code is 1 or -1.
INSTANTIATE_TEST_SUITE_P(
    Cases, HeaderTable,
    ::testing::Values(
        HeaderCase{"xy_with_both_planes", "  1  1  0  1", "   3", "0.001 5.0", "a", 'p', nullptr},
        HeaderCase{"xy_without_x0", "  0  1  0  1", "   3", "0.001 5.0", "a", 'p',
                   "Cannot have x=y as a plane of symmetry unless both"},
        HeaderCase{"xy_without_y0", "  1  0  0 -1", "   3", "0.001 5.0", "a", 'p',
                   "Cannot have x=y as a plane of symmetry unless both"},
        HeaderCase{"xy_antisymmetric", "  1  1  0 -1", "   3", "0.001 5.0", "a", 'p', nullptr},
        HeaderCase{"unreadable_symmetry", "  a  b  c  d", "   3", "0.001 5.0", "a", 'p',
                   "The following line in the input data file has a format error:"},
        HeaderCase{"voltages_500", "  0  0  0  0", " 500", "0.001 5.0", "a", 'p', nullptr},
        HeaderCase{"voltages_501", "  0  0  0  0", " 501", "0.001 5.0", "a", 'p',
                   "Number of voltages cannot exceed  500"},
        HeaderCase{"unreadable_voltages", "  0  0  0  0", "  x3", "0.001 5.0", "a", 'p',
                   "The following line in the input data file has a format error:"},
        HeaderCase{"negative_consistency", "  0  0  0  0", "   3", "-0.001 5.0", "a", 'p', nullptr},
        HeaderCase{"zero_consistency", "  0  0  0  0", "   3", "0.0 5.0", "a", 'p',
                   "Inaccuracy for consistency checks for reading"},
        HeaderCase{"consistency_1e-8", "  0  0  0  0", "   3", "1e-8 5.0", "a", 'p', nullptr},
        HeaderCase{"unreadable_consistency", "  0  0  0  0", "   3", "small 5.0", "a", 'p',
                   "The following line in the input data file has a format error:"},
        HeaderCase{"side_ratio_20", "  0  0  0  0", "   3", "0.001 20.0", "a", 'p', nullptr},
        HeaderCase{"side_ratio_20.5", "  0  0  0  0", "   3", "0.001 20.5", "a", 'p',
                   "The maximum allowed ratio of the lengths of the sides of"},
        HeaderCase{"negative_side_ratio", "  0  0  0  0", "   3", "0.001 -50.0", "a", 'p',
                   "The maximum allowed ratio of the lengths of the sides of"},
        HeaderCase{"inscribing_after_blanks", "  0  0  0  0", "   3", "0.001 5.0", "   s  sometimes", 'p', nullptr},
        HeaderCase{"inscribing_capital", "  0  0  0  0", "   3", "0.001 5.0", "A", 'p',
                   "Letter for inscribing correction is not a or s or n"},
        HeaderCase{"inscribing_blank", "  0  0  0  0", "   3", "0.001 5.0", "", 'p',
                   "The following line in the input data file does not have"}),
    [](const ::testing::TestParamInfo<HeaderCase>& info) {
      // GoogleTest allows only letters, digits and underscores in these names, so
      // "side_ratio_20.5" becomes "side_ratio_20_5". Two cases must not become equal after the
      // replacement, since duplicate names are refused when the suite is registered.
      std::string n = info.param.name;
      for (char& ch : n)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return n;
    });

// Each plane in use gives an image count of 2, and the unused x=y plane leaves 1. The last four
// symmetry entries are derived from the codes: all are 1 with three planes, while x=0 and z=0
// alone, in the next test, set just the first of them.
TEST(ElectrodeHeader, ThreePlanesGiveImagesAndAxisElements) {
  ReaderRun run;
  ASSERT_TRUE(run.run_text(section({"", "  1  1  1  0", "   3", "0.001 5.0", "a", 'p', nullptr})));
  const ReflectionSymmetry& rs = run.state.reflection;
  EXPECT_EQ(rs.image_count, (std::array<int, 4>{2, 2, 2, 1}));
  EXPECT_EQ(rs.reflection_present, 1);
  EXPECT_EQ(run.symmetry, (SymmetryArray{1, 1, 1, 0, 1, 1, 1, 1}));
  EXPECT_EQ(rs.six_fold_code, 0);
}

// The sector is pi/3, a sixth of the full turn. The six-fold code is -6 here, where the x=0 code
// is -1, and +6 in the column test below, where all four codes are 0.
TEST(ElectrodeHeader, SixFoldAntiSymmetryWithTwoPlanes) {
  ReaderRun run;
  ASSERT_TRUE(run.run_text(section({"", " -1  0  1  0 h", "   3", "0.001 5.0", "a", 'p', nullptr})));
  const ReflectionSymmetry& rs = run.state.reflection;
  EXPECT_EQ(rs.six_fold_code, -6);
  EXPECT_DOUBLE_EQ(rs.sector_angle, 1.0471975511965976);
  EXPECT_DOUBLE_EQ(rs.full_turn, 6.283185307179586);
  // The second image carries the sign of its plane's code: -1 across x=0, +1 across z=0.
  EXPECT_EQ(rs.image_sign[0][1], -1.0);
  EXPECT_EQ(rs.image_sign[2][1], 1.0);
  EXPECT_EQ(run.symmetry, (SymmetryArray{-1, 0, 1, 0, 1, 0, 0, 0}));
  EXPECT_EQ(run.processed_lines()[0], " -1  0  1  0 h =reflection symmetries");
  // The whole box is compared, so this also shows that y=0 and x=y, with code 0, get no line of
  // their own.
  EXPECT_EQ(run.info_box,
            " \n"
            "x=0 plane: geometry symmetric and voltages anti-symmetric\n"
            "z=0 plane: geometry symmetric and voltages symmetric\n");
  EXPECT_NE(run.ray_output().find("z=0 plane: geometry symmetric and voltages symmetric"), std::string::npos);
}

// Four codes of three columns each fill columns 1 to 12. One blank then puts the letter in column
// 14, and two blanks put it in column 15, where it is ignored without an error. Unlike the
// inscribing letter, a capital is accepted, and the echo keeps it as typed.
TEST(ElectrodeHeader, SixFoldLetterCountsOnlyInColumn14) {
  ReaderRun run;
  ASSERT_TRUE(run.run_text(section({"", "  0  0  0  0  h", "   3", "0.001 5.0", "a", 'p', nullptr})));
  EXPECT_EQ(run.state.reflection.six_fold_code, 0);
  ReaderRun capital;
  ASSERT_TRUE(capital.run_text(section({"", "  0  0  0  0 H", "   3", "0.001 5.0", "a", 'p', nullptr})));
  EXPECT_EQ(capital.state.reflection.six_fold_code, 6);
  EXPECT_EQ(capital.processed_lines()[0], "  0  0  0  0 H =reflection symmetries");
}

TEST(ElectrodeHeader, NoDescriptionAtTheLowestLevelAndNoHeadingsInTheRayOutput) {
  ReaderRun quiet;
  ASSERT_TRUE(quiet.run_text(section({"", "  1  0  0  0", "   3", "0.001 5.0", "a", 'n', nullptr})));
  EXPECT_EQ(quiet.info_box.find("x=0 plane"), std::string::npos);
  ReaderRun no_headings;
  // The text left after the cut starts at the newline that ends the title, so the new title line
  // reads "nh title". It removes the plane description from the ray output but not from the
  // information box.
  const std::string text = "nh title" + section({"", "  1  0  0  0", "   3", "0.001 5.0", "a", 'p', nullptr})
                                            .substr(std::string("header case").size());
  ASSERT_TRUE(no_headings.run_text(text));
  EXPECT_NE(no_headings.info_box.find("x=0 plane"), std::string::npos);
  EXPECT_EQ(no_headings.ray_output().find("x=0 plane"), std::string::npos);
}

// Two echoed lines, symmetries and voltages, show that the limit is checked after the voltage line
// is written and before the consistency line is echoed.
TEST(ElectrodeHeader, TooManyVoltagesStopAfterTheEcho) {
  ReaderRun run;
  EXPECT_FALSE(run.run_text(section({"", "  0  0  0  0", " 501 s", "0.001 5.0", "a", 'p', nullptr})));
  const std::vector<std::string> lines = run.processed_lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1], " 501 s  =number of voltages, time dependence");
  EXPECT_EQ(run.error_line(2), "Search for \"maximum...\" in the Help menu.");
}

// The flag is not a copy of the third value: it is 1 for a value of 1, but 0 for a value of 2.
struct ConsistencyCase {
  const char* line;
  int allow_outside;
  int flag;
  const char* echo;
};

class ConsistencyLine : public ::testing::TestWithParam<ConsistencyCase> {};

TEST_P(ConsistencyLine, OptionalThirdValue) {
  const ConsistencyCase& c = GetParam();
  ReaderRun run;
  ASSERT_TRUE(run.run_text(section({"", "  0  0  0  0", "   3", c.line, "a", 'p', nullptr}))) << run.error_text();
  EXPECT_EQ(run.records.header.allow_outside, c.allow_outside);
  EXPECT_EQ(run.records.header.allow_outside_flag, c.flag);
  EXPECT_DOUBLE_EQ(run.records.header.consistency_error, 0.001);
  EXPECT_EQ(run.processed_lines()[2], c.echo);
}

// A word in third place counts as 0, just like a missing value, and commas separate as well as
// blanks. In the last row the inaccuracy loses its minus sign but the side ratio is echoed with
// it.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConsistencyLine,
    ::testing::Values(
        ConsistencyCase{"0.001 20 comment", 0, 0,
                        "  1.00E-03  2.00E+01  0 =max fract inacc for reading lengths, max ratio of sides, allow outside zs"},
        ConsistencyCase{"0.001, 20, 1", 1, 1,
                        "  1.00E-03  2.00E+01  1 =max fract inacc for reading lengths, max ratio of sides, allow outside zs"},
        ConsistencyCase{"0.001 20 2", 2, 0,
                        "  1.00E-03  2.00E+01  2 =max fract inacc for reading lengths, max ratio of sides, allow outside zs"},
        ConsistencyCase{"0.001 20", 0, 0,
                        "  1.00E-03  2.00E+01  0 =max fract inacc for reading lengths, max ratio of sides, allow outside zs"},
        ConsistencyCase{"-0.001 -5", 0, 0,
                        "  1.00E-03 -5.00E+00  0 =max fract inacc for reading lengths, max ratio of sides, allow outside zs"}));

// The "a" in quotes is the inscribing line and the 'a' after it the printing level. A ratio of 20
// is still within the limit, so the run succeeds and the message comes as a pause, not as an
// error.
TEST(ElectrodeHeader, SideRatioWarningOnlyAtTheHighestLevel) {
  ReaderRun high;
  ASSERT_TRUE(high.run_text(section({"", "  0  0  0  0", "   3", "0.001 20", "a", 'a', nullptr})));
  ASSERT_EQ(high.ui.pauses.size(), 1u);
  EXPECT_EQ(high.ui.pauses[0].text().substr(0, 56), "The maximum allowed ratio of the lengths of the sides of");
  EXPECT_EQ(high.state.max_side_ratio, 20.0);
  ReaderRun lower;
  ASSERT_TRUE(lower.run_text(section({"", "  0  0  0  0", "   3", "0.001 20", "a", 'm', nullptr})));
  EXPECT_TRUE(lower.ui.pauses.empty());
}

// The first non-blank character is taken and the rest of the line is ignored. The table above
// checks only that such a line is accepted, not which letter is stored.
TEST(ElectrodeHeader, InscribingLetterAfterBlanks) {
  ReaderRun run;
  ASSERT_TRUE(run.run_text(section({"", "  0  0  0  0", "   3", "0.001 5.0", "   s  sometimes", 'p', nullptr})));
  EXPECT_EQ(run.records.header.inscribing_letter, 's');
}

// The empty string still leaves its newline in the text, so the reader meets a blank line here and
// not the word "cyl".
TEST(ElectrodeHeader, BlankInscribingLineShowsAllFiveLines) {
  ReaderRun run;
  EXPECT_FALSE(run.run_text(section({"", "  0  0  0  0", "   3", "0.001 5.0", "", 'p', nullptr})));
  EXPECT_EQ(run.error_line(2), "1 non-blank characters:");
  EXPECT_EQ(run.error_line(4), "Perhaps the program been looking for   n n n");
  EXPECT_EQ(run.error_line(5), "and has reached the end of the file");
  // The ray output words the error differently from the first line of the box, which the case
  // inscribing_blank checks.
  EXPECT_NE(run.ray_output().find("A line in the input data file has a format error:"), std::string::npos);
}

}  // namespace
}  // namespace tyx::testing
