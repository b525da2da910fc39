// Stand-ins for the routines that the charge-solution driver calls and that
// other parts of the program provide but that are not built yet: the segment
// checks, the changes of the subdivision numbers (fixed rescaling and the
// refinement between adaptive stages) and the dielectric recalculation.
// Each keeps the contract of the real routine in its simplest form, as said
// below, and is replaced by the real routine when that exists.
#pragma once

#include <string>

#include "fields3d/charge_solution_records.hpp"

namespace tyx::standin {

// Stand-in for the mirrored-segment check: checks nothing.
void CHECK_MIRRORED_SEGS(ChargeSolutionContext& ctx, int number_of_final_segments);

// Stand-in for the overlap and nearness checks: checks nothing.
void TEST_OVERLAP(ChargeSolutionContext& ctx, int number_of_final_segments, const std::string& shown_name);

// Stand-in for the fixed rescaling of the subdivision numbers to the
// requested final number of segments: stops the run with a message saying
// that changing the number of segments is not available yet.
int rescale_subdivision_numbers(ChargeSolutionContext& ctx, int initial_segments, int final_segments,
                                int number_of_primary_segments);

// Stand-in for the refinement between adaptive stages (making the final
// segments primary ones, weighting them by their charges and sharing out
// the target number): when the target asks for no more segments than the
// stage has, the segments stay as they are, as the real refinement leaves
// them; a larger target stops the run with a message saying that adaptive
// refinement is not available yet. Returns the number of final segments.
int refine_between_stages(ChargeSolutionContext& ctx, int printing_level, int target, int number_of_final_segments,
                          int& number_of_primary_segments);

// Stand-ins for the dielectric recalculation with the linear charge model:
// they leave the charges of the first solution as they are.
void SETUP_NEIGHBOURS(ChargeSolutionContext& ctx, int number_of_final_segments);
void RECALC_CHARGE(ChargeSolutionContext& ctx, int number_of_final_segments, int printing_level);

}  // namespace tyx::standin
