// Reading back the side files that a run wrote and a later run reuses (the
// binary file, the Inverse matrix, Ray coordinates with its saved space
// charge). The program wrote them, but they may since have been cut short,
// damaged, or written by another build, so every value is read as
// untrusted: a real must be a finite number within the range its field can
// hold, and a whole number (stored with 0.1 added, or subtracted when
// negative, and read back by truncation toward zero) must lie within its
// range before it is converted. A value that fails is a fault of the file,
// which the caller handles as it handles a file cut short; no such value is
// ever converted to an integer out of range, used as an index, or carried
// into a result.
#pragma once

#include <cmath>
#include <functional>
#include <limits>
#include <utility>

namespace tyx {

// The largest magnitude of a real of a side file whose field has no range
// of its own. Every such real the program writes (lengths in mm, areas and
// moments of segments, charges, potentials, velocities, the markers of Ray
// coordinates near 1e10) lies far within it, and the product of three of
// them is still a finite number.
inline constexpr double largest_side_file_real = 1.0e30;

// Any finite number: fields whose values the program forms and then only
// sums, such as the factors of the charge matrix.
inline constexpr double any_finite_real = std::numeric_limits<double>::max();

// Whether `x` is a number of magnitude at most `largest` (a NaN is not).
constexpr bool real_within(double x, double largest = largest_side_file_real) {
  return x >= -largest && x <= largest;
}

// Whether `x` stores a whole number (its integer part, toward zero) from
// `low` to `high`; a NaN, an infinity or a number beyond the range is not,
// and is never converted.
inline bool whole_between(double x, long long low, long long high) {
  if (!std::isfinite(x)) return false;
  const double t = std::trunc(x);
  return t >= static_cast<double>(low) && t <= static_cast<double>(high);
}

// The values of one side file, one after the other from a source that
// reads the next real (false when there is none: the file ends, a read
// fails). Every read answers false on a fault of the file.
class UntrustedReals {
 public:
  using Source = std::function<bool(double&)>;

  explicit UntrustedReals(Source next) : next_(std::move(next)) {}

  // A real of magnitude at most `largest`.
  bool real(double& value, double largest = largest_side_file_real) {
    double x = 0.0;
    if (!next_(x) || !real_within(x, largest)) return false;
    value = x;
    return true;
  }

  // A whole number from `low` to `high`.
  bool whole(long long low, long long high, int& n) {
    double x = 0.0;
    if (!next_(x) || !whole_between(x, low, high)) return false;
    n = static_cast<int>(std::trunc(x));
    return true;
  }

 private:
  Source next_;
};

}  // namespace tyx
