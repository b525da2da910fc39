// Reading the electrode section of the input data file into the electrode
// list: one entry per electrode up to the line "end of electrode
// information" (any line whose first three non-blank characters are "end").
//
// The builder reads each line as the solver's electrode reader reads it, so
// that what the builder holds, and writes back, is what a run would see:
// values in free format, the clipping and stretching marks, the colour line
// only when its word starts in column 1, and the interfaces of a section
// whose voltage-number lines carry "neumann" in columns 25-31 as Neumann
// interfaces. A line that the builder cannot interpret is never read as
// something else:
// - a number it needs that is missing or unreadable, a clipping-plane line
//   without one of the words min, max, xmin, ..., zmax, or more than six
//   clipping planes, refuse the file with the line named (`UnreadableNumber`);
// - a line where an electrode should begin that begins none is passed over
//   with a warning naming it, and the file counts as not read completely.
#pragma once

#include "builder3d/builder_ui.hpp"
#include "builder3d/electrode.hpp"
#include "builder3d/header_section.hpp"
#include "builder3d/read_result.hpp"
#include "builder3d/text_lines.hpp"

namespace tyx::builder3d {

// What the reader keeps beyond one reading of a file.
struct ElectrodeReadState {
  // The warning about application coordinates outside an electrode is shown
  // at most once while the program runs.
  bool end_zs_warning_shown = false;
  // Set for each file read: the missing-colour-line warning was shown; lines
  // were passed over; a line was taken for what it is not (a missing
  // colour line) or lines were left out (stretch lines of a type that has
  // no stretching).
  bool colour_warning_shown = false;
  bool lines_passed_over = false;
  bool lines_misread = false;
};

// Reads the section that follows the header into `list` (emptied first).
// `voltage_count` is the number of applied voltages the header states.
// Returns `ok` at the terminator; `stopped` after the premature end-of-file
// warning or when the list is full.
ReadResult read_electrodes(LineCursor& cursor, ElectrodeList& list, const header_info& header, int voltage_count,
                           ElectrodeReadState& state, BuilderUi& ui);

// A users-equation limit or parameter value folded onto a multiple n pi or a
// fraction pi / n (n = 1 to 8) when within 0.1 per cent of it, sign kept.
double fold_onto_pi(double value);

// Sets `at_ends` when the two application coordinates of a conductor with a
// voltage gradient are the two ends of the electrode's extent along the
// gradient (within 1e-10, in either order), else makes them editable; with
// `allow_outside` 0, warns once while the program runs when one lies outside
// the extent. `position` is the electrode's number in the list from 1.
void test_end_zs(Electrode& e, int position, unsigned allow_outside, ElectrodeReadState& state, BuilderUi& ui);

}  // namespace tyx::builder3d
