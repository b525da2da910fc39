// The linear charge model of dielectric problems. A segment normally
// carries a uniform surface density; the model lets the density of every
// segment vary linearly across it, with the slope estimated from the
// densities of the segments that touch it:
//
//   SETUP_NEIGHBOURS      up to 10 nearest touching segments of each
//                         segment, reflection images included (geometry
//                         only: rebuilt whenever the segments change or are
//                         read back);
//   COMMON_SIDE           whether two segments touch;
//   SETUP_LINEAR_CHARGES  mean density and in-plane gradient of every
//                         segment from the present segment charges;
//   USE_LINEAR_CHARGES    the charge a segment should be given when its
//                         field or potential at a point is computed.
//
// Conductor segments are neighbours only of conductor segments, interface
// segments only of interface segments. The model is in effect only while
// `linear_charges_on` is set (FieldEvalSettings).
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "common/session.hpp"
#include "common/vec3.hpp"
#include "fields3d/field_context.hpp"
#include "fields3d/linear_charge_tables.hpp"
#include "geometry3d/reflection_symmetry.hpp"
#include "geometry3d/segment_tables.hpp"

namespace tyx {

// Image indices per plane x=0, y=0, z=0, x=y: 1 the segment itself, 2 its
// reflection in that plane (x=y exchanges x and y after the other three).
using ImageIndices = std::array<std::uint8_t, 4>;

// The point p taken through the image.
Vec3 image_of_point(const Vec3& p, const ImageIndices& image);

// The voltage sign of the image: the product of the four plane signs.
double image_voltage_sign(const ReflectionSymmetry& reflection, const ImageIndices& image);

// Fills the table for segments 1..m of the segment table: for each, its 10
// nearest touching segments of the same kind (conductor or interface) over
// all reflection images, nearer first, a later one after equals. Shows the
// progress window "Improving dielectric calculation". The lists are the same
// whatever the number of threads that build them.
void SETUP_NEIGHBOURS(Session& session, const SegmentTable& segments, const ReflectionSymmetry& reflection, int m,
                      NeighbourTable& table);

// 1 when segment i and the given image of segment j touch: the same
// electrode, or a corner of one within 0.001 of the smaller segment radius
// of a side of the other (or of a corner of it); 0 when they do not, or
// when j > m.
int COMMON_SIDE(const SegmentTable& segments, int m, int i, int j, const ImageIndices& image);

// Fills the linear densities of segments 1..m from the segment charges
// (charge units, one per segment) and the neighbour table: the mean density
// charge / area, and the least-squares slope of the neighbours' densities
// along the direction of steepest change, projected into the segment's
// plane. A segment without neighbours, or whose neighbours give no slope,
// has zero gradients.
void SETUP_LINEAR_CHARGES(const SegmentTable& segments, const ReflectionSymmetry& reflection, int m,
                          std::span<const double> charges, const NeighbourTable& neighbours,
                          LinearChargeTable& table);

// The charge to use for segment k at point P, given its uniform charge q_in;
// rho is the point's distance from the segment centre over the segment size
// s. The linear density is taken at the point of the segment nearest to P
// (where the normal through P meets it, or the nearest edge point) times the
// area; it holds fully up to twice the segment size and fades to the
// uniform charge at four times. With the model off, for a segment beyond the
// model's segments or farther than 4 s, q_in itself.
double USE_LINEAR_CHARGES(const FieldContext& ctx, const Vec3& P, int k, double rho, double s, double q_in);

}  // namespace tyx
