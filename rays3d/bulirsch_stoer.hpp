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
//   extrapolation (written once for both programs).
//
// The tables of a step belong to the ray being integrated (one
// `BulirschStoerTables` per ray), never to the routines, so that rays can be
// integrated side by side.
#pragma once

#include <array>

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

}  // namespace tyx
