// The clipping table of an electrode: up to six planes a x + b y + c z = d,
// each with the side of it that is removed. A segment that reaches into the
// removed side of any plane is dropped.
#pragma once

#include <algorithm>
#include <array>
#include <span>

#include "common/vec3.hpp"
#include "common/whole_numbers.hpp"

namespace tyx {

struct ClippingTable {
  static constexpr int max_planes = 6;

  // Rows of five reals. Row 0: element 1 is the number of planes. Row p
  // (1..6): the side s (negative: keep where a x + b y + c z >= d; positive:
  // keep where it is <= d), then a, b, c and d.
  std::array<std::array<double, 5>, max_planes + 1> rows{};

  int plane_count() const { return std::clamp(whole(rows[0][0]), 0, max_planes); }
};

// Whether any of `corners`, taken as they are, lies strictly on the removed
// side of any plane of `table` (a corner on a plane is kept).
inline bool clipped_by_planes(std::span<const Vec3> corners, const ClippingTable& table) {
  for (int p = 1; p <= table.plane_count(); ++p) {
    const auto& row = table.rows[p];
    const double s = row[0];
    for (const Vec3& c : corners) {
      const double v = row[1] * c.x + row[2] * c.y + row[3] * c.z - row[4];
      if ((s < 0.0 && v < 0.0) || (s > 0.0 && v > 0.0)) return true;
    }
  }
  return false;
}

}  // namespace tyx
