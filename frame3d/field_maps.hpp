// The Contour menu of tyx3d: the items record the quantity and the display
// in `plot_code` and run the map dialog, which evaluates the quantity over
// the plane of the projection view through the run's field routines and
// hands the map to the final view; the grid dialog, which writes the
// quantity on a grid, at the points of coords.dat or at the segment
// centres; and the beam-radius dialog. The space-charge densities and the
// beam radius come through the hooks of `Tyx3dState::map_records`; while
// they are empty those requests are refused with a box that says so.
#pragma once

#include <string>

#include "maps3d/contour_grid.hpp"
#include "plots3d/drawing_primitives.hpp"

namespace tyx::frame3d {

struct Tyx3dState;

// A Contour item by its call-back name ("PCOL_CALLBACK", ...). Returns 1.
int CONTOUR_MENU_ITEM(Tyx3dState& s, const std::string& name);

// The colour map, contours or vectors of `plot_code` (quantities P, E, D,
// S, C, B, V).
void GET_CONTOUR_PARAMETERS(Tyx3dState& s);

// The grid and point output of `plot_code`, or with `segment_centres` the
// potentials (and charges, corners) at the segment centres.
void GET_GRID_PARAMETERS(Tyx3dState& s, bool segment_centres);

// The beam radius at a series of planes z = constant.
void GET_BEAM_RADIUS(Tyx3dState& s);

// The map layer the frame hands to the projection view.
void draw_field_map_layer(Tyx3dState& s, plots3d::Drawing& d, int stage);

}  // namespace tyx::frame3d
