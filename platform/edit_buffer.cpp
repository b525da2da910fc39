/*
 * Edits one string with a caret and a selection, and moves it to and from disk. The editing
 * functions end in set_caret, which holds the position within the text and drops the selection, so
 * stale offsets do not outlive a change. Inserting and erasing raise the changed mark, loading and
 * saving clear it, and searching or moving the caret leaves it alone.
 */
#include "platform/edit_buffer.hpp"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

namespace tyx::gui {

namespace {

// The casts matter: std::tolower is undefined for a negative char other than EOF.
bool same_letter(char a, char b, bool match_case) {
  if (match_case) return a == b;
  return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
}

// The length check comes first, so text[at + k] stays within the string.
bool matches_at(const std::string& text, std::size_t at, std::string_view needle, bool match_case) {
  if (at + needle.size() > text.size()) return false;
  for (std::size_t k = 0; k < needle.size(); ++k) {
    if (!same_letter(text[at + k], needle[k], match_case)) return false;
  }
  return true;
}

}  // namespace

std::string EditBuffer::selected() const {
  if (!has_selection()) return {};
  return text.substr(selection_start, selection_end - selection_start);
}

void EditBuffer::set_caret(std::size_t position) {
  caret = std::min(position, text.size());
  selection_start = selection_end = caret;
}

// The start is held first because it is the lower bound for the end: in a text of 5, select(3, 1)
// gives the empty selection [3, 3).
void EditBuffer::select(std::size_t start, std::size_t end) {
  start = std::min(start, text.size());
  end = std::clamp(end, start, text.size());
  selection_start = start;
  selection_end = end;
  caret = start;
}

void EditBuffer::insert(std::string_view typed) {
  std::size_t at = std::min(caret, text.size());
  if (has_selection()) {
    at = selection_start;
    text.erase(selection_start, selection_end - selection_start);
  }
  text.insert(at, typed);
  set_caret(at + typed.size());
  changed = 1;
}

void EditBuffer::erase_selection() {
  if (!has_selection()) return;
  const std::size_t at = selection_start;
  text.erase(selection_start, selection_end - selection_start);
  set_caret(at);
  changed = 1;
}

bool load_edit_file(EditBuffer& buffer, const std::string& path, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot open " + path + ": " + std::strerror(errno);
    return false;
  }
  std::ostringstream all;
  all << in.rdbuf();
  if (in.bad()) {
    error = "cannot read " + path;
    return false;
  }
  std::string text = all.str();
  // Line ends are one character in the text box.
  text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
  buffer.text = std::move(text);
  buffer.set_caret(0);
  buffer.changed = 0;
  return true;
}

bool save_edit_file(EditBuffer& buffer, const std::string& path, std::string& error) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) {
    error = "cannot open " + path + ": " + std::strerror(errno);
    return false;
  }
  const std::size_t written = std::fwrite(buffer.text.data(), 1, buffer.text.size(), f);
  const bool write_ok = written == buffer.text.size() && std::fflush(f) == 0;
  // The file is closed even after a failed write, so the handle is released either way.
  const bool close_ok = std::fclose(f) == 0;
  if (!write_ok || !close_ok) {
    error = "cannot write " + path;
    return false;
  }
  buffer.changed = 0;
  return true;
}

bool find_edit_string(EditBuffer& buffer, std::string_view needle, bool backwards, bool match_case, bool select) {
  const std::string& text = buffer.text;
  if (needle.empty() || needle.size() > text.size()) return false;
  // Cannot wrap below zero, since a needle longer than the text was turned away above.
  const std::size_t last_start = text.size() - needle.size();
  const std::size_t from = std::min(buffer.caret, text.size());
  std::size_t found = std::string::npos;
  if (!backwards) {
    for (std::size_t at = from; at <= last_start; ++at) {
      if (matches_at(text, at, needle, match_case)) {
        found = at;
        break;
      }
    }
  } else {
    // Testing before decrementing lets the unsigned index still reach 0. With 10 characters, a
    // needle of 3 and the caret at 9, the first position tried is 7.
    for (std::size_t at = std::min(from, last_start) + 1; at-- > 0;) {
      if (matches_at(text, at, needle, match_case)) {
        found = at;
        break;
      }
    }
  }
  if (found == std::string::npos) return false;
  if (select) {
    buffer.select(found, found + needle.size());
  } else {
    buffer.set_caret(found);
  }
  return true;
}

std::size_t advance_edit_buffer(EditBuffer& buffer, long characters) {
  const std::size_t before = std::min(buffer.caret, buffer.text.size());
  std::size_t after = before;
  if (characters >= 0) {
    after = std::min(buffer.text.size(), before + static_cast<std::size_t>(characters));
  } else {
    const std::size_t back = static_cast<std::size_t>(-characters);
    // Compared before subtracting, as the offsets are unsigned: a caret at 3 moved by -5 lands on
    // 0 and the function returns 3.
    after = back > before ? 0 : before - back;
  }
  buffer.set_caret(after);
  return after > before ? after - before : before - after;
}

}  // namespace tyx::gui
