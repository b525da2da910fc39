// The data-line helpers and the program-wide format-error report.
#include <gtest/gtest.h>

#include "electrode_reader_harness.hpp"
#include "geometry3d/data_line_helpers.hpp"
#include "geometry3d/format_error_report.hpp"

namespace tyx::testing {
namespace {

// Blank-pads to 120 columns, the width the parse tests expect of both the line and the remainder.
// resize would also cut a longer string to 120 without notice.
std::string padded(std::string s) {
  s.resize(120, ' ');
  return s;
}

// line_after and remainder are listed without their trailing blanks; the test pads them before it
// compares.
struct ParseCase {
  std::string line;
  int n;
  std::string line_after;
  std::string remainder;
};

// The remainder is what follows the n-th non-blank character, leading blanks included. With n = 1,
// "  p   comment" gives "p   comment" and leaves "   comment"; with n = 3, "a b c" closes up to
// "abc" and leaves only blanks.
TEST(ParseString, MovesTheFirstNonBlankCharactersToTheFront) {
  for (const ParseCase& c : {ParseCase{"  p   comment", 1, "p   comment", "   comment"},
                             ParseCase{"a b c", 3, "abc", ""},
                             ParseCase{"s", 1, "s", ""}}) {
    // A new run for each case, so that the check for no errors sees this case's reports alone.
    ReaderRun run;
    std::string line = padded(c.line);
    std::string remainder;
    PARSE_STRING(run.session, line, c.n, remainder);
    EXPECT_EQ(line, padded(c.line_after)) << c.line;
    EXPECT_EQ(remainder, padded(c.remainder)) << c.line;
    EXPECT_TRUE(run.ui.errors.empty());
  }
}

// The x stands in column 120, after 119 blanks, and the search for one character still fails, so
// only columns 1 to 119 can supply one.
TEST(ParseString, ColumnOneHundredTwentyCountsAsBlank) {
  ReaderRun run;
  std::string line(119, ' ');
  line += 'x';
  std::string remainder;
  EXPECT_THROW(PARSE_STRING(run.session, line, 1, remainder), RunAborted);
  ASSERT_EQ(run.ui.errors.size(), 1u);
  EXPECT_EQ(run.error_line(1), "The following line in the input data file does not have");
  EXPECT_EQ(run.error_line(2), "1 non-blank characters:");
  EXPECT_EQ(run.error_line(4), "Perhaps the program been looking for   n n n");
  EXPECT_EQ(run.error_line(5), "and has reached the end of the file");
  EXPECT_EQ(line.back(), 'x');  // left unchanged
}

TEST(ParseString, TooFewCharactersShowsThreeLines) {
  ReaderRun run;
  std::string line = padded("q");
  std::string remainder;
  EXPECT_THROW(PARSE_STRING(run.session, line, 2, remainder), RunAborted);
  EXPECT_EQ(run.error_line(2), "2 non-blank characters:");
  EXPECT_EQ(run.error_line(3), "q");
  EXPECT_EQ(run.error_line(4), "");
}

TEST(BackSpace, CopiesTheLastRecordAsEightyCharacters) {
  ReaderRun run;
  const auto in = run.dir / "in.txt";
  {
    // The inner block closes the stream, which flushes the text to disk before the unit opens the
    // same file.
    std::ofstream out(in);
    out << "first line\nsecond line\n";
  }
  run.session.units.open(channel::input_data, in.string(), {fio::OpenStatus::old});
  run.session.units.open(channel::processed_data, (run.dir / "out.txt").string(), {fio::OpenStatus::replace});
  std::string record;
  run.session.units.read_record(channel::input_data, record);
  // The second read makes "second line" the last record, the one to be copied.
  run.session.units.read_record(channel::input_data, record);
  BACK_SPACE(run.session, channel::input_data, channel::processed_data);
  run.session.units.close(channel::processed_data);
  std::string expected = "second line";
  expected.resize(80, ' ');
  EXPECT_EQ(file_text(run.dir / "out.txt"), expected + "\n");
}

TEST(FormatErrorReport, ShowsTheLineAndItsHintsAndEndsTheRun) {
  ReaderRun run;
  const auto in = run.dir / "in.txt";
  {
    std::ofstream out(in);
    // The % and & must reach the message unchanged, not be taken as format or markup characters.
    out << "1.0 2.0\nthis % line & has 100% markup\n";
  }
  run.session.units.open(channel::input_data, in.string(), {fio::OpenStatus::old});
  run.session.units.open(channel::ray_output, (run.dir / "ray.txt").string(), {fio::OpenStatus::replace});
  std::string record;
  run.session.units.read_record(channel::input_data, record);
  run.session.units.read_record(channel::input_data, record);
  const std::vector<std::string> hints{"first hint", "second hint"};
  EXPECT_THROW(report_format_error(run.session, hints), RunAborted);
  // The flag is set as well as the exception thrown.
  EXPECT_EQ(run.session.flags.abort_run, 1);
  EXPECT_EQ(run.error_line(1), "The following line in the input data file has a format error:");
  EXPECT_EQ(run.error_line(2), "this % line & has 100% markup");
  EXPECT_EQ(run.error_line(3), "first hint");
  EXPECT_EQ(run.error_line(4), "second hint");
  run.session.units.close(channel::ray_output);
  // The ray output gets a heading of its own and the hints, but not the offending line.
  EXPECT_EQ(file_text(run.dir / "ray.txt"),
            "A line in the input data file has a format error:\nfirst hint\nsecond hint\n");
  EXPECT_TRUE(run.info_box.empty());
}

TEST(FormatErrorReport, FileEndingTooEarlyShowsItsLastLine) {
  ReaderRun run;
  const auto in = run.dir / "in.txt";
  {
    std::ofstream out(in);
    out << "only line\n";
  }
  run.session.units.open(channel::input_data, in.string(), {fio::OpenStatus::old});
  std::string record;
  run.session.units.read_record(channel::input_data, record);
  // This read fails at the end of the file, yet the report must still show the record read before
  // it. The status passed as third argument goes with the "ends too early" heading in place of the
  // format-error one.
  EXPECT_EQ(run.session.units.read_record(channel::input_data, record), fio::IoStat::end_of_file);
  EXPECT_THROW(report_format_error(run.session, {}, fio::IoStat::end_of_file), RunAborted);
  EXPECT_EQ(run.error_line(1), "The input data file ends too early. Its last line is:");
  EXPECT_EQ(run.error_line(2), "only line");
}

}  // namespace
}  // namespace tyx::testing
