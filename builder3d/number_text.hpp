// Numbers written as the patterns of formatted printing write them, fast
// enough for files of a hundred thousand ray lines, and fitted into the
// columns that the solver reads.
//
// `lg(v, p)` is the text of printf "%.{p}lg" ("%lg" is p = 6, "%.8lg" p = 8):
// the shorter of the fixed and exponent forms with at most p significant
// digits, trailing zeros removed. The `_within` forms lower the number of
// digits, one at a time, until the text fits a field of a given width, for
// the lines whose letters or numbers the solver takes from fixed columns; a
// value that fits keeps all its digits.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace tyx::builder3d {

// Appends the text of printf "%.{precision}lg" of `value`.
void append_lg(std::string& out, double value, int precision);

std::string lg(double value, int precision = 6);

// The "%.{precision}lg" text of `value` with as many of its `precision`
// digits as fit in `width` characters (at least one digit; with one digit,
// the exponent without its "+" and leading zeros if need be).
std::string lg_within(double value, int precision, std::size_t width);

// The values joined by single blanks, each with `precision` digits, or with
// fewer digits (the same number for all) when the whole would be wider than
// `width` characters.
std::string lg_list_within(std::span<const double> values, int precision, std::size_t width);

// `text` padded with blanks on the right to `width` characters (as "%-ws").
std::string left_justified(std::string_view text, std::size_t width);

}  // namespace tyx::builder3d
