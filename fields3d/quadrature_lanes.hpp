// The quadrature form of the field of many segments at one point, side by
// side: the segments' rules are read from the segment cache, and each lane
// does FLDQUD's operations in FLDQUD's order for its own segment, so that
// every value is FLDQUD's to the bit, whatever vector width the processor
// offers.
#pragma once

#include "fields3d/segment_cache.hpp"

namespace tyx {

// Minus the gradient of the quadrature potential of each cached segment
// ids[0..n-1] (0-based) per unit charge at (px, py, pz) mm, without the
// Coulomb factor (1/mm^2): component l of fx, fy, fz for segment ids[l].
void quadrature_fields(const SegmentCache& c, const int* ids, int n, double px, double py, double pz, double* fx,
                       double* fy, double* fz);
// The same for the consecutive segments first..first+n-1 (0-based), whose
// rules are read with contiguous loads: component l for segment first + l,
// the same value to the bit as from quadrature_fields.
void quadrature_fields_range(const SegmentCache& c, int first, int n, double px, double py, double pz, double* fx,
                             double* fy, double* fz);

// Whether the segments ids[0..n-1] (ascending) are better taken as the one
// stretch from the first to the last of them: when they fill at least half
// of it (contiguous loads instead of gathers; the values of the segments
// between them are computed and not used).
inline bool quadrature_stretch(const int* ids, int n) { return n > 0 && 2 * n >= ids[n - 1] - ids[0] + 1; }

// The potential by the quadrature rule (PTLQUD) per unit charge (1/mm),
// out[l] for segment ids[l], or for segment first + l: PTLQUD's value to
// the bit.
void quadrature_potentials(const SegmentCache& c, const int* ids, int n, double px, double py, double pz,
                           double* out);
void quadrature_potentials_range(const SegmentCache& c, int first, int n, double px, double py, double pz,
                                 double* out);

}  // namespace tyx
