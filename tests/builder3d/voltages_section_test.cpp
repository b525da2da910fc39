// The voltages section: constant and time-dependent voltage lines, the
// warnings of the reader and the time-data file name item.
#include <gtest/gtest.h>

#include "builder3d/voltages_section.hpp"
#include "test_support.hpp"

namespace tyx::builder3d {
namespace {

// Checks how the voltages section reads its lines into the list, which warnings it gives and how
// voltage_line writes an entry back. Most tests go through the small bench here: its constructor
// makes room in the list, and read sets the mode and the header count before it runs the reader on
// a text. Warnings are collected in the recording ui, so a test can look at them after the read.
// The writer of an empty list and the reader of the time-data file name are called directly.
struct Voltages {
  Voltages() { section.list.alloc(3000); }
  voltage_class section;
  RecordingBuilderUi ui;

  ReadResult read(TimeDependence mode, const std::string& text) {
    section.mode = mode;
    // The reader takes as many entries as the header count says, so it is set to the number of
    // lines in the text.
    section.header_count = static_cast<int>(testing::lines_of(text).size());
    LineCursor cursor(text);
    return section.read_voltages(cursor, ui);
  }
};

TEST(VoltagesSection, ConstantCommentStartsInColumnTwentyOne) {
  Voltages v;
  // A hand-written comment that begins before column 21 is kept whole, and
  // written from column 21.
  ASSERT_EQ(v.read(TimeDependence::constant, "100.0               cathode\n100.0 cathode\n100.0\n"), ReadResult::ok);
  EXPECT_DOUBLE_EQ(v.section.list[0].values[0], 100.0);
  EXPECT_EQ(v.section.list[0].comment, "cathode");
  EXPECT_EQ(v.section.list[1].comment, "cathode");
  EXPECT_EQ(v.section.list[2].comment, "");
  // The value takes 13 characters and is filled with blanks to 20, so the comment lands in column
  // 21.
  EXPECT_EQ(voltage_line(v.section.list[0]), "1.0000000E+02       cathode");
  EXPECT_EQ(voltage_line(v.section.list[1]), "1.0000000E+02       cathode");
  EXPECT_TRUE(v.ui.warnings.empty());
}

// A constant voltage is written with seven decimals where they give the
// value, else with the decimals it needs, so that the run reads the file's
// own voltage; a value that reaches column 20 is followed by one blank and
// the comment, which the reader takes from there.
TEST(VoltagesSection, ConstantVoltageKeepsItsDigits) {
  struct Case {
    const char* line;
    double value;
    const char* written;
  };
  // Seven decimals are enough for 400. The second value needs eleven and still ends before column
  // 20. The third takes 24 characters, so its comment cannot start in column 21 and follows after
  // one blank.
  const Case cases[] = {
      {"400                 second tube", 400, "4.0000000E+02       second tube"},
      {"300.123456789       second tube", 300.123456789, "3.00123456789E+02   second tube"},
      {"-1.2345678901234567e-100 second tube", -1.2345678901234567e-100, "-1.2345678901234567E-100 second tube"},
  };
  for (const Case& c : cases) {
    Voltages v;
    ASSERT_EQ(v.read(TimeDependence::constant, std::string(c.line) + "\n"), ReadResult::ok) << c.line;
    // Compared exactly, not within a tolerance, because a lost last digit is what this test must
    // catch.
    EXPECT_EQ(v.section.list[0].values[0], c.value) << c.line;
    EXPECT_EQ(v.section.list[0].comment, "second tube") << c.line;
    const std::string written = voltage_line(v.section.list[0]);
    EXPECT_EQ(written, c.written);
    // A second bench reads the written line, so nothing left from the first read can hide a loss.
    Voltages again;
    ASSERT_EQ(again.read(TimeDependence::constant, written + "\n"), ReadResult::ok) << written;
    EXPECT_EQ(again.section.list[0].values[0], c.value) << written;
    EXPECT_EQ(again.section.list[0].comment, "second tube") << written;
  }
}

// Four numbers in front make the line sinusoidal, and the text after them is the comment. The
// writer uses the short form of each number, so 2.5E-3 comes back as 0.0025, and puts two blanks
// before the comment.
TEST(VoltagesSection, SinusoidalLineGivesFourValuesAndTheComment) {
  Voltages v;
  ASSERT_EQ(v.read(TimeDependence::sinusoidal_or_line_section, "0 100 2.5E-3 0 lens voltage\n"), ReadResult::ok);
  const voltages& r = v.section.list[0];
  EXPECT_EQ(r.sinusoidal, 1);
  EXPECT_EQ(r.values[0], 0);
  EXPECT_EQ(r.values[1], 100);
  EXPECT_DOUBLE_EQ(r.values[2], 2.5e-3);
  EXPECT_EQ(r.comment, "lens voltage");
  EXPECT_EQ(voltage_line(r), "0 100 0.0025 0  lens voltage");
  EXPECT_TRUE(v.ui.warnings.empty());
}

TEST(VoltagesSection, CommentBeginningWithANumberGivesTheCountWarning) {
  Voltages v;
  // The 2 of "2 anodes" counts as a fifth number, and five is not an accepted count. The read
  // still returns ok, so the warning is the only sign of the mix-up.
  ASSERT_EQ(v.read(TimeDependence::sinusoidal_or_line_section, "0 100 2.5 0 2 anodes\n"), ReadResult::ok);
  ASSERT_EQ(v.ui.warnings.size(), 1u);
  EXPECT_EQ(v.ui.warnings[0].rfind("The number of applied voltages on a line must be either:", 0), 0u);
}

TEST(VoltagesSection, ZeroPeriod) {
  Voltages quiet;
  ASSERT_EQ(quiet.read(TimeDependence::sinusoidal_or_line_section, "5 0 0 0 steady\n"), ReadResult::ok);
  // The third value is the period. A zero is replaced by 1e9, and as the amplitude, the second
  // value, is zero here too, nothing is said.
  EXPECT_DOUBLE_EQ(quiet.section.list[0].values[2], 1e9);
  EXPECT_TRUE(quiet.ui.warnings.empty());
  Voltages loud;
  ASSERT_EQ(loud.read(TimeDependence::sinusoidal_or_line_section, "5 5 0 0 oscillating\n"), ReadResult::ok);
  EXPECT_EQ(loud.ui.warnings,
            std::vector<std::string>{"The period of a time-dependent voltage is zero\n but the amplitude is non-zero."});
  Voltages steps;
  // The line with eleven numbers is accepted as well and gives one warning. Only the number of
  // warnings is checked here, not the text.
  ASSERT_EQ(steps.read(TimeDependence::sinusoidal_or_line_section, "0 10 0 0 0 1 2 3 4 0 0 saw\n"), ReadResult::ok);
  EXPECT_EQ(steps.ui.warnings.size(), 1u);
}

TEST(VoltagesSection, FirstLineSetsTheModeForTheOthers) {
  Voltages mixed;
  // The first line has four numbers and the second only one, so the list mixes two kinds and is
  // warned about.
  ASSERT_EQ(mixed.read(TimeDependence::sinusoidal_or_line_section, "0 100 2.5 0 first\n50 second\n"), ReadResult::ok);
  ASSERT_EQ(mixed.ui.warnings.size(), 1u);
  EXPECT_EQ(mixed.ui.warnings[0].rfind("Applied voltages must be either:", 0), 0u);

  Voltages constant;
  // One number on the first line turns the whole section to constant, although the caller asked
  // for sinusoidal. The second line then gives only its first number, 0, as the voltage, and no
  // warning is raised.
  ASSERT_EQ(constant.read(TimeDependence::sinusoidal_or_line_section, "50 first\n0 100 2.5 0 second\n"),
            ReadResult::ok);
  EXPECT_EQ(constant.section.mode, TimeDependence::constant);
  EXPECT_EQ(constant.section.list[1].constant, 1);
  EXPECT_DOUBLE_EQ(constant.section.list[1].values[0], 0);
  EXPECT_TRUE(constant.ui.warnings.empty());

  Voltages user;
  ASSERT_EQ(user.read(TimeDependence::user_defined, "-1500.25                extractor\n"), ReadResult::ok);
  EXPECT_EQ(user.section.list[0].user_defined, 1);
  // A user-defined voltage is written back in its plain form, not with the exponent that a
  // constant one gets.
  EXPECT_EQ(voltage_line(user.section.list[0]), "-1500.25                extractor");
}

TEST(VoltagesSection, ShortListIsWarnedAbout) {
  Voltages v;
  v.section.mode = TimeDependence::constant;
  v.section.header_count = 2;
  LineCursor cursor("100 first\nn      no more magnetic fields from menu\n");
  // The header promises two voltages but one follows, so the reader takes the "n" line for the
  // second and finds no number in it. The warning comes before the throw, which is why it can be
  // checked afterwards.
  EXPECT_THROW(v.section.read_voltages(cursor, v.ui), UnreadableNumber);
  EXPECT_EQ(v.ui.warnings.at(0).rfind("Warning, the number of entries in the list of applied voltages\n", 0), 0u);
}

TEST(VoltagesSection, EmptyListWithElectrodesIsWarnedAbout) {
  Voltages v;
  std::string out;
  v.section.header_count = 3;
  v.section.write_voltages(out, true, v.ui);
  EXPECT_EQ(out, "");
  // The old count of 3 is put back to 0, to agree with the list, which has no entries.
  EXPECT_EQ(v.section.header_count, 0);
  EXPECT_EQ(v.ui.warnings, std::vector<std::string>{"Warning, the number of voltages is zero\nand there are "
                                                    "electrodes.\nAre you using a 2D data file?"});
}

TEST(TimeDataFileName, LineWithoutZIsGivenToTheMagneticSection) {
  voltage_class v;
  LineCursor named("z user-defined time dependence\nwave.dat name of data file\nn end\n");
  read_timedata_filename(named, v);
  EXPECT_EQ(v.timedata_file, "wave.dat");
  LineCursor missing("n      no more magnetic fields from menu\n");
  // The same object is used again, so the default name must replace the wave.dat of the first
  // read. The line that does not begin with z is given back to the cursor, and the next reader
  // finds it whole.
  read_timedata_filename(missing, v);
  EXPECT_EQ(v.timedata_file, "clock3d.dat");
  FileLine line;
  ASSERT_TRUE(missing.next(line));
  EXPECT_EQ(line.text, "n      no more magnetic fields from menu");
}

}  // namespace
}  // namespace tyx::builder3d
