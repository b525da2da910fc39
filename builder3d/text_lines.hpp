// Lines of the input data file as the data builder reads and writes them.
//
// Writing: every line is built with the patterns of formatted printing
// (`c_format`, the C printf patterns %lg, %.8lg, %-5d, %-14.7E, ...) and ends
// with a line break.
//
// Reading: the file is read whole into memory (a line break "\r\n" counts as
// "\n", as in text mode), then line by line through a `LineCursor`, which
// also gives back the rest of the file unchanged for the sections that are
// kept as the file had them. Numbers are read in free form from the start of
// a line (blanks, tabs or commas separate them; any C number form) and
// letters from fixed columns counted from 1.
//
// A number the builder needs that is not there, or not a number, is never
// read as zero: `Numbers` throws `UnreadableNumber`, which the file reader
// catches to refuse the file with the line named.
#pragma once

#include <cstdarg>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tyx::builder3d {

// printf into a string.
std::string c_format(const char* pattern, ...) __attribute__((format(printf, 1, 2)));

// Appends `text` and a line break.
void put_line(std::string& out, std::string_view text);

// `text` without trailing blanks and control characters.
std::string trim_right(std::string_view text);

// One line of the file with its number (from 1).
struct FileLine {
  std::string text;
  int number = 0;
};

class LineCursor {
 public:
  explicit LineCursor(std::string content);

  // Reads the next line (without its line break); false at the end of the
  // file.
  bool next(FileLine& line);
  // The line last read is read again by the next call of `next` (nothing
  // happens unless the last call of `next` read a line).
  void unread();
  // Everything from the current place to the end of the file, unchanged.
  std::string rest() const;
  // The current place, and a return to a place taken earlier.
  std::size_t place() const { return position_; }
  void return_to(std::size_t place, int line_number);
  int line_number() const { return line_number_; }
  // Whether every line has been read.
  bool at_end() const { return position_ >= content_.size(); }

  // A line that the reading passed over, or that the builder cannot hold
  // as the run reads it (it writes the line back otherwise, or not at all):
  // the line with its number and `reason`. The builder's data then differ
  // from the file, and a batch run names these lines when it refuses them.
  void note_misread(const FileLine& line, std::string_view reason);
  const std::vector<std::string>& misread_notes() const { return misread_notes_; }

 private:
  std::string content_;
  std::vector<std::string> misread_notes_;
  std::size_t position_ = 0;
  std::size_t last_start_ = 0;
  bool can_unread_ = false;
  int line_number_ = 0;
};

// A number needed by the builder is missing or unreadable in `line`, or
// (with a `reason`) the line cannot be used as it stands.
struct UnreadableNumber {
  FileLine line;
  std::string reason{};
};

// The character in column k (from 1) of `text`, or '\0' beyond its end.
char column(std::string_view text, int k);

// `text` from column k on ("" beyond its end).
std::string_view from_column(std::string_view text, int k);

// Columns `first` to `last` of `text` (fewer where the text is shorter).
std::string_view columns(std::string_view text, int first, int last);

// `text` without its leading blanks: the solver moves the first non-blank
// character of such lines to column 1 before it reads them.
std::string_view squeezed(std::string_view text);

// The column (from 1) of the first non-blank character of `text`, or one
// beyond its end when it is blank.
int first_nonblank_column(std::string_view text);

// The text of the first `width` columns of `text` from column 1 up to the
// character before the first blank (empty when column 1 is blank): a file
// name as the solver reads it from a name line.
std::string name_to_first_blank(std::string_view text, std::size_t width);

// The first blank-delimited word of `text` ("" when there is none).
std::string first_word(std::string_view text);

// Free-form reading of the numbers at the start of a line (or of a part of
// it). Required reads throw `UnreadableNumber` naming the whole line.
class Numbers {
 public:
  explicit Numbers(const FileLine& line, int from_column = 1);
  // The numbers of columns `from_column` to `to_column` only.
  Numbers(const FileLine& line, int from_column, int to_column);

  double real();
  int integer();
  unsigned uinteger();
  // An unsigned integer that also fits a signed 32-bit count.
  int count();
  // The next number when one stands there; the place is unchanged otherwise.
  std::optional<double> try_real();
  std::optional<int> try_integer();
  // Whether nothing but blanks and commas is left.
  bool at_end() const;
  // Passes over the next word, whatever it is.
  void skip_word();
  // The text after the words read so far.
  std::string_view remaining() const { return rest_; }

 private:
  std::string_view next_token();
  [[noreturn]] void fail() const;
  // Refuses the line when `token` is a number that is not finite.
  void refuse_non_finite(std::string_view token) const;

  const FileLine& line_;
  std::string_view rest_;
};

// The number a whole word stands for, when it is a number.
std::optional<double> parse_real(std::string_view word);
std::optional<long long> parse_integer(std::string_view word);

// The count of numbers standing at the start of `text`, each a whole word.
int count_leading_numbers(std::string_view text);

// Whether `c` can belong to a number: the digits, "-", ".", "E" and "e".
int test_for_number(char c);

// How many numbers stand at the start of `text`: runs of number characters,
// each ended by one separator character; a run holding ".." ends the count
// without being counted, as does any other character.
int number_of_numbers(std::string_view text);

// Changes the letters A to Z to a to z in place; returns the length.
int convert_to_lower(std::string& text);

}  // namespace tyx::builder3d
