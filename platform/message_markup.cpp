#include "platform/message_markup.hpp"

#include <array>
#include <utility>

namespace tyx::gui {

namespace {

enum class Code { red, black, bold_on, bold_off };

struct MarkupCode {
  std::string_view text;
  Code code;
};

constexpr std::array<MarkupCode, 4> markup_codes{{
    {"%tc[red]", Code::red},
    {"%tc[black]", Code::black},
    {"%bf", Code::bold_on},
    {"%`bf", Code::bold_off},
}};

}  // namespace

std::vector<TextRun> split_markup(std::string_view line, Rgb start_colour) {
  std::vector<TextRun> runs;
  TextRun current{{}, start_colour, false};
  auto flush = [&] {
    if (!current.text.empty()) runs.push_back(current);
    current.text.clear();
  };
  std::size_t i = 0;
  while (i < line.size()) {
    bool matched = false;
    if (line[i] == '%') {
      for (const MarkupCode& m : markup_codes) {
        if (line.substr(i, m.text.size()) != m.text) continue;
        flush();
        switch (m.code) {
          case Code::red: current.colour = colour::red; break;
          case Code::black: current.colour = colour::black; break;
          case Code::bold_on: current.bold = true; break;
          case Code::bold_off: current.bold = false; break;
        }
        i += m.text.size();
        matched = true;
        break;
      }
    }
    if (!matched) {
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
