// The magnetic field elements of a run and how their sum is scaled, as the
// magnetic section of the input data file gives them. Header-only: the
// magnetic field routine reads them.
#pragma once

#include <algorithm>
#include <array>

#include "records3d/compiled_limits.hpp"
#include "records3d/one_based.hpp"
#include "records3d/voltage_records.hpp"

namespace tyx {

// Items 1 to item_count; the kinds and what each value means are those of
// the magnetic section (docs/fields3d.md, "Magnetic fields").
struct MagneticItems {
  static constexpr int max_items = limits3d::max_magnetic_items;

  int item_count = 0;
  OneBasedList<int> item_kind{max_items, 0};
  OneBasedList<int> item_turns{max_items, 0};            // hoops of a solenoid (kinds 4 and 12)
  OneBasedTable<double> item_values{6, max_items, 0.0};  // column k: the six values of item k
  OneBasedTable<double> item_coords{9, max_items, 0.0};  // column k: its three points (mm)
  // Step (mm) and tolerance of the divergence-and-curl test of a
  // user-supplied field; a tolerance of 10 switches the test off.
  double differentiation_length = 0.0;
  double field_test_tolerance = 0.0;
};

struct MagneticScale {
  char magnetic_field_present = 'n';  // 'y' when the run has magnetic field elements
  // 1..4 the quarter factors, 5 the factor of the whole field.
  std::array<double, 5> scale_factor{1.0, 1.0, 1.0, 1.0, 1.0};
  int total_scaling = 0;
  int quarter_scaling = 0;
  // The quarter of item k, 1 to 4, or 5 for the items left over when the
  // items do not divide into four equal groups (scaled by factor 5, which
  // stays 1 while the quarters are scaled).
  OneBasedList<int> item_quarter{MagneticItems::max_items, 0};
  // For a number v after the last voltage line: the scale factor (1 to 4)
  // that the number v stands for; 0 for a number that stands for none.
  OneBasedList<int> scale_factor_slot{AppliedVoltages::max_slots, 0};
  char ray_compounding = 'c';
  // Scale factors varied by the focus optimisation: how many (0 to 4), 1
  // when any, their numbers (after the last voltage line) in the order of
  // their lines, and for such a number its position in that list.
  int magnetic_variables_used = 0;
  int magnetic_variable_count = 0;
  std::array<int, 4> magnetic_variable_list{0, 0, 0, 0};
  OneBasedList<int> magnetic_variable_slot{limits3d::max_voltages + 4, 0};
};

// The items 1..n in four consecutive groups of q = n div 4 items, in list
// order; the n mod 4 items left over take group 5 (unscaled while the groups
// are scaled). With fewer than four items, item k is group k.
inline void number_items_into_quarters(MagneticScale& scale, int n) {
  scale.item_quarter.fill(0);
  for (int k = 1; k <= n; ++k) {
    int q = k;
    if (n >= 4) q = std::min((k - 1) / (n / 4) + 1, 5);
    scale.item_quarter(k) = q;
  }
}

}  // namespace tyx
