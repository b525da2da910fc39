// State that the permittivity search keeps between calls.
#pragma once

namespace tyx {

struct DielectricCache {
  // The largest segment radius (mm) of the dielectric interface segments;
  // below 1e-10 it is not yet computed. The contour and grid plot set-ups
  // reset it to 0 before they evaluate permittivities.
  double interface_radius_bound = 0.0;
};

}  // namespace tyx
