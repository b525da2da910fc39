/*
 * Solves linear systems by Gauss-Jordan elimination with full pivoting, overwriting a with its
 * inverse and b with the m solution columns. Each step picks the largest remaining element, swaps
 * it onto the diagonal and clears its column in the other rows. The recorded swaps are undone on
 * the inverse at the end, and a vanishing pivot ends the run.
 */
#include "fields2d/gauss_jordan.hpp"

#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

#include "fields3d/charge_messages.hpp"

namespace tyx::fields2d {

namespace {

constexpr double smallest_gauss_jordan_pivot = 1.0e-30;

[[noreturn]] void singular_gauss_jordan(Session& session) {
  MessageLines lines;
  CLEAR_S(lines);
  write_message_everywhere(session, lines, "Singular matrix, reason unknown.");
  write_information(session, "Abnormal termination...", false);
  STOP_MESSAGE(session, lines);
}

}  // namespace

void GAUSSJ(Session& session, std::span<double> a, int n, int np, std::span<double> b, int m, int mp) {
  (void)mp;
  // Column-major with stride np, which b shares: for np = 10, A(1, 2) is a[21].
  const auto A = [&](int i, int j) -> double& {
    return a[static_cast<std::size_t>(i) + static_cast<std::size_t>(j) * static_cast<std::size_t>(np)];
  };
  const auto B = [&](int i, int j) -> double& {
    return b[static_cast<std::size_t>(i) + static_cast<std::size_t>(j) * static_cast<std::size_t>(np)];
  };
  std::vector<int> used(static_cast<std::size_t>(n), 0);
  std::vector<int> pivot_row(static_cast<std::size_t>(n), 0);
  std::vector<int> pivot_column(static_cast<std::size_t>(n), 0);
  for (int step = 0; step < n; ++step) {
    double big = 0.0;
    int row = 0, col = 0;
    for (int j = 0; j < n; ++j) {
      if (used[static_cast<std::size_t>(j)] == 1) continue;
      for (int k = 0; k < n; ++k) {
        const int u = used[static_cast<std::size_t>(k)];
        if (u == 0) {
          if (std::fabs(A(j, k)) >= big) {
            big = std::fabs(A(j, k));
            row = j;
            col = k;
          }
        } else if (u > 1) {
          // If NaN entries defeat every comparison, col stays 0; choosing column 0 twice raises
          // its count to 2, caught here.
          singular_gauss_jordan(session);
        }
      }
    }
    ++used[static_cast<std::size_t>(col)];
    if (row != col) {
      for (int l = 0; l < n; ++l) std::swap(A(row, l), A(col, l));
      for (int l = 0; l < m; ++l) std::swap(B(row, l), B(col, l));
    }
    pivot_row[static_cast<std::size_t>(step)] = row;
    pivot_column[static_cast<std::size_t>(step)] = col;
    if (std::fabs(A(col, col)) < smallest_gauss_jordan_pivot) singular_gauss_jordan(session);
    const double inverse = 1.0 / A(col, col);
    // Storing 1 before scaling leaves the inverse's element in place: a pivot of 4 becomes 0.25.
    A(col, col) = 1.0;
    for (int l = 0; l < n; ++l) A(col, l) *= inverse;
    for (int l = 0; l < m; ++l) B(col, l) *= inverse;
    for (int ll = 0; ll < n; ++ll) {
      if (ll == col) continue;
      const double d = A(ll, col);
      // Zeroed first so that the loop leaves -d / pivot here, the inverse's entry; d keeps the old
      // value.
      A(ll, col) = 0.0;
      for (int l = 0; l < n; ++l) A(ll, l) -= A(col, l) * d;
      for (int l = 0; l < m; ++l) B(ll, l) -= B(col, l) * d;
    }
  }
  // Row swaps during elimination permuted the inverse's columns, so they are reversed last to
  // first; b already holds the solutions in order.
  for (int l = n - 1; l >= 0; --l) {
    const int r = pivot_row[static_cast<std::size_t>(l)];
    const int c = pivot_column[static_cast<std::size_t>(l)];
    if (r != c)
      for (int k = 0; k < n; ++k) std::swap(A(k, r), A(k, c));
  }
}

}  // namespace tyx::fields2d
