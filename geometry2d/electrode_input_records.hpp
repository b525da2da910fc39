// The records that the electrode input of tyx2d fills for the rest of a run:
// the electrode records of the segment table with their stretching, the
// users-equation curves, the voltages that must be zero, the automatic
// change of subdivision numbers (which outlives the run) and the segment and
// charge options of the segment information.
//
// The run driver owns one in its program state. Before each run it calls
// `prepare_run`; the readers then fill the records in the order of the
// input data file.
#pragma once

#include <array>

#include "common/count_limits.hpp"
#include "geometry2d/overlap_options.hpp"
#include "geometry2d/segment_table.hpp"
#include "geometry2d/user_equation_store.hpp"
#include "geometry3d/subdivision_changes.hpp"
#include "records3d/charge_option_records.hpp"

namespace tyx::geometry2d {

inline constexpr double lowest_inaccuracy_at_start = 1.0e-7;

struct ElectrodeInputRecords {
  // ---- set by the run driver from the first lines of the input data file ----
  char geometry_kind = 'c';  // 'c' rotational (r, z), 'p' planar (x, z)
  int output_headers = 1;    // 0: the ray output file gets no headings

  // ---- the electrode section ----
  SegmentTable segments;
  ElectrodeStretch stretch;
  UserEquationStore user_equations;
  int users_equations_present = 0;
  // Per voltage number 1 to 187 (index 0 unused): 1 when the voltage must be
  // zero because an electrode carrying it touches a plane of anti-symmetry.
  std::array<int, most_voltages_2d + 1> zero_voltage_flags{};
  int voltage_count = 0;  // the number of applied voltages, for the user routine block

  // The automatic change of subdivision numbers: per electrode position the
  // data number (`before_1`, the number last read) and the number in use
  // (`current_1`), the selected electrode, change factor and restart letter.
  // Lives for the whole program.
  SubdivisionMemory auto_subdivision{SubdivisionChanges(most_segments_2d)};

  // ---- the segment information ----
  OverlapOptions overlap;
  ChargeOptions charge;  // zero_total_charge 'y'/'n', improve_inverse, space_charge_matrix
  ImportOptions import;  // import_potentials, import_file_name, import_file_open
  int import_read_at_first_use = 0;  // cleared by the grid reader once it has read the header
  double requested_inaccuracy = 0.0;  // of the charge solution, a fraction
  double lowest_allowed_inaccuracy = lowest_inaccuracy_at_start;

  // What the run driver sets before the electrode section of every run.
  void prepare_run() {
    stretch.clear_letters();
    for (SegmentRecord& r : segments.records) r(el::radius) = straight_radius;
    zero_voltage_flags.fill(0);
    users_equations_present = 0;
    lowest_allowed_inaccuracy = lowest_inaccuracy_at_start;
  }
};

}  // namespace tyx::geometry2d
