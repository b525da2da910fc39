// The text of an editable text box (the manual editor's) and the operations
// of the window layer on it: loading a file, writing it (every write
// checked), finding a string, moving the caret, and the clipboard's cut,
// copy and paste.
//
// Positions are byte offsets into `text`, 0 to text.size(); a line end is
// one character ('\n'; a file's "\r\n" is read as '\n'). The selection is
// [selection_start, selection_end), none when the two are equal. `changed`
// is 1 once the text has been edited since it was loaded or written.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tyx::gui {

struct EditBuffer {
  std::string text;
  std::size_t caret = 0;
  std::size_t selection_start = 0;
  std::size_t selection_end = 0;
  int changed = 0;

  bool has_selection() const { return selection_end > selection_start; }
  std::string selected() const;
  // Puts the caret at `position` (held within the text) and drops the selection.
  void set_caret(std::size_t position);
  // Selects [start, end) (held within the text); the caret goes to `start`.
  void select(std::size_t start, std::size_t end);
  // Replaces the selection (or inserts at the caret) with `typed`; the caret
  // goes after it and the text counts as changed.
  void insert(std::string_view typed);
  // Removes the selection; the text counts as changed when there was one.
  void erase_selection();
};

// Reads the file into the buffer (caret at the start, not changed). False,
// with the buffer untouched and `error` saying why, when it cannot be read.
bool load_edit_file(EditBuffer& buffer, const std::string& path, std::string& error);

// Writes the whole text to the file, replacing its content; the text then
// counts as unchanged. False, with `error` saying why, when the file cannot
// be opened or the write or close fails (the buffer is then still changed).
bool save_edit_file(EditBuffer& buffer, const std::string& path, std::string& error);

// Looks for `needle` first at the caret itself, then towards the end of the
// text (or, searching backwards, towards its start), without going round.
// Upper and lower case count as different only with `match_case`. On
// success the caret goes to the start of the match, which is selected when
// `select` is set. An empty needle finds nothing.
bool find_edit_string(EditBuffer& buffer, std::string_view needle, bool backwards, bool match_case, bool select);

// Moves the caret by `characters` (back when negative), stopping at the
// start and the end of the text; drops the selection. Returns how far it
// moved.
std::size_t advance_edit_buffer(EditBuffer& buffer, long characters);

}  // namespace tyx::gui
