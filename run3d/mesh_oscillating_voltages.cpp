// The mesh method with oscillating voltages. The mesh caches can serve every
// instant of a run only when all voltages follow one common wave form: each
// segment charge is then a steady part plus an oscillating part times that
// form, and the caches keep the two parts of every node apart. This checks
// that the voltages allow it, builds the two charge sets and the common
// wave form (scaled so that its first value, the amplitude or level 1, is 1).
#include <algorithm>
#include <cmath>

#include "run3d/input_lines.hpp"
#include "run3d/mainpr_phases.hpp"

namespace tyx::mainpr {

namespace {

constexpr double small = 1e-10;

[[noreturn]] void forms_differ(Session& session, Run3DState& state) {
  stop_with_message(session, state,
                    "The mesh method of ray tracing can be used with oscillatory voltages\n"
                    "but all the types and times must be the same.");
}

}  // namespace

void mesh_method_with_oscillating_voltages(Session& session, Run3DState& state) {
  const AppliedVoltages& v = state.voltages;
  const int nv = v.voltage_count;
  GeneralOptions& g = state.general;
  std::array<double, GeneralOptions::waveform_slots> table{};
  if (nv >= 1) table = v.oscillation_slots_of(1);

  // Forms and times: the period and phase of a sine, the four times, the
  // repeat time and the time offset of line sections.
  const int form = static_cast<int>(table[10]);
  const bool sine = form == 1;
  for (int k = 2; k <= nv; ++k) {
    if (std::fabs(v.oscillation(11, k) - v.oscillation(11, 1)) > 0.1) forms_differ(session, state);
    const int first = sine ? 2 : 5;
    const int last = sine ? 3 : 10;
    for (int j = first; j <= last; ++j)
      if (std::fabs(v.oscillation(j, k) - v.oscillation(j, 1)) > small) forms_differ(session, state);
  }

  // Line sections: every voltage must have the shape of the largest level.
  std::array<double, 4> r{1.0, 0.0, 0.0, 0.0};
  bool levels_used = false;
  if (!sine) {
    int jm = 1, km = 1;
    double largest = -1.0;
    double largest_level1 = 0.0;
    for (int k = 1; k <= nv; ++k) {
      largest_level1 = std::max(largest_level1, std::fabs(v.oscillation(1, k)));
      for (int j = 1; j <= 4; ++j) {
        if (std::fabs(v.oscillation(j, k)) > largest) {
          largest = std::fabs(v.oscillation(j, k));
          jm = j;
          km = k;
        }
      }
    }
    if (largest >= small) {
      levels_used = true;
      if (largest_level1 < small) {
        stop_with_message(session, state,
                          "When the mesh method of ray tracing is used with\n"
                          "oscillatory voltages that have a line-section wave-form,\n"
                          "then they must either all have a zero amplitude'(in which case they will not be used)\n"
                          "or at least one applied voltage must have a non-zero V1.");
      }
      for (int j = 1; j <= 4; ++j)
        r[static_cast<std::size_t>(j - 1)] = v.oscillation(j, km) / v.oscillation(jm, km);
      bool same = true;
      for (int k = 1; k <= nv && same; ++k) {
        const double ref = v.oscillation(jm, k);
        for (int j = 1; j <= 4; ++j) {
          const double level = v.oscillation(j, k);
          if (std::fabs(ref) < small) {
            if (std::fabs(level) > small) same = false;
          } else if (std::fabs(level / ref - r[static_cast<std::size_t>(j - 1)]) > 1e-6) {
            same = false;
          }
        }
      }
      if (!same) {
        stop_with_message(session, state,
                          "When the mesh method of ray tracing is used with \n"
                          "oscillatory voltages that have a line-section wave-form,\n"
                          "then they must all have the same shape.");
      }
    }
  }

  // The steady and the oscillating charges of every segment.
  const int n = state.values.number_of_segments;
  SineChargeSets& sets = state.field.sine;
  sets.steady.assign(static_cast<std::size_t>(limits3d::max_segments), 0.0);
  sets.amplitude.assign(static_cast<std::size_t>(limits3d::max_segments), 0.0);
  for (int k = 1; k <= nv; ++k) {
    const double V0 = v.voltage(k);
    const double V1 = v.oscillation(1, k);
    for (int i = 1; i <= n; ++i) {
      sets.steady[static_cast<std::size_t>(i - 1)] += V0 * state.unit_charges(i, k);
      sets.amplitude[static_cast<std::size_t>(i - 1)] += V1 * state.unit_charges(i, k);
    }
  }

  // The common wave form, its first value 1.
  if (table[10] < 1.5) {
    table[0] = 1.0;
  } else if (levels_used) {
    for (std::size_t j = 0; j < 4; ++j) table[j] = r[j] / r[0];
  } else {
    // Every level of every voltage is zero: the oscillating charges are all
    // zero and any finite levels serve.
    table[0] = 1.0;
    table[1] = table[2] = table[3] = 0.0;
  }
  g.waveform_table = table;
  state.field.sine_mesh_mode = 1;
  state.field.sine.wave_factor = 0.0;
}

}  // namespace tyx::mainpr
