/*
 * Turns each segment's applied voltage, less the potentials that the ray space charge and virtual
 * cathode give at its midpoint, into a right-hand side, then solves the stored matrix for the new
 * charges.
 */
#include "run2d/space_charge_surface_2d.hpp"

#include <vector>

#include "common/whole_numbers.hpp"

namespace tyx::run2d {

void CALC_CHARGESC(Session& session, SurfaceChargeRecords2d& r, int n, std::span<double> charges,
                   const AppliedVoltages& V) {
  namespace el = geometry2d::el;
  // Set ahead of the early return, so it takes effect even with no segments.
  if (r.requested_inaccuracy != nullptr) *r.requested_inaccuracy = r.inaccuracy_in_use;
  if (n <= 0) return;
  if (!r.matrix.holds(n)) read_stored_charge_matrix(session, n, r.matrix);
  const std::size_t N = static_cast<std::size_t>(n);
  auto window = session.ui->open_progress("Recalculating surface charges",
                                          "Using ray space-charges to recalculate surface charges", nullptr);
  // Kept apart from `charges`: the virtual cathode potential may read that same table while the
  // loop runs.
  std::vector<double> rhs(N, 0.0);
#pragma omp parallel for schedule(dynamic, 8)
  for (int i = 1; i <= n; ++i) {
    const geometry2d::SegmentRecord& s = r.segments[i];
    const Point2 centre{s(el::mid_point), s(el::mid_point + 1)};
    const int ka = whole(s(el::first_voltage));
    const int kb = whole(s(el::second_voltage));
    double v = V.voltage(ka);
    if (ka != kb) {
      // Graded: linear along the chosen coordinate between the two
      // application points, and beyond them.
      const double x = centre[static_cast<std::size_t>(whole(s(el::application_direction)) == 2 ? 1 : 0)];
      const double pa = s(el::first_application);
      const double pb = s(el::second_application);
      // With 100 V at 0 and 200 V at 10, a midpoint at 12 gets 220 V.
      v = V.voltage(ka) + (x - pa) * (V.voltage(kb) - V.voltage(ka)) / (pb - pa);
    }
    if (r.space_charge_potential) v -= r.space_charge_potential(centre);
    if (r.virtual_cathode_potential) v -= r.virtual_cathode_potential(centre);
    rhs[static_cast<std::size_t>(i - 1)] = v;
  }
  window->set_fraction(1.0);
  solve_with_stored_matrix(session, r.matrix, r.inverse_stored, rhs);
  // The solve leaves its result in `rhs`; entries of `charges` beyond n, such as virtual segments,
  // stay unchanged.
  std::copy(rhs.begin(), rhs.end(), charges.begin());
}

}  // namespace tyx::run2d
