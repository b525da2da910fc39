// Solid electrodes: spheres, cylinders and cones whose whole volume is at an
// applied voltage. A point inside one (or inside a reflection image of one)
// takes that voltage and has no electric field.
#pragma once

#include <vector>

#include "common/vec3.hpp"
#include "fields3d/reflection_symmetry.hpp"
#include "geometry3d/segment_tables.hpp"

namespace tyx {

// Element numbers of a solid-electrode record (17 reals, 1-based).
namespace solid {
inline constexpr int kind = 1;              // 1 sphere, 2 cylinder, 3 cone; negative when hollow
inline constexpr int axis_centre = 2;       // centre point A of the axis
inline constexpr int axis = 5;              // unit vector of the axis
inline constexpr int length = 8;            // length L along the axis
inline constexpr int radius1 = 9;           // cylinder radius; cone radius at A - L/2 along the axis
inline constexpr int radius2 = 10;          // cone radius at A + L/2
inline constexpr int sphere_radius = 11;
inline constexpr int sphere_centre = 12;
inline constexpr int voltage_number = 15;
inline constexpr int bounding_radius = 16;  // about A
}  // namespace solid

using SolidElectrodeRecord = RealRecord<17>;

struct SolidElectrodes {
  static constexpr int max_solids = 100;
  static constexpr int record_length = 17;

  int count = 0;
  int in_use = 0;  // the solid-electrode option
  std::vector<SolidElectrodeRecord> records = std::vector<SolidElectrodeRecord>(max_solids);

  SolidElectrodeRecord& operator[](int i) { return records[static_cast<std::size_t>(i - 1)]; }
  const SolidElectrodeRecord& operator[](int i) const { return records[static_cast<std::size_t>(i - 1)]; }
};

// The voltage number of the full solid electrode that contains the point or
// one of its reflection images, signed by that image's voltage sign; 0 when
// none does, or when any image lies inside a hollow solid.
int INSIDE_SOLID(const SolidElectrodes& solids, const ReflectionSymmetry& symmetry, const Vec3& point);

}  // namespace tyx
