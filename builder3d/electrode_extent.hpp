// The extent of an electrode along the x, y or z axis, which bounds where
// the two voltages of a linear voltage gradient may be applied, and the
// application coordinates "at the ends" of the electrode. Lengths in mm.
#pragma once

#include "builder3d/electrode.hpp"

namespace tyx::builder3d {

// The lowest and highest coordinate along axis `direction` (1 x, 2 y, 3 z)
// of the electrode: over the corners of a triangle or rectangle; from the
// diagonal of rex, rey, rez (0 and 0 along the normal of its plane); for
// cylinders, cones, discs and spheres from their two bounding circles (for
// a disc both circles lie in its plane, at its centre).
void electrode_extent(const Electrode& e, int direction, double& low, double& high);

// The application coordinates at the ends of the electrode: nothing for an
// interface; with `at_ends` off the application values become editable
// (`specific_on`); with it on they are set to the two ends of the extent
// along the gradient direction.
void end_zs(Electrode& e);

}  // namespace tyx::builder3d
