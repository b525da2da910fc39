// A user routine custom3d (not delivered) whose time-dependent voltages are
// not numbers: the glue must stop the run before NaN reaches the potentials.
#include <limits>

#include "plugins/support/plugin_export.hpp"

TYX_PLUGIN_EXPORT int usercode(int mode, double*, double* result, double* block, int*, char*, char*) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  result[0] = result[1] = result[2] = nan;
  if (mode == 1) {
    const int n = static_cast<int>(block[1]);
    for (int k = 1; k <= n && k <= 700; ++k) block[1 + k] = nan;
  }
  return 1;
}
