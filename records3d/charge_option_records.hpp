// The options of the segment-information section that the charge solution
// leaves for the run (and that a run with unchanged geometry reads back from
// the processed data file and the binary file). Header-only.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "records3d/compiled_limits.hpp"
#include "records3d/one_based.hpp"

namespace tyx {

struct ChargeOptions {
  // 'y': all applied voltages are shifted by one offset so that the total
  // charge of the segments is zero; 'n': no shift.
  char zero_total_charge = 'n';
  int improve_inverse = 0;           // 1: the inverse matrix is improved iteratively
  int dielectric_recalculation = 0;  // 1: dielectric charges recalculated with linear charges
  int space_charge_matrix = 0;       // 1: the charge matrix is kept for space-charge passes
  // The zero-total-charge offset (V) and its copy, which the potential
  // routines add back to every potential of the segment charges.
  double zero_charge_offset = 0.0;
  double potential_offset = 0.0;
  // Raised by the run loop while rays are traced.
  std::array<int, 2> tracing_switches{0, 0};
};

struct ImportOptions {
  int import_potentials = 0;  // a grid of potentials is imported (letter y)
  int import_charges = 0;     // charges of selected segments are imported (letter q)
  int import_file_open = 0;   // the imported potentials file is open on channel 21
  int potentials_only = 0;    // set by the grid reader: the file holds potentials only
  std::string import_file_name;
  double import_scale = 0.0;
  // With imported charges: the ordinary segments come first, the selected
  // segments (whose charges are read in) after them.
  int ordinary_segments = 0;
  int selected_segments = 0;
  std::vector<double> import_corrections;  // one per ordinary segment
  // Per voltage number: 1 when its unit charges account for the imported charges.
  OneBasedList<int> import_voltage_flags{limits3d::max_voltages + 1, 0};
};

}  // namespace tyx
