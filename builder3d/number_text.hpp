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

// The "%.{p}lg" text of `value` with the fewest digits p, from `precision`
// up to 17, that reads back as `value` itself: the usual text wherever it
// is exact, and the digits a value was given with where it is not, since
// the run reads the file the builder writes.
std::string lg_exact(double value, int precision);

// The `lg_exact` text of `value` in at most `width` characters: as it
// stands, else with a short exponent ("1e-7" for "1e-07"), else without the
// zero before its point (".125" for "0.125"). Empty when none fits: the
// value cannot keep its digits there.
std::string lg_exact_within(double value, int precision, std::size_t width);

// Likewise the "%.{d}E" text with the fewest decimals d, from `decimals` up
// to 16, that reads back as `value`.
std::string exponent_exact(double value, int decimals);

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
