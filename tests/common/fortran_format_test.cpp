// Formatted output and input beyond the gfortran tables: format syntax, the
// C++ value kinds, record splitting, and reads over several records.
#include "common/fortran_format.hpp"

#include <gtest/gtest.h>

#include <array>
#include <limits>

namespace tyx::fio {
namespace {

TEST(FormatSyntax, OuterParenthesesAreOptionalAndCaseIsFree) {
  EXPECT_EQ(write("(1X,I4,2F10.4)", 3, 1.5, -2.0), write("1X,I4,2F10.4", 3, 1.5, -2.0));
  // Under 1P one digit stands before the point and the exponent drops to match, so 0.001 is
  // 1.000E-03 and not 0.100E-02.
  EXPECT_EQ(write("(1p,e11.3)", 0.001), "  1.000E-03");
  EXPECT_EQ(write("(1PE11.3)", 0.001), "  1.000E-03");
  // Blanks inside the format do not count: `2 E 11.3` is E11.3 repeated twice, giving two fields
  // of eleven columns.
  EXPECT_EQ(write("( 1P , 2 E 11.3 )", 1.0, 2.0), "  1.000E+00  2.000E+00");
  EXPECT_EQ(Format("(I5)").text(), "(I5)");
}

TEST(FormatSyntax, BadFormatsAreReportedAsProgrammingErrors) {
  // The texts break different rules, among them an unclosed or surplus parenthesis, a missing
  // width, a zero repeat count, an open quote and column zero. The constructor throws, so a bad
  // format fails before it meets a value.
  for (const char* text : {"(I5", "(I)", "(F10)", "(Q5)", "(0I5)", "('abc)", "(I5))", "(T0)", "(P)", "(A0)"}) {
    EXPECT_THROW(Format{text}, FormatSyntaxError) << text;
  }
}

TEST(FormatSyntax, CopiedFormatsWriteAlike) {
  const Format a("(1P,E12.4,' =general reference length')");
  Format b = a;
  Format c("(I1)");
  // c already holds another format, so assignment has to replace its old items and bring over the
  // quoted literal as well as the descriptors.
  c = b;
  EXPECT_EQ(write(c, 0.25), "  2.5000E-01 =general reference length");
  Format d = std::move(b);
  EXPECT_EQ(write(d, 0.25), write(a, 0.25));
}

TEST(FormattedOutput, ValueKindsOfCxx) {
  const std::array<double, 3> corner{0.0, 2.0, 0.0};
  const std::vector<int> numbers{1, 1};
  OutList values;
  // One add of a span supplies three values, enough for the whole of 3E16.8.
  values.add(std::span<const double>(corner));
  EXPECT_EQ(write(Format("(1P,3E16.8,'   x,y,z of corner')"), values),
            "  0.00000000E+00  2.00000000E+00  0.00000000E+00   x,y,z of corner");
  // Without 1P the digits start after the point, so 2.0 is 0.20000000E+01 here and 2.00000000E+00
  // above.
  EXPECT_EQ(write("(3E16.8)", corner), "  0.00000000E+00  0.20000000E+01  0.00000000E+00");
  EXPECT_EQ(write("(2I5)", numbers), "    1    1");
  EXPECT_EQ(write("(I5,L2,A4)", std::size_t{42}, true, std::string("ab")), "   42 T  ab");
  EXPECT_EQ(write("(F6.2,I3)", 2.5f, 7L), "  2.50  7");
}

TEST(FormattedOutput, ValueOfTheWrongKindGivesAsterisks) {
  // A value that does not suit its descriptor fills that field and writing goes on: 4 + 3 + 2
  // columns give nine asterisks.
  EXPECT_EQ(write("(I4,A3,L2)", 1.5, 7, "x"), "*********");
  // Integers are accepted by the real descriptors.
  EXPECT_EQ(write("(F6.1,1P,E10.2)", 3, -4), "   3.0 -4.00E+00");
}

TEST(FormattedOutput, RecordsAreJoinedByNewlines) {
  const Format f("('Last 2 data lines are:'/A/A)");
  EXPECT_EQ(write(f, "first", "second"), "Last 2 data lines are:\nfirst\nsecond");
  EXPECT_EQ(write_records(f, OutList("first", "second")),
            (std::vector<std::string>{"Last 2 data lines are:", "first", "second"}));
  // Two slashes end two records, and the empty remainder after the last slash is a third.
  EXPECT_EQ(write_records(Format("(2/)"), OutList()), (std::vector<std::string>{"", "", ""}));
  std::string out = "kept";
  const std::array<OutValue, 2> values{OutValue(1LL), OutValue(2LL)};
  // I2 takes one value, so the format starts over for the second one, and that begins a new
  // record. The first record continues the text already in out.
  write_append(Format("(I2)"), values, out);
  EXPECT_EQ(out, "kept 1\n 2");
}

// With a value left over, the format starts over at its last inner group. `('x')` can take no
// value, so without a stop it would repeat forever.
TEST(FormattedOutput, ReversionWithoutADataDescriptorStops) {
  // gfortran writes the first record and then stops with an error.
  EXPECT_EQ(write("(I3,('x'))", 1, 2), "  1x");
  EXPECT_EQ(write("('only text')", 1, 2), "only text");
  int a = 0, b = 0;
  // The first value is stored before the format runs out, so a failed read can leave earlier
  // targets changed.
  EXPECT_EQ(read("(I3,('x'))", "  1", a, b), IoStat::bad_value);
  EXPECT_EQ(a, 1);
}

TEST(FormattedOutput, NonFiniteValues) {
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(write("(1P,E11.3)", -inf), "  -Infinity");
  // The long form -Infinity needs nine columns. Five hold only the short form, and F2.0 below has
  // no room even for Inf.
  EXPECT_EQ(write("(E5.1)", -inf), " -Inf");
  EXPECT_EQ(write("(F2.0)", inf), "**");
  EXPECT_EQ(write("(G10.3)", std::numeric_limits<double>::quiet_NaN()), "       NaN");
}

TEST(FormattedOutput, ExtremeWidthsAndDigits) {
  // The digits are those of the stored binary value, which is why they leave the run of threes
  // after the sixteenth place.
  EXPECT_EQ(write("(F40.30)", 1.0 / 3.0), "        0.333333333333333314829616256247");
  EXPECT_EQ(write("(E40.30)", 0.1), "    0.100000000000000005551115123126E+00");
  EXPECT_EQ(write("(F12.0)", 1e300), "************");
  EXPECT_EQ(write("(E10.0)", 1.5), "**********");  // no digit left: a gfortran run-time error
  // With F, a scale factor of -3 divides the printed value by 1000: 123456 becomes 123.456 and
  // rounds to 123.5.
  EXPECT_EQ(write("(-3P,F10.1)", 123456.0), "     123.5");
  EXPECT_EQ(write("(-3P,F10.1)", 123450.0), "     123.4");  // a tie goes to even
  // 25000 shifts to 2.5 and 35000 to 3.5. Both are ties, and the even neighbours are 2 and 4.
  EXPECT_EQ(write("(-4P,F10.0)", 25000.0), "        2.");
  EXPECT_EQ(write("(-4P,F10.0)", 35000.0), "        4.");
  // The smallest value has no positive counterpart in long long, so negating it to get its digits
  // would overflow.
  EXPECT_EQ(write("(I20)", std::numeric_limits<long long>::min()), "-9223372036854775808");
}

TEST(ListDirectedInput, ContinuesOverRecordsOfASource) {
  StringRecords source("1.0 2.0\n\n  3.0  comment\n4.0\n");
  double a = 0, b = 0, c = 0, d = 0;
  // The empty record is passed over in the search for c, which comes from the third record.
  EXPECT_EQ(read_list(source, a, b, c), IoStat::ok);
  EXPECT_EQ(c, 3.0);
  EXPECT_EQ(read_list(source, d), IoStat::ok);  // the comment's record is done
  EXPECT_EQ(d, 4.0);
  EXPECT_EQ(read_list(source, d), IoStat::end_of_file);
}

TEST(ListDirectedInput, ValuesThatDoNotFitAreErrorsNotZeros) {
  // The value 17 marks the targets, so a failed read that stored a zero or part of a number shows
  // in the last two checks.
  int n = 17;
  double x = 17;
  bool flag = false;
  EXPECT_EQ(read_list("5.0", n), IoStat::bad_value);
  EXPECT_EQ(read_list("five", x), IoStat::bad_value);
  EXPECT_EQ(read_list("inf", x), IoStat::bad_value);
  EXPECT_EQ(read_list("nan", x), IoStat::bad_value);
  EXPECT_EQ(read_list("1e999", x), IoStat::bad_value);
  EXPECT_EQ(read_list("yes", flag), IoStat::bad_value);
  // Blanks are no bad value: the search moves on to the next record and finds the end of the
  // input.
  EXPECT_EQ(read_list("   ", n), IoStat::end_of_file);
  EXPECT_EQ(n, 17);
  EXPECT_EQ(x, 17.0);
}

TEST(ListDirectedInput, TargetTypesAndRanges) {
  long long big = 0;
  float f = 0;
  int small = 0;
  std::string name;
  // The quotes keep the blank inside the name; unquoted, it would end the value.
  EXPECT_EQ(read_list("9000000000 0.1 'run 1.dat'", big, f, name), IoStat::ok);
  EXPECT_EQ(big, 9000000000LL);
  EXPECT_EQ(f, 0.1f);
  EXPECT_EQ(name, "run 1.dat");
  // The range depends on the target: the same digits fit long long but exceed a 32-bit int.
  EXPECT_EQ(read_list("9000000000", small), IoStat::bad_value);
  EXPECT_EQ(read_list("", std::span<const InTarget>()), IoStat::ok);  // skips the record
}

TEST(ListDirectedInput, AVectorOfTargets) {
  std::vector<double> values(3, 0.0);
  std::vector<InTarget> targets;
  // The targets point into values, so that vector must not be resized before the read is finished.
  for (double& v : values) targets.emplace_back(&v);
  EXPECT_EQ(read_list("1 2 3", targets), IoStat::ok);
  EXPECT_EQ(values, (std::vector<double>{1, 2, 3}));
}

TEST(ColumnInput, FieldsByColumnsAndStringFormats) {
  int voltage = -1;
  double x = 0;
  std::string keyword;
  EXPECT_EQ(read("(I4)", "  12  rest", voltage), IoStat::ok);
  EXPECT_EQ(voltage, 12);
  // A field without a point takes its last four digits as decimals, so 12345 is 1.2345. The record
  // ends two columns short of the field, and the missing columns do not count as zeros.
  EXPECT_EQ(read("(A3,F10.4)", "dis   12345", keyword, x), IoStat::ok);
  EXPECT_EQ(keyword, "dis");
  EXPECT_DOUBLE_EQ(x, 1.2345);
  // A120 of a short line gives 120 characters, blank-padded.
  std::string line;
  EXPECT_EQ(read(Format("(A120)"), std::string_view("end"), line), IoStat::ok);
  EXPECT_EQ(line.size(), 120u);
  EXPECT_EQ(line.substr(0, 4), "end ");
  EXPECT_EQ(read("(I5)", "  1x3", voltage), IoStat::bad_value);
  EXPECT_EQ(read("(F5.1)", "    -", x), IoStat::bad_value);
  EXPECT_EQ(read("(F5.1)", "  .  ", x), IoStat::bad_value);
  // The slash asks for a second record, and the text has one.
  EXPECT_EQ(read("(I3/I3)", "  1", voltage, voltage), IoStat::end_of_file);
  EXPECT_EQ(read("(F5.1)", "1.5", voltage), IoStat::bad_value);  // a real field for an integer
}

TEST(ColumnInput, ReadsFromARecordSourceTakeWholeRecords) {
  StringRecords source("   1   2\r\n   3\n");
  int a = 0, b = 0, c = 0;
  EXPECT_EQ(read(Format("(2I4)"), source, a), IoStat::ok);  // the rest of the record is skipped
  // b takes the 3, then the format starts over for c and needs a third record. b keeps its value
  // although the read fails.
  EXPECT_EQ(read(Format("(I4)"), source, b, c), IoStat::end_of_file);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 3);
}

TEST(StringRecordsSource, SplitsLikeAFile) {
  StringRecords source("a\r\n\nb");
  std::string r;
  std::vector<std::string> got;
  while (source.next_record(r) == IoStat::ok) got.push_back(r);
  // The carriage return is dropped, the empty line counts, and the last line needs no line end.
  EXPECT_EQ(got, (std::vector<std::string>{"a", "", "b"}));
  StringRecords empty("");
  EXPECT_EQ(empty.next_record(r), IoStat::end_of_file);
}

}  // namespace
}  // namespace tyx::fio
