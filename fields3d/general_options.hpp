// The inaccuracy fields of the general options, and the wave-form slots.
//
// Every method choice of the potential and field evaluation compares an
// error estimate with one number, the working inaccuracy: the requested
// inaccuracy (a fraction, 0.001 is 0.1 percent) times the inaccuracy scale.
// The charge-solution driver sets these fields from the inaccuracy line of
// the segment information; the run driver resets the lowest allowed
// inaccuracy and the scale at the start of every run.
#pragma once

#include <array>

namespace tyx {

struct GeneralOptions {
  static constexpr int wave_form_slot_count = 11;

  double requested_inaccuracy = 1.0e-7;  // as entered
  double working_inaccuracy = 3.0e-7;    // requested fraction x inaccuracy scale
  double inaccuracy_scale = 3.0;
  double lowest_allowed_inaccuracy = 1.0e-7;
  double dielectric_inaccuracy = 0.001;
  // The 11 oscillation parameters of one applied voltage, copied here by the
  // caller before each call of the wave form (amplitude, period in ms, phase
  // in radians, ..., form code in slot 11).
  std::array<double, wave_form_slot_count> wave_form_slots{};
};

}  // namespace tyx
