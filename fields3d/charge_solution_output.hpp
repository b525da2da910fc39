// The output of the charge solution after its last stage: the segment
// summary appended to the processed data file, the binary file with the
// segments, solid electrodes and unit charges, the voltages that must be
// zero because segments touch a plane of voltage anti-symmetry, and at
// printing level a the capacitance listing and the time taken.
#pragma once

#include <array>

#include "fields3d/charge_solution_records.hpp"

namespace tyx {

struct ChargeOutputSettings {
  int printing_level = 0;
  int segments = 0;  // n, final segments
  int voltages = 0;  // m
  std::array<int, 4> plane_codes{};
  int stages = 1;  // of the adaptive segmentation
  double general_reference_length = 0.0;  // mm
  double start_time = 0.0;                // s, run-time clock at the start of the charge solution
};

void write_charge_solution_output(ChargeSolutionContext& ctx, const ChargeOutputSettings& out);

// The voltage numbers that a segment touching a plane of voltage
// anti-symmetry forces to zero are marked in the zero-voltage flags, with an
// information text at printing level 1 or above; in an adaptive run (stages
// 2 and more) such a segment stops the run instead. Exposed for the tests.
void test_antisymmetry_planes(ChargeSolutionContext& ctx, const ChargeOutputSettings& out, int i);

// "Total time for calculating charges, including windows time, is ..."
void write_charge_time(ChargeSolutionContext& ctx, double seconds);

}  // namespace tyx
