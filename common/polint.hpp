// Polynomial interpolation by Neville's scheme, for the ray tracer's
// crossing points and intermediate step points and for the plots' redrawn
// rays and time markers (both programs use it).
//
// Edges: of two abscissae closer than 1e-6 of the span (first to last
// node), the first is dropped, at the first such place only (and the node
// after it too when it is again that close to the next); with one node left
// the value is that node's and the error estimate is left as it was. At most
// 20 nodes are used.
#pragma once

namespace tyx {

// The value y at x of the polynomial through the n points (xa(i), ya(i)),
// with the error estimate dy (the last correction of the scheme).
void POLINT(const double* xa, const double* ya, int n, double x, double& y, double& dy);

}  // namespace tyx
