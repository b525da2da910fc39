// The sums of the ring cells' kernels over the members of a sum, block by
// block: the far forms of a block's members side by side in vector lanes,
// the others by the one-by-one kernels, then the charges times the values
// added in the members' order, as the one-by-one sum adds them (the same
// bytes: the lanes do the far forms' operations in the same order).
#pragma once

#include <cmath>

#include "run2d/space_charge_2d.hpp"

namespace tyx::run2d {

// The far forms of a ring cell's kernels (POT_CYL_SC, FIELD_CYL_SC): the
// monopole and up to two more terms, chosen by f = (a + rc) / D against the
// thresholds. Written once for the one-by-one kernels and the block sums'
// vector lanes; the caller tests whether the far forms take the cell
// (ring_cell_beyond_far_radius and f below the last threshold).
struct RingCellFarInputs {
  double a, a2;
  double T_first, T_second, T_limit;  // field: T5, T6, T7; potential: T2, T3, T4
  double quarter_sq, fourth_power;
};

// The far forms' inputs for the field (thresholds T5, T6, T7) or for the
// potential (T2, T3, T4).
inline RingCellFarInputs ring_cell_far_inputs(const SpaceChargeKernels2d& k, double a, double a2, bool potential) {
  const fields2d::AccuracyThresholds& t = k.thresholds;
  return potential ? RingCellFarInputs{a, a2, t.T2, t.T3, t.T4, k.kernel_quarter_sq, k.kernel_fourth_power}
                   : RingCellFarInputs{a, a2, t.T5, t.T6, t.T7, k.kernel_quarter_sq, k.kernel_fourth_power};
}

// Whether a cell lies far enough for the far forms to be tried.
[[gnu::always_inline]] inline bool ring_cell_beyond_far_radius(double D2, double rc, double a2) {
  return D2 > 4.0 * a2 + 2.0 * rc * rc;
}

// The far field at the point's |r| = r, dz = z - zc, from D^2, D and
// fa = a + rc (f = fa / D is compared as fa against the thresholds times
// D), with one division.
[[gnu::always_inline]] inline bool ring_cell_far_field_taken(double fa, double D, const RingCellFarInputs& in) {
  return fa < in.T_limit * D;
}

[[gnu::always_inline]] inline void ring_cell_far_field_terms(double rc, double dz, double r, double D2, double D,
                                                             double fa, const RingCellFarInputs& in, double& Er,
                                                             double& Ez) {
  const double E0 = 1.0 / (D2 * D);
  // The powers of 1 / D^2 from the same division.
  const double iD2 = E0 * D;
  const double c2 = dz * dz * iD2;
  const double q = (rc * rc + in.quarter_sq) * 0.25;
  const double qD = q * iD2;
  const double fr1 = 1.0 + (3.0 - 15.0 * c2) * qD;
  const double fz1 = 1.0 + (9.0 - 15.0 * c2) * qD;
  const double XD = (0.75 * q * q - in.fourth_power) * (iD2 * iD2);
  const double fr2 = fr1 + (315.0 * c2 * c2 - 210.0 * c2 + 15.0) * XD;
  const double fz2 = fz1 + (315.0 * c2 * c2 - 350.0 * c2 + 75.0) * XD;
  const double fr = fa >= in.T_second * D ? fr2 : fr1;
  const double fz = fa >= in.T_second * D ? fz2 : fz1;
  const bool monopole = fa < in.T_first * D;
  Er = monopole ? E0 * r : fr * E0 * r;
  Ez = monopole ? E0 * dz : fz * E0 * dz;
}

// The far potential from dz, D^2, D and f.
[[gnu::always_inline]] inline double ring_cell_far_potential_terms(double rc, double dz, double D2, double D,
                                                                   double f, const RingCellFarInputs& in) {
  const double iD2 = 1.0 / D2;
  const double c2 = dz * dz * iD2;
  const double q = (rc * rc + in.quarter_sq) * 0.25;
  const double qD = q * iD2;
  const double V1 = 1.0 / D;
  const double V2 = (1.0 + (1.0 - 3.0 * c2) * qD) / D;
  const double XD = (0.75 * q * q - in.fourth_power) * (iD2 * iD2);
  const double V3 = (1.0 + (1.0 - 3.0 * c2) * qD + (35.0 * c2 * c2 - 30.0 * c2 + 3.0) * XD) / D;
  const double V23 = f < in.T_second ? V2 : V3;
  return f < in.T_first ? V1 : V23;
}

// FIELD_CYL_SC (at r >= 0, p2 = r^2) of the members list[0..count) of
// tables rc, zc into Er, Ez at their indices (count and indices at most
// RingCellSum2d::block): their zone tests side by side, then the near-axis
// forms, the elliptic rings taken directly and the sub-cells of all the
// subdivided members each side by side, the rarer forms one by one.
void ring_cell_fields_listed(const SpaceChargeKernels2d& k, double r, double z, double p2, double h, double a,
                             double a2, const double* rc, const double* zc, const int* list, int count, double* Er,
                             double* Ez);

// Collects the members (charge q, ring centre rc, zc) in the caller's
// order and adds q times each member's kernel at the point to `sum` (the
// field FIELD_CYL_SC, or with `potential` POT_CYL_SC), a block at a time;
// finish() adds what is left. The point's r is |r| for the field.
class RingCellSum2d {
 public:
  static constexpr int block = 256;

  RingCellSum2d(const SpaceChargeKernels2d& k, const SpaceChargeMesh2d& m, double r, double z, bool potential)
      : k_(k), m_(m), r_(r), z_(z), potential_(potential) {}

  void add(double q, double rc, double zc) {
    q_[n_] = q;
    rc_[n_] = rc;
    zc_[n_] = zc;
    if (++n_ == block) flush();
  }
  // Every cell entry 0..cell_count of the sum's mesh whose charge passes
  // |q| > tiny, and its image across z = 0 after it when images_z is 2 (the
  // order of SPCH_E and SPCH_V): add for each, in one loop.
  void add_cells(const SpaceChargeSum2d& s, double tiny) {
    const double* charge = s.run.charge.data();
    const Point2* centre = s.mesh.cell_centroid.data();
    const bool image = s.images_z == 2;
    const int last = s.mesh.cell_count;
    int n = n_;
    for (int m = 0; m <= last; ++m) {
      const double q = charge[m];
      if (!(std::abs(q) > tiny)) continue;
      const Point2 c = centre[m];
      q_[n] = q;
      rc_[n] = c[0];
      zc_[n] = c[1];
      ++n;
      if (image) {
        q_[n] = q;
        rc_[n] = c[0];
        zc_[n] = -c[1];
        ++n;
      }
      if (n >= block - 1) {
        n_ = n;
        flush();
        n = 0;
      }
    }
    n_ = n;
  }
  // The field sum (its components) or the potential sum in sum[0].
  void finish() { flush(); }
  Point2 sum{};

 private:
  void flush();

  const SpaceChargeKernels2d& k_;
  const SpaceChargeMesh2d& m_;
  double r_, z_;
  bool potential_;
  int n_ = 0;
  double q_[block], rc_[block], zc_[block];
};

}  // namespace tyx::run2d
