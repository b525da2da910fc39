// The user libraries of tyx2d for the tests (not delivered), built three
// times as clock2d, deflex2 and emitter2 (TEST_TWO_D_KIND 1, 2, 3); each
// reports what it was handed.
#include <cstring>

#include "plugins/support/plugin_export.hpp"

#if TEST_TWO_D_KIND == 1
// block(3) := block(1) + block(2), block(4) := the length of the name,
// block(752) counts the calls (the block persists in the glue).
TYX_PLUGIN_EXPORT int clock2d(double* block, char* name) {
  block[2] = block[0] + block[1];
  block[3] = static_cast<double>(std::strlen(name));
  block[751] += 1.0;
  return 1;
}
#elif TEST_TWO_D_KIND == 2
// out(k) := before(k) + after(k) for k <= 7, out(8) := the length of the
// name + 100 when out came in as zeros; ends := 10 x the switch, event :=
// ends + event; store(1) counts the calls.
TYX_PLUGIN_EXPORT int deflex2(int scatter_switch, int* ends, int* event, double* before, double* after, double* out,
                              double* store, char* name) {
  bool empty = true;
  for (int i = 0; i < 8; ++i) empty = empty && out[i] == 0.0;
  for (int i = 0; i < 7; ++i) out[i] = before[i] + after[i];
  out[7] = static_cast<double>(std::strlen(name)) + (empty ? 100.0 : 0.0) + before[10];
  *ends = 10 * scatter_switch;
  *event = *ends + *event;
  store[0] += 1.0;
  return 1;
}
#else
// output(1) := the sum of the 14 inputs, output(2) := the length of the
// name, output(3) := 1 when output came in as zeros, output(4) := input(14).
TYX_PLUGIN_EXPORT int cmuser_cathode(double* input, double* output, char* name) {
  bool empty = true;
  for (int i = 0; i < 4; ++i) empty = empty && output[i] == 0.0;
  double sum = 0.0;
  for (int i = 0; i < 14; ++i) sum += input[i];
  output[0] = sum;
  output[1] = static_cast<double>(std::strlen(name));
  output[2] = empty ? 1.0 : 0.0;
  output[3] = input[13];
  return 1;
}
#endif
