// The mesh method with oscillating voltages: the checks that all voltages
// share one wave form, the steady and oscillating charges, the common form.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "common/session.hpp"
#include "run3d/mainpr_phases.hpp"
#include "run3d/run_state.hpp"
#include "tests/support/recording_ui.hpp"

namespace tyx {
namespace {

using Slots = std::array<double, 11>;

// Slots of a sine wave, counted from 0: amplitude, period and phase come first, and slot 10 holds
// the form code, 1.1 here. The slots between stay zero.
Slots sine(double amplitude, double period, double phase) {
  Slots s{};
  s[0] = amplitude;
  s[1] = period;
  s[2] = phase;
  s[10] = 1.1;
  return s;
}

// Slots of a line-section wave: levels in 0 to 3, their times in 4 to 7, form code 2.1 in slot 10.
// Tests that pass only levels therefore agree in every time.
Slots sections(const std::array<double, 4>& levels, const std::array<double, 4>& times = {1e-6, 2e-6, 3e-6, 4e-6}) {
  Slots s{};
  for (std::size_t j = 0; j < 4; ++j) {
    s[j] = levels[j];
    s[4 + j] = times[j];
  }
  s[8] = 5e-6;  // repeat time
  s[9] = 0.0;   // time offset
  s[10] = 2.1;
  return s;
}

struct Rig {
  // Declared before session, which is constructed from it.
  testing::RecordingUserInterface ui;
  Session session{ui};
  std::unique_ptr<Run3DState> state = std::make_unique<Run3DState>();
  static constexpr int n = 4;
  std::string info_box;  // the records written to the information box

  // The sink keeps `this`, so a Rig has to stay at one address for as long as its session can
  // write records.
  Rig() {
    session.units.attach_sink(channel::info_box, [this](std::string_view record) {
      info_box += record;
      info_box += '\n';
    });
  }

  // Voltage k at V0(k) with the slots given; the unit charges q(i, k) =
  // k + i / 10.
  bool run(const std::vector<double>& V0, const std::vector<Slots>& slots) {
    AppliedVoltages& v = state->voltages;
    v.voltage_count = static_cast<int>(V0.size());
    v.time_dependence_letter = 's';
    state->values.number_of_segments = n;
    // Voltages and segments count from 1, the vectors from 0. slots must have at least as many
    // entries as V0, since the indexing is unchecked.
    for (int k = 1; k <= v.voltage_count; ++k) {
      v.voltage(k) = V0[static_cast<std::size_t>(k - 1)];
      v.set_oscillation(k, slots[static_cast<std::size_t>(k - 1)]);
      // The value differs for every voltage and segment, so mixed-up indices would show in the
      // sums.
      for (int i = 1; i <= n; ++i) state->unit_charges(i, k) = k + i / 10.0;
    }
    // A refusal arrives as RunAborted and becomes false, which leaves the messages and the state
    // readable by the test.
    try {
      mainpr::mesh_method_with_oscillating_voltages(session, *state);
    } catch (const RunAborted&) {
      session.flags.abort_run = 0;
      return false;
    }
    return true;
  }
  std::string error() const { return ui.error_text(); }
  // Must stay the same expression as the one that fills unit_charges in run().
  double q(int i, int k) const { return k + i / 10.0; }
};

const std::string E1 =
    "The mesh method of ray tracing can be used with oscillatory voltages\n"
    "but all the types and times must be the same.";
const std::string E2 =
    "When the mesh method of ray tracing is used with\n"
    "oscillatory voltages that have a line-section wave-form,\n"
    "then they must either all have a zero amplitude'(in which case they will not be used)\n"
    "or at least one applied voltage must have a non-zero V1.";
// Matched character by character, including the space before the first line break.
const std::string E3 =
    "When the mesh method of ray tracing is used with \n"
    "oscillatory voltages that have a line-section wave-form,\n"
    "then they must all have the same shape.";

// Each charge is a sum over the voltages. For segment 1 the steady part is 100 x 1.1 - 50 x 2.1 =
// 5 and the oscillating part 10 x 1.1 + 20 x 2.1 = 53.
TEST(MeshOscillatingVoltages, SinesOfOnePeriodAndPhaseShareTheCommonForm) {
  Rig rig;
  ASSERT_TRUE(rig.run({100.0, -50.0}, {sine(10.0, 1e-6, 0.3), sine(20.0, 1e-6, 0.3)})) << rig.error();
  const FieldRecords& f = rig.state->field;
  EXPECT_EQ(f.sine_mesh_mode, 1);
  for (int i = 1; i <= Rig::n; ++i) {
    const std::size_t j = static_cast<std::size_t>(i - 1);
    EXPECT_DOUBLE_EQ(f.sine.steady[j], 100.0 * rig.q(i, 1) - 50.0 * rig.q(i, 2));
    EXPECT_DOUBLE_EQ(f.sine.amplitude[j], 10.0 * rig.q(i, 1) + 20.0 * rig.q(i, 2));
  }
  const auto& w = rig.state->general.waveform_table;
  // The common wave has amplitude 1 because the separate amplitudes are already in the charges.
  EXPECT_EQ(w[0], 1.0);
  EXPECT_EQ(w[1], 1e-6);
  EXPECT_EQ(w[2], 0.3);
  EXPECT_EQ(w[10], 1.1);
}

TEST(MeshOscillatingVoltages, VoltagesOfOtherFormsOrTimesAreRefused) {
  struct Case {
    std::vector<Slots> slots;
    std::string message;
  };
  // In order: other period, phase off by only 2e-10, sine against line sections, one time changed,
  // every V1 zero with other levels non-zero, and unequal shapes. In the last, dividing by V1
  // gives 1, 2, 2, 0 against 1, 3, 2, 0.
  const std::vector<Case> cases{
      {{sine(10, 1e-6, 0), sine(20, 2e-6, 0)}, E1},
      {{sine(10, 1e-6, 0), sine(20, 1e-6, 2e-10)}, E1},
      {{sine(10, 1e-6, 0), sections({1, 2, 2, 0})}, E1},
      {{sections({1, 2, 2, 0}), sections({1, 2, 2, 0}, {1e-6, 2e-6, 3e-6, 4.1e-6})}, E1},
      {{sections({0, 5, 5, 0}), sections({0, 10, 10, 0})}, E2},
      {{sections({2, 4, 4, 0}), sections({1, 3, 2, 0})}, E3},
  };
  for (const Case& c : cases) {
    // A new Rig per case, so no message or mode carries over from the case before.
    Rig rig;
    EXPECT_FALSE(rig.run({1.0, 2.0}, c.slots));
    // The information box has the lines in full (the error box cuts its
    // lines at 80 characters).
    EXPECT_NE(rig.info_box.find(c.message + "\n"), std::string::npos) << rig.info_box;
    // Forty characters stay within the first line of each message. E2 and E3 agree that far, so
    // only the information box check tells them apart.
    EXPECT_EQ(rig.error().substr(0, 40), c.message.substr(0, 40));
    EXPECT_EQ(rig.state->field.sine_mesh_mode, 0);
  }
}

// Levels are taken relative to V1: 2, 4, 4, 0 over 2 and 1, 2, 2, 0 over 1 both give 1, 2, 2, 0. A
// voltage with all levels zero has no shape to compare and is accepted beside them.
TEST(MeshOscillatingVoltages, LineSectionsOfOneShapeGiveItsLevels) {
  Rig rig;
  ASSERT_TRUE(rig.run({1.0, 2.0, 3.0}, {sections({2, 4, 4, 0}), sections({1, 2, 2, 0}), sections({0, 0, 0, 0})}))
      << rig.error();
  const auto& w = rig.state->general.waveform_table;
  EXPECT_DOUBLE_EQ(w[0], 1.0);
  EXPECT_DOUBLE_EQ(w[1], 2.0);
  EXPECT_DOUBLE_EQ(w[2], 2.0);
  EXPECT_DOUBLE_EQ(w[3], 0.0);
  // Times are carried over unscaled; only the levels are divided.
  EXPECT_EQ(w[4], 1e-6);
  EXPECT_EQ(w[8], 5e-6);
  EXPECT_EQ(w[10], 2.1);
  // The oscillating charges use the levels 1 (2 and 1; the all-zero voltage
  // adds nothing).
  for (int i = 1; i <= Rig::n; ++i)
    EXPECT_DOUBLE_EQ(rig.state->field.sine.amplitude[static_cast<std::size_t>(i - 1)],
                     2.0 * rig.q(i, 1) + 1.0 * rig.q(i, 2));
}

// Unlike the refused case with V1 zero but other levels non-zero, all-zero levels pass, and the
// mesh mode is still switched on.
TEST(MeshOscillatingVoltages, AllLevelsZeroNeedNoShape) {
  Rig rig;
  ASSERT_TRUE(rig.run({1.0, 2.0}, {sections({0, 0, 0, 0}), sections({0, 0, 0, 0})})) << rig.error();
  // The exact comparison would also fail on a NaN from dividing by a zero V1.
  for (int i = 1; i <= Rig::n; ++i) EXPECT_EQ(rig.state->field.sine.amplitude[static_cast<std::size_t>(i - 1)], 0.0);
  EXPECT_EQ(rig.state->field.sine_mesh_mode, 1);
}

}  // namespace
}  // namespace tyx
