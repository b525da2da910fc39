/*
 * Checks the table of twenty message lines, each padded or cut to eighty characters, whose text
 * ends at the last non-blank line.
 */
#include "common/message_lines.hpp"

#include <gtest/gtest.h>

namespace tyx {
namespace {

TEST(MessageLines, ShownLinesEndAtLastNonBlankLine) {
  MessageLines lines;
  EXPECT_EQ(lines.shown_count(), 0);
  lines.set(1, "first");
  lines.set(2, "second");
  lines.set(5, "fifth");
  EXPECT_EQ(lines.shown_count(), 5);
  EXPECT_EQ(lines.text(), "first\nsecond\n\n\nfifth");
  CLEAR_S(lines);
  EXPECT_EQ(lines.shown_count(), 0);
}

TEST(MessageLines, LinesAreExactlyEightyCharacters) {
  MessageLines lines;
  lines.set(3, std::string(100, 'x'));
  EXPECT_EQ(lines(3), std::string(80, 'x'));
  lines.set(4, "short");
  EXPECT_EQ(lines(4).size(), 80u);
  EXPECT_EQ(lines(4).substr(0, 6), "short ");
}

TEST(MessageLines, RecordsFillFollowingLinesAndStopAtTwenty) {
  MessageLines lines;
  lines.set_records(19, "a\nb\nc");
  EXPECT_EQ(lines(19).substr(0, 1), "a");
  EXPECT_EQ(lines(20).substr(0, 1), "b");
  EXPECT_EQ(lines.shown_count(), 20);
}

}  // namespace
}  // namespace tyx
