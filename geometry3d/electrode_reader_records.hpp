// The records that the electrode reader `READPM` fills for the rest of a run.
//
// The run driver owns one `ElectrodeReaderRecords` in its program state and
// hands it to `READPM` for every run whose electrodes changed. Most members
// are reset by `READPM` itself on entry; the run values that the run driver
// sets before the call, and the subdivision memory that lives for the whole
// program, are marked. The flags and options that the divisions, the
// primary-segment writer and reader and the later stages share with the
// reader (reflection data, side-ratio limit, time dependence, stretching,
// sphere offset, interface and inscribing flags) live in the run's
// `GeometryRunState` instead.
#pragma once

#include "geometry3d/electrode_colours.hpp"
#include "geometry3d/segment_tables.hpp"
#include "geometry3d/solid_electrodes.hpp"
#include "geometry3d/subdivision_changes.hpp"
#include "geometry3d/user_equation_electrodes.hpp"

namespace tyx {

// The values of the header lines of the electrode section that only the
// reader uses (the shared ones are in GeometryRunState).
struct ElectrodeHeader {
  // Fractional tolerance within which lengths read from the file must agree.
  double consistency_error = 0.0;
  int allow_outside = 0;       // as read (0 when absent)
  int allow_outside_flag = 0;  // 1: points of application may lie outside their electrode
  char inscribing_letter = 'n';  // "a" always, "s" sometimes, "n" never
};

struct ElectrodeReaderRecords {
  // ---- set by the run driver before the call ----
  int output_headers = 1;  // 0: the ray output file gets no headings or descriptions
  int neumann_mode = 0;    // 1: interfaces are Neumann interfaces, 0: dielectric

  // ---- filled by the reader ----
  ElectrodeHeader header;
  SolidElectrodes solid_electrodes;
  UserEquationElectrodes user_equation_electrodes;
  CurvatureTable curvature_table;
  ElectrodeColours colours;  // the palette switches are set by the palette settings

  int uneven_division = 0;  // 1: the disc or cone in hand is divided unevenly
  // The two plot-evaluation switches that an interface sets to the direct method.
  int plot_faster_computation = 0;
  int plot_direct_method = 0;

  // ---- lives for the whole program ----
  SubdivisionMemory subdivision_memory;
};

}  // namespace tyx
