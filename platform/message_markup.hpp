// Styled text runs, and the inline mark-up of the program's own message texts.
//
// Every text shown in a box or window is literal. The program's own message
// texts may carry four mark-up codes (common/message_markup.hpp) that switch
// the look of what follows: "%tc[red]" and "%tc[black]" the text colour,
// "%bf" starts and "%`bf" ends bold text. `split_markup` recognises exactly
// these four codes; every other character, including any other "%", is shown
// as it stands. Text that comes from a data file or a file name must not go
// through it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/image.hpp"

namespace tyx::gui {

struct TextRun {
  std::string text;
  Rgb colour = colour::black;
  bool bold = false;
  friend bool operator==(const TextRun&, const TextRun&) = default;
};

// Splits one message line into runs of equal colour and weight. The line
// starts in `start_colour`, not bold; empty runs are left out.
std::vector<TextRun> split_markup(std::string_view line, Rgb start_colour = colour::black);

// The runs joined back into plain text (what a reader of the box sees).
std::string plain_text(const std::vector<TextRun>& runs);

}  // namespace tyx::gui
