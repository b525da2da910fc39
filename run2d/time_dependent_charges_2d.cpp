/*
 * Turns the voltages of one moment into one charge per segment. The voltages are gathered first,
 * from the static values plus wave forms or from the user routine, and only then weight the
 * unit-voltage charge sets. The caller's span is cleared and refilled, while the user block is
 * overwritten on the plug-in path.
 */
#include "run2d/time_dependent_charges_2d.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "fields3d/wave_form.hpp"
#include "plugin_glue/plugin_glue.hpp"
#include "run3d/input_lines.hpp"

namespace tyx::run2d {

void charges_at_time(Session& session, Run2DState& state, double time, std::span<double> q,
                     std::string_view failure_line) {
  AppliedVoltages& a = state.voltages;
  const int n = static_cast<int>(q.size());
  std::fill(q.begin(), q.end(), 0.0);
  std::vector<double> v(static_cast<std::size_t>(a.voltage_count) + 1, 0.0);
  if (a.time_dependence_letter == 's') {
    for (int k = 1; k <= a.voltage_count; ++k) {
      WaveformTable table{};
      for (int s = 1; s <= waveform_table_slots; ++s) table[static_cast<std::size_t>(s - 1)] = a.oscillation(s, k);
      v[static_cast<std::size_t>(k)] = a.voltage(k) + WAVE_FORM(table, time);
    }
  } else {
    UserRoutineBlock& block = state.user_block;
    // Slot 1 takes the time in and brings an error signal back: a value above 1e9 on return stops
    // the run.
    block.value(1) = time;
    block.mode = 1;
    block.value(2) = a.voltage_count + 0.1;
    glue2d::USERVOLTS(session, state.plugins, block);
    if (block.value(1) > 1e9) {
      stop_with_message(session, state.message_lines,
                        std::string(failure_line) + "\nroutine for time-dependent voltages");
    }
    // Slots 1 and 2 hold time and count, so voltage 1 comes back in slot 3.
    for (int k = 1; k <= a.voltage_count; ++k) v[static_cast<std::size_t>(k)] = block.value(k + 2);
  }
  for (int k = 1; k <= a.voltage_count; ++k) {
    for (int i = 1; i <= n; ++i) {
      q[static_cast<std::size_t>(i - 1)] += state.charge.unit_charges(i, k) * v[static_cast<std::size_t>(k)];
    }
  }
}

}  // namespace tyx::run2d
