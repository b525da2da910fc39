// Formatted output: values laid out under a compiled format, as gfortran
// writes them.
//
// Numbers are converted with std::to_chars at the precision the field needs,
// which rounds the exact binary value correctly (ties of the exact decimal
// expansion to even), the same digits gfortran prints.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "common/format_program.hpp"

namespace tyx::fio {

namespace {

// Longest text a number field is built in; wider fields are filled with
// blanks on the left.
constexpr int kNumberText = 1600;
// Most digits after the point that a field may ask for.
constexpr int kMaxDecimals = 1000;

// The record being built at the end of `out`.
struct RecordWriter {
  std::string& out;
  std::size_t start;    // offset of the record in `out`
  std::size_t pos = 0;  // column (from 0) where the next character goes

  // Makes room at the current column and returns where to write `n`
  // characters. Columns skipped by X or T become blanks only when something is
  // written after them (a record does not end in the blanks of a trailing X).
  char* place(std::size_t n) {
    const std::size_t at = start + pos;
    if (out.size() < at + n) out.resize(at + n, ' ');
    pos += n;
    return out.data() + at;
  }
  void put(const char* text, std::size_t n) {
    if (n > 0) std::memcpy(place(n), text, n);
  }
  void fill(char c, std::size_t n) {
    if (n > 0) std::memset(place(n), c, n);
  }
  // Puts `text` right-justified in a field of `w` columns, or `w` asterisks
  // when it does not fit.
  void field(const char* text, int len, int w) {
    if (len < 0 || len > w) {
      fill('*', static_cast<std::size_t>(w));
      return;
    }
    char* p = place(static_cast<std::size_t>(w));
    std::memset(p, ' ', static_cast<std::size_t>(w - len));
    std::memcpy(p + (w - len), text, static_cast<std::size_t>(len));
  }
  void new_record() {
    out.push_back('\n');
    start = out.size();
    pos = 0;
  }
};

// Text of an infinity or NaN in a field of `w` columns, as gfortran writes
// it: "Infinity" when it fits, else "Inf"; "NaN". Returns -1 when not even
// the short form fits.
int non_finite(char* buf, double x, int w) {
  const char* text;
  if (std::isnan(x)) {
    text = "NaN";
  } else {
    const bool neg = std::signbit(x);
    const int room = neg ? w - 1 : w;
    text = room >= 8 ? (neg ? "-Infinity" : "Infinity") : (neg ? "-Inf" : "Inf");
    if (room < 3) return -1;
  }
  const int len = static_cast<int>(std::strlen(text));
  if (len > w) return -1;
  std::memcpy(buf, text, static_cast<std::size_t>(len));
  return len;
}

// The first `sig` significant decimal digits of ax > 0, correctly rounded, in
// digits[0..sig); returns the exponent X with ax ~ d1.d2d3... * 10^X.
int significant_digits(double ax, int sig, char* digits) {
  char tmp[kNumberText];
  auto r = std::to_chars(tmp, tmp + sizeof tmp, ax, std::chars_format::scientific, sig - 1);
  // The text is d[.ddd]e(+|-)XX.
  const char* p = tmp;
  int n = 0;
  while (p < r.ptr && *p != 'e') {
    if (*p != '.') digits[n++] = *p;
    ++p;
  }
  int expo = 0;
  std::from_chars(p + (p[1] == '+' ? 2 : 1), r.ptr, expo);
  return expo;
}

// |x| rounded to a multiple of 10^-places, as a digit string (no point) and
// the number of its digits before the decimal point. `places` may be
// negative (rounding to tens, hundreds, ...), which only a negative scale
// factor asks for; that rare case rounds the exact expansion by hand.
void fixed_digits(double ax, int places, std::string& digits, int& before_point) {
  static constexpr int kExact = 1080;  // a double's expansion has at most 1074 fraction digits
  char tmp[kNumberText];
  const int precision = places >= 0 ? places : kExact;
  auto r = std::to_chars(tmp, tmp + sizeof tmp, ax, std::chars_format::fixed, precision);
  digits.clear();
  before_point = -1;
  for (const char* p = tmp; p < r.ptr; ++p) {
    if (*p == '.') before_point = static_cast<int>(digits.size());
    else digits.push_back(*p);
  }
  if (before_point < 0) before_point = static_cast<int>(digits.size());
  if (places >= 0) return;
  // Round half to even at position `keep` of the exact expansion.
  const int keep = before_point + places;
  if (keep < 0) {
    digits.assign(static_cast<std::size_t>(before_point), '0');
    return;
  }
  bool round_up = false;
  const char first = digits[static_cast<std::size_t>(keep)];
  if (first > '5') {
    round_up = true;
  } else if (first == '5') {
    const bool more = digits.find_first_not_of('0', static_cast<std::size_t>(keep) + 1) != std::string::npos;
    const bool odd = keep > 0 && ((digits[static_cast<std::size_t>(keep) - 1] - '0') % 2 == 1);
    round_up = more || odd;
  }
  digits.resize(static_cast<std::size_t>(keep));
  if (round_up) {
    int i = keep - 1;
    while (i >= 0 && digits[static_cast<std::size_t>(i)] == '9') digits[static_cast<std::size_t>(i--)] = '0';
    if (i >= 0) {
      ++digits[static_cast<std::size_t>(i)];
    } else {
      digits.insert(digits.begin(), '1');
      ++before_point;
    }
  }
  digits.append(static_cast<std::size_t>(before_point - static_cast<int>(digits.size())), '0');
}

// Iw.m: returns the text length, or -1 when it does not fit.
int format_integer(char* buf, long long v, int w, int m, bool has_m) {
  const bool neg = v < 0;
  const unsigned long long mag = neg ? 0ULL - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
  char digits[24];
  int n = 0;
  if (!(has_m && m == 0 && mag == 0)) {
    n = static_cast<int>(std::to_chars(digits, digits + sizeof digits, mag).ptr - digits);
  }
  const int zeros = has_m && m > n ? m - n : 0;
  const int len = (neg ? 1 : 0) + zeros + n;
  if (len > w) return -1;
  char* p = buf;
  if (neg) *p++ = '-';
  std::memset(p, '0', static_cast<std::size_t>(zeros));
  p += zeros;
  std::memcpy(p, digits, static_cast<std::size_t>(n));
  return len;
}

// Fw.d with scale factor k (the value written is x * 10^k).
int format_fixed(char* buf, double x, int w, int d, int k, std::string& digits) {
  if (!std::isfinite(x)) return non_finite(buf, x, w);
  if (d > kMaxDecimals || d + k > kMaxDecimals || k > kMaxDecimals || w >= kNumberText - 2) return -1;
  const bool neg = std::signbit(x);
  int before = 0;
  fixed_digits(std::fabs(x), d + k, digits, before);
  const int point = before + k;  // digits before the point after scaling
  const int ndig = static_cast<int>(digits.size());
  int lead = 0;  // skip leading zeros of the integer part
  while (lead < point && lead < ndig && digits[static_cast<std::size_t>(lead)] == '0') ++lead;
  const int int_len = std::max(0, point - lead);
  bool zero_before_point = int_len == 0;  // the "0" of "0.50", optional when d > 0
  int len = (neg ? 1 : 0) + int_len + 1 + d + (zero_before_point ? 1 : 0);
  if (len > w && zero_before_point && d > 0) {
    zero_before_point = false;
    --len;
  }
  if (len > w) return -1;
  char* p = buf;
  if (neg) *p++ = '-';
  if (zero_before_point) *p++ = '0';
  for (int i = lead; i < point; ++i) *p++ = digits[static_cast<std::size_t>(i)];
  *p++ = '.';
  for (int j = 0; j < d; ++j) {
    const int idx = point + j;
    *p++ = idx < 0 || idx >= ndig ? '0' : digits[static_cast<std::size_t>(idx)];
  }
  return len;
}

// Ew.d[Ee] with scale factor k, or ESw.d[Ee] when `scientific`.
int format_exponent(char* buf, double x, int w, int d, int e, int k, bool scientific) {
  if (!std::isfinite(x)) return non_finite(buf, x, w);
  if (d > kMaxDecimals || w >= kNumberText - 2) return -1;
  int sig;
  if (scientific) {
    sig = d + 1;
  } else if (k <= 0) {
    sig = d + k;  // -d < k <= 0: "0." then -k zeros then d+k digits
  } else {
    if (k >= d + 2) return -1;
    sig = d + 1;  // k digits before the point, d-k+1 after
  }
  if (sig <= 0) return -1;
  const bool neg = std::signbit(x);
  const double ax = std::fabs(x);
  char digits[kNumberText];
  int expo = 0;
  if (ax == 0.0) {
    std::memset(digits, '0', static_cast<std::size_t>(sig));
  } else {
    const int X = significant_digits(ax, sig, digits);
    expo = scientific ? X : X + 1 - k;
  }
  char* p = buf;
  if (neg) *p++ = '-';
  char* optional_zero = nullptr;
  if (scientific) {
    *p++ = digits[0];
    *p++ = '.';
    std::memcpy(p, digits + 1, static_cast<std::size_t>(sig - 1));
    p += sig - 1;
  } else if (k <= 0) {
    optional_zero = p;
    *p++ = '0';
    *p++ = '.';
    std::memset(p, '0', static_cast<std::size_t>(-k));
    p += -k;
    std::memcpy(p, digits, static_cast<std::size_t>(sig));
    p += sig;
  } else {
    std::memcpy(p, digits, static_cast<std::size_t>(k));
    p += k;
    *p++ = '.';
    std::memcpy(p, digits + k, static_cast<std::size_t>(sig - k));
    p += sig - k;
  }
  const int ae = std::abs(expo);
  const char sign = expo < 0 ? '-' : '+';
  if (e > 0) {
    int limit = 1;
    for (int i = 0; i < e && limit <= 100000; ++i) limit *= 10;
    if (e <= 5 && ae >= limit) return -1;
    *p++ = 'E';
    *p++ = sign;
    char ed[16];
    const int n = static_cast<int>(std::to_chars(ed, ed + sizeof ed, ae).ptr - ed);
    for (int i = n; i < e; ++i) *p++ = '0';
    std::memcpy(p, ed, static_cast<std::size_t>(n));
    p += n;
  } else if (ae <= 99) {
    *p++ = 'E';
    *p++ = sign;
    *p++ = static_cast<char>('0' + ae / 10);
    *p++ = static_cast<char>('0' + ae % 10);
  } else if (ae <= 999) {
    *p++ = sign;  // three-digit exponents drop the letter: 0.100+121
    *p++ = static_cast<char>('0' + ae / 100);
    *p++ = static_cast<char>('0' + ae / 10 % 10);
    *p++ = static_cast<char>('0' + ae % 10);
  } else {
    return -1;
  }
  int len = static_cast<int>(p - buf);
  if (len > w && optional_zero != nullptr) {
    std::memmove(optional_zero, optional_zero + 1, static_cast<std::size_t>(p - optional_zero - 1));
    --len;
  }
  return len > w ? -1 : len;
}

// 10^k as gfortran's run time computes it: by repeated multiplication, and
// the reciprocal for k < 0.
double power_of_ten(int k) {
  double r = 1.0;
  for (int i = 0; i < (k >= 0 ? k : -k); ++i) r *= 10.0;
  return k >= 0 ? r : 1.0 / r;
}

// Digits before the point of the fixed form of Gw.d for |x| = m, or -1 when
// the exponent form is due. The fixed form with s digits before the point
// holds m in [10^(s-1) (1 - 0.5 10^-d), 10^s (1 - 0.5 10^-d)) for 0 <= s <= d.
// The bounds are computed in floating point, as gfortran does, so a value
// that lies a fraction of a unit in the last place below a bound (9.9995 with
// d = 4) is taken as reaching it.
int general_fixed_digits(double m, int d) {
  if (d == 0) return -1;
  if (m == 0.0) return 1;
  const double shrink = 1.0 - 0.5 * power_of_ten(-d);
  if (m < power_of_ten(-1) * shrink) return -1;
  int s = 0;
  while (s <= d && m >= power_of_ten(s) * shrink) ++s;
  return s <= d ? s : -1;
}

// Gw.d[Ee] of a real: the fixed form followed by blanks (4, or e+2) where
// the value suits it, else Ew.d[Ee]. The scale factor acts only in the
// exponent form. Writes the whole field of w columns into `buf` and returns
// w, or -1 for asterisks.
int format_general(char* buf, double x, int w, int d, int e, int k, std::string& digits) {
  if (!std::isfinite(x)) {
    const int len = non_finite(buf, x, w);
    if (len < 0) return -1;
    std::memmove(buf + (w - len), buf, static_cast<std::size_t>(len));
    std::memset(buf, ' ', static_cast<std::size_t>(w - len));
    return w;
  }
  if (d > kMaxDecimals || w >= kNumberText - 2) return -1;
  const int s = general_fixed_digits(std::fabs(x), d);
  char text[kNumberText];
  if (s >= 0) {
    const int blanks = std::min(e > 0 ? e + 2 : 4, w - 1);
    const int fw = w - blanks;
    const int len = format_fixed(text, x, fw, d - s, 0, digits);
    if (len < 0) return -1;
    std::memset(buf, ' ', static_cast<std::size_t>(w));
    std::memcpy(buf + (fw - len), text, static_cast<std::size_t>(len));
    return w;
  }
  const int len = format_exponent(text, x, w, d, e, k, false);
  if (len < 0) return -1;
  std::memset(buf, ' ', static_cast<std::size_t>(w - len));
  std::memcpy(buf + (w - len), text, static_cast<std::size_t>(len));
  return w;
}

struct ValueWriter {
  explicit ValueWriter(RecordWriter& r) : rec(r) {}
  RecordWriter& rec;
  std::string digits;  // work space of the fixed form, kept across values
  char buf[kNumberText];

  void number_field(int len, int w) { rec.field(buf, len, w); }
  void asterisks(int w) { rec.fill('*', static_cast<std::size_t>(w)); }

  void logical(bool v, int w) {
    rec.fill(' ', static_cast<std::size_t>(w - 1));
    const char c = v ? 'T' : 'F';
    rec.put(&c, 1);
  }
  void text(std::string_view s, int w, bool has_w) {
    if (!has_w) {
      rec.put(s.data(), s.size());
    } else if (s.size() >= static_cast<std::size_t>(w)) {
      rec.put(s.data(), static_cast<std::size_t>(w));
    } else {
      rec.fill(' ', static_cast<std::size_t>(w) - s.size());
      rec.put(s.data(), s.size());
    }
  }
  void real(const EditItem& it, double x, int scale) {
    const bool wide = it.w >= kNumberText - 2;
    switch (it.op) {
      case EditOp::F:
        number_field(wide ? -1 : format_fixed(buf, x, it.w, it.d, scale, digits), it.w);
        break;
      case EditOp::E:
      case EditOp::ES:
        number_field(wide ? -1 : format_exponent(buf, x, it.w, it.d, it.e, scale, it.op == EditOp::ES), it.w);
        break;
      default:  // G
        number_field(wide ? -1 : format_general(buf, x, it.w, it.d, it.e, scale, digits), it.w);
        break;
    }
  }

  // One value under one data edit descriptor. A value of the wrong kind for
  // its descriptor (a programming error) gives a field of asterisks; integers
  // are accepted by the real descriptors.
  void value(const EditItem& it, const OutValue& v, int scale) {
    const int w = it.w;
    switch (it.op) {
      case EditOp::I:
        if (const long long* i = std::get_if<long long>(&v)) {
          number_field(w >= kNumberText ? -1 : format_integer(buf, *i, w, it.d, it.has_m), w);
        } else {
          asterisks(w);
        }
        break;
      case EditOp::F:
      case EditOp::E:
      case EditOp::ES:
        if (const double* x = std::get_if<double>(&v)) real(it, *x, scale);
        else if (const long long* i = std::get_if<long long>(&v)) real(it, static_cast<double>(*i), scale);
        else asterisks(w);
        break;
      case EditOp::G:
        if (const double* x = std::get_if<double>(&v)) real(it, *x, scale);
        else if (const long long* i = std::get_if<long long>(&v))
          number_field(w >= kNumberText ? -1 : format_integer(buf, *i, w, 0, false), w);
        else if (const bool* b = std::get_if<bool>(&v)) logical(*b, w);
        else text(std::get<std::string_view>(v), w, true);
        break;
      case EditOp::L:
        if (const bool* b = std::get_if<bool>(&v)) logical(*b, w);
        else asterisks(w);
        break;
      case EditOp::A:
        if (const std::string_view* s = std::get_if<std::string_view>(&v)) text(*s, w, it.has_w);
        else asterisks(it.has_w ? w : 1);
        break;
      default:
        break;
    }
  }
};

}  // namespace

void write_append(const Format& format, std::span<const OutValue> values, std::string& out) {
  const Format::Impl& f = format.impl();
  RecordWriter rec{out, out.size()};
  ValueWriter writer(rec);
  const std::size_t n_items = f.items.size();
  std::size_t next_value = 0;
  int scale = 0;
  int counts[kMaxGroupDepth + 1];
  int depth = 0;
  std::size_t i = 0;
  for (;;) {
    if (i == n_items) {
      // Format reversion: values are left, so a new record starts and the
      // format resumes at its last top-level group.
      if (next_value >= values.size() || !f.reversion_has_data) return;
      rec.new_record();
      i = static_cast<std::size_t>(f.reversion);
      depth = 0;
      continue;
    }
    const EditItem& it = f.items[i];
    switch (it.op) {
      case EditOp::group_begin:
        counts[depth++] = it.repeat;
        ++i;
        break;
      case EditOp::group_end:
        if (--counts[depth - 1] > 0) {
          i = static_cast<std::size_t>(it.n) + 1;
        } else {
          --depth;
          ++i;
        }
        break;
      case EditOp::slash:
        for (int r = 0; r < it.repeat; ++r) rec.new_record();
        ++i;
        break;
      case EditOp::colon:
        if (next_value >= values.size()) return;
        ++i;
        break;
      case EditOp::literal:
        rec.put(f.literals.data() + it.text_begin, static_cast<std::size_t>(it.text_size));
        ++i;
        break;
      case EditOp::scale:
        scale = it.n;
        ++i;
        break;
      case EditOp::X:
      case EditOp::TR:
        rec.pos += static_cast<std::size_t>(it.n);
        ++i;
        break;
      case EditOp::TL:
        rec.pos = rec.pos > static_cast<std::size_t>(it.n) ? rec.pos - static_cast<std::size_t>(it.n) : 0;
        ++i;
        break;
      case EditOp::T:
        rec.pos = static_cast<std::size_t>(it.n - 1);
        ++i;
        break;
      default:  // data edit descriptors
        for (int r = 0; r < it.repeat; ++r) {
          if (next_value >= values.size()) return;
          writer.value(it, values[next_value++], scale);
        }
        ++i;
        break;
    }
  }
}

std::string write(const Format& format, const OutList& values) {
  std::string out;
  write_append(format, values.items(), out);
  return out;
}

std::vector<std::string> write_records(const Format& format, const OutList& values) {
  const std::string text = write(format, values);
  std::vector<std::string> records;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find('\n', start);
    if (end == std::string::npos) {
      records.emplace_back(text, start);
      return records;
    }
    records.emplace_back(text, start, end - start);
    start = end + 1;
  }
}

}  // namespace tyx::fio
