// Splitting of one triangular segment, flat or curved, into two or four
// children whose new corners lie on the true surface.
#pragma once

#include <array>

#include "geometry3d/segment_tables.hpp"

namespace tyx {

// Corners 1 to 4 of a segment (mm). For an end triangle corner 4 is the
// centre of the circle whose arc is side 1; for other triangles it is 0.
using SegmentCorners = std::array<Vec3, 4>;

// A triangle to split: its type code, corners, the curvature row of its
// surface and the sphere offset of its primary segment (mm).
struct TriangleToSplit {
  int type = segment_type::flat_triangle;
  SegmentCorners corners{};
  CurvatureRecord curvature{};  // the surface row (unused when flat)
  double sphere_offset = 0.0;
};

template <std::size_t N>
struct TriangleChildren {
  std::array<SegmentCorners, N> corners{};
  std::array<int, N> types{};
};

// Halving across the longest side: the new corner is the surface point half
// way along it. Both children keep the corner order (and so the orientation)
// and corner 4; a child of an end triangle that loses the arc side gets the
// plain code of its surface.
TriangleChildren<2> SUBTRI2(const TriangleToSplit& parent);

// Quartering of a thin triangle into four children of better shape: a slim
// triangle (its shortest side below 0.7071 of the middle one) is cut across
// its long side at 0.25 and 0.56699 and across the middle side at 0.57735;
// any other is cut at the midpoints of its sides. A child that keeps part of
// the arc side of an end triangle has that part as its side 1. Corner 4 of
// the children is the parent's.
TriangleChildren<4> SUBTRI4(const TriangleToSplit& parent);

}  // namespace tyx
