// The steps of the charge solution that the first solution (CALC_CHARGE)
// and the dielectric recalculation (RECALC_CHARGE) share: the rows of the
// charge matrix, the right-hand sides of one voltage number, the import
// charge set, the status and time texts, and the switch-off of the
// imported potentials while the matrix is built and solved.
#pragma once

#include <array>
#include <span>
#include <string>
#include <vector>

#include "common/session.hpp"
#include "fields3d/charge_solution_records.hpp"

namespace tyx {

// Clears the imported-potentials switch while the matrix is built and
// solved: the potential and field routines would otherwise answer with the
// imported grid instead of the field of one segment.
class ImportedPotentialsOff {
 public:
  explicit ImportedPotentialsOff(ImportOptions& import) : import_(import), saved_(import.import_potentials) {
    import_.import_potentials = 0;
  }
  ~ImportedPotentialsOff() { import_.import_potentials = saved_; }
  ImportedPotentialsOff(const ImportedPotentialsOff&) = delete;
  ImportedPotentialsOff& operator=(const ImportedPotentialsOff&) = delete;

 private:
  ImportOptions& import_;
  int saved_;
};

// Fills rows 1..no of the column-stored n x n matrix A: for conductor
// segments (k <= conductors) the potential at the centre of segment k of
// the unit charge of each segment j; for interface segments the jump of the
// normal displacement. The rows are built in parallel; the progress bar
// shows k / no; closing the window stops the run.
void build_matrix(ChargeSolutionContext& ctx, ProgressWindow* window, std::span<double> A, int n, int no,
                  int conductors, std::span<const double> unit);

// Right-hand side of row k for voltage number v: the potential the
// conductor must have, 1 V where voltage v applies. A segment between two
// voltage numbers takes the voltage that varies linearly along its gradient
// direction between the two application points. Interface rows ask for no
// potential.
double right_hand_side(const SegmentRecord& s, int v, bool conductor);

// The right-hand sides of voltage number v in b (rows 1..n): with imported
// charges (s_imp, their potentials at the ordinary segments) the imported
// charges' share is taken off, and a voltage that no segment carries has
// none.
void voltage_right_hand_side(ChargeSolutionContext& ctx, std::span<double> b, int v, int n, int no, int conductors,
                             const std::vector<double>* s_imp);

// With imported charges q_imp of segments no+1..n and the factorised
// matrix: their potentials at the ordinary segments (returned, and kept as
// the import corrections) and the import charge set, column nv + 1 of the
// unit charge sets.
std::vector<double> import_charge_set(ChargeSolutionContext& ctx, std::span<const double> A, int n, int no, int nv,
                                      std::span<const double> q_imp);

// Writes the Inverse matrix file (unit 6) in a window "Writing to binary
// file": for each row i of n, a block of n reals (column i of the LU factors
// in `values`, or with rows_of_inverse row i of the improved inverse, both
// stored by columns) and the pivot index of row i + 0.1. A record that cannot
// be written stops the run. `for_space_charge` adds the status line of the
// matrix kept for the space-charge iterations.
void write_inverse_matrix_file(Session& session, std::span<const double> values, bool rows_of_inverse, int n,
                               std::span<const int> pivot, bool for_space_charge);

// The status line of the factorisation.
std::string solving_status(int no, const std::array<int, 4>& plane_codes);

// "Total time for calculating surface charges is ..." to the information
// box and the ray output file, followed by `empty_lines` empty lines (1 in
// tyx3d, 3 in tyx2d); without `output_headers` the ray output file gets the
// bare numbers.
void write_solution_time(Session& session, int output_headers, double t, int empty_lines);
void write_solution_time(ChargeSolutionContext& ctx, double t);

}  // namespace tyx
