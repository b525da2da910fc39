// The column-by-column Crout factorisation with implicit partial pivoting,
// written plainly: the reference against which the blocked factorisation of
// the charge matrix is checked. Same storage and conventions as LUDCMP
// (column storage, 1-based pivot indices, later row wins a tie, pivots below
// 1e-30 replaced by +1e-30).
#pragma once

#include <cmath>
#include <cstddef>
#include <span>
#include <utility>
#include <vector>

namespace tyx::test {

// Returns false for a row whose elements are all below 1e-30 in magnitude.
inline bool plain_crout_lu(std::span<double> a, int n, int np, std::span<int> pivot) {
  auto A = [&](int i, int j) -> double& { return a[static_cast<std::size_t>(i) + static_cast<std::size_t>(j) * np]; };
  std::vector<double> vv(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    double big = 0.0;
    for (int j = 0; j < n; ++j) big = std::max(big, std::fabs(A(i, j)));
    if (big < 1.0e-30) return false;
    vv[i] = 1.0 / big;
  }
  for (int j = 0; j < n; ++j) {
    for (int i = 0; i < j; ++i) {
      double sum = A(i, j);
      for (int k = 0; k < i; ++k) sum -= A(i, k) * A(k, j);
      A(i, j) = sum;
    }
    double big = 0.0;
    int imax = j;
    for (int i = j; i < n; ++i) {
      double sum = A(i, j);
      for (int k = 0; k < j; ++k) sum -= A(i, k) * A(k, j);
      A(i, j) = sum;
      const double dum = vv[i] * std::fabs(sum);
      if (dum >= big) {
        big = dum;
        imax = i;
      }
    }
    if (j != imax) {
      for (int k = 0; k < n; ++k) std::swap(A(imax, k), A(j, k));
      vv[imax] = vv[j];
    }
    pivot[j] = imax + 1;
    if (std::fabs(A(j, j)) < 1.0e-30) A(j, j) = 1.0e-30;
    if (j != n - 1) {
      const double dum = 1.0 / A(j, j);
      for (int i = j + 1; i < n; ++i) A(i, j) *= dum;
    }
  }
  return true;
}

// The matching solve for one right-hand side, with the skip of leading zeros.
inline void plain_lu_solve(std::span<const double> a, int n, int np, std::span<const int> pivot,
                           std::span<double> b) {
  auto A = [&](int i, int j) { return a[static_cast<std::size_t>(i) + static_cast<std::size_t>(j) * np]; };
  int ii = -1;
  for (int i = 0; i < n; ++i) {
    const int ip = pivot[i] - 1;
    double sum = b[ip];
    b[ip] = b[i];
    if (ii >= 0) {
      for (int j = ii; j < i; ++j) sum -= A(i, j) * b[j];
    } else if (sum != 0.0) {
      ii = i;
    }
    b[i] = sum;
  }
  for (int i = n - 1; i >= 0; --i) {
    double sum = b[i];
    for (int j = i + 1; j < n; ++j) sum -= A(i, j) * b[j];
    b[i] = sum / A(i, i);
  }
}

}  // namespace tyx::test
