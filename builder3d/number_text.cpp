/*
 * Turns doubles into text for files whose fields have fixed widths. One conversion by
 * std::to_chars underlies the general-form functions, which repeat it with more digits until the
 * text reads back as the same double, or with fewer until it fits. No state is kept between calls.
 */
#include "builder3d/number_text.hpp"

#include <array>
#include <charconv>
#include <cstdio>
#include <cstdlib>

namespace tyx::builder3d {

void append_lg(std::string& out, double value, int precision) {
  // std::to_chars in the general form with a precision writes exactly what
  // printf "%.{precision}g" writes in the "C" locale.
  std::array<char, 40> buffer{};
  // With up to 17 digits the text takes at most 24 characters, as in -1.2345678901234567e-100,
  // which the buffer holds.
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                    std::chars_format::general, precision);
  out.append(buffer.data(), result.ptr);
}

std::string lg(double value, int precision) {
  std::string text;
  append_lg(text, value, precision);
  return text;
}

namespace {

// The comparison is exact, so a NaN never matches and the searches run to their last digit count.
bool reads_back_as(const std::string& text, double value) { return std::strtod(text.c_str(), nullptr) == value; }

}  // namespace

std::string lg_exact(double value, int precision) {
  std::string text = lg(value, precision);
  // Seventeen significant digits identify any finite double. 1234567 at precision 6 gives
  // 1.23457e+06, which reads back as 1234570, so 7 digits are tried and give 1234567.
  for (int p = precision + 1; p <= 17 && !reads_back_as(text, value); ++p) text = lg(value, p);
  return text;
}

std::string exponent_exact(double value, int decimals) {
  std::array<char, 48> buffer{};
  std::string text;
  for (int d = decimals; d <= 16; ++d) {
    std::snprintf(buffer.data(), buffer.size(), "%.*E", d, value);
    text = buffer.data();
    if (reads_back_as(text, value)) break;
  }
  return text;
}

namespace {

// The exponent written without its "+" and leading zeros ("1e-05" as
// "1e-5"), a form every reader of the file takes.
std::string short_exponent(std::string text) {
  const std::size_t e = text.find('e');
  if (e == std::string::npos) return text;
  std::size_t digits = e + 1;
  if (digits < text.size() && text[digits] == '+') {
    text.erase(digits, 1);
  } else if (digits < text.size() && text[digits] == '-') {
    ++digits;
  }
  while (digits + 1 < text.size() && text[digits] == '0') text.erase(digits, 1);
  return text;
}

}  // namespace

std::string lg_exact_within(double value, int precision, std::size_t width) {
  std::string text = lg_exact(value, precision);
  if (text.size() <= width) return text;
  text = short_exponent(text);
  if (text.size() <= width) return text;
  const bool negative = text.compare(0, 1, "-") == 0;
  // The zero may follow a minus sign: -0.125 becomes -.125.
  if (text.compare(negative ? 1 : 0, 2, "0.") == 0) text.erase(negative ? 1 : 0, 1);
  return text.size() <= width ? text : std::string();
}

std::string lg_within(double value, int precision, std::size_t width) {
  std::string text = lg(value, precision);
  // Fewer digits can lengthen the text: for width 4, 12345.678 goes from 12345.7 through 1.235e+04
  // to 1e+04, then 1e4 below. A text still too wide is returned as it is.
  for (int p = precision - 1; p >= 1 && text.size() > width; --p) text = lg(value, p);
  if (text.size() > width) text = short_exponent(text);
  return text;
}

std::string lg_list_within(std::span<const double> values, int precision, std::size_t width) {
  std::string text;
  for (int p = precision; p >= 1; --p) {
    text.clear();
    for (std::size_t k = 0; k < values.size(); ++k) {
      if (k > 0) text.push_back(' ');
      append_lg(text, values[k], p);
    }
    // If even one digit is too wide, the one-digit text is returned.
    if (text.size() <= width) break;
  }
  return text;
}

std::string left_justified(std::string_view text, std::size_t width) {
  std::string padded(text);
  // Longer text is not cut.
  if (padded.size() < width) padded.resize(width, ' ');
  return padded;
}

}  // namespace tyx::builder3d
