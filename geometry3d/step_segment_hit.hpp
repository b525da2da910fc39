// Does a straight ray step cross a flat segment? The test of the ray
// tracer's electrode-hit search, which the field evaluation (the search
// for the segment between a point and a surface), the dielectric search
// and the virtual cathode use too.
//
// The step from A to B meets the segment's plane n . x = d at the fraction
// f of the step; the meeting point is then expressed in the two coordinates
// i1, i2 in which the segment is least foreshortened, as
// X = C2 + u (C1 - C2) + v (C3 - C2). Edges: a step nearly parallel to the
// plane (|n . (B - A)| below the tolerance) never hits; a point on an edge
// counts as inside within 1e-6 (u, v) and 1.0001 (u + v of a triangle); on
// the first step of a ray (mode 1) a meeting within 1e-4 of the step's
// start is not seen, so that a ray starting on a surface leaves it.
#pragma once

#include <array>

#include "common/vec3.hpp"

namespace tyx {

// Result of the segment-crossing test.
struct SegmentHit {
  int hit = 0;            // 1 when the step from A to B crosses the segment
  double fraction = 0.0;  // where along the step it meets the segment's plane
};

// Corners of a flat segment: three points (a triangle, corner_count 3) or the
// first three corners of a parallelogram (any other count).
struct SegmentCorners {
  int corner_count = 3;
  std::array<Vec3, 4> corner{};
};

// The crossing test of the step A -> B with the segment of the given
// corners, unit normal and plane constant d = normal . corner 1; axis1,
// axis2 (1 x, 2 y, 3 z) are the coordinates of the inside test. `mode` is
// the first-step flag: 1 on a ray's first step, other values otherwise
// (the field evaluation passes 2).
SegmentHit HIT_SEGMENT(const SegmentCorners& corners, const Vec3& normal, double tolerance, double plane_constant,
                       int axis1, int axis2, const Vec3& A, const Vec3& B, int mode);

}  // namespace tyx
