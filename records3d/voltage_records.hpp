// The applied voltages of a run, as the voltage section of the input data
// file gives them and as the run applies them. Header-only: the field and
// ray routines read the same record.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "records3d/compiled_limits.hpp"
#include "records3d/one_based.hpp"

namespace tyx {

struct AppliedVoltages {
  static constexpr int max_voltages = limits3d::max_voltages;
  // The four magnetic scale factors may stand after the last voltage line,
  // numbered like voltages (the focus optimisation varies them alike).
  static constexpr int max_slots = max_voltages + 4;
  static constexpr int oscillation_slots = 11;

  // Voltages applied to electrodes: the number in the electrode header, and
  // after a list of related voltages the number of derived voltages.
  int voltage_count = 0;
  // Lines of the voltage section, source voltages included.
  int voltage_line_count = 0;
  // 's' oscillating voltages, 't' user-supplied time dependence, anything
  // else constant voltages.
  char time_dependence_letter = ' ';

  // V(k) in volts: the steady part, less the zero-total-charge offset once
  // the segment charges have been formed; 1.0 for every number the data do
  // not set.
  OneBasedList<double> voltage{max_slots, 1.0};
  // V(k) as entered (derived voltages computed), before the offset.
  OneBasedList<double> entered_voltage{max_slots, 0.0};
  // The wave form of voltage k: slots 1 to 10 as read, slot 11 the form code
  // (0.1 while the line is read, 1.1 sinusoidal, 2.1 line sections).
  OneBasedTable<double> oscillation{oscillation_slots, max_voltages, 0.0};
  // Columns 21 to 60 of the line of voltage k (constant-voltage lines).
  OneBasedList<std::string> voltage_text{max_voltages};

  // Related voltages: derived voltages 1 to R are sums of three source
  // voltages (numbers R+1 to N) times their factors.
  int voltages_related = 0;
  OneBasedTable<int> source_numbers{3, max_voltages, 0};
  OneBasedTable<double> source_factors{3, max_voltages, 0.0};

  // The eleven oscillation values of voltage k, as the wave form takes them.
  std::array<double, oscillation_slots> oscillation_slots_of(int k) const {
    std::array<double, oscillation_slots> slots{};
    for (int j = 1; j <= oscillation_slots; ++j) slots[static_cast<std::size_t>(j - 1)] = oscillation(j, k);
    return slots;
  }
  void set_oscillation(int k, const std::array<double, oscillation_slots>& slots) {
    for (int j = 1; j <= oscillation_slots; ++j) oscillation(j, k) = slots[static_cast<std::size_t>(j - 1)];
  }
};

// The voltage re-run that the frame's voltage editing asks for: while
// `rerun_request` is 1, a run takes applied voltages 1 to n from
// `edited_voltages` (volts as entered, before any offset; n its size) in
// place of the values of the voltage lines, when the file has n applied
// voltages. The geometry, and so the unit charge sets, are the file's. Kept
// from run to run; the frame withdraws the request.
struct VoltageEditFlags {
  int rerun_request = 0;
  std::vector<double> edited_voltages;
};

}  // namespace tyx
