// The inline mark-up of the program's own message texts: "%tc[red]" and
// "%tc[black]" switch the text colour, "%bf" starts and "%`bf" ends bold
// text. A message box interprets these four codes and shows every other
// character, any other "%" included, as it stands. The window layer draws
// the runs they make; a box written as text (batch mode) leaves them out.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace tyx {

enum class MarkupCode { red, black, bold_on, bold_off };

struct MarkupToken {
  std::string_view text;
  MarkupCode code;
};

inline constexpr std::array<MarkupToken, 4> markup_tokens{{
    {"%tc[red]", MarkupCode::red},
    {"%tc[black]", MarkupCode::black},
    {"%bf", MarkupCode::bold_on},
    {"%`bf", MarkupCode::bold_off},
}};

// The code that `text` starts with, or nullptr.
const MarkupToken* markup_at(std::string_view text);

// `text` as the reader of a box sees it: the four codes left out.
std::string without_markup(std::string_view text);

}  // namespace tyx
