#include "geometry3d/triangle_splits.hpp"

#include "geometry3d/surface_points.hpp"

namespace tyx {

namespace {

// Corner number (1 to 3) after corner c.
int next_corner(int c) { return c % 3 + 1; }

const Vec3& corner(const SegmentCorners& c, int k) { return c[static_cast<std::size_t>(k - 1)]; }

// The longest side: the first side c (corner c to corner c+1) with the
// strictly largest length. Returns c and the length.
int longest_side(const SegmentCorners& c, double& length) {
  int best = 1;
  length = distance(corner(c, 1), corner(c, 2));
  for (int k = 2; k <= 3; ++k) {
    const double L = distance(corner(c, k), corner(c, next_corner(k)));
    if (L > length) {
      length = L;
      best = k;
    }
  }
  return best;
}

// Side 1 of the parent is its arc side when it is an end triangle.
bool is_arc_side(const TriangleToSplit& parent, int a, int b) {
  if (!segment_type::is_end_triangle(parent.type)) return false;
  return (a == 1 && b == 2) || (a == 2 && b == 1);
}

// The surface point at fraction t from corner a to corner b.
Vec3 split_point(const TriangleToSplit& parent, int a, int b, int opposite, double t, double side_length) {
  const SegmentCorners& c = parent.corners;
  const int arc = is_arc_side(parent, a, b) ? 1 : 0;
  return DIVIDE_LINE(parent.type, arc, corner(c, a), corner(c, b), c[3], parent.curvature, corner(c, opposite), t,
                     side_length, parent.sphere_offset);
}

SegmentCorners triangle(const Vec3& p1, const Vec3& p2, const Vec3& p3, const Vec3& circle_centre) {
  return {p1, p2, p3, circle_centre};
}

}  // namespace

TriangleChildren<2> SUBTRI2(const TriangleToSplit& parent) {
  double side_length = 0.0;
  const int i1 = longest_side(parent.corners, side_length);
  const int i2 = next_corner(i1);
  const int i3 = next_corner(i2);
  const Vec3 M = split_point(parent, i1, i2, i3, 0.5, side_length);

  TriangleChildren<2> out;
  out.corners[0] = parent.corners;
  out.corners[0][static_cast<std::size_t>(i2 - 1)] = M;
  out.corners[1] = parent.corners;
  out.corners[1][static_cast<std::size_t>(i1 - 1)] = M;
  out.types = {parent.type, parent.type};
  if (segment_type::is_end_triangle(parent.type)) {
    // Cutting side 2 leaves the arc side (corners 1, 2) in child 1; cutting
    // side 3 leaves it in child 2.
    if (i1 == 2) out.types[1] = segment_type::plain_code(parent.type);
    if (i1 == 3) out.types[0] = segment_type::plain_code(parent.type);
  }
  return out;
}

TriangleChildren<4> SUBTRI4(const TriangleToSplit& parent) {
  const SegmentCorners& c = parent.corners;
  double side_length = 0.0;
  const int i1 = longest_side(c, side_length);
  const int i2 = next_corner(i1);
  const int i3 = next_corner(i2);

  // X-Y is the longest side and Y the corner it shares with the second
  // longest side.
  const bool side_i2_longer = distance(corner(c, i2), corner(c, i3)) > distance(corner(c, i3), corner(c, i1));
  const int x = side_i2_longer ? i1 : i2;
  const int y = side_i2_longer ? i2 : i1;
  const int z = i3;
  const Vec3& X = corner(c, x);
  const Vec3& Y = corner(c, y);
  const Vec3& Z = corner(c, z);
  const double L2 = distance(Y, Z);
  const double L3 = distance(Z, X);
  const bool arc_xy = is_arc_side(parent, x, y);
  const bool arc_yz = is_arc_side(parent, y, z);
  const bool arc_zx = is_arc_side(parent, z, x);

  const int end_code = parent.type;
  const int plain = segment_type::plain_code(parent.type);
  auto code = [&](bool keeps_arc) { return keeps_arc ? end_code : plain; };
  const Vec3& centre = c[3];

  TriangleChildren<4> out;
  if (0.7071 * L2 > L3) {
    // Slim triangle.
    const Vec3 R1 = split_point(parent, x, y, z, 0.25, side_length);
    const Vec3 R2 = split_point(parent, x, y, z, 0.56699, side_length);
    const Vec3 R3 = split_point(parent, y, z, x, 0.57735, side_length);
    out.corners[0] = arc_zx ? triangle(X, Z, R1, centre) : triangle(X, R1, Z, centre);
    out.types[0] = code(arc_xy || arc_zx);
    out.corners[1] = arc_yz ? triangle(Y, R3, R2, centre) : triangle(Y, R2, R3, centre);
    out.types[1] = code(arc_xy || arc_yz);
    if (distance(R1, R3) < distance(R2, Z)) {
      out.corners[2] = triangle(R1, R2, R3, centre);
      out.corners[3] = triangle(R3, Z, R1, centre);
    } else {
      out.corners[2] = triangle(R1, R2, Z, centre);
      out.corners[3] = triangle(R3, Z, R2, centre);
    }
    out.types[2] = code(arc_xy);
    out.types[3] = code(arc_yz);
  } else {
    // Median split: halve the longest side, join its midpoint to Z and cut
    // each half through the midpoint of its remaining side.
    const Vec3 Mxy = split_point(parent, x, y, z, 0.5, side_length);
    const Vec3 Myz = split_point(parent, y, z, x, 0.5, side_length);
    const Vec3 Mzx = split_point(parent, z, x, y, 0.5, side_length);
    out.corners[0] = arc_zx ? triangle(X, Mzx, Mxy, centre) : triangle(X, Mxy, Mzx, centre);
    out.types[0] = code(arc_xy || arc_zx);
    out.corners[1] = triangle(Mzx, Z, Mxy, centre);
    out.types[1] = code(arc_zx);
    out.corners[2] = triangle(Myz, Z, Mxy, centre);
    out.types[2] = code(arc_yz);
    out.corners[3] = arc_yz ? triangle(Y, Myz, Mxy, centre) : triangle(Y, Mxy, Myz, centre);
    out.types[3] = code(arc_xy || arc_yz);
  }
  return out;
}

}  // namespace tyx
