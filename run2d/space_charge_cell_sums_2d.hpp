// The sums of the ring cells' kernels over the members of a sum, block by
// block: the far forms of a block's members side by side in vector lanes,
// the others by the one-by-one kernels, then the charges times the values
// added in the members' order, as the one-by-one sum adds them (the same
// bytes: the lanes do the far forms' operations in the same order).
#pragma once

#include "run2d/space_charge_2d.hpp"

namespace tyx::run2d {

// FIELD_CYL_SC (at r >= 0, p2 = r^2) of the members list[0..count) of
// tables rc, zc into Er, Ez at their indices; the members that take the
// elliptic ring's field directly are evaluated side by side (count and
// indices at most RingCellSum2d::block).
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
