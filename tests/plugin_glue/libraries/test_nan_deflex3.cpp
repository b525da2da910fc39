// A scattering plug-in (not delivered) that reports an event at every step
// and hands back a ray whose position and velocity are not numbers: the glue
// must stop the run instead of tracing a ray that can never end.
#include <limits>

#include "plugins/support/plugin_export.hpp"

TYX_PLUGIN_EXPORT int deflex3(int* ends, int* event, double*, double*, double* out, double*, char*) {
  *ends = 0;
  *event = 1;
  for (int k = 0; k < 10; ++k) out[k] = std::numeric_limits<double>::quiet_NaN();
  return 1;
}
