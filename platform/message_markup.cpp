/*
 * Scans a line once from left to right, gathering literal characters into a current run and
 * closing that run at each mark-up code, so a code affects only the text after it.
 */
#include "platform/message_markup.hpp"

#include "common/message_markup.hpp"

namespace tyx::gui {

std::vector<TextRun> split_markup(std::string_view line, Rgb start_colour) {
  std::vector<TextRun> runs;
  TextRun current{{}, start_colour, false};
  auto flush = [&] {
    // Adjacent codes leave no empty run: "a%bf%tc[red]b" gives "a" in the start colour and "b" in
    // bold red.
    if (!current.text.empty()) runs.push_back(current);
    current.text.clear();
  };
  std::size_t i = 0;
  while (i < line.size()) {
    if (const MarkupToken* token = markup_at(line.substr(i))) {
      flush();
      switch (token->code) {
        case MarkupCode::red: current.colour = colour::red; break;
        case MarkupCode::black: current.colour = colour::black; break;
        case MarkupCode::bold_on: current.bold = true; break;
        case MarkupCode::bold_off: current.bold = false; break;
      }
      i += token->text.size();
    } else {
      current.text.push_back(line[i]);
      ++i;
    }
  }
  flush();
  return runs;
}

std::string plain_text(const std::vector<TextRun>& runs) {
  std::string s;
  for (const TextRun& r : runs) s += r.text;
  return s;
}

}  // namespace tyx::gui
