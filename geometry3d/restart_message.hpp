// The Restart message: after the nearness test has found a small segment
// too near a much larger one of another electrode, the user may stop and
// change the data (Manual) or have the run repeated at once with more
// segments for the electrode of the larger segment (Auto increase) or fewer
// for the electrode of the smaller one (Auto decrease).
#pragma once

#include "common/session.hpp"
#include "geometry3d/segment_checks.hpp"
#include "geometry3d/subdivision_changes.hpp"

namespace tyx {

// Shows `lines` in the box captioned "Restart message" with the buttons
// "&Manual" (the default), "Auto &increase" and "Auto &decrease". Sets the
// choice letter of `memory` ('i', 'd', or 'n' for Manual and for a box
// closed otherwise), `quickview_rerun` (1 after an automatic choice) and
// `abort_run`, and returns; the caller then ends the run. Manual spoils the
// processed data file (unit 3 then holds the single line "spoil file"), so
// that the next run subdivides the electrodes again.
//
// With `refuse_automatic` (tyx2d, when an electrode is given by users
// equations, whose numbers the change cannot reach) an automatic choice is
// refused: `quickview_rerun` goes back to 0 (the choice letter stays) and
// the refusal is shown in the error box (which unwinds the run).
//
// Batch mode: no box; the text goes to standard error and the run ends with
// exit code 1 (throws RunAborted(1)).
void STOP_MESSAGE3(Session& session, const MessageLines& lines, SubdivisionMemory& memory,
                   bool refuse_automatic = false);

// The nearness warning of a pair too near, with the squared factor F (for
// the number of segments): the full explanation goes to the ray output file
// and the information box, the short form into `lines` for the Restart
// message. n is the number of final segments.
void write_nearness_warning(Session& session, const SegmentTable& segments, int n, const NearSegmentPair& pair,
                            double factor, MessageLines& lines);

}  // namespace tyx
