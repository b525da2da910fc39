// Stretching and clipping of the primary segments of one electrode, applied
// to each segment before it is written.
//
// Stretching scales the electrode along one direction d about a mid point M
// by a factor f: the component of every corner along d, measured from M, is
// multiplied by f, which turns circles into ellipses. Clipping drops every
// segment that reaches into the unwanted side of any of up to six planes
// a x + b y + c z = d. The electrode reader reads both options into the
// stretch record and the clip table of the electrode. Lengths in mm.
#pragma once

#include <array>

#include "common/session.hpp"
#include "common/vec3.hpp"
#include "geometry3d/clip_table.hpp"

namespace tyx {

// Stretches `corner_count` (3 or 4) corners in place by `stretch`. A
// rectangle none of whose sides is perpendicular to the stretching
// direction would stop being a rectangle: that is reported in the
// information box and the error box, which ends the run.
void STRETCH_SEGMENT(Session& session, const StretchRecord& stretch, int corner_count, std::array<Vec3, 4>& corners);

// Sets `keep` to 0 when the segment reaches strictly into the removed side
// of any plane of `clip_table`; leaves it unchanged otherwise (the caller
// sets it to 1). Where a plane of reflection symmetry is in use (non-zero
// `plane_codes`, in the order x=0, y=0, z=0, x=y) the segment is judged by
// its image in the kept sector x >= 0, y >= 0, z >= 0, x >= y.
void LOOK_FOR_CLIPPING(int& keep, int corner_count, const std::array<Vec3, 4>& corners,
                       const std::array<int, 4>& plane_codes, const ClipTable& clip_table);

}  // namespace tyx
