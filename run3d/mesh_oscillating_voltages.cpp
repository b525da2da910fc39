// The mesh method with oscillating voltages in tyx3d's run driver: the
// shared checks, charge sets and common wave form (run3d/mesh_wave_form.hpp)
// on the run's records.
#include <utility>
#include <vector>

#include "run3d/mainpr_phases.hpp"
#include "run3d/mesh_wave_form.hpp"

namespace tyx::mainpr {

void mesh_method_with_oscillating_voltages(Session& session, Run3DState& state) {
  // The sets of the run change only when the voltages pass the checks.
  std::vector<double> steady(static_cast<std::size_t>(limits3d::max_segments), 0.0);
  std::vector<double> amplitude(steady.size(), 0.0);
  state.general.waveform_table =
      mesh_wave_form(session, state.values.message_lines, state.voltages, state.values.number_of_segments,
                     [&state](int i, int k) { return state.unit_charges(i, k); }, steady, amplitude);
  SineChargeSets& sets = state.field.sine;
  sets.steady = std::move(steady);
  sets.amplitude = std::move(amplitude);
  state.field.sine_mesh_mode = 1;
  state.field.sine.wave_factor = 0.0;
}

}  // namespace tyx::mainpr
