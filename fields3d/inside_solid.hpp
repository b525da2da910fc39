// Whether a point lies inside a solid electrode (or inside a reflection
// image of one): such a point takes that electrode's voltage and has no
// electric field.
#pragma once

#include "common/vec3.hpp"
#include "geometry3d/reflection_symmetry.hpp"
#include "geometry3d/solid_electrodes.hpp"

namespace tyx {

// The voltage number of the full solid electrode that contains the point or
// one of its reflection images, signed by that image's voltage sign; 0 when
// none does, or when any image lies inside a hollow solid.
int INSIDE_SOLID(const SolidElectrodes& solids, const ReflectionSymmetry& symmetry, const Vec3& point);

}  // namespace tyx
