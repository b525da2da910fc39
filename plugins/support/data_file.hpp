// The data file of an example library, read as the libraries read it:
// numbers are text fields separated by white space (line ends included), in
// the order each library gives; plane letters are single non-blank
// characters; a collision library's first line is a file name.
//
// Every problem is a `PluginError` whose text names the file: a file that
// cannot be opened (the library's own message), a file that ends before a
// value, a field that is not a number of the kind expected (or not a finite
// one), and whatever the library finds wrong with the values (`fail`).
#pragma once

#include <cstddef>
#include <string>

namespace tyx::plugins {

// The name in a data-file argument: the characters before the first zero
// byte, at most 128 (a program may fill all 128 without a terminating zero).
std::string data_file_name(const char* data_file);

class DataFile {
 public:
  // Opens and reads the whole file. `kind` names the file in messages
  // ("scattering data file"); `missing_text` is the message when the file
  // cannot be opened.
  DataFile(std::string name, std::string kind, const std::string& missing_text);

  const std::string& name() const { return name_; }

  // The next field as a whole number (sign and digits) or as a real (any
  // finite decimal or exponent form); `what` names the value in messages.
  int read_int(const char* what);
  double read_real(const char* what);
  // The next non-blank character.
  char read_letter(const char* what);
  // The rest of the present line, without its line end, at most
  // `max_length` characters.
  std::string read_line(const char* what, std::size_t max_length);

  // A problem with the values read: "Error in <kind> <name>:" and `text`.
  [[noreturn]] void fail(const std::string& text) const;

 private:
  std::string next_field(const char* what);

  std::string name_;
  std::string kind_;
  std::string text_;
  std::size_t position_ = 0;
};

}  // namespace tyx::plugins
