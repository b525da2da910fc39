// Stand-in for the linear charge model, which is not built yet: every
// segment keeps its uniform charge, as the model does while it is switched
// off (linear_charges_on = 0, the state at the start of every run).
#include "fields3d/linear_charges.hpp"

namespace tyx {

double USE_LINEAR_CHARGES(const FieldContext&, const Vec3&, int, double, double, double q_in) { return q_in; }

}  // namespace tyx
