/*
 * Refines a matrix inverse by one correction step and reports how far its elements moved. The LU
 * factors first give an approximate inverse Y, the original matrix then gives the correction W,
 * and the product of the two is the result. The three stages run in order, since each needs the
 * whole matrix left by the one before. Work goes in blocks so that the progress display and the
 * user's cancel request are served between library calls. The change figures gathered in the last
 * stage are returned to the caller, which can pass them on for printing.
 */
#include "fields3d/inverse_improvement.hpp"

#include <cblas.h>

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "common/fortran_format.hpp"
#include "fields3d/blas_work_space.hpp"
#include "fields3d/charge_messages.hpp"
#include "fields3d/lu_decomposition.hpp"

namespace tyx {

namespace {

// Rows or columns handled per product call between two updates of the
// progress window.
constexpr int chunk = 64;

// Shows the fraction and stops the run when the user has closed the window.
void progress(Session& session, ProgressWindow* window, double fraction) {
  session.flags.charge_progress = fraction;
  if (window != nullptr) window->set_fraction(fraction);
  if (session.flags.charge_cancel != 0) abort_run_now(session);
}

}  // namespace

InverseImprovementReport improve_inverse(Session& session, ProgressWindow* window, std::span<const double> lu,
                                         std::span<const double> a0, int n, std::span<const int> pivot,
                                         std::vector<double>& improved) {
  // Widened before multiplying: n = 50000 gives 2.5e9 elements, beyond a 32-bit int.
  const std::size_t size = static_cast<std::size_t>(n) * n;
  const auto at = [n](int i, int j) { return static_cast<std::size_t>(i) + static_cast<std::size_t>(j) * n; };

  // Y: column i is the solution for the unit vector e_i.
  if (window != nullptr) window->set_status("Inverting matrix, for later improvement of inverse");
  std::vector<double> Y(size, 0.0);
  for (int c0 = 0; c0 < n; c0 += chunk) {
    const int c1 = std::min(n, c0 + chunk);
    for (int c = c0; c < c1; ++c) Y[at(c, c)] = 1.0;
    // The block holds unit vectors on entry and is overwritten by their solutions, so the ones
    // must be set before this call.
    lu_solve_columns(lu, n, n, pivot, std::span<double>(Y).subspan(at(0, c0)), n, c1 - c0);
    progress(session, window, static_cast<double>(c1) / n);
  }

  // W = 2I - A0 Y, by blocks of rows.
  if (window != nullptr) window->set_status("Improving inverted matrix");
  std::vector<double> W(size);
  for (int r0 = 0; r0 < n; r0 += chunk) {
    // The last block may be short: n = 150 gives blocks of 64, 64 and 22 rows.
    const int rows = std::min(chunk, n - r0);
    const BlasWorkBuffer buffer;
    // Offsetting by r0 while keeping the leading dimension n selects rows r0 onward of every
    // column.
    cblas_dgemm(CblasColMajor, CblasNoTrans, CblasNoTrans, rows, n, n, -1.0, a0.data() + r0, n, Y.data(), n, 0.0,
                W.data() + r0, n);
    // Each row block holds just its own rows' diagonal elements, so each gets its 2 once.
    for (int i = r0; i < r0 + rows; ++i) W[at(i, i)] += 2.0;
    progress(session, window, 0.5 * (r0 + rows) / n);
  }

  // Y' = Y W, by blocks of rows, with the sums of the changes.
  improved.assign(size, 0.0);
  double sum_change = 0.0, sum_size = 0.0, sum_fraction = 0.0, largest = 0.0;
  for (int r0 = 0; r0 < n; r0 += chunk) {
    const int rows = std::min(chunk, n - r0);
    const BlasWorkBuffer buffer;
    // The product goes to separate storage because later blocks need all of W, and the comparison
    // below needs the old Y.
    cblas_dgemm(CblasColMajor, CblasNoTrans, CblasNoTrans, rows, n, n, 1.0, Y.data() + r0, n, W.data(), n, 0.0,
                improved.data() + r0, n);
    for (int j = 0; j < n; ++j) {
      for (int i = r0; i < r0 + rows; ++i) {
        const double y1 = improved[at(i, j)];
        const double d = std::fabs(y1 - Y[at(i, j)]);
        const double size1 = std::fabs(y1);
        sum_change += d;
        sum_size += size1;
        // An element that is exactly zero after the step has no fractional
        // change to speak of.
        if (size1 > 0.0) {
          // An element going from 2.0 to 2.5 adds 0.5 / 2.5 = 0.2, relative to the new value.
          sum_fraction += d / size1;
          largest = std::max(largest, d / size1);
        }
      }
    }
    progress(session, window, 0.5 + 0.5 * (r0 + rows) / n);
  }
  InverseImprovementReport report;
  report.mean_change_fraction = sum_size > 0.0 ? sum_change / sum_size : 0.0;
  // Elements skipped as zero still count in the divisor.
  report.mean_fractional_change = sum_fraction / (static_cast<double>(n) * n);
  report.max_fractional_change = largest;
  return report;
}

void write_inverse_improvement_report(Session& session, const InverseImprovementReport& r, int printing_level,
                                      int output_headers, int comma_output, int least_printing_level) {
  const std::string text = fio::write(
      "(/,'Improving the inverse matrix has resulted in the following',/,"
      "'changes in the absolute values of the matrix elements:',/,"
      "'Mean change as fraction of mean value of elements = ',1P,E9.2,/,"
      "'Mean fractional change of individual elements = ',E9.2,/,"
      "'Maximum fractional change of elements = ',E9.2)",
      r.mean_change_fraction, r.mean_fractional_change, r.max_fractional_change);
  // Comes before the level test, so the information box gets the text at any printing level.
  write_information(session, text, false);
  if (printing_level < least_printing_level) return;
  if (output_headers != 0) {
    write_ray_output(session, text);
  } else if (comma_output != 0) {
    write_ray_output(session, fio::write("(1P,E9.2,',',E9.2,',',E9.2)", r.mean_change_fraction,
                                         r.mean_fractional_change, r.max_fractional_change));
  } else {
    write_ray_output(session, fio::write("(1P,3E9.2)", r.mean_change_fraction, r.mean_fractional_change,
                                         r.max_fractional_change));
  }
}

}  // namespace tyx
