// A user routine custom3d for the tests (not delivered): it computes simple
// known values and reports what it was handed, so that the tests can check
// what the glue copies in and back.
//
// Mode 1 (time-dependent voltages): voltage k at time t (ms) is
// 100 k (1 + t) V, written to block(2 + k). Mode 0 (magnetic field): B =
// (x i1, y i2, z i3) with the three integers. Mode 2 (electric field): E =
// (i1 + 7, x, block(2)) when x >= 0, and no field (out(1) = 2e9) when x < 0.
// In every mode it also writes (1-based block values):
//   700 its own count of calls (kept in the block, which the glue keeps),
//   701, 702 the lengths of name1 and name2 (both must end in a zero),
//   703 the mode, 704 1.0 when the result came in as zeros,
//   705 the build's mark (1, or 2 for the second copy),
//   706 block(3) as it came in,
// and block(9) = block(8) in modes 0 and 2 (a test puts the failure mark it
// wants into block(8)). A name1 "fail" gives block(9) = 5e9 in mode 1; a
// name1 "error" reports an error through plugin_error_text.
#include <cstring>

#include "plugins/support/plugin_export.hpp"

#ifndef TEST_LIBRARY_MARK
#define TEST_LIBRARY_MARK 1
#endif

namespace {
const char* error_text = "";
}

TYX_PLUGIN_EXPORT int usercode(int mode, double* position, double* result, double* block, int* integers,
                               char* name1, char* name2) {
  const auto b = [block](int k) -> double& { return block[k - 1]; };
  error_text = std::strcmp(name1, "error") == 0 ? "test custom3d: asked to report an error\nin two lines" : "";
  b(704) = (result[0] == 0.0 && result[1] == 0.0 && result[2] == 0.0) ? 1.0 : 0.0;
  b(706) = b(3);
  if (mode == 1) {
    const double t = b(1);
    const int n = static_cast<int>(b(2));
    for (int k = 1; k <= n; ++k) b(2 + k) = 100.0 * k * (1.0 + t);
    if (std::strcmp(name1, "fail") == 0) b(9) = 5.0e9;
  } else if (mode == 0) {
    result[0] = position[0] * integers[0];
    result[1] = position[1] * integers[1];
    result[2] = position[2] * integers[2];
    b(9) = b(8);
  } else if (mode == 2) {
    if (position[0] >= 0.0) {
      result[0] = integers[0] + 7.0;
      result[1] = position[0];
      result[2] = b(2);
    } else {
      result[0] = 2.0e9;
    }
    b(9) = b(8);
  }
  b(700) += 1.0;
  b(701) = static_cast<double>(std::strlen(name1));
  b(702) = static_cast<double>(std::strlen(name2));
  b(703) = mode;
  b(705) = TEST_LIBRARY_MARK;
  return 1;
}

TYX_PLUGIN_EXPORT const char* plugin_error_text() { return error_text; }
