// Potential (1/mm) and field (1/mm^2) of one final segment carrying unit
// charge spread uniformly over its area, without the Coulomb factor
// (lengths in mm).
//
// Every segment is taken as the flat triangle (type codes 1, 2, 3, 6, 7, 8)
// or the flat rectangle (codes 4, 5) spanned by its corners, described by
// the local frame and the local corner coordinates of its record; the
// curvature of spherical, conical and cylindrical segments does not enter.
#pragma once

#include <array>
#include <span>

#include "common/vec3.hpp"
#include "geometry3d/segment_tables.hpp"

namespace tyx {

// Quadrature weights in the order of the stored quadrature points (central
// point first). The 7-point triangle rule serves rules 6 and 7.
namespace quadrature_weights {
inline constexpr std::array<double, 7> triangle7{0.225,     0.1259392, 0.1259392, 0.1259392,
                                                 0.1323942, 0.1323942, 0.1323942};
// One-dimensional Gauss tables on [0, 1].
inline constexpr std::array<double, 5> gauss5{0.1184634, 0.2393143, 0.2844444, 0.2393143, 0.1184634};
inline constexpr std::array<double, 3> gauss3{0.2777778, 0.4444444, 0.2777778};
// Five points along the longer side of a rectangle, the central one first.
inline constexpr std::array<double, 5> rectangle5{gauss5[2], gauss5[0], gauss5[1], gauss5[3], gauss5[4]};
// 3 x 3 points, the central one first, then in row order without it.
inline constexpr std::array<double, 9> rectangle9{
    gauss3[1] * gauss3[1], gauss3[0] * gauss3[0], gauss3[1] * gauss3[0],
    gauss3[2] * gauss3[0], gauss3[0] * gauss3[1], gauss3[2] * gauss3[1],
    gauss3[0] * gauss3[2], gauss3[1] * gauss3[2], gauss3[2] * gauss3[2]};
}  // namespace quadrature_weights

// The weights of a segment's quadrature rule (integer part of element 65).
std::span<const double> quadrature_rule_weights(int rule);

// True for the rectangle type codes 4 and 5.
constexpr bool is_rectangle_code(int type_code) { return type_code == 4 || type_code == 5; }

// Potential per unit charge at the segment's own centre (closed forms).
double PTLMID(const SegmentRecord& seg);

// Exact potential per unit charge at (x, y, z); e is the working inaccuracy,
// which decides how near the plane a point is taken as lying in it.
double PTLEXA(const SegmentRecord& seg, double x, double y, double z, double e);

// Whether PTLEXA takes a point at normal distance |dn| as in the plane.
bool ptlexa_in_plane(const SegmentRecord& seg, double dn, double e);
// The same test for a segment of radius s (mm).
bool exact_in_plane(double s, double dn, double e);

// Exact potential for a point in the segment's plane, and off it.
double PTLIPL(const SegmentRecord& seg, double x, double y, double z);
double PTLOPL(const SegmentRecord& seg, double x, double y, double z);

// Exact field per unit charge (1/mm^2, without the Coulomb factor) of the
// segment at P: minus the gradient of the exact potential of the flat
// polygon that PTLOPL integrates (in the plane through the centre, with the
// local corner coordinates of the record), in closed form. Finite
// everywhere: within 1e-12 segment radii of the plane the component across
// it is 0, the mean of its two sides, and within 1e-12 segment radii of a
// side's line that side's logarithm is taken at that distance.
Vec3 exact_segment_field(const SegmentRecord& seg, const Vec3& P);

// What the exact field reads of a segment, with what depends on the segment
// alone worked out once: its centre G (mm), its axes u, v and normal
// k = u x v (and the stored normal and segment radius, for the exact
// potential), its n corners in the local frame (counter-clockwise about k),
// each side's length L (mm) and unit direction (ex, ey) from its corner to
// the next, the contact distance and the area (mm^2). The segment cache
// holds one for every segment.
struct ExactSegmentFrame {
  Vec3 G{}, u{}, v{}, k{};
  Vec3 normal{};  // the stored normal, which the exact potential reads
  double s = 0.0;  // segment radius (mm)
  int n = 0;
  std::array<double, 4> cx{}, cy{}, L{}, ex{}, ey{};
  std::array<double, 4> nx{}, ny{};  // the corner at each side's far end
  double contact = 0.0;
  double area = 0.0;
  double inv_area = 0.0;  // 1 / area
};
ExactSegmentFrame exact_segment_frame(const SegmentRecord& seg);
// The same field from the segment's frame: the same numbers to the bit.
Vec3 exact_segment_field(const ExactSegmentFrame& f, const Vec3& P);
// The exact field of count segments at P, out[i] that of *frames[i]: the
// sides of up to exact_batch_segments segments at a time are taken side by
// side in vector lanes, with lane_log1p and lane_atan2 (within 1 and 2 ulp
// of the C library's log1p and atan2). Each value is exact_segment_field's
// for that frame to the bit, however many segments are taken together.
inline constexpr int exact_batch_segments = 32;
void exact_segment_fields(const ExactSegmentFrame* const* frames, int count, const Vec3& P, Vec3* out);

// What the exact potential off the plane reads of a segment: its centre,
// axes and normal, the local corners x1, x2, x3 (x1, x2 on the line
// y = y1, corner 3 at (x3, y3); a rectangle spans x1..x2, y1..y3), its area
// (mm^2) and whether it is a rectangle.
struct ExactPotentialSegment {
  Vec3 G{}, u{}, v{}, n{};
  double x1 = 0.0, x2 = 0.0, x3 = 0.0, y1 = 0.0, y3 = 0.0;
  double area = 0.0;
  bool rectangle = false;
};
ExactPotentialSegment exact_potential_segment(const SegmentRecord& seg);
ExactPotentialSegment exact_potential_segment(const ExactSegmentFrame& f);
// PTLOPL of count segments at P, out[i] that of segs[i]: the four corner
// terms of up to exact_batch_segments segments at a time side by side in
// vector lanes, with lane_log and lane_atan2 (within 1 ulp of the C
// library's log and atan2). Each value is the same to the bit however many
// segments are taken together, and within rounding of PTLOPL's.
void exact_segment_potentials(const ExactPotentialSegment* segs, int count, const Vec3& P, double* out);
// PTLOPL of one segment, with the C library's log and atan2 (the charge
// matrix's values).
double exact_segment_potential(const ExactPotentialSegment& seg, const Vec3& P);

// Primitive functions of the out-of-plane integrals of a triangle and a
// rectangle, in units of the normal distance (the terms PTLOPL sums).
double BASINT(double A, double B, double C);
double BASINR(double A, double C);

// Half the mean of x y over the segment (mm^2), x and y the local
// coordinates along the first and second axis about the segment's centroid:
// the cross moment that the segment record does not store. A triangle's
// first axis runs along side 1, so a triangle that is not symmetric about
// the perpendicular bisector of side 1 has a cross moment; from its local
// corners (x_i, y_i) about the centroid it is sum x_i y_i / 24. A rectangle
// has its sides along the axes and none.
double half_cross_moment(const SegmentRecord& seg);

// The second moments (half polar, half x and half y moment, in mm^2, about
// the point and along the segment's first and second axis) that each point
// of a segment's quadrature rule carries besides its share W of the charge:
// those of the charge that the rule's points cannot represent. The 7-point
// triangle rule (also for rule 6) and the 3 x 3 Gauss rule of rectangles
// integrate every quadratic over the segment exactly, so their points carry
// none; taking W times the segment's moments at each of them would count
// the moments twice, a bias of about 0.15 Hp / r^2 of the potential. The
// five points of long rectangles lie on the centre line: along it they are
// exact, but the width across it, with its mean square w^2 / 12, is
// represented by no point, so each point carries that transverse moment of
// the strip of full width it stands for.
struct QuadraturePointMoments {
  double hp = 0.0;
  double hx = 0.0;
  double hy = 0.0;
};
QuadraturePointMoments quadrature_point_moments(const SegmentRecord& seg);

// Potential per unit charge by the segment's quadrature rule: the sum over
// the points of W / r (1 + (3 M - hp) / r^2), M = a^2 hx + b^2 hy with a, b
// the direction cosines from the point along the first and second axis and
// hp, hx, hy the moments each point carries (above).
double PTLQUD(const SegmentRecord& seg, const Vec3& P);

}  // namespace tyx
