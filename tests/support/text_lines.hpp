// The lines of a text, as the tests compare files and captured output line
// by line.
#pragma once

#include <string>
#include <vector>

namespace tyx::testing {

// The lines of `text`, split at "\n": a last line without its line end is
// kept, the empty part after a final line end is not.
inline std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// How often `part` stands in `text` (overlapping places counted).
inline std::size_t count_of(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

}  // namespace tyx::testing
