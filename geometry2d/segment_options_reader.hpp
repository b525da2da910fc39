// The segment information of the tyx2d input data file, read right after
// the electrode section: the target of the adaptive segmentation, the
// switches of the overlap checks, the requested inaccuracy of the charge
// solution and the charge options (zero total charge, improvement of the
// inverse matrix, the space-charge option, imported potentials).
//
// `READ_MORE` compares each item with the processed data file, or writes it
// from the first difference on (processed_data_file_2d.hpp). A fault ends
// the run with its message (RunAborted); warnings go to the pause box.
#pragma once

#include "common/session.hpp"
#include "geometry2d/electrode_input_records.hpp"
#include "geometry2d/electrode_section_reader.hpp"

namespace tyx::geometry2d {

// segment_total: the sum of the subdivision numbers of the electrode
// section. final_segments, steps and wtchrg receive the target number of
// segments, the number of adaptive stages (1 to 9) and the weighting
// exponent. The overlap, charge and import options, the requested
// inaccuracy and the lowest allowed inaccuracy go to `records`.
void READ_MORE(Session& session, ElectrodeInputRecords& records, int& primary_data_unchanged, int segment_total,
               int& final_segments, int& steps, double& wtchrg, int voltage_count, const ReflectionSigns& signs,
               int printing_level);

}  // namespace tyx::geometry2d
