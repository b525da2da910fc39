// Conversion of value texts for input, with Fortran's acceptance rules.
#include "common/read_values.hpp"

#include <cctype>
#include <charconv>
#include <climits>
#include <cmath>

namespace tyx::fio {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Converts a normalized real text; an underflow gives a (signed) zero or the
// nearest subnormal, an overflow is an error.
template <class Real>
bool convert_real(const std::string& text, Real& value) {
  // std::from_chars takes a leading '-' but no '+', which is why parse_real_text drops a plus
  // sign. The target is written only on success.
  const char* first = text.data();
  const char* last = first + text.size();
  Real v{};
  auto r = std::from_chars(first, last, v);
  if (r.ec == std::errc() && r.ptr == last) {
    if (!std::isfinite(v)) return false;
    value = v;
    return true;
  }
  // from_chars reports overflow and underflow with the same code, so the text is read again as
  // long double and its size decides. For a float, "1e-50" is below 1 and becomes 0, while "1e50"
  // is refused.
  if (r.ec != std::errc::result_out_of_range) return false;
  long double wide = 0;
  auto w = std::from_chars(first, last, wide);
  if (w.ec != std::errc() || !std::isfinite(wide) || std::fabs(wide) >= 1.0L) return false;
  value = static_cast<Real>(wide);
  return true;
}

}  // namespace

bool parse_integer_text(std::string_view s, long long& value) {
  std::size_t i = 0;
  bool neg = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) neg = s[i++] == '-';
  // Refuses an empty text and a lone sign.
  if (i == s.size()) return false;
  unsigned long long mag = 0;
  for (; i < s.size(); ++i) {
    if (!is_digit(s[i])) return false;
    const unsigned digit = static_cast<unsigned>(s[i] - '0');
    // Tests before multiplying, so that mag never exceeds LLONG_MAX + 1, the magnitude of
    // LLONG_MIN. With mag = 922337203685477580 a digit 8 still passes and a 9 is refused.
    if (mag > (static_cast<unsigned long long>(LLONG_MAX) + 1 - digit) / 10) return false;
    mag = mag * 10 + digit;
  }
  if (!neg && mag > static_cast<unsigned long long>(LLONG_MAX)) return false;
  // Negating in unsigned arithmetic lets the magnitude of LLONG_MIN through without signed
  // overflow.
  value = neg ? static_cast<long long>(0ULL - mag) : static_cast<long long>(mag);
  return true;
}

// Rewrites the text instead of computing a value, so rounding happens once, in convert_real, for
// the target's own type. "+1.5D+3" becomes "1.5e3". After a failure, normalized may hold a partial
// text.
bool parse_real_text(std::string_view s, int implied_decimals, int scale, std::string& normalized) {
  normalized.clear();
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    if (s[i] == '-') normalized.push_back('-');
    ++i;
  }
  int digits = 0;
  bool point = false;
  for (; i < s.size(); ++i) {
    const char c = s[i];
    if (is_digit(c)) {
      ++digits;
      normalized.push_back(c);
    } else if (c == '.' && !point) {
      point = true;
      normalized.push_back(c);
    } else {
      break;
    }
  }
  if (digits == 0) return false;
  long long expo = 0;
  bool has_exponent = false;
  if (i < s.size()) {
    char c = static_cast<char>(std::toupper(static_cast<unsigned char>(s[i])));
    if (c == 'E' || c == 'D' || c == 'Q') {
      // Only a letter is skipped here; in "1.5+3" the sign stays for the sign test below.
      ++i;
    } else if (c != '+' && c != '-') {
      return false;
    }
    bool neg = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) neg = s[i++] == '-';
    if (i == s.size()) return false;
    for (; i < s.size(); ++i) {
      if (!is_digit(s[i])) return false;
      // Stops growing once it has six digits, so a very long exponent cannot overflow expo; the
      // remaining characters are still checked to be digits.
      if (expo < 100000) expo = expo * 10 + (s[i] - '0');
    }
    if (neg) expo = -expo;
    has_exponent = true;
  }
  // Implied decimals count even beside a written exponent, the scale only without one. With
  // implied_decimals = 2, "125" gives "125e-2" (1.25) and "125E1" gives "125e-1" (12.5).
  if (!point) expo -= implied_decimals;
  if (!has_exponent) expo -= scale;
  if (expo != 0) {
    normalized.push_back('e');
    normalized += std::to_string(expo);
  }
  return true;
}

bool parse_logical_text(std::string_view s, bool& value) {
  std::size_t i = 0;
  if (i < s.size() && s[i] == '.') ++i;
  if (i == s.size()) return false;
  const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(s[i])));
  if (c != 'T' && c != 'F') return false;
  value = c == 'T';
  return true;
}

TargetKind kind_of(const InTarget& target) {
  // The numbers are positions in the InTarget variant. Reordering its alternatives would still
  // compile, but ListReader::store would then pick the wrong parser.
  switch (target.index()) {
    case 0:
    case 1:
      return TargetKind::integer;
    case 2:
    case 3:
      return TargetKind::real;
    case 4:
      return TargetKind::logical;
    default:
      return TargetKind::text;
  }
}

IoStat store_integer(const InTarget& target, long long value) {
  // The variant holds pointers, so get_if yields a pointer to a pointer, hence the double
  // dereference.
  if (int* const* p = std::get_if<int*>(&target)) {
    if (value < INT_MIN || value > INT_MAX) return IoStat::bad_value;
    **p = static_cast<int>(value);
    return IoStat::ok;
  }
  if (long long* const* p = std::get_if<long long*>(&target)) {
    **p = value;
    return IoStat::ok;
  }
  // Integers may also go to real targets; store_real has no such counterpart and refuses integer
  // targets.
  if (double* const* p = std::get_if<double*>(&target)) {
    **p = static_cast<double>(value);
    return IoStat::ok;
  }
  if (float* const* p = std::get_if<float*>(&target)) {
    **p = static_cast<float>(value);
    return IoStat::ok;
  }
  return IoStat::bad_value;
}

IoStat store_real(const InTarget& target, const std::string& normalized) {
  if (double* const* p = std::get_if<double*>(&target)) {
    return convert_real(normalized, **p) ? IoStat::ok : IoStat::bad_value;
  }
  if (float* const* p = std::get_if<float*>(&target)) {
    return convert_real(normalized, **p) ? IoStat::ok : IoStat::bad_value;
  }
  return IoStat::bad_value;
}

IoStat store_logical(const InTarget& target, bool value) {
  if (bool* const* p = std::get_if<bool*>(&target)) {
    **p = value;
    return IoStat::ok;
  }
  return IoStat::bad_value;
}

IoStat store_text(const InTarget& target, std::string_view value) {
  if (std::string* const* p = std::get_if<std::string*>(&target)) {
    (*p)->assign(value);
    return IoStat::ok;
  }
  return IoStat::bad_value;
}

}  // namespace tyx::fio
