// What the run loop binds to the tracer's field services for the ray space
// charge of tyx2d: the kernels' settings of the run and the sum over the
// records, from which SPCH_V(sum, point) and SPCH_E(sum, point, field) are
// the seam's two calls.
#pragma once

#include "run2d/space_charge_2d.hpp"

namespace tyx {
struct Run2DState;
}

namespace tyx::run2d {

// The thresholds of the run's working inaccuracy, the smallest inaccuracy
// and the reference voltage, the kernel constants of the records, the
// planar potential constant and the system size; pulsed beams are off
// until the run loop sets the window.
SpaceChargeKernels2d space_charge_kernels_of_run(const Run2DState& state, const SpaceChargeState2d& sc);

// The sum over the records with the images of the run's symmetry planes
// (coordinate 1 = 0 in planar symmetry, z = 0).
SpaceChargeSum2d space_charge_sum_of_run(const Run2DState& state, const SpaceChargeKernels2d& kernels,
                                         const SpaceChargeState2d& sc, bool use_tubes);

}  // namespace tyx::run2d
