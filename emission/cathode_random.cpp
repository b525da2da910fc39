// The whole-number seed of the cathode random numbers.
#include "emission/cathode_random.hpp"

#include <cmath>
#include <cstdint>

namespace tyx {

int sixteen_bit_seed(double value) {
  const double whole_value = std::trunc(value);
  const double wrapped = std::fmod(whole_value, 65536.0);  // exact for any finite double
  auto low = static_cast<std::int32_t>(wrapped);
  if (low < 0) low += 65536;
  return low >= 32768 ? low - 65536 : low;
}

}  // namespace tyx
