// STAND-INS of the plotting routines the frame calls that are not part of
// the program yet: the field maps of the Contour menu and the beam-radius
// output.
#pragma once

#include <string>

namespace tyx::frame3d {

struct Tyx3dState;

// The Contour items and Beam radius (stand-ins).
int PLOT_ITEM_STANDIN(Tyx3dState& state, const std::string& name);

}  // namespace tyx::frame3d
