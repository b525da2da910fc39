// What the electrode section reader leaves in the segment table, the stretch
// record, the users-equation store and the zero-voltage flags, and how it
// numbers electrodes under cancellation and the automatic change.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "common/constants.hpp"
#include "common/whole_numbers.hpp"
#include "geometry3d/pi_snapping.hpp"
#include "tests/geometry2d/electrode_input_harness.hpp"

namespace tyx::geometry2d::test {
namespace {

std::array<double, 2> point(const SegmentRecord& r, int k) { return {r(k), r(k + 1)}; }

TEST(ElectrodeRecords, ValidFileFillsTheTable) {
  ElectrodeInputRun run;
  ASSERT_TRUE(run.run_fixture("rotational.dat")) << run.error();
  const SegmentTable& t = run.records.segments;

  const SegmentRecord& straight = t[1];
  EXPECT_DOUBLE_EQ(straight(el::type_code), 1.1);
  EXPECT_EQ(point(straight, el::first_end), (std::array<double, 2>{5.0, 0.0}));
  EXPECT_EQ(point(straight, el::second_end), (std::array<double, 2>{5.0, 10.0}));
  EXPECT_EQ(point(straight, el::mid_point), (std::array<double, 2>{5.0, 5.0}));
  EXPECT_DOUBLE_EQ(straight(el::length), 10.0);
  EXPECT_EQ(point(straight, el::unit_vector), (std::array<double, 2>{0.0, 1.0}));
  EXPECT_DOUBLE_EQ(straight(el::radius), 1.0e10);
  EXPECT_EQ(whole(straight(el::subdivisions)), 10);
  EXPECT_EQ(whole(straight(el::position)), 1);
  EXPECT_EQ(whole(straight(el::application_direction)), 0);

  // The arc touches the straight section: its first end is that one's second.
  const SegmentRecord& arc = t[2];
  EXPECT_DOUBLE_EQ(arc(el::type_code), 2.1);
  EXPECT_EQ(point(arc, el::first_end), (std::array<double, 2>{5.0, 10.0}));
  EXPECT_EQ(point(arc, el::centre), (std::array<double, 2>{8.0, 10.0}));
  EXPECT_DOUBLE_EQ(arc(el::radius), 3.0);
  EXPECT_NEAR(arc(el::unit_vector), 1.0 / std::sqrt(2.0), 1e-15);
  EXPECT_EQ(whole(arc(el::first_voltage)), 1);
  EXPECT_EQ(whole(arc(el::second_voltage)), 2);
  EXPECT_EQ(whole(arc(el::application_direction)), 2);
  EXPECT_DOUBLE_EQ(arc(el::first_application), 10.0);
  EXPECT_DOUBLE_EQ(arc(el::second_application), 13.0);

  // The users-equation curve: slot 1, its range snapped to pi/2.
  const SegmentRecord& curve = t[3];
  EXPECT_DOUBLE_EQ(curve(el::type_code), 11.1);
  EXPECT_DOUBLE_EQ(curve(el::length), pi / 2);
  EXPECT_DOUBLE_EQ(curve(el::radius), 1.0);
  EXPECT_EQ(run.records.users_equations_present, 1);
  const UserEquationCurve& slot = run.records.user_equations[1];
  EXPECT_EQ(slot.range, (std::array<double, 2>{0.0, pi / 2}));
  EXPECT_EQ(slot.names[0], "theta ");
  EXPECT_EQ(slot.values[1], 2.0);
  EXPECT_EQ(slot.names[3], "      ");
  EXPECT_EQ(slot.equations[1].substr(0, 18), "20.0+b*cos(theta) ");
  EXPECT_EQ(slot.equations[1].size(), 100u);

  // Geometric mean of 10, 3 sqrt(2) and pi/2.
  EXPECT_NEAR(run.general_reference_length, std::cbrt(10.0 * 3.0 * std::sqrt(2.0) * pi / 2), 1e-12);
  EXPECT_EQ(run.records.stretch[0].stretched, 'n');
}

// The ends are ordered so that the first has the smaller z; the type keeps
// the concentration at the same physical end. Both-ends types keep the ends
// and make the number of subdivisions even.
TEST(ElectrodeRecords, EndOrderingAndBothEndsTypes) {
  struct Case {
    const char* ends;
    const char* subdivision;
    std::array<double, 2> first;
    double type;
    int subdivisions;
  };
  const Case cases[] = {
      {"5.0 10.0         first end\n5.0 0.0 ", "  10  -4.0", {5.0, 0.0}, 4.0, 10},
      {"5.0 10.0         first end\n5.0 0.0 ", "   7 102.0", {5.0, 10.0}, 102.0, 6},
      {"5.0 0.0          first end\n5.0 10.0", "   1 102.0", {5.0, 0.0}, 102.0, 2},
  };
  for (const Case& c : cases) {
    std::string text = with_change(fixture_text("rotational.dat"), "5.0 0.0          first end\n5.0 10.0", c.ends);
    text = with_change(text, "  10   1.0", c.subdivision);
    // The arc touches the second end as read: give it its own ends.
    text = with_change(text, "t\n8.0 13.0", "n\n5.0 10.0\n8.0 13.0");
    ElectrodeInputRun run;
    ASSERT_TRUE(run.run(text)) << c.subdivision << run.error();
    const SegmentRecord& r = run.records.segments[1];
    EXPECT_EQ(point(r, el::first_end), c.first) << c.subdivision;
    EXPECT_DOUBLE_EQ(r(el::subdivision_type), c.type) << c.subdivision;
    EXPECT_EQ(whole(r(el::subdivisions)), c.subdivisions) << c.subdivision;
  }
  // The processed data file keeps the ends and the type as read.
  ElectrodeInputRun run;
  std::string text = with_change(fixture_text("rotational.dat"), "5.0 0.0          first end\n5.0 10.0", cases[0].ends);
  text = with_change(with_change(text, "  10   1.0", "  10  -4.0"), "t\n8.0 13.0", "n\n5.0 10.0\n8.0 13.0");
  ASSERT_TRUE(run.run(text));
  EXPECT_NE(run.processed_text().find("  5.00000000E+00  1.00000000E+01   r and z of first end\n"
                                      "  5.00000000E+00  0.00000000E+00   r and z of second end\n"),
            std::string::npos);
  EXPECT_NE(run.processed_text().find("  10  -4.0    number of subdivisions"), std::string::npos);
}

// An arc loses the inscribing correction with a type other than 1, or after
// an n in column 15 of its own or an earlier arc's type line.
TEST(ElectrodeRecords, ArcWithoutInscribingCorrection) {
  ElectrodeInputRun typed;
  ASSERT_TRUE(typed.run(with_change(fixture_text("rotational.dat"), "   8   1.0\n", "   8   2.0\n")));
  EXPECT_DOUBLE_EQ(typed.records.segments[2](el::type_code), 3.1);
  EXPECT_NE(typed.processed_text().find("circular arc  no inscribing correction\n"), std::string::npos);

  const std::string second_arc = "circular arc\nn\n8.0 13.0\n11.0 10.0\n8.0 10.0\n2 2\n   4   1.0\nno more electrodes";
  ElectrodeInputRun sticky;
  std::string text = with_change(fixture_text("rotational.dat"), "circular arc\n", "circular arc  n\n");
  text = with_change(text, "no more electrodes", second_arc);
  ASSERT_TRUE(sticky.run(text)) << sticky.error();
  EXPECT_DOUBLE_EQ(sticky.records.segments[2](el::type_code), 3.1);
  EXPECT_DOUBLE_EQ(sticky.records.segments[4](el::type_code), 3.1);

  ElectrodeInputRun plain;
  ASSERT_TRUE(plain.run(with_change(fixture_text("rotational.dat"), "no more electrodes", second_arc)));
  EXPECT_DOUBLE_EQ(plain.records.segments[4](el::type_code), 2.1);
}

TEST(ElectrodeRecords, StretchedElectrode) {
  const std::string text = with_change(fixture_text("rotational.dat"), "  10   1.0       number of subdivisions, type",
                                       "  10   1.0 x\n2.0\n5.0 0.0\n5.0 20.0\n5.0 5.0");
  ElectrodeInputRun run;
  ASSERT_TRUE(run.run(text)) << run.error();
  const StretchEntry& s = run.records.stretch[1];
  EXPECT_EQ(s.stretched, 'y');
  EXPECT_DOUBLE_EQ(s.factor, 2.0);
  EXPECT_EQ(s.axis_unit, (std::array<double, 2>{0.0, 1.0}));
  EXPECT_EQ(s.axis_middle, (std::array<double, 2>{5.0, 5.0}));
  EXPECT_EQ(run.records.stretch[0].stretched, 'y');
  EXPECT_EQ(run.records.stretch[2].stretched, 'n');
  EXPECT_NE(run.processed_text().find("  10   1.0 x  number of subdivisions, concentration at end, stretch\n"
                                      "  2.0000E+00 =stretch factor\n"
                                      "  5.0000E+00  0.0000E+00 =1st end of stretch axis\n"
                                      "  5.0000E+00  2.0000E+01 =2nd end of stretch axis\n"
                                      "  5.0000E+00  5.0000E+00 =middle of stretch axis\n"
                                      "   1 =electrode number\n"),
            std::string::npos)
      << run.processed_text();
  EXPECT_NE(run.processed_text().find("yes, at least one electrode has been stretched\n"), std::string::npos);

  // The subdivision and stretch lines are one item: a second run matches,
  // a moved axis end does not.
  ASSERT_TRUE(run.run(text));
  EXPECT_EQ(run.primary_data_unchanged, 1);
  EXPECT_EQ(run.records.stretch[0].stretched, 'y');
  ASSERT_TRUE(run.run(with_change(text, "5.0 20.0\n", "5.0 21.0\n")));
  EXPECT_EQ(run.primary_data_unchanged, 0);
  EXPECT_NE(run.processed_text().find("  5.0000E+00  2.1000E+01 =2nd end"), std::string::npos);
}

TEST(ElectrodeRecords, OlderApplicationLineMeansDirectionZ) {
  ElectrodeInputRun run;
  ASSERT_TRUE(run.run(with_change(fixture_text("rotational.dat"), "2 10.0 13.0      direction", "10.0 13.0        ")))
      << run.error();
  EXPECT_EQ(whole(run.records.segments[2](el::application_direction)), 2);
  EXPECT_DOUBLE_EQ(run.records.segments[2](el::second_application), 13.0);
}

TEST(UserEquationLines, ValuesNearFractionsOfPiSnap) {
  const struct {
    double read;
    double stored;
  } cases[] = {{0.0, 0.0},        {6.2832, 2 * pi},   {3.1416, pi}, {-1.5708, -pi / 2},
               {0.7854, pi / 4},  {0.3927, pi / 8},   {3.15, 3.15}, {1.0, 1.0}};
  for (const auto& c : cases) EXPECT_EQ(reader::snap_to_pi(c.read), c.stored) << c.read;

  // Through the file: the parameter 3.1416 is pi; a blank first column
  // means no parameter, whatever follows.
  ElectrodeInputRun run;
  std::string text = with_change(fixture_text("rotational.dat"), "b      3.0", "b      3.1416");
  text = with_change(text, "          \n          \n12.0", "          \n      7.0\n12.0");
  ASSERT_TRUE(run.run(text)) << run.error();
  EXPECT_EQ(run.records.user_equations[1].values[2], pi);
  EXPECT_EQ(run.records.user_equations[1].values[4], 0.0);
}

// A subdivision number of 0 cancels: the next electrode takes the place and
// number, its position counts the cancelled one, a touch line touches the
// electrode before, and the warning names the count at printing level m.
TEST(ElectrodeRecords, CancelledElectrodeIsLeftOut) {
  std::string text = with_change(fixture_text("rotational.dat"), "p         n/p/m/a", "m         n/p/m/a");
  text = with_change(text, "circular arc\n", "straight section\n30.0 0.0\n30.0 5.0\n1 1\n   0 1.0\ncircular arc\n");
  ElectrodeInputRun run;
  ASSERT_TRUE(run.run(text)) << run.error();
  EXPECT_EQ(run.electrode_count, 3);
  EXPECT_EQ(run.segment_total, 24);
  const SegmentRecord& arc = run.records.segments[2];
  EXPECT_DOUBLE_EQ(arc(el::type_code), 2.1);
  EXPECT_EQ(point(arc, el::first_end), (std::array<double, 2>{5.0, 10.0}));
  EXPECT_EQ(whole(arc(el::position)), 3);
  EXPECT_EQ(whole(run.records.segments[3](el::position)), 4);
  ASSERT_EQ(run.ui.pauses.size(), 1u);
  EXPECT_EQ(run.ui.pause_text(),
            "\nOne electrode has been cancelled\n"
            "because the first subdivision number is 0\n"
            "This electrodes will be ignored by the program\n"
            "and will not be included in messages about electrodes.\n"
            "This message is suppressed at lower printing levels.");
  EXPECT_EQ(run.processed_text().find("3.00000000E+01"), std::string::npos);

  // A cancelled users-equation curve gives its slot back to the next one.
  ElectrodeInputRun users;
  std::string twice = with_change(fixture_text("rotational.dat"), "   6   1.0\n", "   0   1.0\n");
  twice = with_change(twice, "no more electrodes",
                      "users equations\ns      0.0  2.0\n\n\n\n\n40.0+s\n50.0\n1 1\n   3   1.0\nno more electrodes");
  ASSERT_TRUE(users.run(twice)) << users.error();
  EXPECT_EQ(users.records.user_equations.count, 1);
  EXPECT_DOUBLE_EQ(users.records.segments[3](el::type_code), 11.1);
  EXPECT_EQ(users.records.user_equations[1].names[0], "s     ");
}

// The automatic change follows the position in the section, cancelled
// electrodes counted, as the position number of the record does.
TEST(ElectrodeRecords, AutomaticChangeFollowsThePosition) {
  std::string text = with_change(fixture_text("rotational.dat"), "p         n/p/m/a", "m         n/p/m/a");
  text = with_change(text, "circular arc\n", "straight section\n30.0 0.0\n30.0 5.0\n1 1\n   0 1.0\ncircular arc\n");
  ElectrodeInputRun run;
  ASSERT_TRUE(run.run(text));
  SubdivisionMemory& memory = run.records.auto_subdivision;
  EXPECT_EQ(memory.changes[3].before_1, 8);
  EXPECT_EQ(memory.changes[3].current_1, 8);
  EXPECT_EQ(memory.changes[2].before_1, 0);
  EXPECT_EQ(memory.changes[1501 - 1].before_1, 1501);  // untouched entries start past the limit

  memory.adjusted_electrode = 3;
  memory.change_factor = 1.5;
  memory.restart_letter = 'i';
  run.session.flags.quickview_rerun = 1;
  ASSERT_TRUE(run.run(text)) << run.error();
  EXPECT_EQ(whole(run.records.segments[2](el::subdivisions)), 12);
  EXPECT_EQ(whole(run.records.segments[1](el::subdivisions)), 10);
  // The users-equation curve keeps its number in a re-run.
  EXPECT_EQ(whole(run.records.segments[3](el::subdivisions)), 6);
  EXPECT_NE(run.info_box.find("Electrode   2, subdivision number changed from    8     to   12"), std::string::npos);
}

// Voltages on electrodes that touch the z=0 plane of anti-symmetry must be
// zero; the flags reach the processed data file.
TEST(ElectrodeRecords, TouchingThePlaneOfAntisymmetryFlagsTheVoltage) {
  std::string text =
      with_change(fixture_text("rotational.dat"), "0   voltage reflection", "-1  voltage reflection");
  ElectrodeInputRun run;
  ASSERT_TRUE(run.run(text)) << run.error();
  EXPECT_EQ(run.records.zero_voltage_flags[1], 1);
  EXPECT_EQ(run.records.zero_voltage_flags[2], 0);
  EXPECT_EQ(run.records.charge.zero_total_charge, 'n');
  EXPECT_NE(run.processed_text().find(" 1   (voltage number   1,"), std::string::npos);
  EXPECT_NE(run.info_box.find("\nz=0 plane: geometry symmetric and voltages anti-symmetric\n"), std::string::npos);
}

TEST(ElectrodeSectionHeader, SymmetryLinesAndReadingInaccuracy) {
  const std::string planar =
      "planar test\nplanar symmetry\np.pro\np.out\np\n"
      "1 -1  voltage reflection symmetries in x=0,z=0 plane\n1  voltages\n0.2 outside\n"
      "straight section\n1.0 2.0\n3.0 4.0\n1 1\n 4 1.0\nno more electrodes\n   0 1  1.00\n1.0E-03\n";
  ElectrodeInputRun run;
  ASSERT_TRUE(run.run(planar)) << run.error();
  EXPECT_EQ(run.symmetry, (ReflectionSigns{1, -1}));
  EXPECT_EQ(run.info_box,
            " \nz=0 plane: geometry symmetric and voltages anti-symmetric\n"
            " \nx=0 plane: geometry symmetric and voltages symmetric\n");
  // 0.2 with a comment word: 0.05, the allow-outside switch off.
  EXPECT_NE(run.processed_text().find("planar symmetry\n   1  -1      voltage reflection"), std::string::npos);
  EXPECT_NE(run.processed_text().find(" 5.00E-02  0  allowed reading error"), std::string::npos);

  ElectrodeInputRun tiny;
  EXPECT_FALSE(tiny.run(with_change(planar, "0.2 outside", "1.0E-9")));
  EXPECT_EQ(tiny.error(), "Parameter for consistency checks is too small.\nSearch for \"checks...\" in the Help menu.");

  ElectrodeInputRun wrong;
  EXPECT_FALSE(wrong.run(with_change(planar, "1 -1  voltage", "1 2   voltage")));
  EXPECT_EQ(wrong.error(),
            "An incorrect reflection symmetry has been entered.\n"
            "Search for \"reflection...\" in the Help menu.\n"
            "Last data line is:\n"
            "1 2   voltage reflection symmetries in x=0,z=0 plane");

  ElectrodeInputRun none;
  EXPECT_FALSE(none.run(with_change(planar, "straight section\n1.0 2.0\n3.0 4.0\n1 1\n 4 1.0\n", "")));
  EXPECT_EQ(none.error(), "There are no electrodes or segments -have they all been cancelled?");
}

}  // namespace
}  // namespace tyx::geometry2d::test
