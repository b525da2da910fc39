// Dense LU decomposition of the charge matrix and the solutions with its
// factors.
//
// The factorisation is Crout's, with implicit partial pivoting: every row is
// scaled by the inverse of its largest element before the pivot of a column is
// chosen, so the pivot is the row whose element is largest relative to the
// rest of its row (a later row wins a tie). The factors replace the matrix,
// which is stored by columns with leading dimension np: for rows r <= i
// element (r, i) is U(r, i), below the diagonal it is L(r, i), whose unit
// diagonal is implicit. Pivot index i (1-based, as stored in the Inverse
// matrix file) is the row that was exchanged with row i while column i was
// factorised. A pivot smaller than 1e-30 in magnitude is replaced by +1e-30,
// so that a nearly singular system still gives finite charges.
//
// The work is done blocked: panels of columns, factorised by recursive
// halving, and the updates of the rest of the matrix spread over the
// OpenMP threads: the rows of U by forward substitution in the order of
// the column-by-column algorithm, the rows below as level-3 BLAS products.
// The pivot choices and the stored factors are those of the
// column-by-column algorithm, up to rounding.
#pragma once

#include <span>
#include <string_view>

#include "common/session.hpp"

namespace tyx {

// A pivot below this magnitude is replaced by it; a row whose elements are
// all below it makes the matrix singular.
inline constexpr double tiny_pivot = 1.0e-30;

enum class LuOutcome { factorised, singular_row, cancelled };

// Called before each column j (1-based) of the factorisation is computed;
// returns false to stop the factorisation (the user cancelled it).
class LuColumnMonitor {
 public:
  virtual ~LuColumnMonitor() = default;
  virtual bool before_column(int j, int n) = 0;
};

// Factorises the leading n x n block of the column-stored np x np matrix `a`
// in place and fills pivot(1..n). Returns singular_row (nothing changed)
// when some row has no element of magnitude 1e-30 or more, cancelled when
// the monitor stopped it (the matrix is then partly factorised).
LuOutcome crout_lu_factorise(std::span<double> a, int n, int np, std::span<int> pivot,
                             LuColumnMonitor* monitor);

// The singular-matrix report of tyx3d ('\n'-separated records, an empty
// line first).
inline constexpr std::string_view singular_matrix_text =
    "\n"
    "Singular matrix.\n"
    "Are 2 electrodes or segments superimposed?\n"
    "Or does an electrode cross a plane of symmetry?\n"
    "Or has an inaccuracy of 0.1 been requested for the charge evaluation\n"
    "(which triggers a fast approximation that sometimes gives a singular matrix)\n"
    "Or have you put a conducting electrode after a dielectric interface";

// The factorisation as the charge solution calls it: shows the progress
// (j / n)^2 in `window` (which may be null) and in charge_progress before
// each column, stops the run when charge_cancel is set, and reports a
// singular matrix in the error box with `singular_text` (each program has
// its own advice).
void LUDCMP(Session& session, ProgressWindow* window, std::span<double> a, int n, int np,
            std::span<int> pivot, std::string_view singular_text = singular_matrix_text);

// Solves A x = b with the factors of LUDCMP; b (n values) is overwritten by
// x. The forward substitution starts at the first non-zero right-hand side
// value after the row exchanges.
void LUBKSB(std::span<const double> a, int n, int np, std::span<const int> pivot, std::span<double> b);

// The same for nrhs right-hand sides at once, stored by columns in `b` with
// leading dimension ldb.
void lu_solve_columns(std::span<const double> a, int n, int np, std::span<const int> pivot,
                      std::span<double> b, int ldb, int nrhs);

}  // namespace tyx
