// Electrostatic potential (V) at a point from the surface charges of the
// final segments.
//
//   POTENTIAL   solid electrodes and the six-fold fold-back, then POTENTIALL;
//   POTENTIALL  the blend towards the surface voltage next to an electrode,
//               the fold by the symmetry integers, direct sum or mesh method,
//               ray space charge and potential offset;
//   CALC_V      the sum over all reflection images, times 8.987552e9;
//   CALC_VF     the sum over the segments at one image point, each segment
//               by the method its distance and the working inaccuracy call for.
#pragma once

#include <span>

#include "common/vec3.hpp"
#include "fields3d/field_context.hpp"

namespace tyx {

// method: 'd' direct summation, 'm' mesh method. n: the number of segment
// charges given. charges: one per segment (in sine mesh mode the near-surface
// blend rewrites entries 1..n). iteration: the space-charge iteration counter.
double POTENTIAL(FieldContext& ctx, char method, const Vec3& point, int n, std::span<double> charges,
                 const SymmetryIntegers& s, int iteration);
double POTENTIALL(FieldContext& ctx, char method, const Vec3& point, int n, std::span<double> charges,
                  const SymmetryIntegers& s, int iteration);

// selector 0: all segments; k >= 1: segment k alone, giving the potential per
// unit charge of that segment; negative: only the virtual cathode segments.
// self: 1 when the point is the centre of the selected segment.
double CALC_V(FieldContext& ctx, const Vec3& point, int n, std::span<const double> charges, int selector,
              int self);
double CALC_VF(FieldContext& ctx, double x, double y, double z, int count, std::span<const double> charges,
               int selector, int self);

// CALC_V with the working inaccuracy e given instead of taken from the
// general options (the near-surface blend and the charge matrix use it).
double calc_v_at_inaccuracy(FieldContext& ctx, const Vec3& point, int n, std::span<const double> charges,
                            int selector, int self, double e);

}  // namespace tyx
