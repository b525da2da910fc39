// The two forms of the segment charges, checked on a hand-made table of
// three segments: the superposition with the zero-total-charge offset, and
// the form for charges imported on selected segments.
#include "run3d/input_lines.hpp"
#include "run3d/mainpr_phases.hpp"
#include "run_driver_harness.hpp"

namespace tyx::run3d_testing {
namespace {

class ChargeForms : public ::testing::Test {
 protected:
  ChargeForms() : state(std::make_unique<Run3DState>()) {
    state->values.number_of_segments = 3;
    state->voltages.voltage_count = 2;
    state->voltages.voltage_line_count = 2;
    state->voltages.voltage(1) = 100.0;
    state->voltages.voltage(2) = 0.0;
    // U(i, k): columns 1 and 2 the unit sets, column 3 the imported set.
    const double u[3][3] = {{3.0, -1.0, 0.5}, {-1.0, 2.0, -0.25}, {0.0, 0.0, 7.0}};
    for (int i = 1; i <= 3; ++i)
      for (int k = 1; k <= 3; ++k) state->unit_charges(i, k) = u[i - 1][k - 1];
  }
  double q(int i) const { return state->values.segment_charges[static_cast<std::size_t>(i - 1)]; }

  RecordingUserInterface ui;
  Session session{ui};
  std::unique_ptr<Run3DState> state;
};

TEST_F(ChargeForms, ZeroTotalChargeOffsetIsTheTotalChargeOverTheUnitTotal) {
  state->charge_options.zero_total_charge = 'y';
  mainpr::form_segment_charges(session, *state);
  // Qtot = 100 (3 - 1 + 0) = 200; Qunit = 3 - 1 - 1 + 2 = 3.
  const double offset = 200.0 / 3.0;
  EXPECT_DOUBLE_EQ(state->charge_options.zero_charge_offset, offset);
  EXPECT_DOUBLE_EQ(state->charge_options.potential_offset, offset);
  EXPECT_DOUBLE_EQ(state->voltages.voltage(1), 100.0 - offset);
  EXPECT_DOUBLE_EQ(state->voltages.voltage(2), -offset);
  EXPECT_EQ(state->voltages.entered_voltage(1), 100.0);
  EXPECT_DOUBLE_EQ(q(1), 3.0 * (100.0 - offset) + 1.0 * offset);
  EXPECT_DOUBLE_EQ(q(2), -1.0 * (100.0 - offset) - 2.0 * offset);
  EXPECT_NEAR(q(1) + q(2) + q(3), 0.0, 1e-12);
}

TEST_F(ChargeForms, ImportedChargesOnTheSelectedSegments) {
  state->import_options.import_charges = 1;
  state->import_options.ordinary_segments = 2;
  state->charge_options.zero_total_charge = 'y';  // plays no part here
  state->import_options.import_voltage_flags(1) = 1;
  mainpr::form_segment_charges(session, *state);
  // Marked voltage 1 only: S = 100; ordinary i: 100 U(i,1) + (S - 1) U(i,3).
  EXPECT_DOUBLE_EQ(q(1), 100.0 * 3.0 + 99.0 * 0.5);
  EXPECT_DOUBLE_EQ(q(2), 100.0 * -1.0 + 99.0 * -0.25);
  EXPECT_DOUBLE_EQ(q(3), 7.0);  // the imported charge itself
  EXPECT_EQ(state->charge_options.zero_charge_offset, 0.0);
  EXPECT_EQ(state->voltages.voltage(1), 100.0);
  // No marked voltage: the ordinary segments carry minus the imported set's charges.
  state->import_options.import_voltage_flags(1) = 0;
  mainpr::form_segment_charges(session, *state);
  EXPECT_DOUBLE_EQ(q(1), -0.5);
  EXPECT_DOUBLE_EQ(q(2), 0.25);
}

TEST_F(ChargeForms, NoUnitChargesLeaveTheVoltagesUnshifted) {
  for (double& u : state->unit_charges.q) u = 0.0;
  state->charge_options.zero_total_charge = 'y';
  mainpr::form_segment_charges(session, *state);
  EXPECT_EQ(state->charge_options.zero_charge_offset, 0.0);
  EXPECT_EQ(state->voltages.voltage(1), 100.0);
}

TEST_F(ChargeForms, SecondariesParameterStopsWriteTheirTwoLines) {
  ASSERT_EQ(session.units.open(channel::ray_output, "", {fio::OpenStatus::scratch}), fio::IoStat::ok);
  std::string box;
  session.units.attach_sink(channel::info_box, [&box](std::string_view r) { box += std::string(r) + "\n"; });
  EXPECT_THROW(SECONDARIES_STOP(session, *state, SecondariesMessage::B), RunAborted);
  EXPECT_EQ(ui.error_text(),
            "Either the fraction of the primary energy or the constant\n"
            "secondary energy, parameters of the secondaries option, is 0");
  EXPECT_EQ(box, ui.error_text() + "\n");
  EXPECT_EQ(session.flags.abort_run, 1);
}

}  // namespace
}  // namespace tyx::run3d_testing
