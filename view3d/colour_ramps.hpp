// Colours computed from hue, saturation and value: the contour ramp that
// the colour maps and contour plots write into the colour table before they
// draw.
#pragma once

#include "plots3d/colour_table.hpp"

namespace tyx::view3d {

// The contour ramp of n colours, from blue through magenta and red to
// yellow, brightening from value 0.8 to 1: colour first + i (i = 1..n) of
// the table, those above 50 dropped. The second argument is not used.
void SET_CONTOUR_PALETTE(plots3d::RgbColourTable& table, int n, int second, int first);

// Hue, saturation and value (0..1) to red, green and blue (0..1). The sector
// of the hue is trunc(6 h); sectors other than 1..5 (0 and 6 included) take
// the red sector, so a hue of 1 or a little more acts as that hue less 1.
void HSVRGB(double h, double s, double v, double& r, double& g, double& b);

}  // namespace tyx::view3d
