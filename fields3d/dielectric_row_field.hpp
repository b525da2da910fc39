// The field of one source segment for the charge-matrix row of a dielectric
// interface segment D (the field averaged over D with its quadrature
// weights).
#pragma once

#include <span>

#include "common/vec3.hpp"
#include "fields3d/field_context.hpp"

namespace tyx {

Vec3 dielectric_row_field(FieldContext& ctx, const Vec3& point, int n, std::span<const double> charges,
                          int iteration, int k, int self, int D);

}  // namespace tyx
