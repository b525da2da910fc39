// A user scattering library deflex2 for the tests (not delivered): a foil in
// the plane z = 0 that every crossing ray passes, moved back onto the foil
// (r and the time interpolated linearly over the step, as the example's foil
// does) and left with half its kinetic energy: its r and z velocities are
// multiplied by 1/sqrt(2), keeping their direction. The current, charge and
// mass stay.
#include <cmath>

#include "plugins/support/plugin_export.hpp"

TYX_PLUGIN_EXPORT int deflex2(int, int* stop_ray, int* take_result, double* before, double* after, double* result,
                              double*, char*) {
  *stop_ray = 0;
  *take_result = 0;
  const double z0 = before[1], z1 = after[1];
  if (!((z0 < 0.0 && z1 >= 0.0) || (z0 > 0.0 && z1 <= 0.0))) return 1;
  const double w0 = z1 / (z1 - z0), w1 = -z0 / (z1 - z0);
  const double f = 1.0 / std::sqrt(2.0);
  result[0] = w0 * before[0] + w1 * after[0];
  result[1] = 0.0;
  result[2] = f * (w0 * before[2] + w1 * after[2]);
  result[3] = f * (w0 * before[3] + w1 * after[3]);
  result[4] = w0 * before[6] + w1 * after[6];
  result[5] = before[7];
  result[6] = before[8];
  result[7] = before[9];
  *take_result = 1;
  return 1;
}
