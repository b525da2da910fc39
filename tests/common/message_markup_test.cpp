// The colour and bold codes of message texts, as a box written as text
// leaves them out.
#include "common/message_markup.hpp"

#include <gtest/gtest.h>

#include <iostream>
#include <sstream>

#include "common/session.hpp"

namespace tyx {
namespace {

TEST(MessageMarkup, TextWithoutTheFourCodesKeepsEveryOtherCharacter) {
  const struct {
    const char* text;
    const char* plain;
  } cases[] = {
      {"%bf%tc[red]Do the 2 electrodes cross, or are they close and parallel,",
       "Do the 2 electrodes cross, or are they close and parallel,"},
      {"or do they converge with a small angle between them?%tc[black]%`bf",
       "or do they converge with a small angle between them?"},
      {"100% of %d and %tc[green] stay", "100% of %d and %tc[green] stay"},
      {"%%bf%", "%%"},
      {"%tc[red", "%tc[red"},
      {"", ""},
  };
  // A percent sign that starts no code is kept and the scan goes on: in `%%bf%` the code begins at
  // the second sign, which leaves `%%`. A colour outside the four codes, or one without its
  // bracket, stays as text.
  for (const auto& c : cases) EXPECT_EQ(without_markup(c.text), c.plain) << c.text;
  ASSERT_NE(markup_at("%`bf after"), nullptr);
  EXPECT_EQ(markup_at("%`bf after")->code, MarkupCode::bold_off);
  // The lookup tests only the start of the text and does not search further.
  EXPECT_EQ(markup_at("x%bf"), nullptr);
}

TEST(MessageMarkup, ConsoleBoxesShowTheLinesAsTheBoxReaderSeesThem) {
  ConsoleUserInterface console;
  MessageLines lines;
  lines.set(1, "%bf%tc[red]Bold red line%tc[black]%`bf");
  lines.set(2, "50% done");
  std::ostringstream captured;
  std::streambuf* old = std::cerr.rdbuf(captured.rdbuf());
  console.error_box(lines);
  // The old buffer must return before captured is destroyed, or later output to cerr would go
  // through a dangling pointer.
  std::cerr.rdbuf(old);
  EXPECT_EQ(captured.str(), "Error message and advice for restarting:\nBold red line\n50% done\n");
}

}  // namespace
}  // namespace tyx
