// The dimensionless Langmuir solution of a space-charge-limited planar diode
// whose particles leave the cathode with Maxwellian velocities.
//
// eta is the potential below the potential minimum in units of kT, signed:
// negative on the cathode side of the minimum (where the distance xi from
// the minimum is negative), positive on the anode side; eta = xi = 0 at the
// minimum. `XI_ETA` gives xi(eta) from the 68 tabulated rows (five-point
// interpolation about a centre row) and, beyond the rows, from the
// asymptotic forms `XI_APPROX1` (eta below -2.99; xi tends to -2.55389 as
// eta goes to minus infinity) and `XI_APPROX2` (eta from 8.0 on). `ETA_XI`
// is its inverse and `DEL_ETA_XI` the second derivative d^2|eta|/d xi^2 of
// that same curve.
//
// Edges: `XI_ETA` is continuous everywhere. Where two interpolating
// polynomials, or a polynomial and an asymptotic form, meet, the curve is
// blended smoothly over a short window, so that xi(eta) has no jumps and
// `ETA_XI` has an inverse for every xi above -2.55389; an xi below -2.5538
// (a minimum more than 19 kT deep) is taken as -2.5538. The package has
// three orderly stops, each ending the run through `STOP_MESSAGE2`: an xi
// that is not a number ("eta_xi function fails, xi = "), and the range
// checks of the two asymptotic forms ("eta.gt.-2.5", "eta.lt.7.5"), which
// `XI_ETA` never violates. The functions keep no state.
#pragma once

#include <span>

#include "common/session.hpp"

namespace tyx {

// The table and the session the package works with. The rows are ordered
// by increasing eta (and xi); the programs load them at every run.
struct LangmuirPackage {
  static constexpr int row_count = 68;

  Session& session;
  std::span<const double, row_count> eta_rows;  // signed eta
  std::span<const double, row_count> xi_rows;
};

// Neville's interpolation through the n (at most 5) points (xa, ya), whose
// abscissae must be distinct: y the value at x, dy the last correction (an
// error estimate).
void POLINT2(std::span<const double> xa, std::span<const double> ya, int n, double x, double& y,
             double& dy);

// xi far on the cathode side (eta <= -2.5).
double XI_APPROX1(const LangmuirPackage& package, double eta);
// xi far on the anode side (eta >= 7.5).
double XI_APPROX2(const LangmuirPackage& package, double eta);
// xi(eta).
double XI_ETA(const LangmuirPackage& package, double eta);
// Signed eta(xi), the inverse of XI_ETA to 1e-7 (|xi| + 0.1) in xi.
double ETA_XI(const LangmuirPackage& package, double xi);
// d^2 |eta| / d xi^2 at xi.
double DEL_ETA_XI(const LangmuirPackage& package, double xi);

}  // namespace tyx
