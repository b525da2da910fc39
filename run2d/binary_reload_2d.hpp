// Reading back the segments and unit charges of tyx2d's binary file (unit 8)
// when the geometry is unchanged since the run that wrote it: record 1 the
// number of segments n (+ 0.1), then the 25 reals of each segment, then the
// unit charges voltage by voltage (n each). The file may since have been cut
// short or damaged, so every value is read as untrusted: a count outside 1
// to 1500, a value that is not a finite number within the side-file range,
// or a record that is missing makes the whole read fail.
#pragma once

#include <functional>

#include "common/session.hpp"
#include "fields2d/charge_records_2d.hpp"
#include "geometry2d/segment_table.hpp"

namespace tyx::run2d {

struct BinaryReload2d {
  bool ok = false;
  int segment_count = 0;
};

// What the electrode section of this run confirms of the segments: the
// electrode records 1 to electrode_count that the electrode reader left in
// the segment table (the file is reused only when they are unchanged), the
// kind of system and the system size G with the far distance of the strip
// kernels (ten times the extent of the electrode ends).
struct BinaryReloadCheck2d {
  int electrode_count = 0;
  bool rotational = true;
  double system_size = 0.0;
  bool stretched = false;  // an electrode of the section is stretched: its ends move beyond the data's
};

// `voltage_count` unit-charge columns are read. `progress(fraction, charges)`
// runs after every 1/25 of the segments (charges false) and after each
// voltage's charges (charges true; first with fraction 0).
//
// Each segment record is checked against what the data confirm: a type code
// of the known set and that of its electrode (found by its position in the
// section); its voltage numbers, direction and points of application those
// of the electrode; its ends within the system size (but for users-equation
// curves and stretched electrodes, whose points the data do not bound); its length, mid-point, unit
// vector and kernel constants those of its ends; its radius from 0 to the
// flat radius 1e10. A record that fails makes the whole read fail.
BinaryReload2d reload_binary_file_2d(Session& session, int unit, int voltage_count, geometry2d::SegmentTable& segments,
                                     fields2d::UnitChargeSets2d& unit_charges,
                                     const std::function<void(double, bool)>& progress,
                                     const BinaryReloadCheck2d& check);

}  // namespace tyx::run2d
