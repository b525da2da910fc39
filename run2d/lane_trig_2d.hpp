// sin and cos written for vector loops, as fields3d/lane_math.hpp writes
// log and atan2: no branches, no tables and no calls, only arithmetic,
// selections and bit operations, so that a `#pragma omp simd` loop over
// them vectorises and every lane, at any vector width, does the same
// operations (run2d is compiled without fused multiply-adds) and gives the
// same value as the scalar call.
//
// The argument is reduced by the nearest multiple n of pi/2 in three parts
// (33 + 33 + 53 bits of pi/2, exact products for |n| < 2^20), which leaves
// r + rr, |r| <= pi/4 (a little more at the rounding of n); sin and cos of
// r + rr are the minimax polynomials of the classic fdlibm kernels, and n
// mod 4 places them.
//
// Accuracy, measured by tests/run2d/space_charge_band_lanes_2d_test.cpp
// (LaneTrig2d): within 1 ulp of the C library's sin and cos over the band
// quadratures' azimuths (0 to pi) and over |x| < 1e5.
//
// Domain: finite |x| < 2^19 pi/2 (about 8e5). Larger arguments, infinities
// and NaN are not treated.
#pragma once

#include <bit>
#include <cstdint>

namespace tyx::run2d::lane_trig {

namespace detail {

// sin(x + y), |x + y| <= about pi/4, y the tail of the reduced argument.
[[gnu::always_inline]] inline double sin_kernel(double x, double y) {
  constexpr double S1 = -1.66666666666666324348e-01;
  constexpr double S2 = 8.33333333332248946124e-03;
  constexpr double S3 = -1.98412698298579493134e-04;
  constexpr double S4 = 2.75573137070700676789e-06;
  constexpr double S5 = -2.50507602534068634195e-08;
  constexpr double S6 = 1.58969099521155010221e-10;
  const double z = x * x;
  const double w = z * z;
  const double r = S2 + z * (S3 + z * S4) + z * w * (S5 + z * S6);
  const double v = z * x;
  return x - ((z * (0.5 * y - v * r) - y) - v * S1);
}

// cos(x + y), |x + y| <= about pi/4.
[[gnu::always_inline]] inline double cos_kernel(double x, double y) {
  constexpr double C1 = 4.16666666666666019037e-02;
  constexpr double C2 = -1.38888888888741095749e-03;
  constexpr double C3 = 2.48015872894767294178e-05;
  constexpr double C4 = -2.75573143513906633035e-07;
  constexpr double C5 = 2.08757232129817482790e-09;
  constexpr double C6 = -1.13596475577881948265e-11;
  const double z = x * x;
  const double w = z * z;
  const double r = z * (C1 + z * (C2 + z * C3)) + w * w * (C4 + z * (C5 + z * C6));
  const double hz = 0.5 * z;
  const double one_minus = 1.0 - hz;
  return one_minus + (((1.0 - one_minus) - hz) + (z * r - x * y));
}

}  // namespace detail

// s = sin(x), c = cos(x) for finite |x| < 2^19 pi/2.
[[gnu::always_inline]] inline void lane_sincos(double x, double& s, double& c) {
  constexpr double inv_pio2 = 6.36619772367581382433e-01;
  constexpr double pio2_1 = 1.57079632673412561417e+00;   // first 33 bits of pi/2
  constexpr double pio2_2 = 6.07710050630396597660e-11;   // next 33 bits
  constexpr double pio2_2t = 2.02226624879595063154e-21;  // pi/2 - pio2_1 - pio2_2
  // Round x 2/pi to the nearest integer: 1.5 2^52 moves it into the units'
  // place; the low bits of the sum are n.
  constexpr double to_int = 6755399441055744.0;
  const double shifted = x * inv_pio2 + to_int;
  const std::uint64_t n = std::bit_cast<std::uint64_t>(shifted);
  const double fn = shifted - to_int;
  // r = x - fn pi/2 in two steps of 33-bit parts (each product exact), the
  // second step's rounding carried into the tail rr.
  const double t = x - fn * pio2_1;
  const double w1 = fn * pio2_2;
  const double r1 = t - w1;
  const double w2 = fn * pio2_2t - ((t - r1) - w1);
  const double r = r1 - w2;
  const double rr = (r1 - r) - w2;
  const double sr = detail::sin_kernel(r, rr);
  const double cr = detail::cos_kernel(r, rr);
  // n mod 4: sin is sr, cr, -sr, -cr; cos is cr, -sr, -cr, sr.
  const bool odd = (n & 1U) != 0;
  const std::uint64_t sin_sign = (n & 2U) << 62;
  const std::uint64_t cos_sign = ((n + 1U) & 2U) << 62;
  const double s0 = odd ? cr : sr;
  const double c0 = odd ? sr : cr;
  s = std::bit_cast<double>(std::bit_cast<std::uint64_t>(s0) ^ sin_sign);
  c = std::bit_cast<double>(std::bit_cast<std::uint64_t>(c0) ^ cos_sign);
}

}  // namespace tyx::run2d::lane_trig
