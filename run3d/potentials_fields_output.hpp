// `OUTPUT_POTSFLDS`: the potentials-and-fields section of the input data
// file. Each request line asks for potentials, electric fields and magnetic
// fields (any of the three) along a straight line or a circular arc, at the
// points of a user points file, or on a 3D or 2D grid; the section ends at
// "n n n", and the line after it may ask for the net electrostatic force on
// a range of segments. The values go to the information box and the ray
// output file as they are evaluated.
//
// The run driver calls it in its option phase with channel 4 on the first
// request line; it returns with channel 4 on the first line after the
// section (the ray-information header). `message_level` 1 adds the
// inaccuracy reports and the near-boundary warning of grids; 0 leaves them
// out. With `repeat_field_output` set (the Run command's second pass after a
// space-charge run) it writes "Repeat of field information, after
// space-charge calculation.", reads the input data file on channel 4 from
// its start to the first request line and repeats the section, appending to
// the ray output file.
//
// An error shows the error box and ends the run (RunAborted). The
// evaluation inaccuracy and the vector-potential mode are left as the last
// request set them; the run driver restores both after the call.
#pragma once

#include "common/session.hpp"
#include "run3d/run_state.hpp"

namespace tyx {

void OUTPUT_POTSFLDS(Session& session, Run3DState& state, int message_level);

}  // namespace tyx
