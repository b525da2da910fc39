// Stand-ins for the routines that the charge-solution driver calls and that
// are not built yet: the dielectric recalculation with the linear charge
// model. They keep the contract of the real routines in their simplest
// form, as said below, and are replaced by them when those exist.
#pragma once

#include "fields3d/charge_solution_records.hpp"

namespace tyx::standin {

// Stand-ins for the dielectric recalculation with the linear charge model:
// they leave the charges of the first solution as they are.
void SETUP_NEIGHBOURS(ChargeSolutionContext& ctx, int number_of_final_segments);
void RECALC_CHARGE(ChargeSolutionContext& ctx, int number_of_final_segments, int printing_level);

}  // namespace tyx::standin
