// Reading one value from its text, shared by the formatted (column) reads and
// the list-directed reads. Internal to the formatted I/O runtime.
#pragma once

#include <string>
#include <string_view>

#include "common/fortran_format.hpp"

namespace tyx::fio {

// An integer constant: optional sign, then digits only.
bool parse_integer_text(std::string_view text, long long& value);

// A real constant as Fortran input accepts it: optional sign, digits with an
// optional decimal point (at least one digit), and an optional exponent
// written as a letter E, D or Q (either case) with an optionally signed
// integer, or as a sign and an integer ("1.5+3"). Without a point the value
// is the digits times 10^-implied_decimals (a column read with Fw.d); without
// an exponent it is divided by 10^scale (a kP scale factor). Infinities and
// NaNs are not accepted. On success `normalized` holds a text that
// std::from_chars converts exactly.
bool parse_real_text(std::string_view text, int implied_decimals, int scale, std::string& normalized);

// A logical value: optional '.', then T or F (either case); the rest of the
// text is not examined (".TRUE.", "t", "False" are all accepted).
bool parse_logical_text(std::string_view text, bool& value);

// Stores a value into a target of the caller's list. Returns bad_value when
// the value does not fit the target's type or range.
IoStat store_integer(const InTarget& target, long long value);
IoStat store_real(const InTarget& target, const std::string& normalized);
IoStat store_logical(const InTarget& target, bool value);
IoStat store_text(const InTarget& target, std::string_view value);

// An internal file: the one record of a string.
class OneRecord : public RecordSource {
 public:
  explicit OneRecord(std::string_view text) : text_(text) {}
  IoStat next_record(std::string& record) override {
    if (used_) return IoStat::end_of_file;
    used_ = true;
    record.assign(text_);
    return IoStat::ok;
  }

 private:
  std::string_view text_;
  bool used_ = false;
};

enum class TargetKind { integer, real, logical, text };
TargetKind kind_of(const InTarget& target);

}  // namespace tyx::fio
