// The section readers and writers line by line: what a hand-written line is
// read as and written back as, and the lines the builder refuses.
#include <gtest/gtest.h>

#include <numbers>

#include "tests/builder2d/builder2d_harness.hpp"

namespace tyx::builder2d::testing {
namespace {

using builder3d::c_format;
using builder3d::testing::has_line;

// A fixture with one line replaced (the whole line `from`, without its line
// break, by `to`, which may hold several lines).
std::string changed(const std::string& fixture_name, const std::string& from, const std::string& to) {
  // A line break goes in front of the text so that its first line can match too, and `from` is
  // framed by breaks so that part of a longer line does not match. substr(1) takes the added break
  // off again. `from` has to be the complete line, trailing blanks included.
  return with_change("\n" + fixture_text(fixture_name), "\n" + from + "\n", "\n" + to + "\n").substr(1);
}

// Empty on purpose: it gives these tests a suite name of their own, while builder and ui come from
// Builder2dTest.
class Sections : public Builder2dTest {};

// With no_headers the title goes out behind "nh", followed by "c" with commas or a blank without.
// A prefix already in the title is not doubled: "nhcMy lens" with commas off becomes "nh My lens".
// With headers on, "nh My lens" loses just the two letters and keeps its blank.
TEST_F(Sections, TitleFollowsTheHeaderOptions) {
  const struct {
    const char* title;
    bool no_headers;
    bool commas;
    const char* written;
  } cases[] = {{"My lens", true, true, "nhcMy lens"},    {"My lens", true, false, "nh My lens"},
               {"nh My lens", false, false, " My lens"}, {"nh My lens", true, false, "nh My lens"},
               {"nhMy lens", true, true, "nhcMy lens"},  {"nhcMy lens", true, false, "nh My lens"}};
  for (const auto& c : cases) {
    ASSERT_EQ(open_text(changed("every_kind.dat", "Round trip of every electrode kind, cylindrical", c.title)), 1);
    // Set after the opening, so that the write uses these two values and not what the reading left
    // in the header.
    builder.header.no_headers = c.no_headers;
    builder.header.commas = c.commas;
    EXPECT_EQ(builder3d::testing::lines_of(written())[0], c.written) << c.title;
  }
}

TEST_F(Sections, HeaderLinesAsRead) {
  const std::string level = "p         n/p/m/a for nearlyzero/partial/most/all printing level";
  // N is the level n with the rays numbered, as the run reads it: kept.
  ASSERT_EQ(open_text(changed("every_kind.dat", level, "N c bbb")), 1);
  EXPECT_EQ(builder.header.print_level, 'n');
  // The capital is held apart from the level: print_level is the small letter and this flag makes
  // the writer put N again.
  EXPECT_TRUE(builder.header.numbered_print_level);
  EXPECT_TRUE(builder.header.cumulative_output);
  EXPECT_TRUE(builder.header.blank_comment_start);
  // The line was read without a label; the writer adds its own from column 11.
  EXPECT_TRUE(has_line(written(), "N c bbb   n/p/m/a for print level, cumulative option, blank electrode comment start"));
  ASSERT_EQ(open_text(changed("every_kind.dat", level, "p C")), 1);
  // Just the small letter turns the option on: "c" did above, "C" does not.
  EXPECT_FALSE(builder.header.cumulative_output);

  const std::string cylindrical = "0   voltage reflection symmetries in z=0 plane";
  // A cylindrical file has one number on this line, for the z=0 plane, and it is stored in
  // values[1]; values[0] is 1 in both cases. -1 is kept, but 5 is not accepted and becomes 0, so
  // that line is written like the fixture's own.
  const struct {
    const char* line;
    std::array<int, 2> values;
    const char* written;
  } reflections[] = {{"-1", {1, -1}, "-1   voltage reflection symmetries in z=0 plane"},
                     {"5 symmetric", {1, 0}, cylindrical.c_str()}};
  for (const auto& c : reflections) {
    ASSERT_EQ(open_text(changed("every_kind.dat", cylindrical, c.line)), 1);
    EXPECT_EQ(builder.header.voltage_reflection, c.values) << c.line;
    EXPECT_TRUE(has_line(written(), c.written)) << c.line;
  }
  // A planar file has two numbers here, x=0 before z=0, and both are written back as read.
  ASSERT_EQ(open_text(changed("planar_waves.dat", "0 0  voltage reflection symmetries in x=0,z=0 plane", "1 -1")), 1);
  EXPECT_TRUE(has_line(written(), "1 -1  voltage reflection symmetries in x=0,z=0 plane"));

  const std::string consistency = "0.001   0   allowed consistency error, allow outside z's ";
  // The second number may be left out; allow_outside is then 0 and the file still opens.
  ASSERT_EQ(open_text(changed("every_kind.dat", consistency, "0.004")), 1);
  EXPECT_DOUBLE_EQ(builder.header.consistency_error, 0.004);
  EXPECT_EQ(builder.header.allow_outside, 0u);
  ASSERT_EQ(open_text(changed("every_kind.dat", consistency, "0.001 1 allow outside")), 1);
  EXPECT_EQ(builder.header.allow_outside, 1u);
}

TEST_F(Sections, ElectrodeCommentsAndSkippedLines) {
  // Without comment symbols: the text from column 20, leading blanks removed.
  std::string text = fixture_text("planar_waves.dat");
  // "straight electrode" and six blanks fill columns 1 to 24, so reading from column 20 meets five
  // blanks before the comment.
  text = with_change(text, "straight electrode      left plate", "straight electrode      anode");
  ASSERT_EQ(open_text(text), 1);
  EXPECT_EQ(builder.electrodes[0].comment, "anode");
  // Three blanks stand for a file without comment symbols, where every_kind.dat has three stars.
  EXPECT_EQ(builder.header.comment_symbols, "   ");

  // Lines before the first type line are passed over; a digit, a blank or a
  // dash starts no electrode.
  text = with_change(fixture_text("every_kind.dat"), "straight electrode   ***cathode",
                     " a blank line\n1000 a number\n--- a dash\nstraight electrode   ***cathode");
  ASSERT_EQ(open_text(text), 1);
  EXPECT_EQ(builder.electrodes.number(), 4);
  // The passed-over lines are not kept: what is written equals the fixture before they were put
  // in.
  EXPECT_EQ(written(), fixture_text("every_kind.dat"));
}

// Three equal characters in the first electrode's numbers ("1000") or in a
// comment ("---") do not move the comment column of every electrode.
TEST_F(Sections, RunsOfThreeInTheFirstElectrodeLeaveTheComments) {
  // The comment symbols are three equal characters, so a plain search for such a run would also
  // stop at the 000 of 1000 or at the dashes inside the comment.
  std::string text = fixture_text("every_kind.dat");
  text = with_change(text, "***cathode\n5 0 r and z of first end\n5 10 r and z of second end",
                     "***cathode --- main\n1000 0 r and z of first end\n1000 10 r and z of second end");
  text = with_change(text, "10 1  number of subdivisions", "1000 1  number of subdivisions");
  ASSERT_EQ(open_text(text), 1);
  EXPECT_EQ(builder.electrodes[0].comment, "cathode --- main");
  // The second electrode shows the effect on the others: with a wrong column its comment would
  // start at the wrong character.
  EXPECT_EQ(builder.electrodes[1].comment, "touching arc");
  EXPECT_EQ(written(), text);
}

TEST_F(Sections, GradientLineWithTwoNumbersIsAlongZ) {
  // The full line has a direction and then two points. With just two numbers both are taken as
  // points and the direction is z; reading -5 as the direction would leave one point missing.
  ASSERT_EQ(open_text(changed("planar_waves.dat", "1 -5 5   dir of voltage gradient,  r's or z's of application points",
                              "-5 5")),
            1);
  const Electrode& e = builder.electrodes[2];
  EXPECT_EQ(e.along_z, 1);
  EXPECT_EQ(e.along_r, 0);
  EXPECT_EQ(e.application_points, (std::array<double, 2>{-5, 5}));
}

// 3.14159 is about 2.7e-6 short of pi, and the reader puts the full double in its place. The same
// holds for parts and multiples, such as 1.5708 for pi/2 and -1.0472 for -pi/3, while 2.5 and 0
// stay as entered.
TEST_F(Sections, UsersEquationValuesSnapToPi) {
  const std::string limits = "theta   0  3.14159     name of variable number 1 and its limits";
  const std::string parameter = "a       2   name of parameter number 1 and its fixed value";
  const struct {
    const char* value;
    double expected;
  } cases[] = {{"3.14159", std::numbers::pi},      {"1.5708", std::numbers::pi / 2}, {"6.28319", 2 * std::numbers::pi},
               {"-1.0472", -std::numbers::pi / 3}, {"2.5", 2.5},                     {"0", 0.0}};
  for (const auto& c : cases) {
    const std::string line = std::string("theta   -3.14159  ") + c.value;
    // The same number is entered as an upper limit and as the fixed value of a parameter, since
    // both have to snap alike.
    std::string text = changed("every_kind.dat", limits, line);
    text = with_change(text, parameter, std::string("a       ") + c.value + "   name");
    ASSERT_EQ(open_text(text), 1) << c.value;
    const Electrode& e = builder.electrodes[3];
    EXPECT_EQ(e.variable_limits[0], -std::numbers::pi);
    // EXPECT_EQ compares doubles exactly, so a value that is merely near pi fails here.
    EXPECT_EQ(e.variable_limits[1], c.expected) << c.value;
    EXPECT_EQ(e.parameter_values[0], c.expected) << c.value;
  }
}

// The count and the type share columns 1 to 10, column 11 is blank and the x stands in column 12.
// "9999 -1e-7" fills the ten columns exactly, with the exponent as -7 and not -07. In the last
// case the 1, a blank and the eight characters of .1234567 make ten again.
TEST_F(Sections, StretchLetterStaysInColumn12) {
  ASSERT_EQ(open_fixture("every_kind.dat"), 1);
  // A copy, changed in two fields for each case and put back into the list; its other fields stay
  // those of the fixture.
  Electrode e = builder.electrodes[2];
  const struct {
    unsigned subdivisions;
    double type;
    const char* line;
  } cases[] = {{10, 1.0, "10   1     x number of subdivisions, type of subdivision"},
               {10, 0.123, "10   0.123 x number of subdivisions, type of subdivision"},
               {9999, -1e-7, "9999 -1e-7 x number of subdivisions, type of subdivision"},
               // A type with more digits keeps them: without its leading
               // zero, or in columns 1 to 10 with the count.
               {10, 0.1234, "10   .1234 x number of subdivisions, type of subdivision"},
               {1, 0.1234567, "1 .1234567 x number of subdivisions, type of subdivision"}};
  for (const auto& c : cases) {
    e.subdivisions = c.subdivisions;
    e.subdivision_type = c.type;
    // update_database is given no index, so go_to has to choose the electrode first. This is
    // needed in each round, because open_text below loads the list anew.
    builder.electrodes.go_to(2);
    builder.electrodes.update_database(e);
    const std::string text = written();
    EXPECT_TRUE(has_line(text, c.line)) << c.line;
    // Opening the written text shows that the reader finds the letter and both numbers where the
    // writer put them. The type is compared exactly: a leading zero may go, a digit may not.
    ASSERT_EQ(open_text(text, "stretched.dat"), 1);
    EXPECT_EQ(builder.electrodes[2].stretched, 1) << c.line;
    EXPECT_EQ(builder.electrodes[2].subdivisions, c.subdivisions) << c.line;
    EXPECT_EQ(builder.electrodes[2].subdivision_type, c.type) << c.line;
  }
  // Too many subdivisions for the four columns, or a type that no digit
  // count fits into five: the save is refused.
  const struct {
    unsigned subdivisions;
    double type;
    const char* text;
  } refused[] = {{12345, 1.0, "Electrode 3 has 12345 subdivisions"},
                 {10, -0.000123457, "its type of subdivision -0.000123457 cannot be written"},
                 {10, 0.123456789, "its type of subdivision 0.123456789 cannot be written"},
                 {9999, -1.5e-7, "its type of subdivision -1.5e-07 cannot be written"}};
  // Known contents, to show below that a refused save leaves the earlier scratch.tmp as it was.
  write_file("scratch.tmp", "kept");
  // 12345 needs five columns where four are given. .123456789 fills all ten columns and leaves
  // none for the count. -1.5e-7 takes seven characters, which with 9999 and a blank makes twelve.
  for (const auto& c : refused) {
    // Cleared for each case, so that the one warning expected below belongs to this save.
    ui.warnings.clear();
    e.subdivisions = c.subdivisions;
    e.subdivision_type = c.type;
    builder.electrodes.go_to(2);
    builder.electrodes.update_database(e);
    EXPECT_EQ(HOST_TEMP_FILE(builder), 0);
    ASSERT_EQ(ui.warnings.size(), 1u);
    EXPECT_NE(ui.warnings[0].find(c.text), std::string::npos) << ui.warnings[0];
    EXPECT_EQ(read_file("scratch.tmp"), "kept");
  }
}

// The x has to stand in column 15, which leaves the weight four characters: 0.123456 is written as
// 0.12. The count of segments is not shortened in that way, so 123456 has the save refused with a
// warning.
TEST_F(Sections, SegmentLetterStaysInColumn15) {
  ASSERT_EQ(open_fixture("user_voltages.dat"), 1);
  builder.segment.weight = 0.123456;
  std::string text = written();
  EXPECT_TRUE(has_line(text, "0     3  0.12 x   final nmbr segments, nmbr steps, weight, disable overlap test"));
  ASSERT_EQ(open_text(text, "wide.dat"), 1);
  EXPECT_EQ(builder.segment.no_overlap_test, 1);
  builder.segment.final_segments = 123456;
  EXPECT_EQ(HOST_TEMP_FILE(builder), 0);
  ASSERT_EQ(ui.warnings.size(), 1u);
  EXPECT_NE(ui.warnings[0].find("column 15"), std::string::npos);
  // Without a letter the numbers may take their room.
  builder.segment.no_overlap_test = 0;
  // This is the count that was refused above. With the letter gone there is no column to keep, and
  // the same numbers are saved.
  EXPECT_EQ(HOST_TEMP_FILE(builder), 1);
}

TEST_F(Sections, SegmentLettersAsRead) {
  const std::string inaccuracy =
      "0.999         n x  charge inacc, non-zero tot Q, improve matrix, space-chrg, import";
  // The replacement is two lines, the letters and then the name of the import file. The "i" in
  // column 16 comes back as a blank, so that x and y keep columns 17 and 18.
  ASSERT_EQ(open_text(changed("user_voltages.dat", inaccuracy, "1e-05         nixy\nimport.dat and more")), 1);
  // The name ends at the first blank; "and more" is dropped, and the writer puts its own label
  // there.
  EXPECT_EQ(builder.imports.import_file_name, "import.dat");
  const std::string text = written();
  EXPECT_TRUE(has_line(text, "1e-05         n xy charge inacc, non-zero tot Q, improve matrix, space-chrg, import"));
  EXPECT_TRUE(has_line(text, "import.dat name of file that holds user-supplied potentials"));
}

TEST_F(Sections, VoltageLinesAsRead) {
  ASSERT_EQ(open_text(changed("every_kind.dat", "1000                anode", "25.5")), 1);
  EXPECT_EQ(builder.voltages.list[1].comment, "");
  // The number is padded to 20 columns even with no comment after it: four characters and 16
  // blanks.
  EXPECT_TRUE(has_line(written(), "25.5                "));

  const std::string sinusoidal = "0 100 10 0  left plate";
  // The second number is the amplitude and the third, values[2], the period. With no amplitude the
  // period has no effect, so a zero is replaced by 1e9 without a warning.
  ASSERT_EQ(open_text(changed("planar_waves.dat", sinusoidal, "0 0 0 0 quiet")), 1);
  EXPECT_TRUE(ui.warnings.empty());
  EXPECT_EQ(builder.voltages.list[0].values[2], 1e9);
  ASSERT_EQ(open_text(changed("planar_waves.dat", sinusoidal, "0 100 0 0 no period")), 1);
  // With an amplitude of 100 a zero period is reported, but the file still opens and the period
  // stays 0 for the user to correct.
  EXPECT_EQ(ui.warnings, (std::vector<std::string>{"The period of a time-dependent voltage is zero\n but the "
                                                   "amplitude is non-zero."}));
  EXPECT_EQ(builder.voltages.list[0].values[2], 0.0);

  ui.warnings.clear();
  // One number stands where the fixture has eleven. The file opens with a warning, and
  // read_incomplete rather than partial_read records it; batch_open then answers 1 and does not go
  // on.
  ASSERT_EQ(open_text(changed("planar_waves.dat", "0 10 20 30 40 1 2 3 4 5 0 right plate", "250 right plate")), 1);
  ASSERT_EQ(ui.warnings.size(), 1u);
  EXPECT_EQ(ui.warnings[0].rfind("Applied voltages must be either:", 0), 0u);
  EXPECT_TRUE(builder.read_incomplete);
  EXPECT_FALSE(builder.partial_read);
  EXPECT_EQ(batch_open(builder, named("input.dat")), 1);

  ASSERT_EQ(open_text(changed("planar_waves.dat", sinusoidal, "0 100 10 0  left plate -see note 12")), 1);
  // The comment ends at the dash, and the blank in front of the dash stays.
  EXPECT_EQ(builder.voltages.list[0].comment, "left plate ");
}

// A constant voltage keeps the digits it was entered with: the written line
// reads back as the same number, with its comment in column 21.
TEST_F(Sections, ConstantVoltagesReadBackAsTheSameNumbers) {
  const struct {
    const char* entered;
    double value;
    const char* written;
  } cases[] = {
      {"25.5", 25.5, "25.5                anode"},
      {"1.6666666666666667", 5.0 / 3.0, "1.6666666666666667  anode"},
      {"-0.3333333333333333", -1.0 / 3.0, "-0.3333333333333333 anode"},
      {"1234.5678901", 1234.5678901, "1234.5678901        anode"},
  };
  for (const auto& c : cases) {
    std::string entered = c.entered;
    // Padding to 20 characters puts the comment in column 21. The longest entry here,
    // -0.3333333333333333, has 19 characters and so keeps one blank.
    entered.resize(20, ' ');
    ASSERT_EQ(open_text(changed("every_kind.dat", "1000                anode", entered + "anode")), 1);
    // Compared exactly: 5.0/3.0 comes back from 1.6666666666666667, but would not from a text cut
    // to six digits.
    EXPECT_EQ(builder.voltages.list[1].values[0], c.value) << c.entered;
    const std::string text = written();
    EXPECT_TRUE(has_line(text, c.written)) << c.entered;
    ASSERT_EQ(open_text(text, "again.dat"), 1);
    EXPECT_EQ(builder.voltages.list[1].comment, "anode") << c.entered;
    EXPECT_EQ(written(), text) << c.entered;
  }
  // A value that reaches column 20 keeps its digits, with the comment one
  // blank after it, where the reader takes it from.
  ASSERT_EQ(open_text(changed("every_kind.dat", "1000                anode", "-1.2345678901234567e-05 anode")), 1);
  EXPECT_EQ(builder.voltages.list[1].values[0], -1.2345678901234567e-05);
  EXPECT_EQ(builder.voltages.list[1].comment, "anode");
  voltages v = builder.voltages.list[1];
  // The last digit differs from the one entered, yet it is the same number: doubles of this size
  // lie about 1.7e-21 apart, more than the 1e-21 that the last digit counts.
  EXPECT_EQ(voltage_line_2d(v), "-1.2345678901234568e-05 anode");
}

TEST_F(Sections, MagneticSectionEnds) {
  // No magnetic section: the lens-properties line stays for its reader.
  std::string text = fixture_text("every_kind.dat");
  // The cut runs from the first magnetic line up to the lens-properties line, so the end line of
  // the magnetic section goes with it.
  const std::size_t from = text.find("u    uniform magnetic field");
  const std::size_t to = text.find("y y  general focal");
  // The magnetic reader meets the lens-properties line where it looks for a field or an end line.
  // It has to leave that line unread, or the lens section would start one line late.
  ASSERT_EQ(open_text(text.substr(0, from) + text.substr(to)), 1);
  EXPECT_EQ(builder.magnets.list.number(), 0);
  EXPECT_TRUE(builder.lens.lens_properties_on);
  EXPECT_TRUE(has_line(written(), "n      no more magnetic fields from menu"));
  // An end line "n s" with no element passes over its factor line.
  ASSERT_EQ(open_text(text.substr(0, from) + "n s    scale\n2.5    factor\n" + text.substr(to)), 1);
  EXPECT_FALSE(builder.magnets.magnetic_scale_on);
  EXPECT_TRUE(builder.lens.lens_properties_on);
  // A wrong type letter stops the reading.
  ASSERT_EQ(open_text(changed("every_kind.dat", "u    uniform magnetic field", "q    unknown")), 1);
  // open_text still answers 1: what was read before the wrong letter is kept and partial_read
  // marks the rest as unread.
  EXPECT_TRUE(builder.partial_read);
  EXPECT_NE(ui.warnings.back().find("for the type of magnetic field"), std::string::npos);
}

// The count of 7 is held to 5, the size of a set. A set may run on to the next line: "0 1000 2 3"
// gives four values and "4 values" the fifth. In the second set the 8 is one too many and is
// dropped.
TEST_F(Sections, LensPropertiesAsRead) {
  std::string text = changed("every_kind.dat", "2        number of voltages to be varied", "7");
  text = with_change(text, "0 1000  values", "0 1000 2 3\n4 values");
  text = with_change(text, "0 1200  values", "0 1200 5 6 7 8 values");
  ASSERT_EQ(open_text(text), 1);
  EXPECT_EQ(builder.lens.lens_voltage_count, 5u);
  ASSERT_EQ(builder.lens.sets.number(), 2);
  EXPECT_EQ(builder.lens.sets[0].values, (std::array<double, 5>{0, 1000, 2, 3, 4}));
  EXPECT_EQ(builder.lens.sets[1].values, (std::array<double, 5>{0, 1200, 5, 6, 7}));
  ASSERT_EQ(open_text(changed("every_kind.dat", "0 1200  values of voltages for lens calculation", "0 0 0 0 0\n0 1 2 3 4")),
            1);
  // A line of zeros is a set like the others and does not end the list: the fixture's 0 1000 and
  // the two new lines make three.
  EXPECT_EQ(builder.lens.sets.number(), 3);
  // The switch is carried by the sign of the inaccuracy: -0.001 gives 0 here, and 0.001 below
  // gives 1 and is written without the minus.
  EXPECT_EQ(builder.lens.settings.higher_accuracy, 0);
  ASSERT_EQ(open_text(changed("every_kind.dat", "-0.001 2       fractional inaccuracy, print level for focus", "0.001 2")),
            1);
  EXPECT_EQ(builder.lens.settings.higher_accuracy, 1);
  EXPECT_TRUE(has_line(written(), "0.001 2       fractional inaccuracy, print level for focus"));

  // A wrong letter: a warning, and backup.tmp keeps what it held.
  write_file("backup.tmp", "earlier");
  ASSERT_EQ(open_text(changed("every_kind.dat", "y y  general focal properties? (y/n), also at users object position ",
                              "q")),
            1);
  EXPECT_NE(ui.warnings.back().find("for calculating lens properties"), std::string::npos);
  EXPECT_EQ(read_file("backup.tmp"), "earlier");
}

// The third letter is missing from "y n" and counts as no.
TEST_F(Sections, AlongLineLettersAsRead) {
  ASSERT_EQ(open_text(changed("every_kind.dat", "y y n      potentials and fields along a line", "y n")), 1);
  const alongline& a = builder.alongline.list[0];
  EXPECT_EQ(a.potentials, 1);
  EXPECT_EQ(a.fields, 0);
  EXPECT_EQ(a.magnetic, 0);
  // An arc with more points than three columns hold is refused.
  alongline arc = builder.alongline.list[2];
  // 1000 is the first count with four digits, one more than the field holds.
  arc.points = 1000;
  builder.alongline.list.go_to(2);
  builder.alongline.list.update_database(arc);
  EXPECT_EQ(HOST_TEMP_FILE(builder), 0);
  EXPECT_NE(ui.warnings.back().find("at most 999"), std::string::npos);
  // The file ends without its end line.
  std::string text = fixture_text("planar_waves.dat");
  // The text stops just before the end line. The two lines read by then stay in the list, and the
  // file opens with partial_read set.
  text = text.substr(0, text.find("n n n       no more"));
  ASSERT_EQ(open_text(text), 1);
  EXPECT_EQ(ui.warnings.back(), "Premature end-of-file reached reading potentials or fields along a line.");
  EXPECT_EQ(builder.alongline.list.number(), 2);
  EXPECT_TRUE(builder.partial_read);
}

// Texts longer than their field refuse the file with a warning naming the
// line; nothing is cut without a word.
TEST_F(Sections, LongTextsRefuseTheFile) {
  const std::string long_name(128, 'f');
  const struct {
    std::string from;
    std::string to;
    int line;
  } cases[] = {
      {"theta   0  3.14159     name of variable number 1 and its limits", "thetaxy 0  3.14159", 32},
      {"20+a*sin(theta)", "20+a*sin(theta)" + std::string(90, ' ') + "+0", 37},
      {"field.grd =name of data file", long_name + " =name", 59},
      {"points.txt name of file that holds the coordinates of the points", long_name, 98},
  };
  // The formula has 15 + 90 + 2 = 107 characters, most of them blanks, so blanks inside it count
  // towards the length. Each replacement is a single line, which keeps the fixture's line numbers
  // valid for the warnings.
  for (const auto& c : cases) {
    ui.warnings.clear();
    EXPECT_EQ(open_text(changed("every_kind.dat", c.from, c.to)), 0) << c.from;
    ASSERT_EQ(ui.warnings.size(), 1u);
    EXPECT_NE(ui.warnings[0].find("line " + std::to_string(c.line) + " of the data file input.dat"), std::string::npos)
        << ui.warnings[0];
    EXPECT_NE(ui.warnings[0].find("is longer than"), std::string::npos) << ui.warnings[0];
    // Unlike a wrong letter or an early end, where open_text answers 1 and keeps what it has, a
    // text that is too long leaves no file open.
    EXPECT_FALSE(builder.file_open);
  }
}

TEST_F(Sections, PrematureEndInTheElectrodes) {
  std::string text = fixture_text("every_kind.dat");
  // The cut falls before the third electrode, so two whole ones are read.
  text = text.substr(0, text.find("circular arc  n"));
  write_file("backup.tmp", "earlier");
  ASSERT_EQ(open_text(text), 1);
  EXPECT_EQ(ui.warnings, (std::vector<std::string>{"Premature end-of-file reached reading electrodes.\nAre you using "
                                                   "a 3D data file?"}));
  EXPECT_EQ(builder.electrodes.number(), 2);
  EXPECT_TRUE(builder.read_incomplete);
  // A file read in part must not replace the earlier backup.
  EXPECT_EQ(read_file("backup.tmp"), "earlier");
  EXPECT_EQ(batch_open(builder, named("input.dat")), 1);
  EXPECT_NE(ui.warnings.back().find("so the batch run stops before the run"), std::string::npos);
  // A file read whole goes on to the run.
  write_file("whole.dat", fixture_text("planar_waves.dat"));
  EXPECT_EQ(batch_open(builder, named("whole.dat")), 0);
  // For a file read whole, batch_open also writes scratch.tmp, here equal to the input.
  EXPECT_EQ(read_file("scratch.tmp"), fixture_text("planar_waves.dat"));
}

TEST_F(Sections, RaySymmetriesFollowTheVoltageSymmetries) {
  HeaderSettings header;
  header.voltage_reflection = {1, 0};
  RaySymmetries s;
  // The 5 becomes 1 on this line, whereas on the voltage reflection line of the header a 5 becomes
  // 0.
  read_symmetries(FileLine{"1 5    symmetries of rays", 1}, s);
  EXPECT_EQ(s.ray_symmetry, (std::array<int, 2>{1, 1}));
  std::string out;
  // The voltages are symmetric about the first plane but not about z=0, so the second ray symmetry
  // is written as 0 with one warning.
  write_symmetries(out, s, header, ui);
  EXPECT_EQ(out, "1 0     symmetries of rays in r=0 (or x=0) and z=0 planes\n");
  EXPECT_EQ(ui.warnings.size(), 1u);
  // A line without numbers clears both symmetries, including the 1 and 1 left from the reading
  // above, and is not refused.
  read_symmetries(FileLine{"x", 2}, s);
  EXPECT_EQ(s.ray_symmetry, (std::array<int, 2>{0, 0}));
}

}  // namespace
}  // namespace tyx::builder2d::testing

namespace tyx::builder2d::testing {
namespace {

// clear_entry is not a full reset. An electrode goes back to type s, a comment of four blanks and
// a subdivision type of 1, but keeps its equation switch and names.
TEST(Records2d, ClearedRecordsKeepWhatTheEditorsCarryOver) {
  Electrode e;
  e.application_points = {3, 4};
  e.type_letter = 'c';
  e.users_equations = 1;
  e.names[0] = "t";
  e.comment = "anode";
  e.clear_entry();
  EXPECT_EQ(e.application_points, (std::array<double, 2>{0, 0}));
  EXPECT_EQ(e.type_letter, 's');
  EXPECT_EQ(e.comment, "    ");
  EXPECT_EQ(e.at_values, 1);
  EXPECT_EQ(e.subdivision_type, 1.0);
  EXPECT_EQ(e.users_equations, 1);
  EXPECT_EQ(e.names[0], "t");

  // For a magnet the dimensions go to zero while the type, the current and the file name stay.
  magnets m;
  m.type = 's';
  m.current = 5;
  m.r1 = 30;
  m.file_name = "grid";
  m.clear_entry();
  EXPECT_EQ(m.current, 5);
  EXPECT_EQ(m.r1, 0);
  EXPECT_EQ(m.type, 's');
  EXPECT_EQ(m.file_name, "grid");

  // The line switch, faster and time stay; the rest returns to its starting values, with
  // potentials on, 10 points and an inaccuracy of 1e-5.
  alongline a;
  a.line = 1;
  a.faster = 1;
  a.time = 2;
  a.fields = 1;
  a.points = 3;
  a.inaccuracy = 0.5;
  a.clear_entry();
  EXPECT_EQ(a.line, 1);
  EXPECT_EQ(a.faster, 1);
  EXPECT_EQ(a.time, 2);
  EXPECT_EQ(a.fields, 0);
  EXPECT_EQ(a.potentials, 1);
  EXPECT_EQ(a.points, 10u);
  EXPECT_EQ(a.inaccuracy, 1e-5);
}

TEST_F(Sections, FullVoltageListRefusesTheFile) {
  // Builds a planar file with n equal voltage lines. The count is padded to three columns, as the
  // writer does it, so that the text can also be compared with what is written.
  const auto with_voltages = [](int n) {
    std::string text = fixture_text("planar_waves.dat");
    text = with_change(text, "2     number of different voltages", c_format("%-3d   number of different voltages", n));
    std::string lines;
    for (int k = 0; k < n; ++k) lines += "0 100 10 0  plate\n";
    return with_change(text, "0 100 10 0  left plate\n0 10 20 30 40 1 2 3 4 5 0 right plate\n", lines);
  };
  ASSERT_EQ(open_text(with_voltages(249)), 1);
  EXPECT_EQ(builder.voltages.list.number(), 249);
  EXPECT_EQ(written(), with_voltages(249));
  // 249 voltages open and come back unchanged; one more refuses the file. The refusal is a
  // warning, and no request to end the program is made.
  EXPECT_EQ(open_text(with_voltages(250)), 0);
  EXPECT_NE(ui.warnings.back().find("exceeds the 250 permitted"), std::string::npos);
  EXPECT_TRUE(ui.end_requests.empty());
}

}  // namespace
}  // namespace tyx::builder2d::testing

namespace tyx::builder2d::testing {
namespace {

// A number the builder needs that is not there refuses the file with the
// line named, rather than keeping the value of the electrode before.
TEST_F(Sections, MissingNumbersRefuseTheFile) {
  const struct {
    const char* from;
    const char* to;
    int line;
  } cases[] = {{"5 10 r and z of second end", "5 r and z of second end", 11},
               {"1 1  numbers of 2 applied voltages (can be same, for equipotential electrode) ", "1 one", 12},
               {"0.01    uniform field strength (Teslas)", "strong", 51},
               {"-50 150 200    initial and final z, number of points", "-50 150 many", 71}};
  // The cases leave out a second coordinate, a second voltage number, a lone field strength and a
  // number of points. What follows the gap is a word, so no number can be taken from it.
  for (const auto& c : cases) {
    ui.warnings.clear();
    EXPECT_EQ(open_text(changed("every_kind.dat", c.from, c.to)), 0) << c.from;
    ASSERT_EQ(ui.warnings.size(), 1u);
    // The whole message is compared: it quotes the faulty line as it stands in the file, below the
    // line's number.
    EXPECT_EQ(ui.warnings[0], c_format("Error, a number cannot be read from line %d of the data file input.dat:\n%s\n"
                                       "The file has not been opened.",
                                       c.line, c.to));
    EXPECT_FALSE(builder.file_open);
  }
}

}  // namespace
}  // namespace tyx::builder2d::testing
