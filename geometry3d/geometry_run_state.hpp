// Settings and flags of the geometry stage of one run that the electrode
// reader, the divisions, the primary-segment record writer and reader share,
// and that the later stages read: the reflection data, the shared options of
// the electrode header, the stretch record of the electrode in hand, and the
// flags that say what the electrode section holds. This record is the one
// home of these values: the electrode reader's own records
// (electrode_reader_records.hpp) hold only what the reader alone fills. The
// run driver owns one record per run and resets it at the start of the run.
#pragma once

#include "geometry3d/clip_table.hpp"
#include "geometry3d/reflection_symmetry.hpp"

namespace tyx {

struct GeometryRunState {
  // Set by the electrode reader from the first header line, and again by
  // the primary-segment reader from the header echo.
  ReflectionSymmetry reflection;

  // Time-dependence letter of the applied voltages (from the electrode
  // header; copied into the applied-voltage record by the run driver).
  char time_dependence = ' ';
  // Largest allowed ratio of the sides of a rectangular segment and of base
  // to height of a triangular one (magnitude, from the header).
  double max_side_ratio = 0.0;

  // Sphere offset (mm) of the last sphere read; the writer records it with
  // every spherical segment, the reader sets it from them.
  double sphere_offset = 0.0;
  // Stretching of the electrode in hand: its switch (electrode_stretched,
  // 1: its curved segments are written as flat ones) and whether any
  // electrode of the section has been stretched (any_stretched, cleared by
  // the run driver at the start of a run).
  StretchRecord stretch;

  int dielectric_present = 0;             // the data hold dielectric or Neumann interfaces
  int builder_dielectric_or_neumann = 0;  // the data builder's copy of that flag (its settings word 4)
  int neumann_present = 0;                // a Neumann interface has been written
  int neumann_data = 0;                   // the segment table holds interface segments
  int near_surface_correction = 1;        // potential correction near surfaces on
  int near_surface_off = 0;               // the correction has been switched off

  int inscribing_used = 0;  // at least one inscribing correction applied

  // What the primary-segment writer has written in this reading of the
  // electrode section: records, and the final segments they stand for. The
  // writer refuses a record beyond the tables, so that the processed data
  // file never grows past what its reader can take.
  int primary_records_written = 0;
  int final_segments_written = 0;
};

}  // namespace tyx
