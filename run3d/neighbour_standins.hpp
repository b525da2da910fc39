// STAND-INS for records of neighbouring subsystems that the run driver
// fills or reads but that those subsystems own: the unit-voltage charge sets
// of the charge solution, settings of the field evaluation that its record
// does not hold yet, and the plots' electrode palette table.
// They hold only what the run driver touches, in the layouts the side files
// and the palette file use, and live in `tyx::standin` so that the owners'
// records replace them without a clash of names.
//
// `UnitChargeSets` is made available as `tyx::UnitChargeSets`; when the
// charge solution's record of that name arrives, this alias and the
// stand-in struct are removed.
#pragma once

#include <array>
#include <cstddef>
#include <vector>

#include "run3d/compiled_limits.hpp"

namespace tyx {
namespace standin {

// Column v holds the charges of the segments (in the units of the potential
// routines: 1000 times coulombs) when voltage v is 1 V and every other one
// 0 V; column nv + 1 holds the imported charge set. Element (i, v), both
// from 1.
struct UnitChargeSets {
  static constexpr int max_segments = limits3d::max_segments;
  static constexpr int max_voltages = limits3d::max_voltages;
  static constexpr int columns = max_voltages + 1;

  std::vector<double> q = std::vector<double>(static_cast<std::size_t>(max_segments) * columns, 0.0);

  double& operator()(int i, int v) { return q[index(i, v)]; }
  double operator()(int i, int v) const { return q[index(i, v)]; }

 private:
  static std::size_t index(int i, int v) {
    return static_cast<std::size_t>(i - 1) + static_cast<std::size_t>(v - 1) * max_segments;
  }
};

// Of the field evaluation's settings, those the run driver resets or
// restores and that its record does not hold yet.
struct FieldEvalSettings {
  int dielectric_field_integer = 9;      // read by the dielectric field routine
  int linear_charge_count = 0;           // restored from the binary file
  int first_evaluation = 0;
};

// The plots' electrode palette: the 42 values of colour3d.def.
struct PaletteSettings {
  static constexpr int entries = 42;
  std::array<int, entries> palette{};
};

}  // namespace standin

using UnitChargeSets = standin::UnitChargeSets;

}  // namespace tyx
