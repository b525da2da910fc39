// The Contour menu of tyx3d: the items record the quantity and the display
// in `plot_code` and run the map dialog, which evaluates the quantity over
// the plane of the projection view through the run's field routines and
// hands the map to the final view. The space-charge quantities (ray space
// charge, current density), the beam radius and the grid, point and segment
// outputs are not part of the program yet: their items show a box that says
// so.
#pragma once

#include <string>

#include "maps3d/contour_grid.hpp"
#include "plots3d/drawing_primitives.hpp"

namespace tyx::frame3d {

struct Tyx3dState;

// A Contour item by its call-back name ("PCOL_CALLBACK", ...). Returns 1.
int CONTOUR_MENU_ITEM(Tyx3dState& s, const std::string& name);

// The colour map, contours or vectors of `plot_code` (quantities P, E, D, B, V).
void GET_CONTOUR_PARAMETERS(Tyx3dState& s);

// The map layer the frame hands to the projection view.
void draw_field_map_layer(Tyx3dState& s, plots3d::Drawing& d, int stage);

// STAND-IN: the box of the Contour items that are not part of the program yet.
void map_item_standin(Tyx3dState& s, const std::string& what);

}  // namespace tyx::frame3d
