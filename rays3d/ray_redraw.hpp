// The redraw of the rays of the last tracing pass from the point store, in
// the projection windows of the run's view (ZY: z across, y up; XY: x, y;
// ZX: z, x), as straight segments between each ray's successive points; and
// the length of a 3-vector that the tracer uses.
#pragma once

#include <array>

#include "common/session.hpp"
#include "records3d/drawing_windows.hpp"
#include "records3d/ray_plot_records.hpp"

namespace tyx {

// Draws rays 1..ray_count of `store` in colour `colour` into the windows of
// `view_projection` (ZY, XY, ZX, all three). A window that is not laid out
// ends the program with "error, window not defined".
void PLOTTRAJECT(Session& session, DrawingWindows& drawing, const std::array<int, 4>& view_projection, int colour,
                 int ray_count, const RayStartData& store);

// sqrt(x^2 + y^2 + z^2) when the sum of squares exceeds 1e-20, else the sum
// of squares itself.
double VECTOR_LENGTH(const std::array<double, 3>& v);

}  // namespace tyx
