// Relative permittivity at a point, from the dielectric interface segments.
#pragma once

#include "common/vec3.hpp"
#include "fields3d/field_context.hpp"

namespace tyx {

// The medium on the far side of the nearest interface crossed by a short
// line from the point (towards the centre of the first interface segment)
// decides; a point on an interface gets the smaller of its two
// permittivities. 1.0 when there are no interface segments.
double DIELECTRIC_CONSTANT(FieldContext& ctx, const Vec3& point);

}  // namespace tyx
