// The welcome, information and completion boxes of tyx3d: the four boxes of
// the start-up (welcome, warning, advice, citation), Help > About, and the
// small box after every run that ended without an error.
//
// Every box is modal, has the thin three-dimensional border and ends with a
// centred default OK button. A do-not-show flag handed to a box is bound to
// its check box, so the caller reads the final state however the box was
// closed.
#pragma once

#include "frame3d/frame_core.hpp"

namespace tyx::frame3d {

struct Tyx3dState;

// The welcome box; its check box, bound to `do_not_show`, only when
// `from_menu` is 0 (the start-up).
void ABOUT_BOX(Tyx3dState& state, int& do_not_show, int from_menu);


// The completion box of a normal run ("Ray tracing" when the run traced
// rays, else "Simulation"; its stopped form after Stop, which names the ray
// at which the tracing stopped) and of a view-only run; both return the
// box's closing code.
int TRACING_FINISHED(Tyx3dState& state, int& do_not_show);
int QUICKVIEW_FINISHED(Tyx3dState& state, int& do_not_show);

// The welcome, warning, advice and citation boxes of the start-up, one
// after the other; returns the do-not-show flag of the welcome box.
int show_startup_boxes(Tyx3dState& state);

// After a run that ended without an error (not in batch mode): the
// completion box chosen by the run's view-only flag, unless its flag in
// splash3.ini says not to show it; a tick is written back to splash3.ini.
void completion_step(Tyx3dState& state);

}  // namespace tyx::frame3d
