// The per-ray stages of a tracing pass, which `TRAJINT` runs for every ray
// in turn: the reading of a ray line of a set of individual rays, the start
// and integration of a ray to its end (with its step tests, output lines,
// Ray coordinates records and drawing), the re-reading of a previously
// calculated ray, and the close of the pass (set-end record and summaries).
//
// A stage reads the pass-level values it needs from `PassSettings` and
// writes the ray's results into the pass's tables; after every accepted
// step it has drawn it calls the run-control poll and ends the ray when the
// poll says so. Errors go through `STOP_MESSAGE2` and end the pass.
#pragma once

#include <string>

#include "common/session.hpp"
#include "rays3d/ray_pass_tables.hpp"
#include "rays3d/run_control_poll.hpp"
#include "rays3d/tracer_records.hpp"

namespace tyx {

class RayTracer {
 public:
  virtual ~RayTracer() = default;

  // Ray `ray` of a set of individual rays: `line` is its ray line squeezed to
  // its first non-blank character (not 'l'), `rest` the text after that
  // character. Fills the ray's entries of `ray_source_table` and
  // `ray_currents`, adds its current to `ray_line_current_sum` and raises
  // `set_ray_count` to `ray`; may read further lines from `input_unit`.
  virtual void read_ray_line(Session& session, TracerRecords& records, int ray, const std::string& line,
                             const std::string& rest) = 0;

  // Starts ray `traced.ray` from its starting values and steps it to its
  // end; the poll follows every drawn step, and the ray ends when it gives
  // false.
  virtual void trace_ray(Session& session, TracerRecords& records, const PassSettings& settings, PassTables& tables,
                         TracedRay& traced, RunControlPoll& poll) = 0;

  // Previously calculated rays: reads ray `traced.ray` back from the Ray
  // coordinates file and draws it; false when the file's set ends before it.
  virtual bool read_previous_ray(Session& session, TracerRecords& records, const PassSettings& settings,
                                 PassTables& tables, TracedRay& traced, RunControlPoll& poll) = 0;

  // After the last ray: the set-end record of the Ray coordinates file
  // (unless previously calculated rays are read) and the end-of-pass
  // sequence of notes, summaries, reports and the hand-over of the set's
  // ray ends to the run loop.
  virtual void finish_pass(Session& session, TracerRecords& records, const PassSettings& settings,
                           PassTables& tables) = 0;
};

}  // namespace tyx
