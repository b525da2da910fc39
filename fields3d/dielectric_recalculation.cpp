/*
 * Repeats the solve for each voltage number in turn, because the linear charge model depends on
 * that number's own charges and so the matrix differs from pass to pass. One matrix buffer, the
 * right-hand side and the pivots in the charge solution are reused by all passes. Within a pass
 * the order is fixed: the old column gives the model, the model shapes the matrix, the matrix is
 * factorised, and only then is the column overwritten.
 */
#include "fields3d/dielectric_recalculation.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "common/fortran_format.hpp"
#include "fields3d/charge_matrix_parts.hpp"
#include "fields3d/charge_progress_window.hpp"
#include "fields3d/linear_charges.hpp"
#include "fields3d/lu_decomposition.hpp"
#include "fields3d/matrix_storage.hpp"

namespace tyx {

namespace {

// The linear charge model in effect while the rows are rebuilt; the switch
// is as it was afterwards, however the rebuild ends.
class LinearChargesOn {
 public:
  // The old value is saved before the body sets the switch, so a switch that was already on stays
  // on afterwards.
  explicit LinearChargesOn(FieldEvalSettings& eval) : eval_(eval), saved_(eval.linear_charges_on) {
    eval_.linear_charges_on = 1;
  }
  ~LinearChargesOn() { eval_.linear_charges_on = saved_; }
  // A copy would restore the switch a second time, at the end of its own life.
  LinearChargesOn(const LinearChargesOn&) = delete;
  LinearChargesOn& operator=(const LinearChargesOn&) = delete;

 private:
  FieldEvalSettings& eval_;
  int saved_;
};

}  // namespace

void RECALC_CHARGE(ChargeSolutionContext& ctx, int n, int nv, int printing_level,
                   std::span<const double> imported_charges) {
  Session& session = ctx.session;
  FieldRecords& rec = ctx.records;
  ChargeSolution& cs = ctx.charge;
  UnitChargeSets& U = cs.unit_charges;
  const double start = ctx.clock();
  session.flags.view_only_run = 0;
  const std::vector<double> unit(static_cast<std::size_t>(SegmentTable::max_segments), 1.0);
  ImportedPotentialsOff imported_potentials_off(rec.import);
  const bool importing = rec.import.import_charges != 0;
  // Order of the system solved; n stays the row stride. With n = 100 and 80 ordinary segments, 80
  // unknowns are solved in a 100 by 100 store.
  const int no = importing ? rec.import.ordinary_segments : n;
  const int conductors = rec.conductor_segments;
  const int m = cs.linear_charge_segments;
  const std::array<int, 4> plane_codes = ctx.geometry.reflection.plane_codes;

  // The cast comes before the product, since n * n overflows a 32-bit int from n = 46341.
  MatrixStorage storage(static_cast<std::size_t>(n) * n);
  const std::span<double> A = storage.span();
  // The segment charges the model is made from: the first solution of the
  // voltage number in hand.
  SegmentCharges charges = make_segment_charges();
  std::vector<double> b(static_cast<std::size_t>(n), 0.0);

  for (int v = 1; v <= nv; ++v) {
    session.flags.charge_progress = 0.0;
    auto window = open_cancellable_charge_window(
        session, "Recalculating surface charges for dielectrics",
        fio::write("(A,I5,A,I5)", "Calculating charges for voltage number: ", v, " of ", nv));
    window->set_fraction(session.flags.charge_progress);
    // Column v still holds the first solution here, as earlier passes wrote only columns below v.
    std::copy_n(U.column(v).begin(), n, charges.begin());
    SETUP_LINEAR_CHARGES(ctx.segments, ctx.geometry.reflection, m, charges, rec.eval.neighbours,
                         rec.eval.linear_charges);

    window->set_status("Setting up recalculation of surface charges");
    {
      // The block ends the model's effect before the factorisation and the right-hand side.
      const LinearChargesOn model_on(rec.eval);
      build_matrix(ctx, window.get(), A, n, no, conductors, unit);
    }
    window->set_status(solving_status(no, plane_codes));
    LUDCMP(session, window.get(), A, no, n, cs.pivot);

    window->set_status("Recalculating unit boundary charges");
    session.flags.charge_progress = static_cast<double>(v) / nv;
    window->set_fraction(session.flags.charge_progress);
    if (importing) {
      const std::vector<double> s_imp = import_charge_set(ctx, A, n, no, nv, imported_charges);
      // Only a voltage number that some segment carries gets a new column.
      if (rec.import.import_voltage_flags(v) != 0) {
        voltage_right_hand_side(ctx, b, v, n, no, conductors, &s_imp);
        // With no = 0 there is nothing to solve, and b is stored as it was set up.
        if (no >= 1) lu_solve_columns(A, no, n, cs.pivot, b, n, 1);
        std::copy_n(b.begin(), n, U.column(v).begin());
      }
    } else {
      voltage_right_hand_side(ctx, b, v, n, no, conductors, nullptr);
      if (no >= 1) lu_solve_columns(A, no, n, cs.pivot, b, n, 1);
      std::copy_n(b.begin(), n, U.column(v).begin());
    }
    session.flags.charge_progress = 1.01;
    window.reset();
    // The time runs from the start of the call, so it includes the earlier voltage numbers.
    if (printing_level >= -1) write_solution_time(ctx, ctx.clock() - start);
  }
}

}  // namespace tyx
