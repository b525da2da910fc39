// Reading numbers and letters from lines of the input data file.
#include <gtest/gtest.h>

#include "builder3d/text_lines.hpp"

namespace tyx::builder3d {
namespace {

// Checks the helpers that take apart single lines of the data file, by calling them on short
// literal texts. Numbers keeps its place in a FileLine, so its calls take one word after another,
// and LineCursor does the same for the lines of a whole text. The counting, column and lower-case
// helpers keep no state.
TEST(NumberOfNumbers, CountsTheNumberRunsAtTheStartOfALine) {
  struct Case {
    const char* text;
    int count;
  };
  for (const Case& c : {Case{"0.001  20    1   allowed consistency error", 3}, Case{"0.001 20  allowed", 2},
                        Case{"   5 6", 2}, Case{"1..5 2", 0}, Case{"1 2..5", 1}, Case{"", 0}, Case{"abc 1", 0},
                        Case{"-1.5e-3 .5 -.25", 3}, Case{"1.0E+02", 2}}) {
    EXPECT_EQ(number_of_numbers(c.text), c.count) << c.text;
  }
  EXPECT_EQ(test_for_number('+'), 0);
  EXPECT_EQ(test_for_number('E'), 1);
}

TEST(LeadingNumbers, AreWholeWordsOfAnyNumberForm) {
  EXPECT_EQ(count_leading_numbers("0.001 2.0E+01 side ratio"), 2);
  // A comma parts numbers as a blank does, and the count stops at x, so the 4 after it is not
  // counted.
  EXPECT_EQ(count_leading_numbers("1 -2,3 x 4"), 3);
  EXPECT_EQ(count_leading_numbers("inf 1"), 0);
}

TEST(Numbers, ReadWholeWordsAndRefuseAnythingElse) {
  const FileLine line{"12 -3.5e2 7 nan 4x", 9};
  Numbers numbers(line);
  EXPECT_EQ(numbers.integer(), 12);
  EXPECT_DOUBLE_EQ(numbers.real(), -350.0);
  EXPECT_EQ(numbers.uinteger(), 7u);
  try {
    // The failed read throws with the whole line and its number 9, not just the word nan, so a
    // message can show where it came from.
    numbers.real();
    FAIL() << "nan read as a number";
  } catch (const UnreadableNumber& unreadable) {
    EXPECT_EQ(unreadable.line.number, 9);
    EXPECT_EQ(unreadable.line.text, line.text);
  }
  const FileLine minus{"-1", 1};
  EXPECT_THROW(Numbers(minus).uinteger(), UnreadableNumber);
  const FileLine fraction{"2.5", 1};
  EXPECT_THROW(Numbers(fraction).integer(), UnreadableNumber);
  const FileLine blank{"   ", 1};
  EXPECT_THROW(Numbers(blank).real(), UnreadableNumber);
  // At the end of a line try_real gives an empty optional where real throws.
  EXPECT_FALSE(Numbers(blank).try_real().has_value());
}

TEST(Columns, CountFromOne) {
  EXPECT_EQ(column("abc", 1), 'a');
  EXPECT_EQ(column("abc", 3), 'c');
  EXPECT_EQ(column("abc", 4), '\0');
  EXPECT_EQ(from_column("abcdef", 3), "cdef");
  EXPECT_EQ(from_column("abc", 9), "");
  EXPECT_EQ(first_word("   temp.dat name of"), "temp.dat");
}

TEST(LineCursor, GivesLinesBackAndKeepsTheRestUnchanged) {
  LineCursor cursor("one\ntwo\n\nlast");
  FileLine line;
  ASSERT_TRUE(cursor.next(line));
  EXPECT_EQ(line.text, "one");
  ASSERT_TRUE(cursor.next(line));
  cursor.unread();
  // The line given back is part of the rest again, and reading it once more gives the same number,
  // 2.
  EXPECT_EQ(cursor.rest(), "two\n\nlast");
  ASSERT_TRUE(cursor.next(line));
  EXPECT_EQ(line.number, 2);
  ASSERT_TRUE(cursor.next(line));
  EXPECT_EQ(line.text, "");
  ASSERT_TRUE(cursor.next(line));
  EXPECT_EQ(line.text, "last");
  EXPECT_FALSE(cursor.next(line));
}

TEST(ConvertToLower, ChangesOnlyCapitalLetters) {
  std::string text = "Lens-3D.DAT";
  // The result is the length of the text, 11, not the five letters changed.
  EXPECT_EQ(convert_to_lower(text), 11);
  EXPECT_EQ(text, "lens-3d.dat");
  std::string empty;
  EXPECT_EQ(convert_to_lower(empty), 0);
}

}  // namespace
}  // namespace tyx::builder3d
