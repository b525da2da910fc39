// The electrode editor's quick view: a run of the electrodes alone, without
// a charge solution, that ends with the quick-view box.
#pragma once

namespace tyx::frame3d {

struct Tyx3dState;

// Writes the quick-view file (scratch.tmp: the header, the electrodes, one
// fixed segment line set that marks a view-only run, and no rays) and runs
// it. A file that cannot be written gives the warning and no run. While the
// run lasts the builder's no-save flag keeps its scratch.tmp and the
// view-only word is set; both are cleared again on every way out of the
// run, a run that ends in an error included. Returns 1.
int view_electrodes(Tyx3dState& state);

}  // namespace tyx::frame3d
