// New corner points of curved segments placed on their true surface.
#pragma once

#include "geometry3d/segment_tables.hpp"

namespace tyx {

// The point at fraction t of the way from corner A to corner B of a segment
// of type `type`, placed on the segment's surface (mm):
// - flat triangles, and the straight sides of end disc triangles: on the
//   straight line;
// - spheres: on the sphere of the curvature row; the arc side of an end
//   spherical or disc triangle (arc = 1): on the rim circle about
//   `circle_centre`, at |A - circle centre| + `sphere_offset` from it;
// - cones: on the cone, along the straight line of the cone's development;
//   the arc side of an end conical triangle: on the rim circle;
// - cones with a half-angle below 1e-6 or above 1.570796: on the cylinder
//   through A and B about the axis, turning towards C when A and B are
//   diametrically opposite.
// `curvature` is the segment's curvature row, C its third corner and
// `side_length` the longest side of the triangle being split (the scale of
// "at the apex"). Rectangles never come here; for them Q = (1-t)A + tB is
// returned.
Vec3 DIVIDE_LINE(int type, int arc, const Vec3& A, const Vec3& B, const Vec3& circle_centre,
                 const CurvatureRecord& curvature, const Vec3& C, double t, double side_length,
                 double sphere_offset);

}  // namespace tyx
