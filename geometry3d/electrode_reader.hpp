// The electrode reader of tyx3d.
//
// `READPM` reads the electrode section of the input data file (unit 4): the
// four header lines (symmetries, number of voltages, reading tolerances,
// inscribing letter), then one record per electrode up to a line that starts
// with "end". Each record is checked, echoed where the processed data file
// (unit 3) needs it and handed to the checks and divisions of `division`,
// which write the primary segments. The section ends with the trailer of the
// primary-segment part of the processed data file. Messages go to the
// information box (unit 2), the ray output file (unit 7) and the message
// boxes; an error unwinds the run (RunAborted), so nothing more is read.
//
// Before the call units 2, 3, 4 and 7 are open, unit 4 stands after the
// first four lines of the file and unit 3 after the copy of the input data.
// On return unit 4 stands on the "end" line.
#pragma once

#include "common/session.hpp"
#include "geometry3d/electrode_division.hpp"
#include "geometry3d/electrode_reader_records.hpp"
#include "geometry3d/geometry_run_state.hpp"
#include "geometry3d/reflection_symmetry.hpp"

namespace tyx {

// printing_level: -1 ("n", "N"), 0 ("p"), 1 ("m"), 2 ("a"). voltage_count
// receives the number of applied voltages. general_reference_length (mm) is
// 1e10 on entry and becomes the smallest electrode size. symmetry is zeroed
// by the caller and receives the symmetry array.
// `state` is the run's geometry state: the reader resets its interface,
// sphere-offset, inscribing and reflection values on entry and fills them
// (the stretch record's any_stretched is left to the run driver).
void READPM(Session& session, ElectrodeReaderRecords& records, GeometryRunState& state, ElectrodeDivision& division,
            int& printing_level, int& voltage_count, double& general_reference_length, SymmetryArray& symmetry);

}  // namespace tyx
