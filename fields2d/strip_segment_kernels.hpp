// Potential and field in the x-z plane of one strip segment of a planar
// system: an infinite flat strip (infinite in y) carrying unit charge per
// unit length in y, spread uniformly across its width L (mm). Without the
// Coulomb factor: the potential is dimensionless, 2 ln(2G/R) for a line
// charge at distance R, and the field is in 1/mm.
#pragma once

#include <array>

#include "fields2d/segment_kernel_inputs.hpp"

namespace tyx::fields2d {

// The potential at (x, z) (mm) of strip segment i (1-based).
double POT_PLA(const SegmentKernelInputs& in, double x, double z, int i);

// The field (Ex, Ez) at (x, z) (mm) of strip segment i.
void FIELD_PLA(const SegmentKernelInputs& in, double x, double z, std::array<double, 2>& E, int i);

}  // namespace tyx::fields2d
