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
#include "fields3d/segment_hot_values.hpp"

namespace tyx {

struct DielectricRowScratch;

Vec3 ELECFIELD(FieldContext& ctx, char method, const Vec3& point, int n, std::span<double> charges,
               const SymmetryIntegers& s, int iteration);
Vec3 ELECFIELDD(FieldContext& ctx, char method, const Vec3& point, int n, std::span<double> charges,
                const SymmetryIntegers& s, int iteration);

// selector 0: all segments; k >= 1: segment k alone. self: 1 leaves out the
// identity image. field_point_segment: 0 for a field at a point; a segment
// number for the row of that dielectric segment in the charge matrix (the
// field of segment k averaged over the field-point segment,
// dielectric_row_field.hpp), for which a caller that builds rows on several
// threads hands each thread's own scratch.
Vec3 CALC_E(FieldContext& ctx, const Vec3& point, int n, std::span<const double> charges, int iteration,
            int selector, int self, int field_point_segment, DielectricRowScratch* scratch = nullptr);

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

// The field at P, without the Coulomb factor, of one segment record
// carrying charge q, evaluated alone as FIELD evaluates a selected segment:
// m is its number in the segment table (its charge may follow the linear
// charge model there), or 0 for a segment outside the table, which keeps
// its uniform charge. too_near: the point lies within 2 h of the inside of
// the segment (h = 5e-8 max(r, s)), where FIELD stops the run with
// segments_too_near; the field is then 0 and the caller reports it.
struct LoneSegmentField {
  Vec3 field{};
  bool too_near = false;
};
LoneSegmentField lone_segment_field(const FieldContext& ctx, const SegmentRecord& rec, const SegmentHot& h, int m,
                                    const Vec3& P, double q, const MethodSettings& ms);

// The error box "2 segments are too near to each other"; ends the run.
[[noreturn]] void segments_too_near(Session& session);

}  // namespace tyx
