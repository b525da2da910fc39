// Segment properties: everything the potential and field routines need of a
// final segment that depends on the segment alone, computed once per
// subdivision. Curved segments are treated as the flat triangle or
// parallelogram spanned by their corners; only the orientation of the normal
// looks at the curved surface.
#pragma once

#include "geometry3d/segment_tables.hpp"

namespace tyx {

// Completes records 1 to `count` of the segment table, whose type code,
// corners, centre and curvature row are set: first and second axis, oriented
// normal, quadrature points and rule, local corner coordinates, area (mm^2),
// half second moments (mm^2), the two error coefficients, projection axes and
// plane constant (mm). The normal points away from the origin (flat
// segments), from the sphere centre (spherical) or from the second axis point
// (conical, cylindrical).
//
// A segment without area (coincident corners, corners on one line) gets zero
// vectors rather than NaN; the final subdivision refuses such segments with an
// error box before it calls this routine (segment_has_no_area).
void SEG_PROPS(SegmentTable& segments, const CurvatureTable& curvature, int count);

// Properties of one record (as SEG_PROPS does for each).
void segment_properties(SegmentRecord& segment, const CurvatureTable& curvature);

// True when the flat triangle or parallelogram spanned by corners 1 to 3 of
// `segment` (corner 4 too for rectangles) has no area to speak of: a corner
// that is not a number, coincident corners, or corners on one straight line
// (twice the area below 1e-10 of the square of the longest side).
bool segment_has_no_area(const SegmentRecord& segment);

}  // namespace tyx
