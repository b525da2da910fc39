// What the run does with the rays the tracer stored:
//
// - `PLOTTRAJECT` draws the rays of the last set again from the point store
//   (`plot_points`, `ray_plot_end`), z across and r (or r cos(phi) for
//   non-meridional rays drawn in x-y) up, counting the points against the
//   interactive plot limit, and builds the per-ray tables of the drawn rays
//   (`last_set_plot_points`, the first two values of `focus_plane_record`
//   closed up in drawn order) for the reflection of the rays in the symmetry
//   planes. The drawing is refreshed after every ray that drew lines.
// - `BEAM_SECTION_LINE` turns the rays' records at test line 1 into the
//   beam section: the crossing points (compacted in place in
//   `focus_plane_record`), and a line along the test line through their
//   centroid that covers them; appended to the Ray coordinates file (n + 0.1,
//   the points, the two ends) unless the rays were read back from it.
#pragma once

#include <array>
#include <vector>

#include "common/session.hpp"
#include "rays2d/trajint2d.hpp"
#include "records3d/drawing_windows.hpp"

namespace tyx::rays2d {

// The counts `PLOTTRAJECT` keeps for the run loop.
struct RedrawCounts2D {
  long long plot_step_count = 0;
  long long plot_step_limit = 1000000000;
  // The caller sets 0 before each call.
  int last_set_ray_count = 0;
  std::vector<int> last_set_plot_points = std::vector<int>(max_rays, 0);
};

// Draws rays 1..records.ray_count in `colour` (no drawing when `drawing` is
// null). More than 3000 drawn rays stop the run.
void PLOTTRAJECT(Session& session, DrawingWindows* drawing, RaySetRecords& records, RedrawCounts2D& counts,
                 int colour, int print_level, int output_headers);

struct BeamSection2D {
  int point_count = 0;
  std::vector<std::array<double, 2>> points;  // r (x), z
  std::array<double, 4> line{};               // r1, z1, r2, z2
};

// `plane_normal`: a and b of test line 1 (a r + b z = c).
BeamSection2D BEAM_SECTION_LINE(Session& session, RaySetRecords& records, int ray_count,
                                const std::array<double, 2>& plane_normal, double typical_length,
                                int reuse_saved_rays);

}  // namespace tyx::rays2d
