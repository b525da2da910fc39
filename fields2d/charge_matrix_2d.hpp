// The charge matrix of tyx2d and the unit-voltage charge sets.
//
// Every segment gives one collocation condition at the middle point of its
// ends: the potential there of all segment charges (with their reflection
// images) equals the voltage applied at that point, which varies linearly
// along the gradient direction between the two application points of a
// segment with two voltage numbers. The dense matrix is built row by row in
// parallel, factorised once (Crout's LU, shared with tyx3d) and solved once
// per voltage number with that voltage at 1 V and all others at 0.
//
// In the last stage the matrix can also be inverted and the inverse improved
// by one step (for very accurate space-charge work), and the LU factors or
// the improved inverse are written to the Inverse matrix file (unit 6) for
// the space-charge iterations: n blocks of n + 1 records, column i of the
// factors ('x') or row i of the inverse, then pivot(i) + 0.1.
//
// Closing the progress window before the end stops the run (without a box)
// and spoils the processed data file; a row of zeros stops it with the
// singular-matrix box.
#pragma once

#include <functional>
#include <span>
#include <string_view>

#include "common/session.hpp"
#include "fields2d/charge_records_2d.hpp"
#include "fields2d/point_field_2d.hpp"
#include "records3d/charge_option_records.hpp"
#include "records3d/general_options.hpp"
#include "records3d/voltage_records.hpp"

namespace tyx::fields2d {

// The singular-matrix report of tyx2d.
inline constexpr std::string_view singular_matrix_text_2d =
    "\n"
    "Singular matrix.\n"
    "Are 2 electrodes or segments superimposed?\n"
    "Or does an electrode cross a plane of symmetry?\n"
    "Or has an inaccuracy of 0.1 been requested for the charge evaluation\n"
    "(which triggers a fast approximation that sometimes gives a singular matrix)?";

// Everything the charge matrix works on.
struct ChargeMatrixContext2d {
  Session& session;
  FieldContext2d& field;
  GeneralOptions& general;  // working inaccuracy, factor, output_headers, comma_output
  ChargeOptions& options;   // improve_inverse ('i'), space_charge_matrix ('x')
  ChargeSolution2d& charge;
  VoltageEditFlags* voltage_edit = nullptr;  // the re-run request of the voltage editing, cleared here
  std::function<double()> clock;             // s; the run-time clock when empty
};

// The right-hand side (V) of the row of segment `s` for voltage number v at
// 1 V and all others at 0.
double unit_voltage_at_middle(const geometry2d::SegmentRecord& s, int v);

// A(i, j) for i, j = 1..n, stored by columns (leading dimension n): the
// potential at the middle of segment i of unit charge on segment j and its
// images. The matrix is built a column at a time; `lines_done(k)` runs on
// the first thread after each of its columns, k the number of columns
// done, and returns false to stop (the columns in hand are finished, the
// others skipped); returns false when stopped. The matrix is the same for
// any number of threads.
bool build_charge_matrix_2d(const FieldContext2d& field, std::span<double> A, int n,
                            const std::function<bool(int lines_done)>& lines_done);

// Solves the unit charge sets of segments 1..n and voltages 1..nvolt.
// printing_level -1..2; last = 1 in the last stage of the charge solution.
void CALC_CHARGE(ChargeMatrixContext2d& ctx, int n, int nvolt, int printing_level, int last);

// The charge matrix of segments 1..n, built and factorised as the charge
// solution does it, written to the Inverse matrix file as its last stage
// writes it when the matrix is kept ('x'): column i of the LU factors, then
// pivot(i) + 0.1, for i = 1..n. For a run whose rays switch space charge on
// (the surface charges are then recomputed from that file between the
// passes) while its segment options did not keep the matrix. The
// thresholds in force must be those of the charge solution's last stage;
// a singular matrix stops the run with its box.
void write_kept_charge_matrix_2d(ChargeMatrixContext2d& ctx, int n);

// q(i) = sum over v of U(i, v) f(v) for i = 1..n, v = 1..f.size(): the
// segment charges of the voltages f (V).
void superpose_unit_charges_2d(const UnitChargeSets2d& U, int n, std::span<const double> f, std::span<double> q);

}  // namespace tyx::fields2d
