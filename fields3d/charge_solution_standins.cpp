// Stand-ins of routines not built yet; see charge_solution_standins.hpp.
#include "fields3d/charge_solution_standins.hpp"

namespace tyx::standin {

void SETUP_NEIGHBOURS(ChargeSolutionContext&, int) {}

void RECALC_CHARGE(ChargeSolutionContext&, int, int) {}

}  // namespace tyx::standin
