// Solid and hollow-solid electrodes of tyx3d.
//
// A solid sphere, cylinder or cone fills its volume with conductor: a point
// inside it takes the electrode's voltage, whatever the segment charges say.
// The electrode reader records each one (at most 100 per section); the
// permittivity and potential routines test points against them, and the
// charge solution saves them in the binary file. Whole numbers carry +0.1.
// Lengths in mm.
#pragma once

#include <array>

#include "geometry3d/segment_tables.hpp"

namespace tyx {

// Element numbers of a solid-electrode record (17 reals), 1-based.
namespace solid {
inline constexpr int kind = 1;              // 1.1 sphere, 2.1 cylinder, 3.1 cone; negative when hollow
inline constexpr int midpoint = 2;          // midpoint between the two end-circle centres
inline constexpr int axis = 5;              // unit vector from end centre 1 to end centre 2
inline constexpr int axis_length = 8;
inline constexpr int end_radius1 = 9;
inline constexpr int end_radius2 = 10;
inline constexpr int sphere_radius = 11;    // spheres only
inline constexpr int sphere_centre = 12;    // spheres only
inline constexpr int voltage_number = 15;   // first voltage number + 0.1
inline constexpr int enclosing_radius = 16; // sphere about the midpoint that holds the solid
inline constexpr int electrode_number = 17; // + 0.1
inline constexpr double sphere_kind = 1.1;
inline constexpr double cylinder_kind = 2.1;
inline constexpr double cone_kind = 3.1;
}  // namespace solid

using SolidElectrodeRecord = RealRecord<17>;

struct SolidElectrodes {
  static constexpr int max_solids = 100;

  // Record i, 1-based.
  SolidElectrodeRecord& operator[](int i) { return records[static_cast<std::size_t>(i - 1)]; }
  const SolidElectrodeRecord& operator[](int i) const { return records[static_cast<std::size_t>(i - 1)]; }

  std::array<SolidElectrodeRecord, max_solids> records{};
  int count = 0;
  // 1 while the solid-electrode test is in use (the charge solution may clear it).
  int in_use = 1;
};

}  // namespace tyx
