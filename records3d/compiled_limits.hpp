// The compiled limits of tyx3d, printed at the start of every run.
#pragma once

#include "geometry3d/segment_tables.hpp"

namespace tyx {

namespace limits3d {
inline constexpr int max_segments = SegmentTable::max_segments;  // 3000 final segments
inline constexpr int max_rays = 8000;
inline constexpr int max_voltages = 500;
inline constexpr int max_tubes_or_mesh_points = 125000;
inline constexpr int max_magnetic_items = 500;
}  // namespace limits3d

}  // namespace tyx
