// The time-dependent part of an oscillating voltage: the sine and the
// periodic wave of line sections, against values worked out by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "common/constants.hpp"
#include "fields3d/neighbour_services.hpp"
#include "fields3d/wave_form.hpp"

namespace tyx {
namespace {

WaveformTable sine(double amplitude, double period, double phase) {
  return {amplitude, period, phase, 0, 0, 0, 0, 0, 0, 0, 1.1};
}

// Levels V1..V4 (V) at the times T1..T4 (ms), the period T5 and the start T0.
WaveformTable sections(double V1, double V2, double V3, double V4, double T1, double T2, double T3, double T4,
                       double T5, double T0) {
  return {V1, V2, V3, V4, T1, T2, T3, T4, T5, T0, 2.1};
}

struct WaveRow {
  std::string what;
  WaveformTable table;
  double t;         // ms
  double expected;  // V
};

// A trapezoid-like wave starting at T0 = 0.25 ms with a period of 1 ms.
const WaveformTable trapezoid = sections(5, 8, -3, 2, 0.1, 0.3, 0.5, 0.7, 1.0, 0.25);
// The rectangular wave +19 V for half a microsecond, -19 V for the next half.
const WaveformTable rectangle = sections(19, 19, -19, -19, 0, 5e-7, 5e-7, 1e-6, 1e-6, 0);

class WaveForm : public ::testing::TestWithParam<WaveRow> {};

TEST_P(WaveForm, GivesTheValueOfItsForm) {
  const WaveRow& row = GetParam();
  EXPECT_NEAR(WAVE_FORM(row.table, row.t), row.expected, 1e-12 * (1.0 + std::fabs(row.expected))) << row.what;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, WaveForm,
    ::testing::Values(
        WaveRow{"sine without amplitude", sine(0.0, 5.0, 0.3), 0.7, 0.0},
        WaveRow{"sine without amplitude or period", sine(0.0, 0.0, 0.0), 0.7, 0.0},
        WaveRow{"sine at a quarter period", sine(10.0, 1.0e-6, 0.0), 2.5e-7, 10.0},
        WaveRow{"sine with a phase", sine(4.0, 2.0, 0.5), 0.25, 4.0 * std::sin(two_pi * 0.125 + 0.5)},
        WaveRow{"rectangle, early in the first half", rectangle, 1.0e-7, 19.0},
        WaveRow{"rectangle, late in the first half", rectangle, 4.9e-7, 19.0},
        WaveRow{"rectangle, at the step", rectangle, 5.0e-7, -19.0},
        WaveRow{"rectangle, in the second half", rectangle, 9.0e-7, -19.0},
        WaveRow{"rectangle, start of the next period", rectangle, 1.0e-6, 19.0},
        WaveRow{"rectangle, second half of a later period", rectangle, 3.75e-6, -19.0},
        WaveRow{"rising from 0 to V1", trapezoid, 0.25 + 0.05, 2.5},
        WaveRow{"at T1", trapezoid, 0.25 + 0.1, 5.0},
        WaveRow{"from V1 to V2", trapezoid, 0.25 + 0.2, 6.5},
        WaveRow{"from V2 to V3", trapezoid, 0.25 + 0.4, 2.5},
        WaveRow{"from V3 to V4", trapezoid, 0.25 + 0.6, -0.5},
        WaveRow{"falling from V4 to 0", trapezoid, 0.25 + 0.85, 1.0},
        WaveRow{"periodic: T0 + T5 + T1 as T0 + T1", trapezoid, 0.25 + 1.0 + 0.1, 5.0},
        WaveRow{"before the start: the phase of a later period", trapezoid, 0.25 - 2.6, 2.5},
        WaveRow{"before the start by less than a period", trapezoid, 0.25 - 0.8, 6.5},
        WaveRow{"degenerate last interval: 0 at T4 = T5", sections(1, 2, 3, 4, 0.1, 0.2, 0.3, 1.0, 1.0, 0), 1.0,
                0.0},
        WaveRow{"degenerate last interval: V4 just before T4", sections(1, 2, 3, 4, 0.1, 0.2, 0.3, 1.0, 1.0, 0),
                0.95, 3.0 + 1.0 * 0.65 / 0.7}));

// The field routines and the field output take the wave form from the
// neighbouring services, which hold this routine: the line sections too.
TEST(WaveFormService, NeighbourServicesGiveTheLineSections) {
  const NeighbourServices services;
  EXPECT_EQ(services.wave_form(rectangle, 2.0e-7), 19.0);
  EXPECT_EQ(services.wave_form(rectangle, 7.0e-7), -19.0);
}

}  // namespace
}  // namespace tyx
