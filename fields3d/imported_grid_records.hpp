// The imported potentials grid as read from its file (channel 21): potentials,
// and fields when the file holds them, at the points of a regular grid.
//
// Points are kept as codes (k1 N2 + k2) N3 + k3 of their indices from the
// grid's minimum corner, ascending, with the values aligned with the codes.
// A grid may have holes: a cell with a missing corner is not covered.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "common/vec3.hpp"
#include "fields3d/find_address.hpp"

namespace tyx {

struct ImportGrid {
  static constexpr int max_points = 75000;

  std::array<double, 3> h{0.0, 0.0, 0.0};                // spacings, mm
  std::array<double, 3> minimum{1e10, 1e10, 1e10};      // mm, over all data records
  std::array<double, 3> maximum{-1e10, -1e10, -1e10};   // mm
  std::array<int, 3> counts{0, 0, 0};                   // grid points per axis
  int records_read = 0;                                 // data records of the file
  std::vector<std::int64_t> keys;                       // ascending
  std::vector<double> potentials;                       // V, aligned with keys
  std::vector<Vec3> fields;                             // V/mm, only from a file with fields
  // Printing level of the run (-1 n, 0 p, 1 m, 2 a): the repeated-point
  // warning is shown at level a only.
  int print_level = 0;
  // Where the last search of the table ended (only steers the next one).
  FindAddressMemory search;
};

}  // namespace tyx
