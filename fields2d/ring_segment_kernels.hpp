// Potential and field at a point (r, z) of the r-z half-plane of one ring
// segment of a rotationally symmetric system: the conical ring strip swept
// by the straight segment about the z axis, carrying unit total charge at
// constant surface density. Without the Coulomb factor: the potential is in
// 1/mm, the field in 1/mm^2. r may be negative (|r| is used); s is r^2,
// supplied by the caller.
//
// Each call picks the cheapest form that meets the working inaccuracy of
// the thresholds: point ring, series and multipole forms far away, closed
// forms on the axis and on or near the strip, a three-point ring rule with
// an error estimate and a composite quadrature of rings.
#pragma once

#include <array>

#include "fields2d/segment_kernel_inputs.hpp"

namespace tyx::fields2d {

// The potential at (r, z) (mm) of ring segment i (1-based).
double POT_CYL(const SegmentKernelInputs& in, double r, double z, double s, int i);

// The field (Er, Ez) at (r, z) (mm) of ring segment i. Close to the strip,
// off its line, the field is the quadrature of the ring fields with the
// strip's singular part in closed form. `in` is only read.
void FIELD_CYL(const SegmentKernelInputs& in, double r, double z, double s, std::array<double, 2>& E, int i);

// The most sub-pieces of the composite quadratures (odd numbers 3..59).
inline constexpr int most_sub_pieces = 59;

// The segments that ring_fields_at_point takes together: a caller that
// sums a block at a time keeps its buffers of this size.
inline constexpr int ring_field_block = 256;

// The fields of the n ring segments first .. first + n - 1 at (r, z):
// Er[k], Ez[k] (n values each) are FIELD_CYL's values of segment first + k,
// bit for bit. The far regimes near the axis, the multipole, the single
// ring and the three-point rule, which hold most segments of a sum, are
// taken side by side in vector lanes, ring_field_block segments at a time;
// the other regimes by FIELD_CYL.
void ring_fields_at_point(const SegmentKernelInputs& in, double r, double z, double s, int first, int n, double* Er,
                          double* Ez);

// The potentials of the n ring segments first .. first + n - 1 at (r, z):
// V[k] is POT_CYL's value of segment first + k, bit for bit. The far
// values on and near the axis, the multipole, the single ring and the
// three-point rule are taken side by side in vector lanes, ring_field_block
// segments at a time; the other regimes by POT_CYL.
void ring_potentials_at_point(const SegmentKernelInputs& in, double r, double z, double s, int first, int n,
                              double* V);

// The potentials of ring segment i at the n points (r[k], z[k]), s[k] =
// r[k]^2: V[k] is POT_CYL's value at point k, bit for bit. The points are
// taken side by side in vector lanes, the segment's values held across
// them: a column of the charge matrix.
void ring_potentials_of_segment(const SegmentKernelInputs& in, int i, const double* r, const double* z,
                                const double* s, int n, double* V);

}  // namespace tyx::fields2d
