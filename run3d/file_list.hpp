// The list of the background files of a run: the processed data file and
// the three side files, which a run creates beside the input data file
// without the user naming them, and which the user should delete once the
// simulation is finished.
#pragma once

#include <string_view>

#include "common/session.hpp"
#include "records3d/run_file_records.hpp"

namespace tyx {

struct Run3DState;

// channel >= 1: registers the file open on `channel` (once per channel; the
// name given first stays). channel < 1: writes the list to the information
// box and the ray output file, unless focus iterations or cathode rays are
// in force; `name` is then not used.
void OPEN_FILE_LIST(Session& session, Run3DState& state, int channel, std::string_view name);

}  // namespace tyx
