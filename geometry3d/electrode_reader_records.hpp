// The records that the electrode reader `READPM` fills for the rest of a run.
//
// The run driver owns one `ElectrodeReaderRecords` in its program state and
// hands it to `READPM` for every run whose electrodes changed. Most members
// are reset by `READPM` itself on entry; the run values that the run driver
// sets before the call, and the subdivision memory that lives for the whole
// program, are marked.
#pragma once

#include "geometry3d/clip_table.hpp"
#include "geometry3d/electrode_colours.hpp"
#include "geometry3d/reflection_symmetry.hpp"
#include "geometry3d/segment_tables.hpp"
#include "geometry3d/solid_electrodes.hpp"
#include "geometry3d/subdivision_changes.hpp"
#include "geometry3d/user_equation_electrodes.hpp"

namespace tyx {

// The values of the four header lines of the electrode section.
struct ElectrodeHeader {
  // Fractional tolerance within which lengths read from the file must agree.
  double consistency_error = 0.0;
  // Largest allowed side ratio of rectangles and base-to-height ratio of
  // triangles; read back from the processed data file too.
  double max_side_ratio = 0.0;
  int allow_outside = 0;       // as read (0 when absent)
  int allow_outside_flag = 0;  // 1: points of application may lie outside their electrode
  char inscribing_letter = 'n';  // "a" always, "s" sometimes, "n" never
  char time_dependence = ' ';    // of the applied voltages: "s", "t" or other
};

struct ElectrodeReaderRecords {
  // ---- set by the run driver before the call ----
  int output_headers = 1;  // 0: the ray output file gets no headings or descriptions
  int neumann_mode = 0;    // 1: interfaces are Neumann interfaces, 0: dielectric

  // ---- filled by the reader ----
  ElectrodeHeader header;
  ReflectionSymmetry reflection_symmetry;
  SolidElectrodes solid_electrodes;
  UserEquationElectrodes user_equation_electrodes;
  CurvatureTable curvature_table;
  ElectrodeColours colours;  // the palette switches are set by the palette settings
  StretchRecord stretch;     // any_stretched is cleared by the run driver
  ClipTable shared_clip_table;  // the clip table of the user-equation electrode in hand
  int clipping_on = 0;          // 1 when the user-equation electrode in hand is clipped

  double sphere_offset = 0.0;   // off-set distance of the last sphere read
  int uneven_division = 0;      // 1: the disc or cone in hand is divided unevenly
  int inscribing_on = 0;        // shared copy for the hand-on stage
  int dielectric_present = 0;   // 1 from the first interface on
  int neumann_present = 0;      // set by the primary-segment writer for a Neumann record
  int interface_present = 0;    // BuilderSettings word 4: dielectric or Neumann present
  // The two plot-evaluation switches that an interface sets to the direct method.
  int plot_faster_computation = 0;
  int plot_direct_method = 0;

  // ---- lives for the whole program ----
  SubdivisionMemory subdivision_memory;
};

}  // namespace tyx
