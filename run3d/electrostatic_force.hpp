// `ELECTROSTATIC_FORCE`: the net electrostatic force (N) that the electric
// field exerts on a range of final segments, and optionally on all their
// mirror images in the reflection planes of the electrode system.
#pragma once

#include <span>

#include "common/message_lines.hpp"
#include "common/session.hpp"
#include "geometry3d/reflection_symmetry.hpp"
#include "geometry3d/segment_tables.hpp"
#include "run3d/field_point_values.hpp"

namespace tyx {

// `first` and `last` are segment numbers (1-based); a negative `first`
// leaves the mirror images out, and `first` is made positive in the caller's
// variable. `field` gives the field of the segment charges alone (no ray
// space charge). `charges` holds the charge of each segment (1000 times
// coulombs, so that charge times V/mm gives newtons). The three components
// go to the information box and the ray output file; a range that does not
// fit the number of segments shows the error box and ends the run.
void ELECTROSTATIC_FORCE(Session& session, MessageLines& lines, FieldPointValues& field, int& first, int last,
                         int number_of_segments, const ReflectionSymmetry& reflection,
                         std::span<const double> charges, const SegmentTable& segments);

}  // namespace tyx
