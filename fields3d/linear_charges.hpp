// The linear charge model of dielectric problems: the charge a segment
// should be given when its potential or field at a point is computed.
#pragma once

#include "common/vec3.hpp"
#include "fields3d/field_context.hpp"

namespace tyx {

// The charge (C) to use for segment k at point P, given its uniform charge
// q_in; rho is the point's distance from the segment centre over the segment
// size s.
double USE_LINEAR_CHARGES(const FieldContext& ctx, const Vec3& P, int k, double rho, double s, double q_in);

}  // namespace tyx
