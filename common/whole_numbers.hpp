// Whole numbers kept in tables of 8-byte reals (type codes, voltage numbers,
// rows, colours, counts) carry a small fraction (+0.1, or +0.01) so that no
// rounding error of a text form can change them; they are read back by
// truncation toward zero, never by rounding.
#pragma once

namespace tyx {

// The whole number stored in `x` (truncation toward zero).
constexpr int whole(double x) { return static_cast<int>(x); }

// A whole number as stored in a table: n + 0.1, or n - 0.1 when n is negative
// (a dielectric interface's voltage numbers are stored as -1.1 and -2.1).
constexpr double stored(int n) { return static_cast<double>(n) + (n < 0 ? -0.1 : 0.1); }

// A subdivision count or colour as stored: n + 0.01.
constexpr double stored_count(int n) { return static_cast<double>(n) + 0.01; }

}  // namespace tyx
