// STAND-INS for records of neighbouring subsystems that the run driver
// fills or reads but that those subsystems own: settings of the field
// evaluation that its record does not hold yet. They hold only what the run
// driver touches and live in `tyx::standin` so that the owners' records
// replace them without a clash of names.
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

}  // namespace standin

}  // namespace tyx
