// STAND-IN for the plug-in glue's USERBC (see magnetic_field.hpp): no user
// routine is called; the block reports an error of the user routine, so
// that a user-supplied magnetic field item stops the run with the user
// routine's error message instead of giving a zero field.
#include "fields3d/magnetic_field.hpp"

namespace tyx::standin {

void USERBC(UserRoutineBlock& block) { block.value(9) = 2.0e10; }

}  // namespace tyx::standin
