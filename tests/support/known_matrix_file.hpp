// The kept matrix of the surface-charge tests of both programs: a known
// matrix of three segments (rows 1 and 2 conductors, potential per unit
// charge; row 3 an interface, its displacement condition), and its LU
// factors or its inverse written to the Inverse matrix file as the charge
// solution writes them, optionally some records short of the end.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "common/session.hpp"
#include "fields3d/lu_decomposition.hpp"
#include "fields3d/side_files.hpp"

namespace tyx::testing {

inline constexpr int known_matrix_size = 3;
inline constexpr double known_matrix[known_matrix_size][known_matrix_size] = {
    {5.0e10, 1.0e10, 0.5e10}, {1.0e10, 4.0e10, 0.8e10}, {-0.3e10, 0.6e10, 9.0e10}};

// The known matrix times the charges q: what the solved charges must give
// back (the segments' potentials, the interface's condition).
inline std::array<double, known_matrix_size> known_matrix_times(const std::array<double, known_matrix_size>& q) {
  std::array<double, known_matrix_size> b{};
  for (int i = 0; i < known_matrix_size; ++i) {
    for (int j = 0; j < known_matrix_size; ++j) {
      b[static_cast<std::size_t>(i)] += known_matrix[i][j] * q[static_cast<std::size_t>(j)];
    }
  }
  return b;
}

inline void write_known_matrix(Session& session, const std::string& path, bool inverse, int short_by = 0) {
  constexpr int n = known_matrix_size;
  std::vector<double> a(n * n);
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) a[static_cast<std::size_t>(i + j * n)] = known_matrix[i][j];
  }
  std::vector<int> pivot(n);
  ASSERT_EQ(crout_lu_factorise(a, n, n, pivot, nullptr), LuOutcome::factorised);
  std::vector<double> values = a;
  if (inverse) {
    for (int c = 0; c < n; ++c) {
      std::vector<double> e(n, 0.0);
      e[static_cast<std::size_t>(c)] = 1.0;
      LUBKSB(a, n, n, pivot, e);
      for (int i = 0; i < n; ++i) values[static_cast<std::size_t>(i + c * n)] = e[static_cast<std::size_t>(i)];
    }
  }
  session.units.close(channel::inverse_matrix);
  ASSERT_EQ(session.units.open(channel::inverse_matrix, path,
                               {.status = fio::OpenStatus::replace, .access = fio::Access::direct}),
            fio::IoStat::ok);
  SideFileWriter out(session, channel::inverse_matrix);
  int written = 0;
  const int total = n * (n + 1) - short_by;
  for (int i = 0; i < n; ++i) {
    for (int r = 0; r < n; ++r) {
      // Block i: column i of the factors, or row i of the inverse.
      const double v = inverse ? values[static_cast<std::size_t>(i + r * n)] : values[static_cast<std::size_t>(r + i * n)];
      if (written++ < total) out.put(v);
    }
    if (written++ < total) out.put(pivot[static_cast<std::size_t>(i)] + 0.1);
  }
  out.finish();
}

}  // namespace tyx::testing
