#include "fields3d/wave_form.hpp"

#include <cmath>

#include "common/constants.hpp"

namespace tyx {

namespace {

// Two times within an interval of this length are one instant: the interval
// is a step of the wave.
constexpr double zero_interval = 1.0e-20;

// The value on the straight line from (s0, v0) to (s1, v1) at s; the end
// value v1 when the interval has no length.
double line_section(double s, double s0, double v0, double s1, double v1) {
  if (std::fabs(s1 - s0) <= zero_interval) return v1;
  return v0 + (v1 - v0) * (s - s0) / (s1 - s0);
}

}  // namespace

double WAVE_FORM(const WaveformTable& waveform_table, double t) {
  const auto W = [&waveform_table](int j) { return waveform_table[static_cast<std::size_t>(j - 1)]; };

  if (!(W(11) > 2.0)) {
    if (std::fabs(W(1)) > 1.0e-9) return W(1) * std::sin(two_pi * t / W(2) + W(3));
    return 0.0;
  }

  // The phase s within the period, 0 <= s < T5, counted from the start T0;
  // a time before the start is first moved on by whole periods.
  const double T5 = W(9);
  double s = t - W(10);
  if (s < 0.0) {
    const double n = std::trunc(-s / T5);
    s = s + (n + 1.0) * T5;
  }
  s = std::fmod(s, T5);

  if (s < W(5)) return line_section(s, 0.0, 0.0, W(5), W(1));
  if (s < W(6)) return line_section(s, W(5), W(1), W(6), W(2));
  if (s < W(7)) return line_section(s, W(6), W(2), W(7), W(3));
  if (s < W(8)) return line_section(s, W(7), W(3), W(8), W(4));
  // Falling from W4 back to 0 at the end of the period.
  if (std::fabs(T5 - W(8)) <= zero_interval) return 0.0;
  return (T5 - s) * W(4) / (T5 - W(8));
}

bool wave_departs(const WaveformTable& waveform_table, double constant, double t) {
  return std::fabs(WAVE_FORM(waveform_table, t)) > 1.0e-8 * (std::fabs(constant) + 1.0e-6);
}

}  // namespace tyx
