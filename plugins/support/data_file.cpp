/*
 * Loads a whole data file into memory and hands it out piece by piece from a single read position.
 * Fields, letters and lines share that position, so callers must ask for values in file order.
 * Failed checks end in a PluginError, so a reader that returns has a valid value.
 */
#include "plugins/support/data_file.hpp"

#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <system_error>

#include "plugins/support/plugin_error.hpp"

namespace tyx::plugins {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

}  // namespace

std::string data_file_name(const char* data_file) {
  if (data_file == nullptr) return {};
  // The bound keeps the read inside a 128-byte argument that has no terminating zero.
  return std::string(data_file, ::strnlen(data_file, 128));
}

DataFile::DataFile(std::string name, std::string kind, const std::string& missing_text)
    : name_(std::move(name)), kind_(std::move(kind)) {
  std::ifstream in;
  // Binary mode leaves line ends as they are; is_blank and read_line deal with the carriage
  // returns.
  if (!name_.empty()) in.open(name_, std::ios::binary);
  if (!in) throw PluginError(missing_text);
  std::ostringstream all;
  all << in.rdbuf();
  if (in.bad()) throw PluginError(missing_text);
  text_ = all.str();
}

void DataFile::fail(const std::string& text) const {
  throw PluginError("Error in " + kind_ + " " + name_ + ":\n" + text);
}

std::string DataFile::next_field(const char* what) {
  while (position_ < text_.size() && is_blank(text_[position_])) ++position_;
  if (position_ >= text_.size()) fail(std::string("the file ends before ") + what + ".");
  const std::size_t start = position_;
  while (position_ < text_.size() && !is_blank(text_[position_])) ++position_;
  // The blank that ends the field stays unread, which matters to a read_line that follows.
  return text_.substr(start, position_ - start);
}

int DataFile::read_int(const char* what) {
  const std::string field = next_field(what);
  const char* first = field.data();
  const char* last = field.data() + field.size();
  // std::from_chars does not accept a leading plus sign.
  if (first != last && *first == '+') ++first;
  int value = 0;
  const auto [end, error] = std::from_chars(first, last, value);
  // The whole field must be used up, so "12x" and "3.0" are refused, as is a value too large for
  // int.
  if (error != std::errc{} || end != last || first == last) {
    fail(std::string(what) + " is not a whole number: \"" + field + "\".");
  }
  return value;
}

double DataFile::read_real(const char* what) {
  const std::string field = next_field(what);
  const char* first = field.data();
  const char* last = field.data() + field.size();
  if (first != last && *first == '+') ++first;
  double value = 0.0;
  const auto [end, error] = std::from_chars(first, last, value);
  // std::from_chars also accepts "inf" and "nan", hence the test for a finite value.
  if (error != std::errc{} || end != last || first == last || !std::isfinite(value)) {
    fail(std::string(what) + " is not a number: \"" + field + "\".");
  }
  return value;
}

char DataFile::read_letter(const char* what) {
  while (position_ < text_.size() && is_blank(text_[position_])) ++position_;
  if (position_ >= text_.size()) fail(std::string("the file ends before ") + what + ".");
  return text_[position_++];
}

std::string DataFile::read_line(const char* what, std::size_t max_length) {
  if (position_ >= text_.size()) fail(std::string("the file ends before ") + what + ".");
  std::size_t end = text_.find('\n', position_);
  if (end == std::string::npos) end = text_.size();
  // Starts at the read position, not at the next line: after read_int on "5" the rest of that line
  // comes back, here an empty string.
  std::string line = text_.substr(position_, end - position_);
  position_ = end < text_.size() ? end + 1 : end;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (line.size() > max_length) {
    fail(std::string(what) + " is longer than " + std::to_string(max_length) + " characters.");
  }
  return line;
}

}  // namespace tyx::plugins
