// STAND-INS for records of neighbouring subsystems that the run driver
// fills or reads but that those subsystems own: settings of the field
// evaluation that its record does not hold yet, and the plots' electrode
// palette table.
// They hold only what the run driver touches, in the layout the palette
// file uses, and live in `tyx::standin` so that the owners'
// records replace them without a clash of names.
#pragma once

#include <array>

namespace tyx {
namespace standin {

// Of the field evaluation's settings, those the run driver resets or
// restores and that its record does not hold yet.
struct FieldEvalSettings {
  int dielectric_field_integer = 9;  // read by the dielectric field routine
  int first_evaluation = 0;
};

// The plots' electrode palette: the 42 values of colour3d.def.
struct PaletteSettings {
  static constexpr int entries = 42;
  std::array<int, entries> palette{};
};

}  // namespace standin

}  // namespace tyx
