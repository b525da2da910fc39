/*
 * Copies run settings and record constants into a kernel bundle, then joins that bundle with the
 * records and image counts for summation.
 */
#include "run2d/space_charge_binding_2d.hpp"

#include "run2d/run_state_2d.hpp"

namespace tyx::run2d {

SpaceChargeKernels2d space_charge_kernels_of_run(const Run2DState& state, const SpaceChargeState2d& sc) {
  SpaceChargeKernels2d k;
  k.geometry_kind = state.geometry_kind;
  k.thresholds = state.thresholds;
  k.smallest_inaccuracy = state.general.smallest_inaccuracy;
  k.reference_voltage = state.general.inaccuracy_factor;
  // Both constants derive from the effective radius in set_kernel_constants, so that must run
  // first; a radius squared of 4 gives a quarter square of 1.
  k.kernel_quarter_sq = sc.run.kernel_quarter_sq;
  k.kernel_fourth_power = sc.run.kernel_fourth_power;
  k.planar_constant = state.geometry.planar_constant;
  k.system_size = state.geometry.system_size;
  k.rod_radius_sq = sc.mesh.effective_radius_sq;
  k.log_rod_radius_sq = sc.mesh.log_effective_radius_sq;
  k.gauss = state.gauss;
  return k;
}

SpaceChargeSum2d space_charge_sum_of_run(const Run2DState& state, const SpaceChargeKernels2d& kernels,
                                         const SpaceChargeState2d& sc, bool use_tubes) {
  const auto& S = state.geometry.symmetry;
  // A flag of 1 yields two images, any other value one.
  return {kernels, sc.mesh, sc.run, sc.tubes, use_tubes, S[0] == 1 ? 2 : 1, S[1] == 1 ? 2 : 1};
}

}  // namespace tyx::run2d
