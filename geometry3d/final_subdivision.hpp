// The final subdivision: primary segments cut into the final segments of the
// segment table, every new corner on the true surface.
#pragma once

#include "common/session.hpp"
#include "geometry3d/segment_tables.hpp"

namespace tyx {

// Cuts primary segments 1 to `nprim` into final segments, fills records 1 to
// N_total of `segments` (the children of one primary consecutive, primaries
// in table order), completes them with SEG_PROPS and returns N_total.
// Triangles are halved repeatedly (quartered when their thinness sign is
// negative); rectangles are cut into n_a x n_b pieces. `neumann_data` is 1
// when the data contain neumann segments (their field numbers are then
// kept).
//
// Runs under the "Subdividing" progress window. Stops the run through the
// error box when the total exceeds the 3000 records of the table (nothing is
// written then), when an elliptical piece spans more than pi/2, and when a
// segment cannot be subdivided or has no area (coincident corners, corners on
// one line, a curved surface without radius or axis, a subdivision number a
// triangle or rectangle cannot take).
int ELEC_DIV(Session& session, const PrimarySegmentTable& primaries, const CurvatureTable& curvature,
             SegmentTable& segments, int nprim, int neumann_data);

// The number of final segments that primary `p` asks for: n for triangles,
// n_a x n_b for rectangles (subdivision code 1000 n_a + n_b).
long long final_segment_count(const PrimarySegmentRecord& p);

}  // namespace tyx
