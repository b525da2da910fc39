// The run driver's load of the electrode palette file colour3d.def, and
// a STAND-IN for the plots' palette writer `SAVE_PALETTE`, which the
// palette dialog of the plots will own with the file's reader.
#pragma once

#include "common/session.hpp"

namespace tyx {

struct Run3DState;

namespace standin {

// Writes colour3d.def (channel 9) from the palette record: the count 42,
// then one integer per line.
void SAVE_PALETTE(Session& session, Run3DState& state);

}  // namespace standin

// The run driver's load of the electrode palette: colour3d.def in the
// working directory, read on channel 9, into the palette record and the
// working colours; a missing or unusable file gives the default colours and
// is written again.
void load_electrode_palette(Session& session, Run3DState& state);

}  // namespace tyx
