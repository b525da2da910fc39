/*
 * Binds the default services first; the second constructor delegates to that binding and then
 * replaces just the three user-routine entries.
 */
#include "fields3d/neighbour_services.hpp"

#include <cmath>

#include "common/constants.hpp"

namespace tyx {

// The 2.0e9 mark exceeds the 1.0e9 limit tested in call_user_voltages, so a voltage request stops
// the run.
NeighbourServices::NeighbourServices()
    : hit_segment(HIT_SEGMENT),
      wave_form(WAVE_FORM),
      user_volts([](UserRoutineBlock& block) { block.value(9) = 2.0e9; }),
      user_elec([](UserRoutineBlock& block) { block.out = {2.0e9, 0.0, 0.0}; }),
      user_bc([](UserRoutineBlock& block) { block.value(9) = 2.0e9; }) {}

// The lambdas capture session and glue by reference, so both must outlive this record and its
// copies.
NeighbourServices::NeighbourServices(Session& session, PluginGlue& glue) : NeighbourServices() {
  user_volts = [&session, &glue](UserRoutineBlock& block) { USERVOLTS(session, glue, block); };
  user_elec = [&session, &glue](UserRoutineBlock& block) { USERELEC(session, glue, block); };
  user_bc = [&session, &glue](UserRoutineBlock& block) { USERBC(session, glue, block); };
}

}  // namespace tyx
