/*
 * Numeric helpers for drawing maps: level lookup, contour tracing, interpolation, splines and
 * number text. CONTOUR asks BSEARCH which levels fall inside a grid cell and hands the resulting
 * segments to a sink. SPLINE must run before SPLINT, which needs its second derivatives; both trim
 * repeated points by the same rule, so their indices agree. Nothing is kept between calls.
 */
#include "maps3d/map_helpers.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

#include "common/fortran_format.hpp"

namespace tyx::maps3d {

// Ranks are 1-based and the table must ascend. With {1, 2, 3}, 2.5 gives below 2 and above 3; 2 is
// exact and gives 1 and 3, leaving out the entry itself; 0.5 gives 0 and 1; 4 gives 3 and 4.
LevelSearch BSEARCH(double x, std::span<const double> table) {
  const int n = static_cast<int>(table.size());
  LevelSearch r;
  if (n == 0) return r;
  // Bisection for the last entry <= x (1-based), 0 when none.
  int lo = 0;
  int hi = n + 1;
  while (hi - lo > 1) {
    const int mid = (lo + hi) / 2;
    if (table[static_cast<std::size_t>(mid - 1)] <= x) {
      lo = mid;
    } else {
      hi = mid;
    }
  }
  // An entry equal within 1e-20 on either side counts as exact.
  for (int k : {lo, lo + 1}) {
    if (k >= 1 && k <= n && std::abs(x - table[static_cast<std::size_t>(k - 1)]) < 1e-20) {
      r.below = k - 1;
      r.above = k + 1;
      r.exact = 1;
      return r;
    }
  }
  r.below = lo;
  r.above = lo + 1;
  return r;
}

void CONTOUR(std::span<const double> values, int nx, int ny, std::span<const double> levels,
             std::span<const int> colours, const WorldRect& world, const LineSink& line) {
  if (nx < 2 || ny < 2 || levels.empty()) return;
  const auto value = [&](int i, int j) {
    return values[static_cast<std::size_t>((j - 1) * nx + (i - 1))];
  };
  const double sx = (world.xmax - world.xmin) / (nx - 1);
  const double sy = (world.ymax - world.ymin) / (ny - 1);
  const auto between = [](double L, double a, double b) { return (L > a && L < b) || (L < a && L > b); };
  for (int i = 2; i <= nx; ++i) {
    for (int j = 2; j <= ny; ++j) {
      const double A = value(i, j);
      const double B = value(i, j - 1);
      const double C = value(i - 1, j - 1);
      const double D = value(i - 1, j);
      const double cmin = std::min({A, B, C, D});
      const double cmax = std::max({A, B, C, D});
      // An exact match leaves the equal entry out, so a level that merely equals the cell's lowest
      // or highest corner is not traced. In a flat cell first exceeds last and the loop is empty.
      const int first = BSEARCH(cmin, levels).above;
      const int last = BSEARCH(cmax, levels).below;
      for (int k = first; k <= last; ++k) {
        const double L = levels[static_cast<std::size_t>(k - 1)];
        const int colour = static_cast<std::size_t>(k - 1) < colours.size() ? colours[static_cast<std::size_t>(k - 1)] : 1;
        std::array<double, 4> f{0.0, 0.0, 0.0, 0.0};
        // The strict comparison keeps 0 free to mean that an edge is not crossed. The edges go
        // round the cell from A; with A = 0, B = 10 and L = 2.5, f[0] is 0.25, a quarter of the
        // way from A to B.
        if (between(L, A, B)) f[0] = (L - A) / (B - A);
        if (between(L, B, C)) f[1] = (L - B) / (C - B);
        if (between(L, C, D)) f[2] = (L - C) / (D - C);
        if (between(L, D, A)) f[3] = (L - D) / (A - D);
        bool pen_down = false;
        double px = 1e30;
        double py = 1e30;
        for (int e = 0; e < 4; ++e) {
          if (f[static_cast<std::size_t>(e)] == 0.0) continue;
          const double fe = f[static_cast<std::size_t>(e)];
          double gi = 0.0;
          double gj = 0.0;
          switch (e) {
            case 0: gi = i - 1; gj = (j - 1) - fe; break;
            case 1: gi = (i - 1) - fe; gj = j - 2; break;
            case 2: gi = i - 2; gj = (j - 2) + fe; break;
            default: gi = (i - 2) + fe; gj = j - 1; break;
          }
          const double wx = gi * sx + world.xmin;
          const double wy = gj * sy + world.ymin;
          if (pen_down) line(px, py, wx, wy, colour);
          // Crossings are joined in pairs: one is remembered, the next draws and lifts the pen.
          // Four crossings give two separate pieces, edges 0 to 1 and 2 to 3.
          pen_down = !pen_down;
          px = wx;
          py = wy;
        }
      }
    }
  }
}

// Each row is a permutation of 0, 1 and 2, so set_up_grid fills all three origin components. Codes
// other than 1 and 3 share the last row.
PlaneAxes plane_axes(int view_code) {
  switch (view_code) {
    case 1: return {2, 1, 0};
    case 3: return {2, 0, 1};
    default: return {0, 1, 2};
  }
}

double POT_INTERP(const Vec3& point, const Vec3& origin, std::span<const double> values,
                  std::span<const double> vectors, int n, double du, double dv, int view_code, int vector_switch,
                  int component, std::size_t block) {
  if (n < 2) return 0.0;
  const PlaneAxes axes = plane_axes(view_code);
  const double u = du != 0.0 ? (point[axes.horizontal] - origin[axes.horizontal]) / du : 0.0;
  const double v = dv != 0.0 ? (point[axes.vertical] - origin[axes.vertical]) / dv : 0.0;
  // The cell's lower corner, clamped to the grid's cells 1..n-1, so that a
  // point on the last line (or a little past it) reads only grid points.
  const int i0 = std::clamp(static_cast<int>(std::floor(u)) + 1, 1, n - 1);
  const int j0 = std::clamp(static_cast<int>(std::floor(v)) + 1, 1, n - 1);
  // Measured from the clamped corner: n = 5 and u = 4 use cell 4 with fu = 1, which puts the
  // weight on the last grid line. Further out the result is extrapolated.
  const double fu = u - (i0 - 1);
  const double fv = v - (j0 - 1);
  std::span<const double> store = values;
  std::size_t base = 0;
  if (vector_switch != 0) {
    store = vectors;
    base = static_cast<std::size_t>(std::clamp(component, 1, 3) - 1) * block;
  }
  const auto at = [&](int i, int j) {
    const std::size_t slot = base + static_cast<std::size_t>((j - 1) * n + (i - 1));
    return slot < store.size() ? store[slot] : 0.0;
  };
  return (1 - fu) * (1 - fv) * at(i0, j0) + fu * (1 - fv) * at(i0 + 1, j0) + (1 - fu) * fv * at(i0, j0 + 1) +
         fu * fv * at(i0 + 1, j0 + 1);
}

// Cubic through four equally spaced values at t = -1, 0, 1 and 2. With {1, 0, 1, 4} c1 and c3
// vanish and c2 is 1, so t = 0.5 gives 0.25.
double INTERP(std::span<const double, 4> y, double t) {
  const double c1 = -y[0] / 3.0 - y[1] / 2.0 + y[2] - y[3] / 6.0;
  const double c2 = y[0] / 2.0 - y[1] + y[2] / 2.0;
  const double c3 = -y[0] / 6.0 + y[1] / 2.0 - y[2] / 2.0 + y[3] / 6.0;
  return y[1] + t * c1 + t * t * c2 + t * t * t * c3;
}

std::string REAL_TO_STRING(double value) {
  const double a = std::abs(value);
  // F12.5 has room for a sign and five digits before the point, as in -99999.00000; larger
  // magnitudes and those below 1, including 0, take the exponent form.
  if (a < 1.0 || a > 99999.0) return fio::write("(1P,E12.5)", value);
  return fio::write("(F12.5)", value);
}

namespace {

int drop_repeated_points(std::vector<double>& x, std::vector<double>& y) {
  std::size_t n = std::min(x.size(), y.size());
  x.resize(n);
  y.resize(n);
  // Removes the earlier point of the first coinciding neighbours, so the later y is kept. The test
  // after the loop drops the last point if it still coincides with the one before.
  for (std::size_t k = 0; k + 1 < n; ++k) {
    if (std::abs(x[k + 1] - x[k]) < 1e-30) {
      x.erase(x.begin() + static_cast<std::ptrdiff_t>(k));
      y.erase(y.begin() + static_cast<std::ptrdiff_t>(k));
      --n;
      break;
    }
  }
  if (n >= 2 && std::abs(x[n - 1] - x[n - 2]) < 1e-30) {
    x.pop_back();
    y.pop_back();
    --n;
  }
  return static_cast<int>(n);
}

}  // namespace

// Solves the tridiagonal system for the second derivatives y2; x must ascend, and the caller's x
// and y may come back shorter. Points (0, 0), (1, 1), (2, 0) with free ends give y2 = {0, -3, 0}.
int SPLINE(std::vector<double>& x, std::vector<double>& y, double slope1, double slopeN, std::vector<double>& y2) {
  const int n = drop_repeated_points(x, y);
  y2.assign(static_cast<std::size_t>(n), 0.0);
  if (n < 2) return n;
  std::vector<double> u(static_cast<std::size_t>(n), 0.0);
  const auto X = [&](int k) { return x[static_cast<std::size_t>(k)]; };
  const auto Y = [&](int k) { return y[static_cast<std::size_t>(k)]; };
  // A slope above 9.9e29 means that none is prescribed, and the second derivative at that end is
  // 0; slopeN follows the same rule.
  if (slope1 > 9.9e29) {
    y2[0] = 0.0;
    u[0] = 0.0;
  } else {
    y2[0] = -0.5;
    u[0] = (3.0 / (X(1) - X(0))) * ((Y(1) - Y(0)) / (X(1) - X(0)) - slope1);
  }
  for (int i = 1; i < n - 1; ++i) {
    const double sig = (X(i) - X(i - 1)) / (X(i + 1) - X(i - 1));
    const double p = sig * y2[static_cast<std::size_t>(i - 1)] + 2.0;
    // On the way forward y2 holds elimination factors; the backward loop turns them into second
    // derivatives, so its order must stay descending.
    y2[static_cast<std::size_t>(i)] = (sig - 1.0) / p;
    const double d = (Y(i + 1) - Y(i)) / (X(i + 1) - X(i)) - (Y(i) - Y(i - 1)) / (X(i) - X(i - 1));
    u[static_cast<std::size_t>(i)] = (6.0 * d / (X(i + 1) - X(i - 1)) - sig * u[static_cast<std::size_t>(i - 1)]) / p;
  }
  double qn = 0.0;
  double un = 0.0;
  if (slopeN <= 9.9e29) {
    qn = 0.5;
    un = (3.0 / (X(n - 1) - X(n - 2))) * (slopeN - (Y(n - 1) - Y(n - 2)) / (X(n - 1) - X(n - 2)));
  }
  const auto N = static_cast<std::size_t>(n - 1);
  y2[N] = (un - qn * u[N - 1]) / (qn * y2[N - 1] + 1.0);
  for (int k = n - 2; k >= 0; --k) {
    const auto K = static_cast<std::size_t>(k);
    y2[K] = y2[K] * y2[K + 1] + u[K];
  }
  return n;
}

// x and y come by value, so trimming works on copies and y2 from SPLINE lines up even if the
// caller passes the untrimmed points.
double SPLINT(std::vector<double> x, std::vector<double> y, std::span<const double> y2, double x0) {
  const int n = drop_repeated_points(x, y);
  if (n == 0) return 0.0;
  if (n == 1 || static_cast<int>(y2.size()) < n) return y[0];
  int lo = 0;
  int hi = n - 1;
  while (hi - lo > 1) {
    const int k = (hi + lo) / 2;
    if (x[static_cast<std::size_t>(k)] > x0) {
      hi = k;
    } else {
      lo = k;
    }
  }
  const auto L = static_cast<std::size_t>(lo);
  const auto H = static_cast<std::size_t>(hi);
  const double h = x[H] - x[L];
  if (h == 0.0) return y[L];
  const double a = (x[H] - x0) / h;
  const double b = (x0 - x[L]) / h;
  // Linear interpolation plus the cubic correction. For the points given at SPLINE, x0 = 0.5 has a
  // = b = 0.5 and yields 0.5 + 0.1875 = 0.6875. Outside the table the end interval's cubic is
  // continued.
  return a * y[L] + b * y[H] + ((a * a * a - a) * y2[L] + (b * b * b - b) * y2[H]) * (h * h) / 6.0;
}

}  // namespace tyx::maps3d
