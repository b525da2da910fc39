// A scattering library deflex3 for the tests of the glue (not delivered):
// it reports what it was handed. ends and event come back raised by 10 and
// 20; out(i) = ray data(i) + step end(i) for i = 1..9, out(10) the length
// of the name when out came in as zeros, else -1; store(1) counts the calls;
// ray data entry 133 is set to 1.0 when it came in as 0.5 (the ray revived),
// and ray data entry 1 to 999 (which must not come back).
#include <cstring>

#include "plugins/support/plugin_export.hpp"

TYX_PLUGIN_EXPORT int deflex3(int* ends, int* event, double* ray_data, double* step_end, double* out,
                              double* store, char* name) {
  bool empty = true;
  for (int i = 0; i < 10; ++i) empty = empty && out[i] == 0.0;
  *ends += 10;
  *event += 20;
  for (int i = 0; i < 9; ++i) out[i] = ray_data[i] + step_end[i];
  out[9] = empty ? static_cast<double>(std::strlen(name)) : -1.0;
  store[0] += 1.0;
  if (ray_data[132] == 0.5) ray_data[132] = 1.0;
  ray_data[0] = 999.0;
  return 1;
}
