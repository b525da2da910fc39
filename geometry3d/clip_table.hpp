// Clipping planes and stretching of an electrode being divided.
//
// Clipping keeps the part of a rotational or user-equation electrode on the
// chosen side of up to six planes a x + b y + c z = d; stretching makes the
// segments of a rotational electrode longer or shorter along one direction.
// The electrode reader fills both records for the electrode in hand; the
// division routines apply them. Lengths in mm.
#pragma once

#include <array>

#include "common/vec3.hpp"
#include "geometry3d/segment_tables.hpp"

namespace tyx {

// Element numbers of a clip-table record (5 reals), 1-based.
namespace clip {
inline constexpr int count = 1;  // record 0: the count as read + 0.1
inline constexpr int sense = 1;  // records 1-6: -1.0 a minimum, +1.0 a maximum
inline constexpr int a = 2;
inline constexpr int b = 3;
inline constexpr int c = 4;
inline constexpr int d = 5;
}  // namespace clip

using ClipRecord = RealRecord<5>;

// Records 0 to 6: record 0 holds the count, records 1 to 6 one plane each.
struct ClipTable {
  static constexpr int max_planes = 6;

  ClipRecord& operator[](int i) { return records[static_cast<std::size_t>(i)]; }
  const ClipRecord& operator[](int i) const { return records[static_cast<std::size_t>(i)]; }

  std::array<ClipRecord, max_planes + 1> records{};
};

// The stretch record of the electrode in hand.
struct StretchRecord {
  double stretch_factor = 0.0;
  Vec3 stretch_axis;       // unit vector from the first to the second end point given
  Vec3 stretch_mid_point;
  int electrode_stretched = 0;  // 1 when the electrode in hand is stretched
  int any_stretched = 0;        // 1 once any electrode of the section is stretched
};

}  // namespace tyx
