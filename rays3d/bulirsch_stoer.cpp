#include "rays3d/bulirsch_stoer.hpp"

#include <algorithm>
#include <cmath>

#include "common/fortran_format.hpp"

namespace tyx {

namespace {

constexpr int kmaxx = BulirschStoerTables::max_columns;
// The error target is a quarter of the accuracy; a failed step shrinks by
// 0.7 of the estimate, by no more than 1e-5 and no less than 0.7 at once.
constexpr double safe1 = 0.25;
constexpr double safe2 = 0.7;
constexpr double redmax = 1.0e-5;
constexpr double redmin = 0.7;
// Floor of the scaled error, and the least per-column error factor when
// the next order is chosen (so a step grows by at most 10).
constexpr double tiny = 1.0e-30;
constexpr double scalmx = 0.1;

RayState operator+(const RayState& a, const RayState& b) {
  RayState r;
  for (std::size_t i = 0; i < r.size(); ++i) r[i] = a[i] + b[i];
  return r;
}
RayState operator*(double s, const RayState& a) {
  RayState r;
  for (std::size_t i = 0; i < r.size(); ++i) r[i] = s * a[i];
  return r;
}

// The stop when repeated shrinking has left a step too small to change the
// time: the ray cannot be integrated to the accuracy asked for here. The
// files of the run are kept (the geometry and its charges are sound).
[[noreturn]] void step_underflow_stop(Session& session, int ray_number, double t) {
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

}  // namespace

void RZEXTR(RationalExtrapolationTables& tables, int iest, double xest, const RayState& yest, RayState& yz,
            RayState& dy) {
  // 1-based views of the tables, as the extrapolation is written.
  const auto x = [&tables](int k) -> double& { return tables.x[static_cast<std::size_t>(k - 1)]; };
  const auto d = [&tables](int j, int k) -> double& {
    return tables.d[static_cast<std::size_t>(j)][static_cast<std::size_t>(k - 1)];
  };

  x(iest) = xest;
  if (iest == 1) {
    for (int j = 0; j < 6; ++j) {
      yz[static_cast<std::size_t>(j)] = yest[static_cast<std::size_t>(j)];
      d(j, 1) = yest[static_cast<std::size_t>(j)];
      dy[static_cast<std::size_t>(j)] = yest[static_cast<std::size_t>(j)];
    }
    return;
  }
  std::array<double, RationalExtrapolationTables::slots + 1> fx{};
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
      if (std::fabs(b) > tiny) {
        b = (c - v) / b;
        ddy = c * b;
        c = b1 * b;
      } else {
        ddy = v;
      }
      if (k != iest) v = d(j, k);
      d(j, k) = ddy;
      yy = yy + ddy;
    }
    dy[static_cast<std::size_t>(j)] = ddy;
    yz[static_cast<std::size_t>(j)] = yy;
  }
}

RayState MMID(MotionContext& m, const RayState& y, const RayState& dydx, double t0, double H, int n) {
  const double s = H / n;
  RayState ym = y;
  RayState yn = y + s * dydx;
  double t1 = t0 + s;
  RayState yout = DERIVS(m, t1, yn);
  const double s2 = 2.0 * s;
  for (int k = 2; k <= n; ++k) {
    const RayState swap = ym + s2 * yout;
    ym = yn;
    yn = swap;
    t1 = t1 + s;
    yout = DERIVS(m, t1, yn);
  }
  return 0.5 * (ym + yn + s * yout);
}

void bulirsch_stoer_tables(BulirschStoerTables& tables, double eps) {
  auto& a = tables.a;
  auto& alf = tables.alf;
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
  int kopt = 2;
  for (; kopt < kmaxx; ++kopt)
    if (a[static_cast<std::size_t>(kopt + 1)] >
        a[static_cast<std::size_t>(kopt)] * alf[static_cast<std::size_t>(kopt - 1)][static_cast<std::size_t>(kopt)])
      break;
  tables.kmax = kopt;
  tables.eps = eps;
}

BulirschStoerStep BSSTEP(MotionContext& m, BulirschStoerTables& tables, RayState& y, const RayState& dydx, double& t,
                         double htry, double eps, const RayState& yscal, int ray_number) {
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
      if (std::fabs(tnew - t) < tiny) step_underflow_stop(m.session, ray_number, t);
      const int n = bulirsch_stoer_sequence[static_cast<std::size_t>(k - 1)];
      const RayState yseq = MMID(m, ysav, dydx, t, h, n);
      const double xest = (h / n) * (h / n);
      RayState yerr{};
      RZEXTR(tables.extrapolation, k, xest, yseq, y, yerr);
      double errmax = 0.0;
      if (k > 1) {
        errmax = tiny;
        for (std::size_t i = 0; i < 6; ++i) {
          // No error is no error, whatever its scale; an error that is not
          // a number counts as the largest, so that the step shrinks
          // instead of being accepted.
          const double e = yerr[i] == 0.0 ? 0.0 : std::fabs(yerr[i] / yscal[i]);
          if (!(e <= errmax)) errmax = e;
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
