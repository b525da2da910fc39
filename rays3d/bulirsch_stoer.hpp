// One adaptive integration step of a ray by the Bulirsch-Stoer method:
// modified-midpoint passes over the step with 2, 4, ..., 18 substeps,
// extrapolated to zero substep length by rational functions, with the
// order and the step length chosen for the least work per unit time that
// meets the requested relative accuracy.
//
// - `BSSTEP` advances the state (x, y, z in mm, vx, vy, vz in m/s) by an
//   accepted time step (ms) and proposes the next. A step that fails is
//   shrunk by a factor between 1e-5 and 0.7 and tried again; an accepted
//   step proposes at most ten times its length. Every call starts afresh:
//   nothing of the order control carries over, so two calls with the same
//   arguments give the same results bit for bit.
// - A step shrunk until t + h no longer differs from t (by more than 1e-30)
//   has underflowed: the run stops with a message naming the ray and the
//   time; the files of the run are kept.
// - `MMID` is one modified-midpoint pass, `RZEXTR` the rational
//   extrapolation. Both programs use them: the step and the pass are
//   written once, generic over the derivative routine (`bsstep_with`,
//   `mmid_with`, a callable (t, y) -> dy/dt); tyx3d's equations of motion
//   and tyx2d's meridional derivatives each instantiate them, so the
//   derivative call is inlined as before. tyx2d's state vector is
//   r, z, phi, vr, vz, phirate in the same six slots.
//
// The tables of a step belong to the ray being integrated (one
// `BulirschStoerTables` per ray), never to the routines, so that rays can be
// integrated side by side.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>

#include "common/session.hpp"
#include "rays3d/equations_of_motion.hpp"
#include "rays3d/ray_kinematics.hpp"

namespace tyx {

// Tables of the rational extrapolation, meaningful within one step: column 1
// of a step resets them, later columns build on the earlier ones.
struct RationalExtrapolationTables {
  static constexpr int slots = 13;
  std::array<double, slots> x{};                          // squared substep lengths of the columns
  std::array<std::array<double, slots>, 6> d{};           // differences d(j, k), component j
};

// Column iest (1-based) of the extrapolation with the abscissa xest (the
// squared substep length) and the values yest: yz receives the values
// extrapolated to zero substep length, dy the last correction (the error
// estimate).
void RZEXTR(RationalExtrapolationTables& tables, int iest, double xest, const RayState& yest, RayState& yz,
            RayState& dy);

// n modified-midpoint substeps of length H/n from (t0, y), dydx the
// derivatives at the start: the state at t0 + H. Calls the equations of
// motion n times.
RayState MMID(MotionContext& m, const RayState& y, const RayState& dydx, double t0, double H, int n);

// Work tables of the step control, rebuilt from the accuracy eps (kept for
// the next call when eps is the same, which gives the same values).
struct BulirschStoerTables {
  static constexpr int sequence_length = 9;
  static constexpr int max_columns = 8;

  double eps = -1.0;                          // the accuracy the tables were built for
  std::array<double, sequence_length + 1> a{};  // a(1..9), cumulative work of the columns
  // alf(k, q), the expected convergence factors, q = 2..8, k = 1..q-1.
  std::array<std::array<double, max_columns + 1>, max_columns + 1> alf{};
  int kmax = 0;                               // the largest column used
  std::array<double, max_columns> err{};      // err(1..7) of the present call
  RationalExtrapolationTables extrapolation;
};

// The substep counts of the columns: 2, 4, ..., 18.
inline constexpr std::array<int, BulirschStoerTables::sequence_length> bulirsch_stoer_sequence{2,  4,  6,  8, 10,
                                                                                             12, 14, 16, 18};

// Builds a(1..9), alf and kmax for the accuracy eps (kmax is 4, 5, 6, 7 for
// eps = 1e-2 .. 1e-5 and 8 from 1e-6 down).
void bulirsch_stoer_tables(BulirschStoerTables& tables, double eps);

// The result of one step: the step done and the step proposed next (ms).
struct BulirschStoerStep {
  double hdid = 0.0;
  double hnext = 0.0;
};

// One step of ray `ray_number` from (t, y) with the derivatives dydx at that
// point, trying the step htry (ms) first, to the relative accuracy eps with
// the error scales yscal of the six components. On return y and t are the
// accepted state and time.
BulirschStoerStep BSSTEP(MotionContext& m, BulirschStoerTables& tables, RayState& y, const RayState& dydx, double& t,
                         double htry, double eps, const RayState& yscal, int ray_number);

// The stop when repeated shrinking has left a step too small to change the
// time (by more than 1e-30): the ray cannot be integrated to the accuracy
// asked for. The files of the run are kept (the geometry and its charges
// are sound).
[[noreturn]] void step_underflow_stop(Session& session, int ray_number, double t);

namespace bulirsch_stoer_detail {
// The error target is a quarter of the accuracy; a failed step shrinks by
// 0.7 of the estimate, by no more than 1e-5 and no less than 0.7 at once.
inline constexpr double safe1 = 0.25;
inline constexpr double safe2 = 0.7;
inline constexpr double redmax = 1.0e-5;
inline constexpr double redmin = 0.7;
// Floor of the scaled error, and the least per-column error factor when
// the next order is chosen (so a step grows by at most 10).
inline constexpr double tiny = 1.0e-30;
inline constexpr double scalmx = 0.1;

inline RayState add(const RayState& a, const RayState& b) {
  RayState r;
  for (std::size_t i = 0; i < r.size(); ++i) r[i] = a[i] + b[i];
  return r;
}
inline RayState scaled(double s, const RayState& a) {
  RayState r;
  for (std::size_t i = 0; i < r.size(); ++i) r[i] = s * a[i];
  return r;
}
}  // namespace bulirsch_stoer_detail

// `MMID` over any derivative routine `derivs`(t, y) -> dy/dt. Kept out of
// line: the step's loop stays small, as when the pass was a function of
// its own.
template <class Derivs>
[[gnu::noinline]] RayState mmid_with(Derivs derivs, const RayState& y, const RayState& dydx, double t0, double H, int n) {
  using bulirsch_stoer_detail::add;
  using bulirsch_stoer_detail::scaled;
  const double s = H / n;
  RayState ym = y;
  RayState yn = add(y, scaled(s, dydx));
  double t1 = t0 + s;
  RayState yout = derivs(t1, yn);
  const double s2 = 2.0 * s;
  for (int k = 2; k <= n; ++k) {
    const RayState swap = add(ym, scaled(s2, yout));
    ym = yn;
    yn = swap;
    t1 = t1 + s;
    yout = derivs(t1, yn);
  }
  return scaled(0.5, add(add(ym, yn), scaled(s, yout)));
}

// `BSSTEP` over any derivative routine `derivs`(t, y) -> dy/dt; `session`
// receives the underflow stop.
template <class Derivs>
BulirschStoerStep bsstep_with(Derivs& derivs, Session& session, BulirschStoerTables& tables, RayState& y,
                              const RayState& dydx, double& t, double htry, double eps, const RayState& yscal,
                              int ray_number) {
  using namespace bulirsch_stoer_detail;
  if (tables.eps != eps) bulirsch_stoer_tables(tables, eps);
  const auto& a = tables.a;
  const auto alf = [&tables](int k, int q) {
    return tables.alf[static_cast<std::size_t>(k)][static_cast<std::size_t>(q)];
  };
  const auto err = [&tables](int k) -> double& { return tables.err[static_cast<std::size_t>(k)]; };
  const int kmax = tables.kmax;

  double h = htry;
  const RayState ysav = y;
  int kopt = kmax;
  // Every call treats itself as a first step: the convergence test follows
  // every column from the second on, and the last column ends in acceptance
  // or a shrink.
  const bool first = true;
  bool shrunk = false;
  int k = 0;
  int km = 0;
  double tnew = t;

  while (true) {
    bool accepted = false;
    double red = 0.0;
    for (k = 1; k <= kmax; ++k) {
      tnew = t + h;
      if (std::fabs(tnew - t) < tiny) step_underflow_stop(session, ray_number, t);
      const int n = bulirsch_stoer_sequence[static_cast<std::size_t>(k - 1)];
      const RayState yseq = mmid_with(derivs, ysav, dydx, t, h, n);
      const double xest = (h / n) * (h / n);
      RayState yerr{};
      RZEXTR(tables.extrapolation, k, xest, yseq, y, yerr);
      double errmax = 0.0;
      if (k > 1) {
        errmax = tiny;
        for (std::size_t i = 0; i < 6; ++i) {
          // No error is no error, whatever its scale; an error that is not
          // a number counts as the largest, so that the step shrinks
          // instead of being accepted, and stays so whatever the later
          // components give.
          const double e = yerr[i] == 0.0 ? 0.0 : std::fabs(yerr[i] / yscal[i]);
          if (!(e <= errmax) && !std::isnan(errmax)) errmax = e;
        }
        errmax = errmax / eps;
        km = k - 1;
        err(km) = std::pow(errmax / safe1, 1.0 / (2 * km + 1));
      }
      if (k > 1 && (k >= kopt - 1 || first)) {
        if (errmax < 1.0) {
          accepted = true;
          break;
        }
        if (k == kmax || k == kopt + 1) {
          red = safe2 / err(km);
          break;
        }
        if (k == kopt) {
          if (alf(kopt - 1, kopt) < err(km)) {
            red = 1.0 / err(km);
            break;
          }
        } else if (kopt == kmax) {
          if (alf(km, kmax - 1) < err(km)) {
            red = alf(km, kmax - 1) * safe2 / err(km);
            break;
          }
        } else if (alf(km, kopt) < err(km)) {
          red = alf(km, kopt - 1) / err(km);
          break;
        }
      }
    }
    if (accepted) break;
    // Shrink and start again from the saved state (an estimate that is not
    // a number shrinks by the most).
    if (!(red >= redmax)) red = redmax;
    red = std::min(red, redmin);
    h = h * red;
    shrunk = true;
  }

  t = tnew;
  BulirschStoerStep step;
  step.hdid = h;
  // The next order and step: the least work per unit step.
  double wrkmin = 1.0e35;
  double scale = 1.0;
  for (int kk = 1; kk <= km; ++kk) {
    const double fact = std::max(err(kk), scalmx);
    const double work = fact * a[static_cast<std::size_t>(kk + 1)];
    if (work < wrkmin) {
      scale = fact;
      wrkmin = work;
      kopt = kk + 1;
    }
  }
  step.hnext = h / scale;
  if (kopt >= k && kopt != kmax && !shrunk) {
    const double fact = std::max(scale / alf(kopt - 1, kopt), scalmx);
    if (a[static_cast<std::size_t>(kopt + 1)] * fact <= wrkmin) step.hnext = h / fact;
  }
  return step;
}

}  // namespace tyx
