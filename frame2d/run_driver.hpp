// The run driver of tyx2d as the Run command calls it.
//
// `MAINPR` is a stand-in until the 2D run driver lands. It does the run
// driver's part before the charge solution and the segment steps: the
// first five lines of the input data file (title, geometry kind, processed
// data file, ray output file, printing level), the processed data file's
// geometry line, READ_PRIMARY, ENDS and READ_MORE, the first subdivision
// with the mirrored-segment check and the overlap test, and the segment
// dump. A fault of the electrode input therefore ends the run with its
// message as in the real run. The charges, fields and rays are not
// computed: the run ends with a line that says so, and stores no rays.
#pragma once

#include <string>

#include "frame2d/tyx2d_state.hpp"

namespace tyx::frame2d {

inline constexpr const char* not_computed_line =
    "Charges, fields and rays are not computed yet: the run ends after the segments.";

void MAINPR(Tyx2dState& state, const std::string& run_file, const std::string& data_file);

// The segment dump: one line per segment, (I5,1X,1P,4E12.5) for a straight
// segment (type below 1.5), else (I5,1X,1P,6E12.5).
std::string segment_dump_line(int i, const geometry2d::SegmentRecord& segment);

}  // namespace tyx::frame2d
