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

// `voltage_count` unit-charge columns are read. `progress(fraction, charges)`
// runs after every 1/25 of the segments (charges false) and after each
// voltage's charges (charges true; first with fraction 0).
BinaryReload2d reload_binary_file_2d(Session& session, int unit, int voltage_count, geometry2d::SegmentTable& segments,
                                     fields2d::UnitChargeSets2d& unit_charges,
                                     const std::function<void(double, bool)>& progress);

}  // namespace tyx::run2d
