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

}  // namespace tyx
