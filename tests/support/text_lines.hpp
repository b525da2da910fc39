// The lines of a text, as the tests compare files and captured output line
// by line.
#pragma once

#include <sstream>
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

// The line after the first line holding `marker` of `text` (after = true),
// or the line before it; "" when there is none.
inline std::string line_beside(const std::string& text, const std::string& marker, bool after) {
  const std::size_t at = text.find(marker);
  if (at == std::string::npos) return "";
  if (after) {
    const std::size_t from = text.find('\n', at);
    if (from == std::string::npos) return "";
    return text.substr(from + 1, text.find('\n', from + 1) - from - 1);
  }
  const std::size_t end = text.rfind('\n', at);
  if (end == std::string::npos || end == 0) return "";
  const std::size_t from = text.rfind('\n', end - 1);
  return text.substr(from == std::string::npos ? 0 : from + 1, end - (from == std::string::npos ? 0 : from + 1));
}

// The numbers of a line, read in free format up to the first that is not one.
inline std::vector<double> numbers_of(const std::string& line) {
  std::istringstream in(line);
  std::vector<double> v;
  for (double x = 0; in >> x;) v.push_back(x);
  return v;
}

}  // namespace tyx::testing
