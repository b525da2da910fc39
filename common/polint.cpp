/*
 * Copies the nodes, thins out one spot where they nearly coincide, then raises the polynomial's
 * degree by one node per pass. y starts as a single node's value and gains one correction in each
 * pass, so the last correction is left in dy.
 */
#include "common/polint.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace tyx {

void POLINT(const double* xa_in, const double* ya_in, int n, double x, double& y, double& dy) {
  constexpr int max_points = 20;
  n = std::clamp(n, 0, max_points);
  if (n == 0) return;
  // 1-based copies of the nodes.
  std::array<double, max_points + 2> xa{};
  std::array<double, max_points + 2> ya{};
  for (int i = 1; i <= n; ++i) {
    xa[static_cast<std::size_t>(i)] = xa_in[i - 1];
    ya[static_cast<std::size_t>(i)] = ya_in[i - 1];
  }
  const double tol = 1.0e-6 * std::fabs(xa[1] - xa[static_cast<std::size_t>(n)]);
  // Closes the gap and lowers the captured n, so all code below sees the shorter list.
  auto remove = [&](int i) {
    for (int k = i; k < n; ++k) {
      xa[static_cast<std::size_t>(k)] = xa[static_cast<std::size_t>(k + 1)];
      ya[static_cast<std::size_t>(k)] = ya[static_cast<std::size_t>(k + 1)];
    }
    --n;
  };
  for (int i = 1; i < n; ++i) {
    if (std::fabs(xa[static_cast<std::size_t>(i)] - xa[static_cast<std::size_t>(i + 1)]) < tol) {
      remove(i);
      // Index i now names the old node i + 1. Abscissae 0, 5, 5, 5, 10 become 0, 5, 5, 10 and then
      // 0, 5, 10.
      if (i < n && std::fabs(xa[static_cast<std::size_t>(i)] - xa[static_cast<std::size_t>(i + 1)]) < tol) remove(i);
      break;
    }
  }
  if (n == 1) {
    y = ya[1];
    return;
  }
  // Start from the nearer to x of the last two nodes (the first of them on a tie).
  const double last = std::fabs(x - xa[static_cast<std::size_t>(n)]);
  const double before = std::fabs(x - xa[static_cast<std::size_t>(n - 1)]);
  // The starting node sets the path through the table and so dy; apart from rounding, y does not
  // depend on it.
  int ns = last < before ? n : n - 1;
  std::array<double, max_points + 2> c = ya;
  std::array<double, max_points + 2> d = ya;
  y = ya[static_cast<std::size_t>(ns)];
  ns = ns - 1;
  for (int m = 1; m <= n - 1; ++m) {
    for (int i = 1; i <= n - m; ++i) {
      const double ho = xa[static_cast<std::size_t>(i)] - x;
      const double hp = xa[static_cast<std::size_t>(i + m)] - x;
      // c[i + 1] is still the previous pass's value, because i ascends; this lets both arrays be
      // updated in place.
      const double w = c[static_cast<std::size_t>(i + 1)] - d[static_cast<std::size_t>(i)];
      const double den = ho - hp;
      d[static_cast<std::size_t>(i)] = hp * w / den;
      c[static_cast<std::size_t>(i)] = ho * w / den;
    }
    // y covers nodes ns + 1 to ns + m here. c adds the next higher node, d the next lower one; the
    // test keeps the index within 1 to n - m.
    if (2 * ns < n - m) {
      dy = c[static_cast<std::size_t>(ns + 1)];
    } else {
      dy = d[static_cast<std::size_t>(ns)];
      ns = ns - 1;
    }
    y += dy;
  }
}

}  // namespace tyx
