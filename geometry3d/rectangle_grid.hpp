// Cutting of one rectangular segment, flat or cylindrical, into a grid of
// pieces.
#pragma once

#include <vector>

#include "common/session.hpp"
#include "geometry3d/triangle_splits.hpp"

namespace tyx {

// A rectangle to cut: code 4 (flat) or 5 (cylindrical, circular or
// elliptical), corners 1 to 4 (mm) and, for code 5, the cylinder's curvature
// row (radius, or minor radius of an elliptical cylinder, and two axis
// points).
struct RectangleToCut {
  int type = segment_type::flat_rectangle;
  SegmentCorners corners{};
  CurvatureRecord curvature{};
};

// Cuts the rectangle into n_a pieces along side 1 (corner 1 to corner 2; an
// arc of the cylinder for code 5) and n_b pieces along side 4 (corner 1 to
// corner 4, straight). Returns the n_a x n_b pieces, 4 corners each, with the
// index along side 1 outer and the index along side 4 inner. Corner 3 of the
// parent is not used. An elliptical piece whose corners 1 and 2 subtend more
// than 1.5708 rad at the axis stops the run with the elliptical-cylinder
// message (STOP_MESSAGE2).
std::vector<SegmentCorners> SUBREC(Session& session, const RectangleToCut& parent, int n_b, int n_a);

}  // namespace tyx
