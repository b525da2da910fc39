// Electric field (V/mm) at a point from the surface charges of the final
// segments, with the same structure as the potential:
//
//   ELECFIELD   zero inside solid electrodes; the six-fold fold-back with
//               the field rotated back (in the anti-symmetric sectors of
//               code -6 as minus the gradient of 2 V(axis) - V(folded));
//   ELECFIELDD  the user field plug-in, the fold by the symmetry integers
//               with a sign per component, direct sum or mesh method, ray
//               space charge, clearing of negligible components;
//   CALC_E      the sum over the reflection images, times 8.987552e9, and
//               the nearest-segment record for the ray tracer;
//   FIELD       the sum over the segments at one image point: far segments
//               as point charges, with second moments or by quadrature; near
//               ones as a charged sheet or by the exact field of the
//               uniformly charged segment, in closed form.
#pragma once

#include <span>

#include "common/vec3.hpp"
#include "fields3d/field_context.hpp"

namespace tyx {

Vec3 ELECFIELD(FieldContext& ctx, char method, const Vec3& point, int n, std::span<double> charges,
               const SymmetryIntegers& s, int iteration);
Vec3 ELECFIELDD(FieldContext& ctx, char method, const Vec3& point, int n, std::span<double> charges,
                const SymmetryIntegers& s, int iteration);

// selector 0: all segments; k >= 1: segment k alone. self: 1 leaves out the
// identity image. field_point_segment: 0 for a field at a point; a segment
// number for the row of that dielectric segment in the charge matrix.
Vec3 CALC_E(FieldContext& ctx, const Vec3& point, int n, std::span<const double> charges, int iteration,
            int selector, int self, int field_point_segment);

// The sum at one point without the Coulomb factor. While the nearest-segment
// tracking is on it writes the nearest-segment record of this point.
Vec3 FIELD(FieldContext& ctx, double x, double y, double z, int count, std::span<const double> charges,
           int selector);

// Field per unit charge of one segment at P by its quadrature rule, without
// the Coulomb factor: minus the gradient of PTLQUD.
Vec3 FLDQUD(const SegmentRecord& seg, const Vec3& P);

// FIELD with the working inaccuracy e given, and the nearest segment of this
// point (distance 1e10 when the tracking is off or no segment was summed).
struct FieldSum {
  Vec3 field{};
  NearestSegmentRecord nearest;
};
FieldSum field_at_inaccuracy(FieldContext& ctx, const Vec3& P, int count, std::span<const double> charges,
                             int selector, double e);

}  // namespace tyx
