// Stand-in for the imported potentials grid, which is not built yet: no
// grid covers any point, so the segment charges are always used.
#include "fields3d/imported_potentials.hpp"

namespace tyx {

GridValue EGRID(FieldContext&, const Vec3&, int) { return GridValue{}; }

}  // namespace tyx
