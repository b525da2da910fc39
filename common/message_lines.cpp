/*
 * Keeps a message as lines of fixed width, so blanks rather than a stored count show which lines
 * are in use. The constructor and CLEAR_S fill the buffer with blanks, and set keeps the width by
 * sending its text through padded. shown_count searches for the last used line from the bottom up,
 * and text relies on it, so blank lines between filled ones survive.
 */
#include "common/message_lines.hpp"

#include <algorithm>

namespace tyx {

namespace {
std::string padded(std::string_view text) {
  std::string out(text.substr(0, std::min<std::size_t>(text.size(), message_line_length)));
  out.resize(message_line_length, ' ');
  return out;
}
}  // namespace

MessageLines::MessageLines() { CLEAR_S(*this); }

// Unlike set, which ignores a bad k, at() throws std::out_of_range here; k = 0 becomes a huge
// index and throws too.
const std::string& MessageLines::operator()(int k) const { return line.at(static_cast<std::size_t>(k - 1)); }

void MessageLines::set(int k, std::string_view text) {
  if (k < 1 || k > message_line_count) return;
  line[static_cast<std::size_t>(k - 1)] = padded(text);
}

void MessageLines::set_records(int k, std::string_view records) {
  std::size_t start = 0;
  while (k <= message_line_count) {
    const std::size_t end = records.find('\n', start);
    set(k, records.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
    ++k;
  }
}

int MessageLines::shown_count() const {
  for (int k = message_line_count; k >= 1; --k) {
    if (line[static_cast<std::size_t>(k - 1)].find_first_not_of(' ') != std::string::npos) return k;
  }
  return 0;
}

std::string MessageLines::text() const {
  std::string out;
  const int n = shown_count();
  for (int k = 1; k <= n; ++k) {
    const std::string& l = line[static_cast<std::size_t>(k - 1)];
    const std::size_t last = l.find_last_not_of(' ');
    out.append(l, 0, last == std::string::npos ? 0 : last + 1);
    if (k < n) out.push_back('\n');
  }
  return out;
}

void CLEAR_S(MessageLines& lines) {
  for (std::string& l : lines.line) l.assign(message_line_length, ' ');
}

}  // namespace tyx
