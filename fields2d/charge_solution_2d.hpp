// The charge solution of tyx2d: from the electrode records to the final
// ring or strip segments and their unit charges, saved in the binary file.
//
// SEGCHRG subdivides the electrodes (rescaled once to the final number of
// segments, or refined adaptively in several stages where the charges are
// largest, CHANGE_SUB sharing out the segments of the next stage), checks the
// segments, solves the unit charges of every stage at an inaccuracy that
// falls from stage to stage to the working one, and then writes the binary
// file (unit 8): record 1 the number of segments N, then the 25 reals of each
// segment, then q(i, v) voltage by voltage. It appends the segment line and
// the binary-file lines to the processed data file (unit 3) and, at printing
// level a, lists the charges for capacitance calculations. Segments touching
// a plane of voltage anti-symmetry mark their voltages as ones that must be
// entered as zero (and forbid the adaptive stages).
#pragma once

#include <functional>
#include <span>
#include <string>
#include <vector>

#include "fields2d/accuracy_thresholds.hpp"
#include "fields2d/charge_matrix_2d.hpp"
#include "geometry2d/electrode_input_records.hpp"
#include "geometry2d/electrode_section_reader.hpp"

namespace tyx::fields2d {

// Everything the charge solution works on. The segment table is
// electrodes.segments, which the field context's kernels read.
struct ChargeSolutionContext2d {
  ChargeMatrixContext2d& matrix;
  geometry2d::ElectrodeInputRecords& electrodes;
  AccuracyThresholds& thresholds;
  double far_distance = 0.0;   // S of the strip kernel constants (mm): the planar reference length G
  int builder_holds_data = 0;  // for the overlap test's automatic change
};

// Shares `target` segments among segments 1..n in proportion to their
// weights w (index i - 1): n_i = INT(target w_i f / S), at least 1, with f
// raised from 0.1 in steps of 0.003 while the total stays below the target.
// sub(i - 1) receives n_i; target the total reached. Listing at printing
// level 0 or more; a total above 1500 stops the run.
void CHANGE_SUB(ChargeSolutionContext2d& ctx, int printing_level, int n, int& target, std::span<int> sub,
                std::span<const double> w);

// printing_level -1..2; n_elec electrode records in the segment table;
// n_seg receives the number of final segments; symmetry s1 (x = 0), s2
// (z = 0); nvolt voltage numbers; n_initial the total of the subdivision
// numbers as read; n_final the number requested (the number reached in one
// stage); binary_name for the processed data file; n_stages (1 when
// n_initial >= n_final); wtchrg the weighting exponent (clamped); shown_name
// the data file as the user sees it (for the overlap test).
void SEGCHRG(ChargeSolutionContext2d& ctx, int printing_level, int n_elec, int& n_seg,
             const geometry2d::ReflectionSigns& symmetry, int nvolt, int n_initial, int& n_final,
             const std::string& binary_name, int& n_stages, double& wtchrg, const std::string& shown_name);

}  // namespace tyx::fields2d
