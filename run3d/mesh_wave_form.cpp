// The checks of the voltages for the mesh method with oscillating voltages,
// the two charge sets and the common wave form.
#include "run3d/mesh_wave_form.hpp"

#include <algorithm>
#include <cmath>

#include "run3d/input_lines.hpp"

namespace tyx {

namespace {

constexpr double small = 1e-10;

[[noreturn]] void forms_differ(Session& session, MessageLines& lines) {
  stop_with_message(session, lines,
                    "The mesh method of ray tracing can be used with oscillatory voltages\n"
                    "but all the types and times must be the same.");
}

[[noreturn]] void shapes_differ(Session& session, MessageLines& lines) {
  stop_with_message(session, lines,
                    "When the mesh method of ray tracing is used with \n"
                    "oscillatory voltages that have a line-section wave-form,\n"
                    "then they must all have the same shape.");
}

}  // namespace

std::array<double, AppliedVoltages::oscillation_slots> mesh_wave_form(
    Session& session, MessageLines& lines, const AppliedVoltages& v, int n,
    const std::function<double(int i, int k)>& unit_charge, std::vector<double>& steady,
    std::vector<double>& amplitude) {
  const int nv = v.voltage_count;
  std::array<double, AppliedVoltages::oscillation_slots> table{};
  if (nv >= 1) table = v.oscillation_slots_of(1);

  // Forms and times: the period and phase of a sine, the four times, the
  // repeat time and the time offset of line sections.
  const int form = static_cast<int>(table[10]);
  const bool sine = form == 1;
  for (int k = 2; k <= nv; ++k) {
    if (std::fabs(v.oscillation(11, k) - v.oscillation(11, 1)) > 0.1) forms_differ(session, lines);
    const int first = sine ? 2 : 5;
    const int last = sine ? 3 : 10;
    for (int j = first; j <= last; ++j)
      if (std::fabs(v.oscillation(j, k) - v.oscillation(j, 1)) > small) forms_differ(session, lines);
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
        stop_with_message(session, lines,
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
      if (!same) shapes_differ(session, lines);
      // A reference shape without a first level cannot be scaled to it: the
      // one time factor would be infinite.
      if (r[0] == 0.0) shapes_differ(session, lines);
    }
  }

  // The steady and the oscillating charges of every segment.
  std::fill(steady.begin(), steady.end(), 0.0);
  std::fill(amplitude.begin(), amplitude.end(), 0.0);
  for (int k = 1; k <= nv; ++k) {
    const double V0 = v.voltage(k);
    const double V1 = v.oscillation(1, k);
    for (int i = 1; i <= n; ++i) {
      const double u = unit_charge(i, k);
      steady[static_cast<std::size_t>(i - 1)] += V0 * u;
      amplitude[static_cast<std::size_t>(i - 1)] += V1 * u;
    }
  }

  // The common wave form, its first value 1.
  if (table[10] < 1.5) {
    table[0] = 1.0;
  } else if (levels_used) {
    for (std::size_t j = 0; j < 4; ++j) table[j] = r[j] / r[0];
  } else {
    // Every level of every voltage is zero: the voltages do not oscillate,
    // and the wave form is zero at every time.
    table[0] = table[1] = table[2] = table[3] = 0.0;
  }
  return table;
}

}  // namespace tyx
