// Complete elliptic integrals of the ring kernels of tyx2d, as functions of
// the complementary parameter m1 = 1 - m (0 < m1 <= 1) and its natural
// logarithm lambda = ln m1, which the caller supplies (one logarithm serves
// K, E and the caller's own logarithmic terms at the same point).
//
// K and E are tyx3d's `ELLIP1`, `ELLIP2` (fields3d/magnetic_elements.hpp);
// `ELLIPG2` and `ELLIPG3` are the two auxiliary functions of the same form
// that the space-charge ring potentials use. All are polynomials in m1 with
// a term linear in lambda, without branches.
//
// `ring_log` is the logarithm that the ring kernels hand them: written for
// vector loops (no branches, no calls), so that the sums over many
// segments may take it in vector lanes and every lane, at any vector width,
// gives the value of the scalar call.
#pragma once

#include "fields3d/lane_math.hpp"
#include "fields3d/magnetic_elements.hpp"

namespace tyx::fields2d {

using tyx::ELLIP1;
using tyx::ELLIP2;

// ln x for a normal x > 0 (the ring kernels' m1 in [1e-10, 1] and their
// distance ratios): tyx3d's lane_log, within 1 ulp of the C library's log.
[[gnu::always_inline]] inline double ring_log(double x) { return lane_math::lane_log(x); }

// Tends to 0.5 as m1 tends to 0; 0.9072522 at m1 = 1.
inline double ELLIPG2(double m1, double lambda) {
  return (0.5 + m1 * (0.2333201 + m1 * 0.1739321)) - m1 * (0.1213478 + m1 * 0.0577458) * lambda;
}

// Tends to 0 as m1 tends to 0; 0.7602779 at m1 = 1.
inline double ELLIPG3(double m1, double lambda) {
  return m1 * (0.3546679 + m1 * 0.40561) - m1 * (0.1213478 + m1 * 0.1154916) * lambda;
}

}  // namespace tyx::fields2d
