// The text buffer of a message box: 20 lines of 80 characters.
//
// A routine that reports a problem blanks its own buffer (`CLEAR_S`), writes
// its lines into it, usually through a Fortran format, and hands it to one of
// the message-box routines (session.hpp). Lines are numbered 1 to 20, as the
// messages are written; each line is always exactly 80 characters, blank
// padded; longer text is cut, never wrapped.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace tyx {

inline constexpr int message_line_count = 20;
inline constexpr int message_line_length = 80;

struct MessageLines {
  std::array<std::string, message_line_count> line;

  MessageLines();

  // Line k (1 to 20), always 80 characters.
  const std::string& operator()(int k) const;

  // Sets line k to `text`, blank-padded or cut to 80 characters.
  void set(int k, std::string_view text);

  // Internal write starting at line k: each record of `records` (separated by
  // '\n', as fio::write returns them) fills one line, k, k+1, ...; records
  // beyond line 20 are dropped.
  void set_records(int k, std::string_view records);

  // The number of the last line holding a non-blank character (0 when the
  // whole buffer is blank): the lines a box shows are 1 to shown_count().
  int shown_count() const;

  // Lines 1 to shown_count(), trailing blanks removed, joined by '\n'.
  std::string text() const;
};

// Sets all 20 lines to 80 blanks.
void CLEAR_S(MessageLines& lines);

}  // namespace tyx
