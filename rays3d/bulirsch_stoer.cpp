/*
 * Supplies the parts of the adaptive step that need no template: the underflow stop, the rational
 * extrapolation and the work tables, plus thin wrappers that bind the generic step and midpoint
 * pass to DERIVS. Within a step, the columns must reach the extrapolation in order from 1, since
 * each builds on the differences left by the one before.
 */
#include "rays3d/bulirsch_stoer.hpp"

#include <algorithm>
#include <cmath>

#include "common/fortran_format.hpp"

namespace tyx {

namespace {
constexpr int kmaxx = BulirschStoerTables::max_columns;
using bulirsch_stoer_detail::safe1;
using bulirsch_stoer_detail::tiny;
}  // namespace

void step_underflow_stop(Session& session, int ray_number, double t) {
  MessageLines lines;
  CLEAR_S(lines);
  static const fio::Format layout(
      "('Step-size underflow: the integration step of ray number',I5/"
      "'has become too small to advance its time of flight,'/"
      "'at t =',1P,E13.5,' ms.'/"
      "'Try a larger ray inaccuracy or a smaller maximum step length.'/"
      "'The files of the run have been kept.')");
  write_message_everywhere(session, lines, fio::write(layout, ray_number, t));
  STOP_MESSAGE2(session, lines);
}

void RZEXTR(RationalExtrapolationTables& tables, int iest, double xest, const RayState& yest, RayState& yz,
            RayState& dy) {
  // 1-based views of the tables, as the extrapolation is written.
  const auto x = [&tables](int k) -> double& { return tables.x[static_cast<std::size_t>(k - 1)]; };
  const auto d = [&tables](int j, int k) -> double& {
    return tables.d[static_cast<std::size_t>(j)][static_cast<std::size_t>(k - 1)];
  };

  x(iest) = xest;
  // The first column has nothing to extrapolate from, so dy is just the value itself and no error
  // estimate; the step control tests errors from column 2 on.
  if (iest == 1) {
    for (int j = 0; j < 6; ++j) {
      yz[static_cast<std::size_t>(j)] = yest[static_cast<std::size_t>(j)];
      d(j, 1) = yest[static_cast<std::size_t>(j)];
      dy[static_cast<std::size_t>(j)] = yest[static_cast<std::size_t>(j)];
    }
    return;
  }
  std::array<double, RationalExtrapolationTables::slots + 1> fx{};
  // Squared ratios of an earlier substep to the present one: 2 and then 4 substeps give fx(2) = 4.
  for (int k = 1; k <= iest - 1; ++k) fx[static_cast<std::size_t>(k + 1)] = x(iest - k) / xest;
  for (int j = 0; j < 6; ++j) {
    double yy = yest[static_cast<std::size_t>(j)];
    double v = d(j, 1);
    double c = yy;
    d(j, 1) = yy;
    double ddy = 0.0;
    for (int k = 2; k <= iest; ++k) {
      const double b1 = fx[static_cast<std::size_t>(k)] * v;
      double b = b1 - c;
      // Example with fx = 4, old value 1 and new value 1.1: b = 2.9, the correction is 1.1 * 0.1 /
      // 2.9 = 0.0379 and yy becomes 1.1379. A vanishing denominator, as for a component that stays
      // zero, falls back on the older difference.
      if (std::fabs(b) > tiny) {
        b = (c - v) / b;
        ddy = c * b;
        c = b1 * b;
      } else {
        ddy = v;
      }
      // The old difference must be read before it is overwritten; at k = iest this step has not
      // yet stored one.
      if (k != iest) v = d(j, k);
      d(j, k) = ddy;
      yy = yy + ddy;
    }
    dy[static_cast<std::size_t>(j)] = ddy;
    yz[static_cast<std::size_t>(j)] = yy;
  }
}

RayState MMID(MotionContext& m, const RayState& y, const RayState& dydx, double t0, double H, int n) {
  const auto derivs = [&m](double t, const RayState& state) { return DERIVS(m, t, state); };
  return mmid_with(derivs, y, dydx, t0, H, n);
}

void bulirsch_stoer_tables(BulirschStoerTables& tables, double eps) {
  auto& a = tables.a;
  auto& alf = tables.alf;
  // Counts derivative calls, the one at the start included: 3, 7, 13, 21 and so on.
  a[1] = bulirsch_stoer_sequence[0] + 1;
  for (int k = 1; k < BulirschStoerTables::sequence_length; ++k)
    a[static_cast<std::size_t>(k + 1)] = a[static_cast<std::size_t>(k)] + bulirsch_stoer_sequence[static_cast<std::size_t>(k)];
  const double eps1 = safe1 * eps;
  for (int q = 2; q <= kmaxx; ++q) {
    for (int k = 1; k < q; ++k) {
      const double ak1 = a[static_cast<std::size_t>(k + 1)];
      const double aq1 = a[static_cast<std::size_t>(q + 1)];
      alf[static_cast<std::size_t>(k)][static_cast<std::size_t>(q)] =
          std::pow(eps1, (ak1 - aq1) / ((aq1 - a[1] + 1.0) * (2 * k + 1)));
    }
  }
  // The column limit rises while the next column's cost stays within the expected gain. For eps =
  // 1e-3, alf(1, 2) is about 4.5, so 13 does not exceed 7 * 4.5 and the loop goes past 2.
  int kopt = 2;
  for (; kopt < kmaxx; ++kopt)
    if (a[static_cast<std::size_t>(kopt + 1)] >
        a[static_cast<std::size_t>(kopt)] * alf[static_cast<std::size_t>(kopt - 1)][static_cast<std::size_t>(kopt)])
      break;
  tables.kmax = kopt;
  // Marks the tables as built for this accuracy; bsstep_with rebuilds them when eps differs.
  tables.eps = eps;
}

BulirschStoerStep BSSTEP(MotionContext& m, BulirschStoerTables& tables, RayState& y, const RayState& dydx, double& t,
                         double htry, double eps, const RayState& yscal, int ray_number) {
  // Needs a name of its own, since bsstep_with takes the callable by reference.
  const auto derivs = [&m](double t1, const RayState& state) { return DERIVS(m, t1, state); };
  return bsstep_with(derivs, m.session, tables, y, dydx, t, htry, eps, yscal, ray_number);
}

}  // namespace tyx
