// Voltages as a user enters them on a constant voltage line: 1 to 17
// significant digits, both signs, from 1e-100 V to 1e9 V (below the 1e10 V
// that marks a derived voltage), and two values whose shortest exact form
// has 17 digits. The voltage tests of both programs take each through the
// data builder and the run.
#pragma once

#include <string>
#include <vector>

namespace tyx::testing {

inline std::vector<std::string> voltage_texts_of_every_length() {
  std::vector<std::string> texts{"1.6666666666666667", "3.0000000000000006E+02"};
  for (int digits = 1; digits <= 17; ++digits) {
    // 5/3 to `digits` significant digits: 2, 1.7, 1.67, ... 1.6666666666666667.
    const std::string mantissa = digits == 1 ? "2" : "1." + std::string(digits - 2, '6') + "7";
    for (const char* exponent : {"e-100", "e-7", "e-3", "", "e9"}) {
      texts.push_back(mantissa + exponent);
      texts.push_back("-" + mantissa + exponent);
    }
  }
  return texts;
}

}  // namespace tyx::testing
