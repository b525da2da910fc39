// The field sum of SPCH_E over ring tubes, a block of tubes at a time in
// vector lanes, each tube's value the bytes of FIELD_CYL_TUBE.
#pragma once

#include "run2d/space_charge_2d.hpp"

namespace tyx::run2d {

// The sum over the ring tubes of SPCH_E: q times each tube's FIELD_CYL_TUBE
// at (r >= 0, z) and at its image (r, -z) across z = 0 (with the sign of
// its z component turned), in the tubes' order, the image inner, tubes of
// charge at most 1e-24 left out; the bytes of the tube-by-tube sum.
//
// A block of tubes is worked out in passes of vector lanes with the
// operations of the kernel (run2d/space_charge_bands_2d.hpp holds what both
// share): the far forms of every tube; the zones of the rest, with the
// set-up of their azimuths; the few tubes of no length and in the paraxial
// and line-charge zones one by one; the quadratures' azimuth sums (one, or
// the wall's three) grouped by their azimuth count and rule, so that each
// group's azimuths and generator lines are lanes over its sums, a line of
// each sum at a time, added to each sum in its line order (a line within
// its thickness by the line kernel). The wall is combined from its three
// sums and the block added in the tubes' order.
class RingTubeFieldSum {
 public:
  static constexpr int block = 256;

  explicit RingTubeFieldSum(const SpaceChargeKernels2d& k);

  Point2 field(const SpaceChargeSum2d& s, double r, double z);

  struct Tables;

 private:
  void block_field(const SpaceChargeSum2d& s, int first, int n, double r, double z);
  void azimuth_sums();

  const SpaceChargeKernels2d& k_;
  Tables& t_;
  Point2 sum_{};
};

}  // namespace tyx::run2d
