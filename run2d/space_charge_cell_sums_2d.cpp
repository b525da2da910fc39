// The ring cells' sums a block of members at a time. Nearly all members of
// a beam lie far from a point and take the far forms of FIELD_CYL_SC and
// POT_CYL_SC (the monopole and up to two more terms); these are worked out
// for the whole block side by side, with exactly the kernels' tests and
// operations, and the members that fail the tests are listed and taken by
// the kernels themselves. The block is then summed in the members' order.
#include "run2d/space_charge_cell_sums_2d.hpp"

#include <cmath>

#include "common/vector_clones.hpp"

namespace tyx::run2d {

namespace {

// What the far forms read besides the point and the ring centre.
struct RingCellFarInputs {
  double a, a2;
  double T_first, T_second, T_limit;  // field: T5, T6, T7; potential: T2, T3, T4
  double quarter_sq, fourth_power;
};

// The far field of FIELD_CYL_SC for every member of a block (far[j] = 1),
// or far[j] = 0 where the kernel would not take it (the values are then
// left unused).
TYX_VECTOR_CLONES
void ring_cell_far_field_lanes(int n, const double* __restrict rc, const double* __restrict zc, double r, double z,
                               double p2, const RingCellFarInputs& in, double* __restrict far,
                               double* __restrict Er, double* __restrict Ez) {
  const double a = in.a;
  const double a2 = in.a2;
  const double T5 = in.T_first;
  const double T6 = in.T_second;
  const double T7 = in.T_limit;
  const double kq = in.quarter_sq;
  const double k4 = in.fourth_power;
#pragma omp simd
  for (int j = 0; j < n; ++j) {
    const double c = rc[j];
    const double dz = z - zc[j];
    const double D2 = p2 + dz * dz;
    const double D = std::sqrt(D2);
    const double f = (a + c) / D;
    const bool takes = (D2 > 4.0 * a2 + 2.0 * c * c) & (f < T7);
    const double E0 = 1.0 / (D2 * D);
    const double iD2 = 1.0 / D2;
    const double c2 = dz * dz * iD2;
    const double q = (c * c + kq) * 0.25;
    const double qD = q * iD2;
    const double fr1 = 1.0 + (3.0 - 15.0 * c2) * qD;
    const double fz1 = 1.0 + (9.0 - 15.0 * c2) * qD;
    const double XD = (0.75 * q * q - k4) * (iD2 * iD2);
    const double fr2 = fr1 + (315.0 * c2 * c2 - 210.0 * c2 + 15.0) * XD;
    const double fz2 = fz1 + (315.0 * c2 * c2 - 350.0 * c2 + 75.0) * XD;
    const double fr = f >= T6 ? fr2 : fr1;
    const double fz = f >= T6 ? fz2 : fz1;
    const bool monopole = f < T5;
    Er[j] = monopole ? E0 * r : fr * E0 * r;
    Ez[j] = monopole ? E0 * dz : fz * E0 * dz;
    far[j] = takes ? 1.0 : 0.0;
  }
}

// The far potential of POT_CYL_SC in the same way.
TYX_VECTOR_CLONES
void ring_cell_far_potential_lanes(int n, const double* __restrict rc, const double* __restrict zc, double z,
                                   double p2, const RingCellFarInputs& in, double* __restrict far,
                                   double* __restrict V) {
  const double a = in.a;
  const double a2 = in.a2;
  const double T2 = in.T_first;
  const double T3 = in.T_second;
  const double T4 = in.T_limit;
  const double kq = in.quarter_sq;
  const double k4 = in.fourth_power;
#pragma omp simd
  for (int j = 0; j < n; ++j) {
    const double c = rc[j];
    const double dz = z - zc[j];
    const double D2 = p2 + dz * dz;
    const double D = std::sqrt(D2);
    const double f = (a + c) / D;
    const bool takes = (D2 > 4.0 * a2 + 2.0 * c * c) & (f < T4);
    const double iD2 = 1.0 / D2;
    const double c2 = dz * dz * iD2;
    const double q = (c * c + kq) * 0.25;
    const double qD = q * iD2;
    const double V1 = 1.0 / D;
    const double V2 = (1.0 + (1.0 - 3.0 * c2) * qD) / D;
    const double XD = (0.75 * q * q - k4) * (iD2 * iD2);
    const double V3 = (1.0 + (1.0 - 3.0 * c2) * qD + (35.0 * c2 * c2 - 30.0 * c2 + 3.0) * XD) / D;
    V[j] = f < T2 ? V1 : f < T3 ? V2 : V3;
    far[j] = takes ? 1.0 : 0.0;
  }
}

}  // namespace

void RingCellSum2d::flush() {
  const int n = n_;
  n_ = 0;
  if (n == 0) return;
  const fields2d::AccuracyThresholds& t = k_.thresholds;
  const double a = m_.effective_radius;
  const double a2 = m_.effective_radius_sq;
  const double p2 = r_ * r_;
  double far[block], A[block], B[block];
  if (potential_) {
    ring_cell_far_potential_lanes(n, rc_, zc_, z_, p2, {a, a2, t.T2, t.T3, t.T4, k_.kernel_quarter_sq,
                                                        k_.kernel_fourth_power},
                                  far, A);
  } else {
    ring_cell_far_field_lanes(n, rc_, zc_, r_, z_, p2, {a, a2, t.T5, t.T6, t.T7, k_.kernel_quarter_sq,
                                                        k_.kernel_fourth_power},
                              far, A, B);
  }
  // The members that the far forms do not take, listed without branches,
  // then each by its kernel.
  int list[block];
  int count = 0;
  for (int j = 0; j < n; ++j) {
    list[count] = j;
    count += far[j] == 0.0 ? 1 : 0;
  }
  if (potential_) {
    for (int i = 0; i < count; ++i) {
      const int j = list[i];
      A[j] = POT_CYL_SC(k_, r_, z_, rc_[j], zc_[j], p2, m_.spacing, a, a2);
    }
  } else {
    ring_cell_fields_listed(k_, r_, z_, p2, m_.spacing, a, a2, rc_, zc_, list, count, A, B);
  }
  if (potential_) {
    double s = sum[0];
    for (int j = 0; j < n; ++j) s += q_[j] * A[j];
    sum[0] = s;
  } else {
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
