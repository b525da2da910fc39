// The close of a tracing pass: the started-ray check, the notes of stopped plotting, the summary of the rays
// at the first test plane (the second for cathode sets) with its total
// current, the summary on all test planes, the report of a cathode
// iteration with its brightness and current-density checks, the hand-over
// of the set's ray count and ray ends to the run loop, the re-use listing of
// beam sets and the reminder of the cumulative information box. (The note
// on currents multiplied by secondaries comes before it, from the
// secondaries.)
//
// The printing level of the summaries is the ray printing level, with the
// nearly-zero levels (z, n, N) taken as -1 and f as 2.
//
// Decisions.
// - A started ray is one that made at least one step, also when the point
//   store had stopped storing its points (so its stored points are not
//   what counts).
// - A cathode pass in which no started ray carries the mark of the first
//   test plane (`ray_plane_flags` entry 1: set when the ray crosses that
//   plane or emits, and for every ray when a first plane beyond the
//   electrodes turns the cathode test off) stops the iteration with "No
//   rays from cathode reach first test plane," unless the rays are
//   previously calculated ones or a stop ended the pass before its rays.
// - The five or seven lines of the cathode report are one layout: the scale
//   factor 1P given with its first number holds for all its numbers.
#pragma once

#include <vector>

#include "common/session.hpp"
#include "geometry3d/segment_tables.hpp"
#include "rays3d/ray_pass_tables.hpp"
#include "rays3d/tracer_records.hpp"

namespace tyx {

// What the close of a pass reads of the pass besides its records and tables.
struct PassEndValues {
  // The point store's stop in the pass: 0 none, 1 the store filled up, 2 one
  // ray passed its limit of points; the point count and the time (ms) there.
  int store_stop_state = 0;
  int store_stop_step = 0;
  double store_stop_time = 0.0;
  // The sum of the currents of the rays that crossed test plane 2 (mA).
  double plane2_total_current = 0.0;
};

// The end of a pass. `started` holds, per ray (index ray - 1), 1 when the
// ray made at least one step: the rays with at least two points, counted
// also after the point store has stopped storing. Stops the run with the
// "All the rays have failed" message when no ray started.
void write_pass_summaries(Session& session, TracerRecords& records, const PassTables& tables,
                          const SegmentTable& segments, const std::vector<char>& started,
                          const PassEndValues& end = PassEndValues{});

}  // namespace tyx
