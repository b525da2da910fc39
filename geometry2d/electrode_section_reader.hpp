// The electrode section reader of tyx2d.
//
// `READ_PRIMARY` reads the electrode section of a rotational (r, z) or
// planar (x, z) input data file at the start of every run: the reflection
// symmetry line, the number of applied voltages, the reading-inaccuracy
// line, then one group of lines per electrode (straight section, circular
// arc or users-equation curve) up to the line that begins with n. Every
// electrode is checked against the symmetry planes and the tolerance that
// the reading inaccuracy gives; the first fault ends the run with its
// message in the information box, the ray output file and the error box
// (RunAborted). Each accepted electrode becomes one electrode record of the
// segment table. Item by item the processed data file is compared or
// written (processed_data_file_2d.hpp).
//
// Before the call the run driver has read the title, geometry-kind and
// printing-level lines from unit 4, has called `prepare_run` on the records
// and `start_processed_data_file`. On return unit 4 stands after the end
// line of the section.
#pragma once

#include <array>

#include "common/session.hpp"
#include "geometry2d/electrode_input_records.hpp"

namespace tyx::geometry2d {

// The reflection signs: the r=0 (or x=0) plane, then the z=0 plane; +1
// symmetric voltages, -1 anti-symmetric voltages, 0 no plane of symmetry.
using ReflectionSigns = std::array<int, 2>;

// printing_level: -1 (n, N), 0 (p), 1 (m), 2 (a). voltage_count receives the
// number of applied voltages; general_reference_length (mm) the geometric
// mean of the electrode lengths; segment_total the sum of the subdivision
// numbers; electrode_count the number of accepted electrodes.
void READ_PRIMARY(Session& session, ElectrodeInputRecords& records, int printing_level, int& voltage_count,
                  double& general_reference_length, int& primary_data_unchanged, int& segment_total,
                  int& electrode_count, ReflectionSigns& symmetry);

}  // namespace tyx::geometry2d
