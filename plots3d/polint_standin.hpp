// STAND-IN for the ray tracer's polynomial interpolation `POLINT`, which the
// final projection view uses to smooth the redrawn rays and to place their
// time markers. The tracer's own routine replaces it when the ray tracer is
// built; this one follows the same steps.
#pragma once

namespace tyx::standin {

// The value y at x of the polynomial through the n points (xa(i), ya(i))
// (n at most 20), by Neville's scheme, with the error estimate dy. Of two
// abscissae closer than 1e-6 of the span, the first is dropped (at the first
// such place only); with one point left y is its value and dy is unchanged.
void POLINT(const double* xa, const double* ya, int n, double x, double& y, double& dy);

}  // namespace tyx::standin
