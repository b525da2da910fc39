// Potential and field in the x-z plane of one strip segment of a planar
// system: an infinite flat strip (infinite in y) carrying unit charge per
// unit length in y, spread uniformly across its width L (mm). Without the
// Coulomb factor: the potential is dimensionless, 2 ln(2G/R) for a line
// charge at distance R, and the field is in 1/mm.
#pragma once

#include <array>

#include "fields2d/segment_hot_values_2d.hpp"
#include "fields2d/segment_kernel_inputs.hpp"

namespace tyx::fields2d {

// The potential at (x, z) (mm) of the strip of values g (centre, length,
// direction and the constants U0 = k1, U1 = k3), H = 2 ln(2G): what POT_PLA
// takes of segment i's record, for strips that have no record.
double strip_potential(const SegmentHot2d& g, const AccuracyThresholds& t, double H, double x, double z);

// The field (Ex, Ez) at (x, z) (mm) of the strip of values g (centre,
// length, direction), the exact form's logarithm capped at field_cap. The
// exact form's logarithm and arc cosine are tyx3d's lane functions
// (lane_log; the arc cosine from lane_atan2), within a few ulps of the C
// library's.
void strip_field(const SegmentHot2d& g, const AccuracyThresholds& t, double field_cap, double x, double z,
                 std::array<double, 2>& E);

// The fields (Ex[j], Ez[j]) of n strips (at most strip_lanes_most; centres
// xc, zc, lengths L, directions sr, sz) at (x, z): strip_field's operations
// in the same order for every strip side by side in vector lanes, its
// logarithm and arc cosine included, so that each field is strip_field's
// to the bit.
constexpr int strip_lanes_most = 128;
void strip_field_lanes(int n, const double* xc, const double* zc, const double* L, const double* sr,
                       const double* sz, const AccuracyThresholds& t, double field_cap, double x, double z,
                       double* Ex, double* Ez);

// The potential at (x, z) (mm) of strip segment i (1-based).
double POT_PLA(const SegmentKernelInputs& in, double x, double z, int i);

// The field (Ex, Ez) at (x, z) (mm) of strip segment i.
void FIELD_PLA(const SegmentKernelInputs& in, double x, double z, std::array<double, 2>& E, int i);

}  // namespace tyx::fields2d
