// The close of a tracing pass: the started-ray check, the summary of the
// rays at the first test plane (the second for cathode sets) with its total
// current, the summary on all test planes, the re-use listing of beam sets,
// and the hand-over of the set's ray count and ray ends to the run loop.
//
// The printing level of the summaries is the ray printing level, with the
// nearly-zero levels (z, n, N) taken as -1 and f as 2. The cathode report,
// the notes of stopped plotting and of multiplied currents and the
// cumulative reminder are not written by this version.
#pragma once

#include <vector>

#include "common/session.hpp"
#include "geometry3d/segment_tables.hpp"
#include "rays3d/ray_pass_tables.hpp"
#include "rays3d/tracer_records.hpp"

namespace tyx {

// The end of a pass. `started` holds, per ray (index ray - 1), 1 when the
// ray made at least one step: the rays with at least two points, counted
// also after the point store has stopped storing. Stops the run with the
// "All the rays have failed" message when no ray started.
void write_pass_summaries(Session& session, TracerRecords& records, const PassTables& tables,
                          const SegmentTable& segments, const std::vector<char>& started);

}  // namespace tyx
