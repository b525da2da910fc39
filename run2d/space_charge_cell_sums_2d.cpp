// The ring cells' sums a block of members at a time. Nearly all members of
// a beam lie far from a point and take the far forms of FIELD_CYL_SC and
// POT_CYL_SC (the monopole and up to two more terms); these are worked out
// for the whole block side by side, with exactly the kernels' tests and
// operations, and the members that fail the tests are listed and taken by
// the kernels (the field's in lanes of their own, by zone). The block is
// then summed in the members' order.
#include "run2d/space_charge_cell_sums_2d.hpp"

#include <cmath>

#include "common/vector_clones.hpp"

namespace tyx::run2d {

namespace {

// The far field of FIELD_CYL_SC for every member of a block (near[j] = 0),
// or near[j] = 1 where the kernel would not take it (the values are then
// left unused).
TYX_VECTOR_CLONES
void ring_cell_far_field_lanes(int n, const double* __restrict rc, const double* __restrict zc, double r, double z,
                               double p2, const RingCellFarInputs& in, int* __restrict near,
                               double* __restrict Er, double* __restrict Ez) {
#pragma omp simd
  for (int j = 0; j < n; ++j) {
    const double c = rc[j];
    const double dz = z - zc[j];
    const double D2 = p2 + dz * dz;
    const double D = std::sqrt(D2);
    const double fa = in.a + c;
    ring_cell_far_field_terms(c, dz, r, D2, D, fa, in, Er[j], Ez[j]);
    near[j] = (ring_cell_beyond_far_radius(D2, c, in.a2) & ring_cell_far_field_taken(fa, D, in)) ? 0 : 1;
  }
}

// The far potential of POT_CYL_SC in the same way.
TYX_VECTOR_CLONES
void ring_cell_far_potential_lanes(int n, const double* __restrict rc, const double* __restrict zc, double z,
                                   double p2, const RingCellFarInputs& in, int* __restrict near,
                                   double* __restrict V) {
#pragma omp simd
  for (int j = 0; j < n; ++j) {
    const double c = rc[j];
    const double dz = z - zc[j];
    const double D2 = p2 + dz * dz;
    const double D = std::sqrt(D2);
    const double f = (in.a + c) / D;
    V[j] = ring_cell_far_potential_terms(c, dz, D2, D, f, in);
    near[j] = (ring_cell_beyond_far_radius(D2, c, in.a2) & (f < in.T_limit)) ? 0 : 1;
  }
}

}  // namespace

void RingCellSum2d::flush() {
  const int n = n_;
  n_ = 0;
  if (n == 0) return;
  const double a = m_.effective_radius;
  const double a2 = m_.effective_radius_sq;
  const double p2 = r_ * r_;
  const RingCellFarInputs in = ring_cell_far_inputs(k_, a, a2, potential_);
  int near[block];
  double A[block], B[block];
  if (potential_) {
    ring_cell_far_potential_lanes(n, rc_, zc_, z_, p2, in, near, A);
  } else {
    ring_cell_far_field_lanes(n, rc_, zc_, r_, z_, p2, in, near, A, B);
  }
  // The members that the far forms do not take, listed without branches.
  int list[block];
  int count = 0;
  for (int j = 0; j < n; ++j) {
    list[count] = j;
    count += near[j];
  }
  // Each listed member by its kernel, then the block added in the members'
  // order.
  if (potential_) {
    for (int i = 0; i < count; ++i) {
      const int j = list[i];
      A[j] = POT_CYL_SC(k_, r_, z_, rc_[j], zc_[j], p2, m_.spacing, a, a2);
    }
    double s = sum[0];
    for (int j = 0; j < n; ++j) s += q_[j] * A[j];
    sum[0] = s;
  } else {
    ring_cell_fields_listed(k_, r_, z_, p2, m_.spacing, a, a2, rc_, zc_, list, count, A, B);
    double s0 = sum[0];
    double s1 = sum[1];
    for (int j = 0; j < n; ++j) {
      s0 += q_[j] * A[j];
      s1 += q_[j] * B[j];
    }
    sum = {s0, s1};
  }
}

}  // namespace tyx::run2d
