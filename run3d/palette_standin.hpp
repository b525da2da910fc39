// STAND-IN for the plots' electrode palette routines that the run driver
// calls when it loads colour3d.def, until the palette of the plots replaces
// them. They keep the 42 values of the palette record in the run state and
// write colour3d.def in the plots' layout (the count 42, then one integer
// per line); the working colours of the drawings do not exist yet.
#pragma once

#include "common/session.hpp"

namespace tyx {

struct Run3DState;

namespace standin {

// The default palette: electrode and ray colour rotations 1 to 16, the
// test-plane, contour, border, background, text, arrow, line and replot
// colours 4 to 11, both recycle numbers 16.
void SET_COLOURS(Run3DState& state);
void COPY_TO_PALETTE(Run3DState& state);
void COPY_FROM_PALETTE(Run3DState& state);
// Writes colour3d.def (channel 9) from the palette record.
void SAVE_PALETTE(Session& session, Run3DState& state);

}  // namespace standin

// The run driver's load of the electrode palette: colour3d.def in the
// working directory, read on channel 9; a missing or unusable file gives
// the default palette and is written again.
void load_electrode_palette(Session& session, Run3DState& state);

}  // namespace tyx
