// The range of the near-axis field improvement (method 'M'): the axial
// range z1..z2 (mm) and the largest radius rho_max (mm), as read from the
// line after the method letter.
#pragma once

namespace tyx::fields2d {

struct NearAxisRange {
  double z1 = 0.0;
  double z2 = 0.0;
  double rho_max = 0.0;
};

}  // namespace tyx::fields2d
