// The imported potentials grid of tyx2d as read from its file (channel 21):
// potentials, and fields when the file holds them, at the points of a
// regular r-z (or x-z) lattice.
//
// Points are kept as 64-bit codes i1 N2 + i2 of their lattice indices from
// the minimum corner, ascending, with the values aligned with the codes. A
// lattice may have holes: a cell with a missing corner is not covered.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "fields3d/find_address.hpp"

namespace tyx::fields2d {

struct ImportGrid2d {
  static constexpr int max_records = 150000;

  // Set by the run driver when the import option has opened the file
  // (ImportOptions::import_file_open), cleared by EGRID when it reads.
  int fresh_reading = 0;
  std::string file_name;  // ImportOptions::import_file_name; 80 characters shown
  // Printing level of the run (-1 n, 0 p, 1 m, 2 a): the repeated-point
  // warning is shown at level 2 only.
  int print_level = 0;

  int five_values = 1;  // 1: records c1 c2 V E1 E2; 0: c1 c2 V (field from the potentials)
  std::array<double, 2> h{0.0, 0.0};               // spacings, mm
  std::array<double, 2> minimum{1e10, 1e10};       // mm, over all records
  std::array<double, 2> maximum{-1e10, -1e10};     // mm
  std::array<std::int64_t, 2> counts{0, 0};        // N1, N2
  std::vector<std::int64_t> keys;                  // ascending
  std::vector<double> potentials;                  // V, aligned with keys
  std::vector<std::array<double, 2>> fields;       // V/mm, 5-value form only
  FindAddressMemory search;
};

}  // namespace tyx::fields2d
