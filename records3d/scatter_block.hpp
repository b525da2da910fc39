// What the scattering plug-in keeps and reads between its calls: a store of
// 10000 reals, copied in and out at every call (0 at the start of every
// run; its second element 1.0 asks for fully stochastic interactions), and
// the name of the file of the user's scattering control data (128
// characters, blank-padded). Header-only.
#pragma once

#include <string>

#include "records3d/one_based.hpp"

namespace tyx {

struct ScatterBlock {
  static constexpr int store_length = 10000;
  static constexpr std::size_t name_length = 128;

  OneBasedList<double> store{store_length, 0.0};
  std::string scatter_file_name = std::string(name_length, ' ');
};

}  // namespace tyx
