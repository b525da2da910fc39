// ADD_SPACECHARGE of tyx2d: after every tracing of a ray set while space
// charge is calculated, the option lines (first tracing), the mirrored
// rays, the end of the iterations, the deposit of the rays into cells or
// tubes and the damping of a space-charge-limited cathode's total charge.
//
// The parts that belong to the ray tracer and the cathodes (the reflection
// of the stored rays, the emission laws, the outer virtual cathode
// segments) are reached through the hooks of the call, which the run loop
// binds.
#pragma once

#include <functional>
#include <span>

#include "run2d/space_charge_deposit_2d.hpp"
#include "run2d/space_charge_options_2d.hpp"

namespace tyx::run2d {

struct SpaceChargePass2d {
  int iteration_counter = 0;  // 0 on the first tracing of a ray set
  int space_charge_on = 0;
  int input_unit = 4;
  int* last_iteration = nullptr;       // 10000: open
  int* iterations_finished = nullptr;  // set to 1 when the iterations end after this one
  SpaceChargeOptionCall2d options;
  SpaceChargeOptionsOut2d* options_out = nullptr;
  RayDeposit2d deposit;
  bool stochastic_last_only = false;
  // The outer virtual cathode segments, whose charges are cleared:
  // segment_charges[i - 1] is segment i.
  std::span<double> segment_charges;
  int segment_count = 0;
  int cathode_segments = 0;
  int interpolation_points = 0;
  int inner_points = 0;
  int outer_points = 0;
  // A space-charge-limited cathode set (cathode_present and thermionic).
  bool space_charge_limited = false;
  // The emission law of ray i (CHILD_LAW or LANGMUIR_J); returns 1 when
  // the ray's potential minimum lay beyond the cathode region.
  std::function<int(int)> emission_law;
  std::function<void()> reflect;  // REFLECT_IN_SYM
  double* cathode_total = nullptr;
  double* previous_cathode_total = nullptr;
  double cathode_damping = 0.0;
  double charge_number = -1.0;
  int printing_level = 0;
  int output_headers = 1;
};

void ADD_SPACECHARGE(Session& session, SpaceChargeState2d& sc, SpaceChargePass2d& a, DepositPieces2d& pieces);

}  // namespace tyx::run2d
