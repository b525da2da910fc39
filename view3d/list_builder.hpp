// The list builder of the 3D view, `PLOT3D_SUB`: it keeps the viewing
// transformation of the electrode plot (restored, changed by the code and
// saved again each call) and, while `rebuild_lists` is set, compiles the
// display lists of the electrodes (101), the rays (102) and the test plane
// with its crossing markers (103), and the axes (105).
//
// Codes: 0 a new view (the field of view of the segments, the light placed
// beyond its far corner after a 2D redraw, the scale 20 / size or the user
// scale, a fresh transformation), 1..3 turn the transformation about x, y, z
// by the angle, 4 scale it, 5..7 shift it along x, y, z, 8 start it afresh
// with the perspective angle 54; any other code (the callers use -1 and 9)
// changes nothing. The lists hold world coordinates; the transformation
// only orders the electrode images by depth for the Nearest part cut-away.
#pragma once

#include "view3d/view3d_state.hpp"

namespace tyx::view3d {

void PLOT3D_SUB(const View3DContext& ctx, int code, double angle, double shift, double scale);

// The electrode plot of the 3D view (view code 4): while `rebuild_lists` is
// set, compiles list 101 of the first n segments with their mirror images,
// one polygon per image in its electrode colour, leaving out what the
// cut-away hides. Sets the solid switch (the move/draw buffer's fill flag).
void plot_electrodes_3d(const View3DContext& ctx, int n);

// The rotation index period of the rays: mirror copies of a ray share its
// colour. r doubles for each reflection number 1 when either letter is 'n';
// otherwise it is 2 when any reflection number is non-zero.
int ray_colour_period(const std::array<int, 4>& reflections, char letter1, char letter2);

// The vertices of the line strip of one ray of n stored points (x, y, z and
// the parameter p each) with S samples per segment: for the first segment
// the first point itself S times, for the others the points interpolated
// in p through at most five stored points around the segment. Empty for 2
// points or fewer.
std::vector<Vec3d> ray_strip(const std::vector<Vec3d>& points, const std::vector<double>& p, int S);

}  // namespace tyx::view3d
