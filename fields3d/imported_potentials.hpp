// The imported potentials grid: potentials (and fields) calculated before,
// interpolated where the grid covers the point.
#pragma once

#include "common/vec3.hpp"
#include "fields3d/field_context.hpp"

namespace tyx {

struct GridValue {
  double potential = 0.0;  // V
  Vec3 field{};            // V/mm
  int outside = 1;         // 0 when the grid supplied the value
};

// mode 1: the potential, mode 2: the field.
GridValue EGRID(FieldContext& ctx, const Vec3& point, int mode);

}  // namespace tyx
