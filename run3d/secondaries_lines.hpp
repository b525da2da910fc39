// The electrode-hit options shared by both run drivers: the lines of the
// secondaries options 's' and 'S' after the crossing line, and the check of
// the active segments with the report of the option in force.
#pragma once

#include "common/message_lines.hpp"
#include "common/session.hpp"
#include "records3d/ray_option_records.hpp"

namespace tyx {

// The parameter line, the multiplication line and, for 'S', the species
// line (charge number and atomic mass of the secondaries).
void read_secondaries_lines(Session& session, MessageLines& lines, SecondaryOptions& o, RayLimits& limits,
                            char option_letter);

// The active segments must lie within 1..segment_count in order (the tracer
// indexes the segment table with them); the crossing count is kept for the
// start of every ray; with `report` the option in force is reported.
void check_active_segments_and_report(Session& session, MessageLines& lines, SecondaryOptions& o, int segment_count,
                                      bool report, int output_headers, int comma_output);

}  // namespace tyx
