// log1p, log and atan2 written for vector loops: no branches, no table look-ups
// and no calls, only arithmetic, selections and bit operations on the
// number's representation, so that a `#pragma omp simd` loop over them
// vectorises, and every lane, whatever the vector width, does the same
// operations (the library is compiled without fused multiply-adds) and
// gives the same value as the scalar call.
//
// Accuracy, measured over their ranges by tests/fields3d/lane_math_test.cpp:
// lane_log1p within 1 ulp of the C library's log1p (0.77 ulp from the long
// double value), lane_log within 1 ulp of its log, lane_atan2 within 1 ulp
// of its atan2 (1.18 ulp from the long double value; the test allows 2).
//
// Domain: finite arguments; lane_log1p for x > -1, lane_log for normal
// x > 0, lane_atan2 for any finite y, x (with atan2's values at the signed
// zeros). Infinities and NaN are not treated.
#pragma once

#include <bit>
#include <cstdint>

namespace tyx::lane_math {

namespace detail {

// A double as the sum hi + lo of two doubles, exactly, at compile time.
struct Split {
  double hi;
  double lo;
};
constexpr Split two_sum(double a, double b) {
  const double s = a + b;
  const double bb = s - a;
  return {s, (a - (s - bb)) + (b - bb)};
}
// off + sign * base, both given as hi + lo, as a pair hi + lo.
constexpr Split combine(Split off, double sign, Split base) {
  const Split s = two_sum(off.hi, sign * base.hi);
  return two_sum(s.hi, s.lo + (off.lo + sign * base.lo));
}

inline constexpr Split atan_half{4.63647609000806093515e-01, 2.26987774529616870924e-17};
inline constexpr Split atan_one{7.85398163397448278999e-01, 3.06161699786838301793e-17};
inline constexpr Split half_pi{1.57079632679489655800e+00, 6.12323399573676603587e-17};
inline constexpr Split pi{3.14159265358979311600e+00, 1.22464679914735320717e-16};
inline constexpr Split zero{0.0, 0.0};

// The angle off + sign * base for the three bases (0, atan 1/2, atan 1) of
// the reduced argument and the four placements of the angle in [0, pi]:
// ay <= ax and x >= 0 (a), ay > ax and x >= 0 (pi/2 - a), ay > ax and
// x < 0 (pi/2 + a), ay <= ax and x < 0 (pi - a).
struct Placement {
  Split off;
  double sign;
};
inline constexpr Placement placement[4] = {{zero, 1.0}, {half_pi, -1.0}, {half_pi, 1.0}, {pi, -1.0}};
inline constexpr Split base[3] = {zero, atan_half, atan_one};
constexpr Split angle(int place, int b) {
  return combine(placement[place].off, placement[place].sign, base[b]);
}

}  // namespace detail

namespace detail {

// The exponent k and the reduced f = m - 1 of u = 2^k m, m in
// [sqrt(2)/2, sqrt(2)), and whether k = 0.
struct LogReduction {
  double dk;
  double f;
  bool unscaled;
};
[[gnu::always_inline]] inline LogReduction log_reduction(double u) {
  // Shift the exponent field so that m in [sqrt(2)/2, sqrt(2)) maps to
  // exponent 0: 0x3fe6a09e667f3bcd is sqrt(2)/2.
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(u) + (0x3ff0000000000000ULL - 0x3fe6a09e667f3bcdULL);
  const std::uint64_t e = bits >> 52;  // k + 1023
  const std::uint64_t mbits = (bits & 0x000fffffffffffffULL) + 0x3fe6a09e667f3bcdULL;
  // k as a double without an integer conversion: 2^52 + (k + 1023) read as
  // a double, less 2^52 + 1023.
  const double dk = std::bit_cast<double>(e | 0x4330000000000000ULL) - (4503599627370496.0 + 1023.0);
  return {dk, std::bit_cast<double>(mbits) - 1.0, e == 1023};
}

// k ln 2 + log(1 + f) + corr, |f| < sqrt(2) - 1: log(1 + f) = f - f^2/2 +
// s (f^2/2 + R(s^2)), s = f / (2 + f); k ln 2 is added in two parts.
[[gnu::always_inline]] inline double log_kernel(double dk, double f, double corr) {
  constexpr double ln2_hi = 6.93147180369123816490e-01;
  constexpr double ln2_lo = 1.90821492927058770002e-10;
  constexpr double Lg1 = 6.666666666666735130e-01;
  constexpr double Lg2 = 3.999999999940941908e-01;
  constexpr double Lg3 = 2.857142874366239149e-01;
  constexpr double Lg4 = 2.222219843214978396e-01;
  constexpr double Lg5 = 1.818357216161805012e-01;
  constexpr double Lg6 = 1.531383769920937332e-01;
  constexpr double Lg7 = 1.479819860511658591e-01;
  const double hfsq = 0.5 * f * f;
  const double s = f / (2.0 + f);
  const double z = s * s;
  const double w = z * z;
  const double t1 = w * (Lg2 + w * (Lg4 + w * Lg6));
  const double t2 = z * (Lg1 + w * (Lg3 + w * (Lg5 + w * Lg7)));
  const double R = t2 + t1;
  return s * (hfsq + R) + (dk * ln2_lo + corr) - hfsq + f + dk * ln2_hi;
}

}  // namespace detail

// log(1 + x) for finite x > -1. 1 + x = 2^k m with m in [sqrt(2)/2,
// sqrt(2)), f = m - 1, and log(1 + f) = f - f^2/2 + s (f^2/2 + R(s^2)),
// s = f / (2 + f), with the rounding of 1 + x put back as the correction
// c / (1 + x); k ln 2 is added in two parts. Where 1 + x itself lies in
// [sqrt(2)/2, sqrt(2)), f is x exactly.
[[gnu::always_inline]] inline double lane_log1p(double x) {
  const double u = 1.0 + x;
  const detail::LogReduction r = detail::log_reduction(u);
  // The rounding of u: log(1 + x) - log(u) ~ (x - (u - 1)) / u, formed
  // without cancellation on either side of k = 2.
  const double c = (r.dk >= 2.0 ? 1.0 - (u - x) : x - (u - 1.0)) / u;
  const double f = r.unscaled ? x : r.f;
  const double corr = r.unscaled ? 0.0 : c;
  return detail::log_kernel(r.dk, f, corr);
}

// log(x) for finite x > 0 of normal size (at least 2^-1022): x = 2^k m
// as for lane_log1p, with nothing to put back.
[[gnu::always_inline]] inline double lane_log(double x) {
  const detail::LogReduction r = detail::log_reduction(x);
  return detail::log_kernel(r.dk, r.f, 0.0);
}

// atan2(y, x) for finite y, x. With t = min(|x|, |y|) / max(|x|, |y|) in
// [0, 1], atan t = b + atan t', b and t' by the range of t: below 7/16
// b = 0, t' = t; below 11/16 b = atan 1/2, t' = (2t - 1)/(2 + t); else
// b = atan 1, t' = (t - 1)/(t + 1), each t' formed from |x| and |y| with
// exact differences. atan t' = t' - t' P(t'^2), |t'| < 7/16. The angle is
// placed in [0, pi] by the octant, its constant part (off + sign b) taken as
// a pair of doubles, and given the sign of y.
[[gnu::always_inline]] inline double lane_atan2(double y, double x) {
  constexpr double aT0 = 3.33333333333329318027e-01;
  constexpr double aT1 = -1.99999999998764832476e-01;
  constexpr double aT2 = 1.42857142725034663711e-01;
  constexpr double aT3 = -1.11111104054623557880e-01;
  constexpr double aT4 = 9.09088713343650656196e-02;
  constexpr double aT5 = -7.69187620504482999495e-02;
  constexpr double aT6 = 6.66107313738753120669e-02;
  constexpr double aT7 = -5.83357013379057348645e-02;
  constexpr double aT8 = 4.97687799461593236017e-02;
  constexpr double aT9 = -3.65315727442169155270e-02;
  constexpr double aT10 = 1.62858201153657823623e-02;
  const std::uint64_t sign_y = std::bit_cast<std::uint64_t>(y) & 0x8000000000000000ULL;
  const bool x_negative = std::bit_cast<std::int64_t>(x) < 0;
  const double ax = std::bit_cast<double>(std::bit_cast<std::uint64_t>(x) & 0x7fffffffffffffffULL);
  const double ay = std::bit_cast<double>(std::bit_cast<std::uint64_t>(y) & 0x7fffffffffffffffULL);
  const bool steep = ay > ax;
  const double num = steep ? ax : ay;
  const double den = steep ? ay : ax;
  // The ranges of t = num / den, tested without dividing (t = 0 at the
  // origin).
  const bool upper = (den > 0.0) & (16.0 * num >= 11.0 * den);
  const bool middle = (den > 0.0) & (!upper) & (16.0 * num >= 7.0 * den);
  const double tn = upper ? num - den : middle ? 2.0 * num - den : num;
  const double td0 = upper ? num + den : middle ? 2.0 * den + num : den;
  const double td = td0 > 0.0 ? td0 : 1.0;  // atan2(0, 0): t' = 0
  const double t = tn / td;
  const double z = t * t;
  const double w = z * z;
  const double s1 = z * (aT0 + w * (aT2 + w * (aT4 + w * (aT6 + w * (aT8 + w * aT10)))));
  const double s2 = w * (aT1 + w * (aT3 + w * (aT5 + w * (aT7 + w * aT9))));
  // The constant part of the angle, selected from the twelve pairs.
  const auto by_range = [&](double v0, double v1, double v2) { return upper ? v2 : middle ? v1 : v0; };
  constexpr auto A = [](int p, int r) { return detail::angle(p, r); };
  const double h0 = by_range(A(0, 0).hi, A(0, 1).hi, A(0, 2).hi);
  const double h1 = by_range(A(1, 0).hi, A(1, 1).hi, A(1, 2).hi);
  const double h2 = by_range(A(2, 0).hi, A(2, 1).hi, A(2, 2).hi);
  const double h3 = by_range(A(3, 0).hi, A(3, 1).hi, A(3, 2).hi);
  const double o0 = by_range(A(0, 0).lo, A(0, 1).lo, A(0, 2).lo);
  const double o1 = by_range(A(1, 0).lo, A(1, 1).lo, A(1, 2).lo);
  const double o2 = by_range(A(2, 0).lo, A(2, 1).lo, A(2, 2).lo);
  const double o3 = by_range(A(3, 0).lo, A(3, 1).lo, A(3, 2).lo);
  const double chi = steep ? (x_negative ? h2 : h1) : (x_negative ? h3 : h0);
  const double clo = steep ? (x_negative ? o2 : o1) : (x_negative ? o3 : o0);
  const double sign = steep != x_negative ? -1.0 : 1.0;  // placements 1 and 3
  const double angle = chi + (clo + sign * (t - t * (s1 + s2)));
  return std::bit_cast<double>(std::bit_cast<std::uint64_t>(angle) | sign_y);
}

}  // namespace tyx::lane_math
