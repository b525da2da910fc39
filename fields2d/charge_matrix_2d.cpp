/*
 * Fills a dense matrix with the potentials that unit segment charges produce at the segment
 * middles, factorises it and solves it for one unit voltage after another. CALC_CHARGE does the
 * costly part on its first voltage only and reuses the factors, or the improved inverse, for the
 * later ones; each column of the unit charge sets holds first the right-hand side and then the
 * solution. write_kept_charge_matrix_2d repeats the building and factorising just for the file,
 * and superpose_unit_charges_2d combines finished columns for actual voltages.
 */
#include "fields2d/charge_matrix_2d.hpp"

#include <cblas.h>
#include <omp.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <string>
#include <vector>

#include "common/fortran_format.hpp"
#include "common/whole_numbers.hpp"
#include "fields3d/charge_matrix.hpp"
#include "fields3d/charge_matrix_parts.hpp"
#include "fields3d/charge_messages.hpp"
#include "fields3d/charge_progress_window.hpp"
#include "fields3d/inverse_improvement.hpp"
#include "fields3d/lu_decomposition.hpp"
#include "fields3d/matrix_storage.hpp"

namespace tyx::fields2d {

namespace {

namespace el = geometry2d::el;

// The ray output file gets the inverse-improvement figures from this
// printing level on (tyx3d: from 1).
constexpr int improvement_report_level_2d = 0;
// The time line of the solution is followed by this many empty lines.
constexpr int time_line_empty_lines_2d = 3;

// Clears the imported-potentials switch while the matrix is built and
// solved: every element must come from the segments, not from the grid.
class ImportSwitchOff2d {
 public:
  // The old value must be copied into saved_ before the body clears the switch; the destructor
  // then puts it back, also when an exception unwinds the solution.
  explicit ImportSwitchOff2d(int& s) : switch_(s), saved_(s) { switch_ = 0; }
  ~ImportSwitchOff2d() { switch_ = saved_; }
  // A copy would put the switch back as soon as either object died, perhaps while the other still
  // needs it off.
  ImportSwitchOff2d(const ImportSwitchOff2d&) = delete;
  ImportSwitchOff2d& operator=(const ImportSwitchOff2d&) = delete;

 private:
  int& switch_;
  int saved_;
};

void show_progress_2d(Session& session, ProgressWindow* window, double fraction) {
  session.flags.charge_progress = fraction;
  if (window != nullptr) window->set_fraction(fraction);
}

}  // namespace

// With voltage 1 applied at 0, voltage 2 at 10 and the middle at 2.5, the result is 1 + 2.5 x (0 -
// 1) / 10 = 0.75 for v = 1, 0.25 for v = 2 and 0 for other numbers.
double unit_voltage_at_middle(const geometry2d::SegmentRecord& s, int v) {
  const int ka = whole(s(el::first_voltage));
  const int kb = whole(s(el::second_voltage));
  const double Ua = ka == v ? 1.0 : 0.0;
  // Leaving here for a single voltage number also avoids the division below, whose two application
  // points must differ.
  if (ka == kb) return Ua;
  const double Ub = kb == v ? 1.0 : 0.0;
  const double c = whole(s(el::application_direction)) == 1 ? s(el::mid_point) : s(el::mid_point + 1);
  const double p1 = s(el::first_application);
  const double p2 = s(el::second_application);
  return Ua + (c - p1) * (Ub - Ua) / (p2 - p1);
}

// Each column is built by one thread alone, so the matrix does not depend
// on the number of threads. A column (the potentials at every middle of
// one segment's unit charge) is contiguous in the column-major matrix and
// written where it is computed.
bool build_charge_matrix_2d(const FieldContext2d& field, std::span<double> A, int n,
                            const std::function<bool(int lines_done)>& lines_done) {
  const MatrixPoints2d points = matrix_points_2d(field, n);
  std::atomic<int> columns_done{0};
  std::atomic<bool> stop{false};
  std::exception_ptr failure;
#pragma omp parallel
  {
    std::vector<double> work(static_cast<std::size_t>(n));
#pragma omp for schedule(dynamic, 4)
    for (int j = 1; j <= n; ++j) {
      // An OpenMP loop cannot be left with break, so after a stop the remaining turns run through
      // empty.
      if (stop) continue;
      // An exception may not leave the parallel region; the first one is kept and thrown again
      // after the threads have joined.
      try {
        unit_charge_column_2d(field, points, j, A.subspan(static_cast<std::size_t>(j - 1) * n, n), work);
        const int done = ++columns_done;
        // Only thread 0 makes the callback, since it may draw in the progress window; done counts
        // the columns of all threads.
        if (omp_get_thread_num() == 0 && lines_done && !lines_done(done)) stop = true;
      } catch (...) {
#pragma omp critical(charge_matrix_2d_failure)
        if (!failure) failure = std::current_exception();
        stop = true;
      }
    }
  }
  if (failure) std::rethrow_exception(failure);
  // The first thread may have had few of the columns: the progress of the
  // whole matrix is shown once more at the end.
  if (!stop && lines_done && !lines_done(n)) stop = true;
  // A refusal at the closing call counts as a stop too, even though the matrix is then complete.
  return !stop;
}

void write_kept_charge_matrix_2d(ChargeMatrixContext2d& ctx, int n) {
  if (n <= 0) return;
  Session& session = ctx.session;
  ImportSwitchOff2d import_off(ctx.field.records.import_potentials);
  auto window = session.ui->open_progress("Calculating surface charges", "Setting up calculation of surface charges",
                                          nullptr);
  MatrixStorage storage(static_cast<std::size_t>(n) * n);
  const std::span<double> A = storage.span();
  build_charge_matrix_2d(ctx.field, A, n, [&](int done) {
    window->set_fraction(static_cast<double>(done) / n);
    return true;
  });
  window->set_status(fio::write("(A,I5,A)", "Solving equation for surface charges on ", n, " segments"));
  // A local pivot record leaves the one in ctx.charge as the charge solution set it.
  std::vector<int> pivot(static_cast<std::size_t>(n), 0);
  LUDCMP(session, window.get(), A, n, n, pivot, singular_matrix_text_2d);
  session.flags.charge_progress = 1.01;
  window.reset();
  write_inverse_matrix_file(session, A, false, n, pivot, false);
}

void superpose_unit_charges_2d(const UnitChargeSets2d& U, int n, std::span<const double> f, std::span<double> q) {
  const int nv = static_cast<int>(f.size());
  if (n <= 0) return;
  if (nv <= 0) {
    for (int i = 0; i < n; ++i) q[static_cast<std::size_t>(i)] = 0.0;
    return;
  }
  // Columns lie max_segments apart though only n rows are used, so that constant is the leading
  // dimension. The factor 0.0 makes q purely an output.
  cblas_dgemv(CblasColMajor, CblasNoTrans, n, nv, 1.0, U.q.data(), UnitChargeSets2d::max_segments, f.data(), 1, 0.0,
              q.data(), 1);
}

void CALC_CHARGE(ChargeMatrixContext2d& ctx, int n, int nvolt, int printing_level, int last) {
  Session& session = ctx.session;
  ChargeSolution2d& cs = ctx.charge;
  UnitChargeSets2d& U = cs.unit_charges;
  const auto clock = ctx.clock ? ctx.clock : std::function<double()>(run_time_seconds);
  const double start = clock();

  // Without a solution every unit charge in use is set to 1, and the function returns before it
  // opens a window, builds a matrix or writes a file.
  if (charges_left_unsolved(ctx.general)) {
    for (int v = 1; v <= nvolt; ++v)
      for (int i = 1; i <= n; ++i) U(i, v) = 1.0;
    if (ctx.voltage_edit != nullptr) ctx.voltage_edit->rerun_request = 0;
    return;
  }
  ImportSwitchOff2d import_off(ctx.field.records.import_potentials);
  session.flags.charge_progress = 0.0;
  auto window = open_cancellable_charge_window(session, "Calculating surface charges", "");

  MatrixStorage storage(static_cast<std::size_t>(n) * n);
  const std::span<double> A = storage.span();
  std::vector<double> improved;  // Y', rows of the improved inverse, stored by columns

  for (int v = 1; v <= nvolt; ++v) {
    if (v > 1)
      window->set_status(fio::write("(A,I5,A,I5)", "Calculating charges for voltage number: ", v, " of ", nvolt));
    std::span<double> b = U.column(v);
    for (int i = 1; i <= n; ++i) b[static_cast<std::size_t>(i - 1)] = unit_voltage_at_middle(ctx.field.kernels.segments[i], v);

    if (v == 1) {
      window->set_status("Setting up calculation of surface charges");
      const bool built = build_charge_matrix_2d(ctx.field, A, n, [&](int done) {
        show_progress_2d(session, window.get(), static_cast<double>(done) / n);
        return session.flags.charge_cancel == 0;
      });
      if (!built || session.flags.charge_cancel != 0) abort_run_now(session);
      const bool improve = last != 0 && ctx.options.improve_inverse != 0;
      std::vector<double> A0;
      // LUDCMP overwrites A with its factors, and the improvement step takes the original matrix
      // beside them.
      if (improve) A0.assign(A.begin(), A.end());
      window->set_status(fio::write("(A,I5,A)", "Solving equation for surface charges on ", n, " segments"));
      LUDCMP(session, window.get(), A, n, n, cs.pivot, singular_matrix_text_2d);
      if (ctx.voltage_edit != nullptr) ctx.voltage_edit->rerun_request = 0;
      if (improve) {
        const InverseImprovementReport report = improve_inverse(session, window.get(), A, A0, n, cs.pivot, improved);
        std::vector<double>().swap(A0);
        cs.inverse_ready = 1;
        write_inverse_improvement_report(session, report, printing_level, ctx.general.output_headers,
                                         ctx.general.comma_output, improvement_report_level_2d);
      }
      const bool keep = ctx.options.space_charge_matrix != 0;
      if (last != 0 && (keep || cs.inverse_ready != 0)) {
        // If both the kept matrix and the improved inverse are asked for, the factors go to the
        // file and the inverse serves only the solutions below.
        if (keep) {
          write_inverse_matrix_file(session, A, false, n, cs.pivot, false);
        } else if (!improved.empty()) {
          write_inverse_matrix_file(session, improved, true, n, cs.pivot, false);
        }
      }
    }
    window->set_status("Calculating charges for unit voltages");
    show_progress_2d(session, window.get(), static_cast<double>(v) / nvolt);
    // The improved inverse is local to this call, so an inverse_ready left set by an earlier call
    // still leads to the LU factors here.
    if (cs.inverse_ready == 0 || improved.empty()) {
      LUBKSB(A, n, n, cs.pivot, b);
    } else {
      // q = Y' b, column by column in a fixed order, so that the charges
      // do not depend on the threads of the library.
      const std::vector<double> rhs(b.begin(), b.begin() + n);
      // The right-hand side was copied first because b is also where the sum is gathered.
      std::fill(b.begin(), b.begin() + n, 0.0);
      for (int j = 0; j < n; ++j) {
        const double bj = rhs[static_cast<std::size_t>(j)];
        const double* column = improved.data() + static_cast<std::size_t>(j) * n;
        for (int i = 0; i < n; ++i) b[static_cast<std::size_t>(i)] += column[i] * bj;
      }
    }
  }

  session.flags.charge_progress = 1.01;
  window.reset();
  write_solution_time(session, ctx.general.output_headers, clock() - start, time_line_empty_lines_2d);
}

}  // namespace tyx::fields2d
