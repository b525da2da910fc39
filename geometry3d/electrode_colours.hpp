// Electrode colours for the plots: one entry per electrode number, the colour
// 1 to 16 plus 0.1. Written by the electrode reader, read by the plots.
#pragma once

#include <vector>

namespace tyx {

struct ElectrodeColours {
  static constexpr int max_electrodes = 3000;

  ElectrodeColours() : electrode_colours(max_electrodes, 0.0) {}

  // Entry of electrode n, 1-based.
  double& operator[](int n) { return electrode_colours[static_cast<std::size_t>(n - 1)]; }
  double operator[](int n) const { return electrode_colours[static_cast<std::size_t>(n - 1)]; }

  std::vector<double> electrode_colours;
  // Palette settings: 1 makes an electrode's colour its voltage number or its
  // electrode number, whatever its colour line says.
  int colour_by_voltage = 0;
  int colour_by_electrode = 0;
};

}  // namespace tyx
