// Fortran-style formatted input and output.
//
// The input data file, the processed data file, the ray output file and every
// message of the calculation code are laid out with Fortran edit descriptors
// (I5, F10.4, 1P,3E11.3, A80, 2X, /, repeat groups). This module reproduces
// those layouts exactly, following gfortran where a detail is not fixed
// otherwise, and reads values back the way a Fortran READ does: by columns
// under a format, or list-directed ("free format").
//
// Output: `write` formats a value list under a format and returns the records
// it produced, joined by '\n' (no newline after the last record). A format is
// compiled once into a `Format`; the string overloads compile on each call and
// are meant for messages and other cold paths.
//
// Input: every read returns an `IoStat`; a value that does not fit (letters
// where a number is due, "5.0" read as an integer, a missing record) is an
// error the caller reports, never a silent zero and never an exception.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

namespace tyx::fio {

// Outcome of a read.
enum class IoStat {
  ok,
  end_of_file,    // no record was left to read
  end_of_record,  // a formatted read ran past the end of a record it may not leave
  bad_value,      // a field or item could not be read as the requested type
};

// A syntax error in a format text. Formats are fixed texts of the program, so
// this is a programming error, reported by exception.
struct FormatSyntaxError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// One value for formatted output.
using OutValue = std::variant<long long, double, std::string_view, bool>;

// A value list for output, built from ordinary C++ values.
class OutList {
 public:
  OutList() = default;
  template <class... T>
  explicit OutList(const T&... values) {
    items_.reserve(sizeof...(T));
    (add(values), ...);
  }
  void add(int v) { items_.emplace_back(static_cast<long long>(v)); }
  void add(long v) { items_.emplace_back(static_cast<long long>(v)); }
  void add(long long v) { items_.emplace_back(v); }
  void add(unsigned v) { items_.emplace_back(static_cast<long long>(v)); }
  void add(unsigned long v) { items_.emplace_back(static_cast<long long>(v)); }
  void add(unsigned long long v) { items_.emplace_back(static_cast<long long>(v)); }
  void add(double v) { items_.emplace_back(v); }
  void add(float v) { items_.emplace_back(static_cast<double>(v)); }
  void add(bool v) { items_.emplace_back(v); }
  void add(char c) = delete;  // pass a one-character string instead
  void add(const char* s) { items_.emplace_back(std::string_view(s)); }
  void add(std::string_view s) { items_.emplace_back(s); }
  void add(const std::string& s) { items_.emplace_back(std::string_view(s)); }
  template <class T>
  void add(std::span<const T> values) {
    for (const T& v : values) add(v);
  }
  template <class T, std::size_t N>
  void add(std::span<T, N> values) {
    for (const auto& v : values) add(v);
  }
  template <class T>
  void add(const std::vector<T>& values) {
    for (const T& v : values) add(v);
  }
  template <class T, std::size_t N>
  void add(const std::array<T, N>& values) {
    for (const T& v : values) add(v);
  }
  std::span<const OutValue> items() const { return items_; }

 private:
  std::vector<OutValue> items_;
};

// A target for input.
using InTarget = std::variant<int*, long long*, double*, float*, bool*, std::string*>;

// A compiled format. The text may be given with or without its outer
// parentheses: "(1X,I4,2F10.4)" and "1X,I4,2F10.4" are the same format.
class Format {
 public:
  explicit Format(std::string_view text);
  ~Format();
  Format(const Format&);
  Format& operator=(const Format&);
  Format(Format&&) noexcept;
  Format& operator=(Format&&) noexcept;

  const std::string& text() const;

  struct Impl;
  const Impl& impl() const { return *impl_; }

 private:
  std::unique_ptr<Impl> impl_;
};

// ---- output -------------------------------------------------------------

// Formats `values` under `format`. Returns the records produced, joined by
// '\n'. Format reversion follows the Fortran rules: when the values outrun the
// format, a new record starts and the format resumes at the last top-level
// group (with its repeat count), or at its start when it has no group. Output
// stops at a ':' or at the first data descriptor for which no value is left.
std::string write(const Format& format, const OutList& values);

template <class... T>
std::string write(const Format& format, const T&... values) {
  return write(format, OutList(values...));
}

template <class... T>
std::string write(std::string_view format, const T&... values) {
  return write(Format(format), OutList(values...));
}

// The same, split into records.
std::vector<std::string> write_records(const Format& format, const OutList& values);

// Appends the records of `write(format, values)` to `out` (joined by '\n', no
// '\n' after the last). The allocation-free form for hot output loops.
void write_append(const Format& format, std::span<const OutValue> values, std::string& out);

// ---- input --------------------------------------------------------------

// Where a read takes its records from. A unit of the channel table is one; a
// string in memory is another (an internal read, which has one record).
class RecordSource {
 public:
  virtual ~RecordSource() = default;
  // Reads the next record into `record` (without its line end).
  virtual IoStat next_record(std::string& record) = 0;
};

// Records held in memory: the text split at '\n' (a trailing '\r' of each
// record is dropped, as for files). An empty text holds no record; a text
// ending in '\n' has no empty record after it. The text must outlive the
// source.
class StringRecords : public RecordSource {
 public:
  explicit StringRecords(std::string_view text) : text_(text) {}
  IoStat next_record(std::string& record) override;

 private:
  std::string_view text_;
  std::size_t next_ = 0;
};

// Formatted read under `format`, taking as many records as the format asks for
// ('/' and format reversion start a new record). Fields are read by columns:
// Iw, Fw.d (implied decimal point when the field has none, blanks ignored, an
// all-blank field is zero), Ew.d, Gw.d, Lw, Aw (blank-padded to w on a short
// record; A alone takes the rest of the record), nX, Tn, TLn, TRn. A short
// record is padded with blanks, as gfortran does for formatted sequential
// input. A comma ends a numeric field early (gfortran); a numeric field of
// only a sign or a point is bad_value.
IoStat read(const Format& format, RecordSource& source, std::span<const InTarget> targets);
IoStat read(const Format& format, std::string_view record, std::span<const InTarget> targets);

// List-directed read: values separated by blanks, commas (or semicolons) or
// record ends,
// r*c repeats, r* null values (the target keeps its value), a '/' ends the
// read, strings may be quoted with ' or ". When the record holds fewer values
// than asked for, the read continues on the next record of the source; the
// rest of the last record is ignored (this is how comments after the values
// are skipped). An internal read (from a string) has only that one record:
// too few values there is end_of_file, as in Fortran.
IoStat read_list(RecordSource& source, std::span<const InTarget> targets);
IoStat read_list(std::string_view record, std::span<const InTarget> targets);

// Convenience forms taking the targets as references: read_list(line, a, b)
// for int a; double b. (A std::vector<InTarget> goes to the span forms.)
template <class T>
concept InputVariable = std::is_constructible_v<InTarget, T*>;

template <InputVariable... T>
IoStat read_list(RecordSource& source, T&... targets) {
  const std::array<InTarget, sizeof...(T)> list{InTarget(&targets)...};
  return read_list(source, std::span<const InTarget>(list));
}
template <InputVariable... T>
IoStat read_list(std::string_view record, T&... targets) {
  const std::array<InTarget, sizeof...(T)> list{InTarget(&targets)...};
  return read_list(record, std::span<const InTarget>(list));
}
template <InputVariable... T>
IoStat read(const Format& format, RecordSource& source, T&... targets) {
  const std::array<InTarget, sizeof...(T)> list{InTarget(&targets)...};
  return read(format, source, std::span<const InTarget>(list));
}
template <InputVariable... T>
IoStat read(const Format& format, std::string_view record, T&... targets) {
  const std::array<InTarget, sizeof...(T)> list{InTarget(&targets)...};
  return read(format, record, std::span<const InTarget>(list));
}
template <InputVariable... T>
IoStat read(std::string_view format, std::string_view record, T&... targets) {
  return read(Format(format), record, targets...);
}

}  // namespace tyx::fio
