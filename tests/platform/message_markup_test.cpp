/*
 * Splits marked-up lines into runs of one colour and weight and compares whole run lists, so a
 * stray empty run fails as a wrong colour does. One test uses the default start colour, the other
 * passes its own.
 */
#include "platform/message_markup.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tyx::gui {
namespace {

using Runs = std::vector<TextRun>;

struct MarkupCase {
  std::string line;
  Runs runs;
};

TEST(MessageMarkup, RecognisesExactlyColourAndBoldCodes) {
  const Rgb red = colour::red;
  const Rgb black = colour::black;
  // Colour and bold switch independently: in the fourth line the black code ends the red run but
  // bold lasts until its own end code. Codes with no text between or after them add no run.
  const std::vector<MarkupCase> cases{
      {"plain text", {{"plain text", black, false}}},
      {"%tc[red]You are using non-meridional rays%tc[black]",
       {{"You are using non-meridional rays", red, false}}},
      {"a %bfbold%`bf b", {{"a ", black, false}, {"bold", black, true}, {" b", black, false}}},
      {"%tc[red]%bfwarn%tc[black] still bold%`bf end",
       {{"warn", red, true}, {" still bold", black, true}, {" end", black, false}}},
      // Everything else stays as it stands, "%" included.
      {"File %s is 100% done", {{"File %s is 100% done", black, false}}},
      {"%tc[blue]x %tc[RED] %bx %`b", {{"%tc[blue]x %tc[RED] %bx %`b", black, false}}},
      {"100%", {{"100%", black, false}}},
      {"%", {{"%", black, false}}},
      {"%tc[red", {{"%tc[red", black, false}}},
      {"", {}},
      {"%bf%`bf", {}},
  };
  for (const MarkupCase& c : cases) {
    EXPECT_EQ(split_markup(c.line), c.runs) << c.line;
  }
}

TEST(MessageMarkup, StartsInTheGivenColour) {
  const Runs runs = split_markup("Welcome%tc[black] to", colour::blue);
  // A wrong count must stop the test here, as the indexing below would read past the end.
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].colour, colour::blue);
  EXPECT_EQ(runs[1].colour, colour::black);
  EXPECT_EQ(plain_text(runs), "Welcome to");
}

}  // namespace
}  // namespace tyx::gui
