// Values of angles and parameters read from the input data file that lie
// very close to simple fractions of pi are taken as those fractions, so that
// a curve or surface given by users equations closes exactly.
#pragma once

namespace tyx::reader {

// Snaps a limit or parameter value to the nearest of pi, 2 pi and pi/2 ..
// pi/8 (either sign) when within 0.1 per cent of it; other values come back
// unchanged.
double snap_to_pi(double w);

}  // namespace tyx::reader
