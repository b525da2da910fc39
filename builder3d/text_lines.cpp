/*
 * Walks a data file held in memory line by line, takes numbers and fixed columns out of each line,
 * and formats text for output. LineCursor::next fills a FileLine, and a Numbers object built on
 * that line eats words from the front of a view into its text. The FileLine must therefore outlive
 * the Numbers and stay unchanged while it is in use. Required reads throw UnreadableNumber with a
 * copy of the line, while the try_ reads put the text back. Both parsers accept a whole word or
 * nothing.
 */
#include "builder3d/text_lines.hpp"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace tyx::builder3d {

std::string c_format(const char* pattern, ...) {
  va_list args;
  va_start(args, pattern);
  va_list copy;
  va_copy(copy, args);
  // The measuring pass uses up the argument list it is given, so it runs on the copy and leaves
  // `args` for the real pass.
  const int size = std::vsnprintf(nullptr, 0, pattern, copy);
  va_end(copy);
  std::string text;
  // A negative size reports a formatting error and zero an empty result; both return an empty
  // string.
  if (size > 0) {
    // The extra byte takes the terminating null, which is not carried into `text`.
    std::vector<char> buffer(static_cast<std::size_t>(size) + 1);
    std::vsnprintf(buffer.data(), buffer.size(), pattern, args);
    text.assign(buffer.data(), static_cast<std::size_t>(size));
  }
  va_end(args);
  return text;
}

void put_line(std::string& out, std::string_view text) {
  out.append(text);
  out.push_back('\n');
}

std::string trim_right(std::string_view text) {
  std::size_t n = text.size();
  while (n > 0 && static_cast<unsigned char>(text[n - 1]) <= ' ') --n;
  return std::string(text.substr(0, n));
}

LineCursor::LineCursor(std::string content) : content_(std::move(content)) {}

bool LineCursor::next(FileLine& line) {
  // Cleared before the end test, so that an `unread` after a failed `next` does nothing.
  can_unread_ = false;
  if (position_ >= content_.size()) return false;
  last_start_ = position_;
  can_unread_ = true;
  // A last line without a line break is still delivered, and a final line break adds no empty
  // line: "a\nb" gives "a" and "b", "a\n" gives only "a".
  std::size_t end = content_.find('\n', position_);
  // The line's own storage is reused from line to line.
  if (end == std::string::npos) {
    line.text.assign(content_, position_, std::string::npos);
    position_ = content_.size();
  } else {
    line.text.assign(content_, position_, end - position_);
    position_ = end + 1;
  }
  line.number = ++line_number_;
  return true;
}

// Goes back one line at most: the flag is cleared here, so a second call in a row has no effect.
void LineCursor::unread() {
  if (!can_unread_) return;
  can_unread_ = false;
  position_ = last_start_;
  --line_number_;
}

std::string LineCursor::rest() const { return content_.substr(position_); }

// The number is not worked out from the place, so the caller must pass the `line_number()` taken
// together with that `place()`. `unread` is switched off because the start of the line before the
// place is not known here.
void LineCursor::return_to(std::size_t place, int line_number) {
  position_ = place;
  last_start_ = place;
  can_unread_ = false;
  line_number_ = line_number;
}

void LineCursor::note_misread(const FileLine& line, std::string_view reason) {
  std::string note = c_format("Line %d: ", line.number);
  note += line.text;
  // The reason indented under the line, a line of it at a time.
  for (std::size_t start = 0; start <= reason.size();) {
    // For the last piece `find` gives npos, which `min` turns into the size; `start` then becomes
    // size + 1 and ends the loop. An empty reason still adds one indented empty line.
    const std::size_t end = std::min(reason.find('\n', start), reason.size());
    note += "\n  ";
    note += reason.substr(start, end - start);
    start = end + 1;
  }
  misread_notes_.push_back(std::move(note));
}

char column(std::string_view text, int k) {
  if (k < 1 || static_cast<std::size_t>(k) > text.size()) return '\0';
  return text[static_cast<std::size_t>(k - 1)];
}

std::string_view from_column(std::string_view text, int k) {
  if (k < 1) k = 1;
  if (static_cast<std::size_t>(k) > text.size()) return {};
  return text.substr(static_cast<std::size_t>(k - 1));
}

std::string_view columns(std::string_view text, int first, int last) {
  if (first < 1) first = 1;
  // `first` is raised to 1 before this test, so the subtraction below cannot go negative. Columns
  // 2 to 4 of "abcdef" give start 1 and length 3, "bcd"; `substr` shortens the piece at the end of
  // the text.
  if (last < first || static_cast<std::size_t>(first) > text.size()) return {};
  const std::size_t start = static_cast<std::size_t>(first - 1);
  return text.substr(start, static_cast<std::size_t>(last - first + 1));
}

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }
// A run of separators counts as one, so "1,,2" holds two numbers and no empty value between them.
bool is_separator(char c) { return c == ' ' || c == '\t' || c == ','; }

}  // namespace

std::string_view squeezed(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && is_blank(text[i])) ++i;
  return text.substr(i);
}

int first_nonblank_column(std::string_view text) {
  // Two blanks and an "x" give 3 - 1 + 1 = 3.
  return static_cast<int>(text.size() - squeezed(text).size()) + 1;
}

std::string name_to_first_blank(std::string_view text, std::size_t width) {
  const std::string_view field = text.substr(0, std::min(width, text.size()));
  std::size_t n = 0;
  while (n < field.size() && !is_blank(field[n])) ++n;
  return std::string(field.substr(0, n));
}

std::string first_word(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && is_blank(text[i])) ++i;
  std::size_t j = i;
  while (j < text.size() && !is_blank(text[j])) ++j;
  return std::string(text.substr(i, j - i));
}

std::optional<double> parse_real(std::string_view word) {
  // Only the characters of decimal number forms: no hexadecimal, infinity
  // or not-a-number forms, which no data file holds.
  if (word.empty()) return std::nullopt;
  for (char c : word) {
    const bool ok = (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == 'e' || c == 'E';
    if (!ok) return std::nullopt;
  }
  // A leading "+" is allowed once, before the digits.
  std::string_view digits = word;
  if (digits.front() == '+') {
    digits.remove_prefix(1);
    // `from_chars` takes no leading plus, hence its removal above, but it would accept the "-5"
    // left over from "+-5", so a second sign is refused here.
    if (digits.empty() || digits.front() == '+' || digits.front() == '-') return std::nullopt;
  }
  double value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // The character test lets words such as "1-2" or "1e" through; the conversion stops after the 1,
  // and the unread remainder refuses them.
  if (end != digits.data() + digits.size()) return std::nullopt;
  if (error == std::errc{}) return value;
  if (error != std::errc::result_out_of_range) return std::nullopt;
  // Out of range: an overflow is no number; an underflow reads as the C
  // library reads it (zero or a denormal).
  const std::string text(digits);
  errno = 0;
  value = std::strtod(text.c_str(), nullptr);
  if (!std::isfinite(value)) return std::nullopt;
  return value;
}

std::optional<long long> parse_integer(std::string_view word) {
  if (word.empty()) return std::nullopt;
  for (char c : word) {
    if (!((c >= '0' && c <= '9') || c == '+' || c == '-')) return std::nullopt;
  }
  const std::string text(word);
  char* end = nullptr;
  errno = 0;
  const long long value = std::strtoll(text.c_str(), &end, 10);
  // The end test refuses a lone sign and words such as "1-2". `strtoll` reports overflow only
  // through `errno`, which is why it is cleared before the call.
  if (end != text.c_str() + text.size() || errno == ERANGE) return std::nullopt;
  return value;
}

Numbers::Numbers(const FileLine& line, int from) : line_(line), rest_(from_column(line.text, from)) {}

Numbers::Numbers(const FileLine& line, int from, int to) : line_(line), rest_(columns(line.text, from, to)) {}

std::string_view Numbers::next_token() {
  std::size_t i = 0;
  while (i < rest_.size() && is_separator(rest_[i])) ++i;
  std::size_t j = i;
  while (j < rest_.size() && !is_separator(rest_[j])) ++j;
  // At the end of the text the token is empty. Both parsers refuse an empty word, so a missing
  // number fails in the same way as an unreadable one.
  std::string_view token = rest_.substr(i, j - i);
  rest_ = rest_.substr(j);
  return token;
}

void Numbers::fail() const { throw UnreadableNumber{line_}; }

double Numbers::real() {
  const std::string_view token = next_token();
  const auto value = parse_real(token);
  if (!value) {
    // Throws with a reason for words such as "NaN" or "1e999"; any other word falls through to
    // `fail`, which gives none. Neither path reaches the dereference below.
    refuse_non_finite(token);
    fail();
  }
  return *value;
}

int Numbers::integer() {
  const auto value = parse_integer(next_token());
  // The value is parsed as long long, so the range can be checked before it is narrowed.
  if (!value || *value < INT_MIN || *value > INT_MAX) fail();
  return static_cast<int>(*value);
}

unsigned Numbers::uinteger() {
  const auto value = parse_integer(next_token());
  if (!value || *value < 0 || *value > static_cast<long long>(UINT_MAX)) fail();
  return static_cast<unsigned>(*value);
}

int Numbers::count() {
  const auto value = parse_integer(next_token());
  if (!value || *value < 0 || *value > INT_MAX) fail();
  return static_cast<int>(*value);
}

namespace {

// A word that the run reads as a number that is not finite: "NaN",
// "Infinity" and the like in any case, with or without a sign, or digits
// beyond the largest number. Never a comment: the builder would otherwise
// take the number for absent and write a value of its own.
bool is_non_finite_number(std::string_view word) {
  std::string lower;
  for (char c : word) lower.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  std::string_view w = lower;
  if (!w.empty() && (w.front() == '+' || w.front() == '-')) w.remove_prefix(1);
  if (w == "nan" || w == "inf" || w == "infinity" || w.starts_with("nan(")) return true;
  if (w.empty() || !(std::isdigit(static_cast<unsigned char>(w.front())) || w.front() == '.')) return false;
  for (char c : w) {
    if (!((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == 'e')) return false;
  }
  char* end = nullptr;
  // The sign is still on the word converted here, so "-1e999" becomes minus infinity and counts,
  // while "1e5" stays finite and does not.
  const double value = std::strtod(lower.c_str(), &end);
  return end == lower.c_str() + lower.size() && std::isinf(value);
}

}  // namespace

void Numbers::refuse_non_finite(std::string_view token) const {
  if (is_non_finite_number(token)) {
    throw UnreadableNumber{line_, "The number " + std::string(token) + " is not a finite number."};
  }
}

std::optional<double> Numbers::try_real() {
  const std::string_view before = rest_;
  const std::string_view token = next_token();
  const auto value = parse_real(token);
  if (!value) {
    refuse_non_finite(token);
    // Restores the skipped separators too, so the word can be tried as another type or taken as a
    // comment through `remaining`.
    rest_ = before;
  }
  return value;
}

std::optional<int> Numbers::try_integer() {
  const std::string_view before = rest_;
  const std::string_view token = next_token();
  const auto value = parse_integer(token);
  // "2.5" or "3000000000" gives no value and stays in place, where a later `try_real` can still
  // read it.
  if (!value || *value < INT_MIN || *value > INT_MAX) {
    refuse_non_finite(token);
    rest_ = before;
    return std::nullopt;
  }
  return static_cast<int>(*value);
}

bool Numbers::at_end() const {
  for (char c : rest_) {
    if (!is_separator(c)) return false;
  }
  return true;
}

void Numbers::skip_word() { next_token(); }

// Stops at the first word that is not wholly a number: "1 2,3 abc 4" gives 3.
int count_leading_numbers(std::string_view text) {
  int count = 0;
  std::size_t i = 0;
  for (;;) {
    while (i < text.size() && is_separator(text[i])) ++i;
    std::size_t j = i;
    while (j < text.size() && !is_separator(text[j])) ++j;
    if (j == i || !parse_real(text.substr(i, j - i))) return count;
    ++count;
    i = j;
  }
}

int test_for_number(char c) {
  return (c >= '0' && c <= '9') || c == '-' || c == '.' || c == 'E' || c == 'e' ? 1 : 0;
}

// Unlike `count_leading_numbers`, this looks at characters only and does not convert the runs. Any
// one character may end a run, so "3x4" gives 2, but "1,,2" gives 1 because the second comma
// stands where a run should start. "1..2 3" gives 0.
int number_of_numbers(std::string_view text) {
  int count = 0;
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  for (;;) {
    while (i < text.size() && text[i] == ' ') ++i;
    if (i >= text.size() || !test_for_number(text[i])) return count;
    std::size_t j = i;
    bool two_dots = false;
    while (j < text.size() && test_for_number(text[j])) {
      if (text[j] == '.' && j > i && text[j - 1] == '.') two_dots = true;
      ++j;
    }
    if (two_dots) return count;
    ++count;
    i = j;
    if (i < text.size()) ++i;  // the character that ended the run separates
  }
}

int convert_to_lower(std::string& text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return static_cast<int>(text.size());
}

}  // namespace tyx::builder3d
