// A user cathode library emitter3 for the tests (not delivered): output(1)
// is the sum of the 15 inputs, output(2) the length of the name, output(3)
// 1.0 when the output came in as zeros, output(4) and output(5) input(1)
// and input(15).
#include <cstring>

#include "plugins/support/plugin_export.hpp"

TYX_PLUGIN_EXPORT int cmuser_cathode(double* input, double* output, char* name) {
  bool empty = true;
  for (int i = 0; i < 5; ++i) empty = empty && output[i] == 0.0;
  double sum = 0.0;
  for (int i = 0; i < 15; ++i) sum += input[i];
  output[0] = sum;
  output[1] = static_cast<double>(std::strlen(name));
  output[2] = empty ? 1.0 : 0.0;
  output[3] = input[0];
  output[4] = input[14];
  return 1;
}
