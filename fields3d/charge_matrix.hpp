// The charge matrix and the unit-voltage charge sets.
//
// Every final segment gives one collocation condition at its centre: on a
// conductor the potential of all segment charges equals the voltage applied
// there; on a dielectric interface the normal electric displacement is
// continuous, which gives a row built from the normal field at the centre
// and a self term of the segment's own charge density. The matrix is
// factorised once and solved once per voltage number with that voltage at
// 1 V and all others at 0; the solutions are the columns of UnitChargeSets.
#pragma once

#include <array>
#include <cmath>

#include "fields3d/charge_solution_records.hpp"
#include "records3d/general_options.hpp"

namespace tyx {

// 2 pi times the Coulomb factor 8.987552e9: the field sigma / (2 eps0) of a
// unit charge spread over a unit area, in the units of the potential
// routines.
inline constexpr double sheet_field_factor = 5.647045e10;

// A requested charge inaccuracy of this or more (times the inaccuracy
// scale) solves no charges: every unit charge stays 1 and the run only
// shows the electrodes.
inline constexpr double view_only_inaccuracy = 0.999;

// Whether the requested charge inaccuracy leaves the charges unsolved.
inline bool charges_left_unsolved(const GeneralOptions& g) {
  return std::fabs(g.potential_inaccuracy / g.inaccuracy_factor) >= view_only_inaccuracy;
}

// Solves for the charges of final segments 1..n with nv applied voltages.
// plane_codes: x=0, y=0, z=0, x=y (non-zero = plane in use). last_stage: 1
// for the final solution of a run, which may improve the inverse and writes
// the Inverse matrix file (unit 6). Errors stop the run through the error
// box; closing the progress window stops it without a box.
void CALC_CHARGE(ChargeSolutionContext& ctx, int n, const std::array<int, 4>& plane_codes, int nv,
                 int printing_level, int last_stage);

// The charge matrix of final segments 1..n (all ordinary: no imported
// charges), built and factorised as the last stage of the charge solution
// builds it, written to the Inverse matrix file as that stage writes it when
// the segment options keep the matrix ('x' in column 18 of the
// charge-inaccuracy line): column i of the LU factors, then pivot(i) + 0.1,
// for i = 1..n. For a run whose space-charge line recomputes the surface
// charges between passes (from that file) while its segment options did not
// keep the matrix. The working inaccuracy in force must be that of the
// solution's last stage; the pivots of the solution are left as they are.
// Errors (a singular matrix, options that exclude space charge) stop the
// run through the error box.
void write_kept_charge_matrix(ChargeSolutionContext& ctx, int n, const std::array<int, 4>& plane_codes);

// The factor by which the normal field at the centre of a curved interface
// segment is corrected for the curvature of the surface (1 for flat
// segments and when the data contain neumann surfaces).
double interface_curvature_factor(const SegmentRecord& s, const CurvatureTable& curvature, int neumann_present);

}  // namespace tyx
