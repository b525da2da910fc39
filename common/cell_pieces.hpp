// The split of one straight ray step among the space-charge cells it
// crosses, in D dimensions (3 in tyx3d, 2 in tyx2d): one piece per cell,
// with the charge of the part of the step inside it and the midpoint of
// that part, measured from the cell's lower corner and kept 0.02 to 0.98 of
// a cell side from its walls.
//
// Cells are cubes (squares) of side h; cell m along an axis covers
// origin + m h up to the next multiple, and a point within 1e-10 mm below a
// wall belongs to the upper cell.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>

namespace tyx {

inline int cell_index_along(double p, double origin, double h) {
  double t = (p - origin + 1.0e-10) / h;
  if (t < 0.0) t -= 1.0;
  return static_cast<int>(t);
}

// piece(m, k, q, offset) receives piece m (1, 2, ...): its cell index k, its
// charge and its offset inside the cell; it may stop the walk by not
// returning (the caller's limit on the number of pieces). Returns the
// number of pieces.
template <int D, class Point, class Piece>
int split_step_into_cells(double h, const Point& origin, const Point& p1, const Point& p2, double dq, Piece piece) {
  using Index = std::array<int, D>;
  Point D_;
  Index ka{};
  Index kb{};
  for (int j = 0; j < D; ++j) {
    D_[j] = p2[j] - p1[j];
    ka[static_cast<std::size_t>(j)] = cell_index_along(p1[j], origin[j], h);
    kb[static_cast<std::size_t>(j)] = cell_index_along(p2[j], origin[j], h);
  }
  auto put = [&](int m, const Index& k, double q, const Point& from, const Point& to) {
    Point off;
    for (int j = 0; j < D; ++j) {
      const double corner = origin[j] + h * k[static_cast<std::size_t>(j)];
      off[j] = std::clamp(0.5 * (from[j] + to[j]) - corner, 0.02 * h, 0.98 * h);
    }
    piece(m, k, q, off);
  };
  Point u;
  for (int j = 0; j < D; ++j) u[j] = p1[j] - (origin[j] + h * ka[static_cast<std::size_t>(j)]);
  int differing = 0;
  int J = 0;
  for (int j = 0; j < D; ++j) {
    if (ka[static_cast<std::size_t>(j)] != kb[static_cast<std::size_t>(j)]) {
      ++differing;
      J = j;
    }
  }
  if (differing == 0) {
    put(1, ka, dq, p1, p2);
    return 1;
  }
  if (differing == 1) {
    // Along one axis: the first piece to the wall of the first cell, whole
    // cells, then the rest up to the end (none when the end is on a wall).
    const double s = D_[J] >= 0.0 ? 1.0 : -1.0;
    const double aD = std::abs(D_[J]);
    const double l1 = s > 0.0 ? h - u[J] : u[J];
    Point end;
    for (int j = 0; j < D; ++j) end[j] = p1[j] + D_[j] * (l1 / aD);
    int n = 1;
    put(1, ka, dq * l1 / aD, p1, end);
    Index k = ka;
    double face = s > 0.0 ? h : 0.0;
    for (;;) {
      const double r = (u[J] + D_[J] - face) * s;
      if (r <= 0.0) return n;
      ++n;
      k[static_cast<std::size_t>(J)] += static_cast<int>(s);
      if (r <= h) {
        put(n, k, dq * r / aD, end, p2);
        return n;
      }
      Point next;
      for (int j = 0; j < D; ++j) next[j] = end[j] + D_[j] * (h / aD);
      put(n, k, dq * h / aD, end, next);
      end = next;
      face += s * h;
    }
  }
  // Two or more axes: walk the cells along the major axis M (the first of
  // equal ones); a step that runs within 1e-5 of a cell along a wall is
  // taken as parallel to it.
  int M = 0;
  for (int j = 1; j < D; ++j) {
    if (std::abs(D_[j]) > std::abs(D_[M])) M = j;
  }
  Point d = D_;
  Point A = u;
  for (int i = 0; i < D; ++i) {
    if (i == M) continue;
    if (std::abs(d[i]) < 1.0e-5 * h) {
      if (A[i] < 1.0e-5 * h) {
        d[i] = 0.0;
        A[i] = 1.0e-5 * h;
      } else if (A[i] > 0.99999 * h) {
        d[i] = 0.0;
        A[i] = 0.99999 * h;
      }
    }
  }
  Point B;
  for (int j = 0; j < D; ++j) B[j] = u[j] + D_[j];
  std::array<double, D> s{};
  for (int j = 0; j < D; ++j) s[static_cast<std::size_t>(j)] = d[j] < 0.0 ? -1.0 : 1.0;
  const double target = s[static_cast<std::size_t>(M)] > 0.9 ? h : 0.0;
  Index k = ka;
  Point from = p1;
  double used = 0.0;
  for (int n = 1;; ++n) {
    double tau = (target - A[M]) / d[M];
    int exit_axis = M;
    for (int i = 0; i < D; ++i) {
      if (i == M || d[i] == 0.0) continue;
      const double Ai = A[i] + tau * d[i];
      const double si = s[static_cast<std::size_t>(i)];
      if ((si < 0.0 && Ai < 0.0) || (si > 0.0 && Ai > h)) {
        const double ti = ((si > 0.0 ? h : 0.0) - A[i]) / d[i];
        if (ti < tau) {
          tau = ti;
          exit_axis = i;
        }
      }
    }
    bool last = false;
    for (int j = 0; j < D; ++j) {
      A[j] += tau * d[j];
      const double sj = s[static_cast<std::size_t>(j)];
      if (!last && std::abs(d[j]) > 1.0e-4 * h && (B[j] - A[j]) * sj < 0.0) {
        tau += (B[j] - A[j]) * sj / std::abs(d[j]);
        last = true;
      }
    }
    // The whole step is spent (a backstop for steps too short for the
    // overshoot test along every axis).
    if (!last && used + tau >= 1.0) {
      tau = 1.0 - used;
      last = true;
    }
    used += tau;
    Point to = p2;
    if (!last) {
      for (int j = 0; j < D; ++j) to[j] = from[j] + tau * D_[j];
    }
    put(n, k, dq * tau, from, to);
    if (last) return n;
    from = to;
    const double se = s[static_cast<std::size_t>(exit_axis)];
    k[static_cast<std::size_t>(exit_axis)] += static_cast<int>(se);
    A[exit_axis] -= se * h;
    B[exit_axis] -= se * h;
  }
}

}  // namespace tyx
