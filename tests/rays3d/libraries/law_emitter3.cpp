// A user cathode library emitter3 for the tests (not delivered), whose laws
// have closed forms in the values the program hands over, so that a test
// sees each input reach the law and the outputs come back:
// - law 1 (thermionic): the Child current density of the gap between the
//   segment centre (inputs 3-5) and the start point (inputs 6-8) at the
//   potential difference of input 11, J = (4 eps0 / 9) sqrt(2 |q| e / m)
//   |dV|^1.5 / d^2 with q and m from inputs 12 and 13, capped at |J0|
//   (input 15); the current is J times the area (input 9), signed with q.
// - law 2 (field emission): J = 1e-9 F^2 with F the normal field (input
//   11), times the area, signed with q; the emission scale (output 2) is
//   the potential at the start point (input 10).
// Units: mm, V, V/mm, mA/mm^2, mA; the 1000 turns A/m^2 with d in m into
// mA/mm^2 with d in mm.
#include <cmath>

#include "plugins/support/plugin_export.hpp"

TYX_PLUGIN_EXPORT int cmuser_cathode(double* input, double* output, char*) {
  const double q = input[11];
  const double sign = q < 0.0 ? -1.0 : 1.0;
  const double area = input[8];
  if (input[0] < 1.5) {
    const double eps0 = 8.8541878128e-12;  // F/m
    const double e = 1.602176634e-19;      // C
    const double m = input[12];
    const double K = 4.0 * eps0 / 9.0 * std::sqrt(2.0 * std::abs(q) * e / m) * 1000.0;
    const double dx = input[5] - input[2];
    const double dy = input[6] - input[3];
    const double dz = input[7] - input[4];
    const double d2 = dx * dx + dy * dy + dz * dz;
    double J = K * std::pow(std::abs(input[10]), 1.5) / d2;
    if (J > std::abs(input[14])) J = std::abs(input[14]);
    output[0] = sign * J * area;
  } else {
    const double F = input[10];
    output[0] = sign * 1.0e-9 * F * F * area;
    output[1] = input[9];
  }
  return 1;
}
