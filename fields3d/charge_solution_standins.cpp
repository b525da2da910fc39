// Stand-ins of routines not built yet; see charge_solution_standins.hpp.
#include "fields3d/charge_solution_standins.hpp"

#include "fields3d/charge_messages.hpp"

namespace tyx::standin {

void CHECK_MIRRORED_SEGS(ChargeSolutionContext&, int) {}

void TEST_OVERLAP(ChargeSolutionContext&, int, const std::string&) {}

int rescale_subdivision_numbers(ChargeSolutionContext& ctx, int, int, int) {
  charge_error(ctx.session,
               "Changing the number of segments from the initial number\n"
               "is not available in this version of the program.\n"
               "Enter 0 for the final number of segments, or enter the subdivisions\n"
               "of the electrodes that give the number wanted.");
}

int refine_between_stages(ChargeSolutionContext& ctx, int, int target, int number_of_final_segments, int&) {
  if (target <= number_of_final_segments) return number_of_final_segments;
  charge_error(ctx.session,
               "Increasing the number of segments between the stages of an adaptive\n"
               "segmentation is not available in this version of the program.\n"
               "Enter 1 for the number of stages.");
}

void SETUP_NEIGHBOURS(ChargeSolutionContext&, int) {}

void RECALC_CHARGE(ChargeSolutionContext&, int, int) {}

}  // namespace tyx::standin
