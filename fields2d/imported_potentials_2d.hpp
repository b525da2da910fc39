// The imported potentials grid of tyx2d: potentials (and fields) computed
// before at the points of a regular r-z (or x-z) lattice, read from the
// imported potentials file (channel 21) and interpolated bilinearly.
//
// The file: free header lines up to one whose characters 2 to 7 read
// "pacing" (as in "Spacings:"; none among the first 10000 lines: no header),
// the two spacings (mm), then one record per lattice point in any order:
// c1 c2 V E1 E2 or c1 c2 V. The form is that of the first record when it
// holds 3 or 5 numbers; otherwise it is judged from the first values as
// read list-directed. The data end at the end of the file or at the first
// record that cannot be read. The file is the user's, read as untrusted:
// values beyond 1e30, non-positive spacings, more than 150000 records or
// a lattice of more than 1e6 positions per axis stop the run with a message.
//
// Lattice lines: a coordinate within 0.001 spacing of a line is on that
// line (the nearest one), and the lattice sizes are rounded the same way.
// A code given twice keeps its first record.
//
// Threads: the file is read by the first call after it was named; later
// calls only read the store, so they may run on several threads.
//
// Symmetry: on an axis whose plane flag F (+1 symmetric, -1 anti-symmetric;
// the axis of rotation counts as +1) is not 0, the point is folded to
// |c|; at a folded point the potential is the grid's times F, the field
// component normal to the plane times -F and the other component times F.
#pragma once

#include "fields2d/point_field_2d.hpp"

namespace tyx::fields2d {

// mode 1: the potential; any other mode: the field (from the stored fields,
// or minus the gradient of the bilinear potential of a 3-value file).
// status 0 when the grid supplied the values; 1 outside the grid or at a
// missing corner (the caller sums the segment charges). Reads the file first
// when `ImportGrid2d::fresh_reading` is set; a faulty file stops the run.
void EGRID(FieldContext2d& ctx, const Point2d& point, double& potential, Point2d& field, int& status, int mode);

}  // namespace tyx::fields2d
