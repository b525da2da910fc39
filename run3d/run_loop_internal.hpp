// The run loop's own steps, internal to run3d: the space-charge line with
// its checks, the ray-symmetries line, the format-error reports of lines
// read from the ray input, and the space-charge group of the Ray
// coordinates file.
#pragma once

#include <string>
#include <vector>

#include "common/session.hpp"
#include "run3d/run_state.hpp"

namespace tyx {

// The format-error report of a line of the ray input (`unit`, channel 4 or
// the own ray data file): the line that could not be read is shown again
// after one step back (the last line of the file when it had ended). With
// `symmetries_advice` the box adds the reminder of the ray-symmetries line.
[[noreturn]] void run_loop_format_error(Session& session, Run3DState& state, int unit, fio::IoStat status,
                                        bool symmetries_advice);

// The space-charge line after the first ray set: space charge in cells or
// tubes, recalculation, saving, tube diameters; the refused combinations,
// the inaccuracy warnings and the minimum-sector checks of the set.
void read_space_charge_line(Session& session, Run3DState& state);

// The ray-symmetries line (with previously calculated rays, the line whose
// columns 12 to 29 read "symmetries of rays"), into `ray_symmetries`.
void read_ray_symmetries(Session& session, Run3DState& state);
// A ray symmetry more symmetric than the voltages, or not 0 or 1, is refused.
void check_ray_symmetries(Session& session, Run3DState& state);

// Appends the space-charge group of one pass to the Ray coordinates file
// (unit 5), one 8-byte real per record, `record_count` advanced before each
// record: -1.0; the charges of segments 1..segment_count; 1.0 tubes or 0.0
// cells; count + 0.1; spacing; the element charges; tubes: averaging radius,
// averaging diameter, the 23 tube values grouped by value, and per ray of
// the set its last point + 0.1 and its start point; cells: the cell points
// grouped by coordinate, the mesh origin, and per axis extent + 0.1 and
// offset + 0.1. A record that cannot be written stops the run.
void write_space_charge_group(Session& session, int& record_count, const std::vector<double>& segment_charges,
                              int segment_count, const SpaceChargeSnapshot& sc, const RayPassState& pass,
                              const RayStartData& store);

}  // namespace tyx
