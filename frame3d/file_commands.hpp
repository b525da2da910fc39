// The data-file half of the File menu: choosing a file through the outside
// selector pathpick, opening it for running or for the data builder, saving
// the builder's data, and closing whatever is open, with the menu states and
// status lines that follow, and the closing of the run's channels.
//
// The exchange with pathpick goes through TYX_SELECT_FILE.TXT in the working
// directory: the frame writes the request code (-1 open, -2 save), starts
// pathpick without a shell and waits; pathpick leaves "0" (cancelled) or
// `1 "path"` (a quotation mark inside the path doubled). A selector that
// cannot be started, a cancel, a reply that still holds the request, or a
// reply without a readable path all count as a cancel; an old reply is
// removed before the selector starts.
#pragma once

#include <optional>
#include <string>

#include "frame3d/frame_core.hpp"

namespace tyx::frame3d {

struct Tyx3dState;

int FILE_OPEN(Tyx3dState& state);
int DATA_BUILDER_OPEN(Tyx3dState& state);
int DATA_BUILDER_CLOSE(Tyx3dState& state);
int DATA_BUILDER_SAVE(Tyx3dState& state);
int DATA_BUILDER_SAVEAS(Tyx3dState& state);
int CLOSE_CALLBACK(Tyx3dState& state);

// Whether the name holds a word of the template file ("DEFAULT3",
// "TEMPLAT3"); compared in capitals. (Supplied files: is_supplied_file.)
bool is_template_file(const std::string& name);

}  // namespace tyx::frame3d
