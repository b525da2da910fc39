// The dielectric recalculation: the unit-voltage charge sets of a problem
// with dielectric interfaces solved a second time, one voltage number at a
// time, with the charge of every segment near an interface segment
// distributed by the linear charge model derived from the first solution
// of that voltage number.
#pragma once

#include <span>

#include "fields3d/charge_solution_records.hpp"

namespace tyx {

// Solves columns 1..nv of the unit charge sets of the final segments 1..n
// again: for each voltage number the model is set up from its first
// solution (the column as it stands), the matrix is built with the model
// switched on, factorised and solved for that voltage number. With imported
// charges, `imported_charges` holds the scaled imported charges of the
// selected segments (rows no+1..n of the import charge set), from which the
// import charge set is rebuilt on every pass. Each voltage number has its
// own progress window; closing it stops the run, and the voltage numbers
// done keep their new columns. The neighbour table must be set up for the
// segments (SETUP_NEIGHBOURS).
void RECALC_CHARGE(ChargeSolutionContext& ctx, int n, int nv, int printing_level,
                   std::span<const double> imported_charges);

}  // namespace tyx
