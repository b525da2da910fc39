// The charge-solution driver: the run driver hands over the subdivided
// geometry of a run whose electrodes changed. SEGCHRG reads the segment
// information section of the input data file (unit 4) up to, not including,
// its terminator line, sets the segment and charge options, runs the segment
// checks, solves the charges (in one stage, or in 2 to 9 stages of
// adaptive segmentation) and writes the segment summary, the binary file and
// the capacitance and timing output.
#pragma once

#include <array>
#include <string>

#include "fields3d/charge_solution_records.hpp"

namespace tyx {

// printing_level: -1 (n), 0 (p), 1 (m), 2 (a). initial_segments: total of
// the subdivision numbers as read, before reflections. The number of primary
// and of final segments may change (rescaling, adaptive stages). plane_codes:
// x=0, y=0, z=0, x=y (0 none, +1 symmetric, -1 anti-symmetric voltages).
// shown_name: the data file's name as the user sees it. Errors stop the run
// through the error box.
void SEGCHRG(ChargeSolutionContext& ctx, int printing_level, int initial_segments, int& number_of_primary_segments,
             int& number_of_final_segments, const std::array<int, 4>& plane_codes, int number_of_voltages,
             double general_reference_length, const std::string& shown_name);

}  // namespace tyx
