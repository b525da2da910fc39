// Every fixture opens and comes back byte for byte through backup.tmp,
// scratch.tmp, Save and Save As; the saved files are read by the run's 2D
// electrode input without error.
#include <gtest/gtest.h>

#include <numbers>

#include "tests/builder2d/builder2d_harness.hpp"
#include "tests/geometry2d/electrode_input_harness.hpp"

namespace tyx::builder2d::testing {
namespace {

// Checks that the builder writes a 2D data file exactly as it read it and puts each value in the
// right record. RoundTrip takes each file named here through one chain of open, write, Save, Save
// As, reopening the copy and closing; the order counts, because Save As changes the current file
// name. The other tests cover a very long footnote, single fields of the records, and the reading
// of the written text by the run's electrode input.
const char* const fixtures[] = {"every_kind.dat", "planar_waves.dat", "user_voltages.dat", "present_voltages.dat"};

class RoundTrip : public Builder2dTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(RoundTrip, EveryWrittenFileIsTheFixture) {
  const std::string original = fixture_text(GetParam());
  ASSERT_EQ(open_fixture(GetParam()), 1);
  EXPECT_TRUE(ui.warnings.empty()) << ui.warnings.front();
  EXPECT_FALSE(builder.read_incomplete);
  // The open itself writes backup.tmp, so it is compared before any write is asked for.
  EXPECT_EQ(read_file("backup.tmp"), original);
  EXPECT_EQ(written(), original);
  ASSERT_TRUE(HOST_SAVE(builder));
  EXPECT_EQ(read_file(GetParam()), original);
  ASSERT_TRUE(HOST_SAVEAS(builder, named("copy")));
  // The name given was `copy`; the extension is added by Save As, and the builder goes on under
  // the new name.
  EXPECT_EQ(builder.data_file_name, "copy.dat");
  EXPECT_EQ(read_file("copy.dat"), original);
  EXPECT_EQ(read_file("backup.tmp"), original);
  // Opened again from the copy, nothing changes.
  ASSERT_EQ(HOST_FO(builder, named("copy.dat")), 1);
  EXPECT_EQ(written(), original);
  EXPECT_EQ(HOST_FC(builder), 0);
  // Nothing was edited, so closing must not ask anything; opening and saving may not leave the
  // file marked as changed.
  EXPECT_TRUE(ui.questions.empty());
}

// The file names contain a dot, which gtest does not allow in a test name, so the cases keep their
// default numbers: /0 is every_kind.dat and /3 is present_voltages.dat.
INSTANTIATE_TEST_SUITE_P(Fixtures, RoundTrip, ::testing::ValuesIn(fixtures));

TEST_F(Builder2dTest, LongFootnoteIsKeptWhole) {
  std::string footnote;
  while (footnote.size() < 255000) footnote += "footnote line of a long free text after the last section\n";
  // The loop overshoots: 4474 lines of 57 characters make 255018. Cutting to 254999 and adding a
  // line end gives exactly 255000 with the last line still closed.
  footnote.resize(255000 - 1);
  footnote += '\n';
  const std::string text = fixture_text("planar_waves.dat") + footnote;
  ASSERT_EQ(open_text(text), 1);
  // Compared inside EXPECT_TRUE, so that a failure does not print two texts of more than 255000
  // characters each.
  EXPECT_TRUE(written() == text);
  EXPECT_TRUE(read_file("backup.tmp") == text);
}

TEST_F(Builder2dTest, WhatIsReadComesFromTheRightLines) {
  ASSERT_EQ(open_fixture("every_kind.dat"), 1);
  ASSERT_EQ(builder.electrodes.number(), 4);
  const Electrode& touching = builder.electrodes[1];
  EXPECT_EQ(touching.touches_previous, 1);
  EXPECT_EQ(touching.first_end, (std::array<double, 2>{5, 10}));
  EXPECT_EQ(touching.along_z, 1);
  EXPECT_EQ(touching.application_points, (std::array<double, 2>{10, 13}));
  EXPECT_EQ(builder.electrodes[2].inscribing, 0);
  EXPECT_EQ(builder.electrodes[2].stretched, 1);
  EXPECT_DOUBLE_EQ(builder.electrodes[2].subdivision_type, 1.5);
  const Electrode& users = builder.electrodes[3];
  EXPECT_EQ(users.names[0], "theta");
  // Compared exactly, not within a tolerance: the limit has to be the very double of pi, and the
  // value below its half.
  EXPECT_EQ(users.variable_limits[1], std::numbers::pi);
  EXPECT_EQ(users.parameter_values[1], std::numbers::pi / 2);
  // This entry holds one blank, so a test for an empty string would not recognise it.
  EXPECT_EQ(users.names[3], " ");
  EXPECT_EQ(builder.header.comment_symbols, "***");
  EXPECT_EQ(builder.electrodes[0].comment, "cathode");
  EXPECT_EQ(builder.segment.modify_nearness, 1);
  EXPECT_EQ(builder.imports.import_file_name, "grid.pot");
  EXPECT_EQ(builder.voltages.list.number(), 3);
  EXPECT_EQ(builder.voltages.list[2].comment, "focus electrode");
  EXPECT_EQ(builder.magnets.list.number(), 7);
  // Entries 3 and 4 are checked as a pair: the setting of one magnet must not carry over to the
  // next.
  EXPECT_EQ(builder.magnets.list[3].ignore_missing, 1);
  EXPECT_EQ(builder.magnets.list[4].ignore_missing, 0);
  EXPECT_TRUE(builder.magnets.scale_components);
  EXPECT_EQ(builder.magnets.component_scale_factors, (std::array<double, 4>{1, 2, 3, 4}));
  EXPECT_TRUE(builder.lens.object_position_on);
  EXPECT_EQ(builder.lens.settings.higher_accuracy, 0);
  EXPECT_DOUBLE_EQ(builder.lens.settings.inaccuracy, 0.001);
  EXPECT_EQ(builder.lens.sets.number(), 2);
  ASSERT_EQ(builder.alongline.list.number(), 5);
  EXPECT_EQ(builder.alongline.list[1].axial_derivatives, 1);
  EXPECT_EQ(builder.alongline.list[1].faster, 1);
  EXPECT_DOUBLE_EQ(builder.alongline.list[1].inaccuracy, 1e-6);
  EXPECT_EQ(builder.alongline.list[2].arc, 1);
  EXPECT_EQ(builder.alongline.list[3].grid_z, 21u);
  EXPECT_EQ(builder.alongline.list[4].magnetic, 1);

  ASSERT_EQ(open_fixture("user_voltages.dat"), 1);
  EXPECT_DOUBLE_EQ(builder.segment.charge_inaccuracy, 0.999);
  EXPECT_TRUE(builder.space_charge_on);
  EXPECT_EQ(builder.voltages.form, TimeDependence::user_defined);
  EXPECT_EQ(builder.voltages.time_data_file_name, "clock2d.dat");
  EXPECT_DOUBLE_EQ(builder.alongline.list[0].time, 1.25);
  EXPECT_EQ(builder.lens.settings.step_voltage, 1);
}

// The harness equivalent of a batch tyx2d run of a saved file without rays:
// the run's electrode input and segment information read scratch.tmp.
TEST_F(Builder2dTest, SavedFilesAreReadByTheRunsElectrodeInput) {
  for (const char* name : {"every_kind.dat", "planar_waves.dat", "present_voltages.dat"}) {
    ASSERT_EQ(open_fixture(name), 1);
    std::string text = written();
    if (builder.imports.import_potentials) {
      // The imported potentials need their grid file, which the run opens.
      text = with_change(text, "1e-07         n  y", "1e-07         n   ");
      // The name line has to go once the y is blanked, since no option asks for it any more. The
      // blank put in place of the y keeps the other columns where they were.
      text = with_change(text, "grid.pot name of file that holds user-supplied potentials\n", "");
    }
    geometry2d::test::ElectrodeInputRun run;
    EXPECT_TRUE(run.run(text)) << name << ": " << run.error();
    // A file can be read without error and still lose an electrode, so the two counts are compared
    // as well.
    EXPECT_EQ(run.electrode_count, builder.electrodes.number()) << name;
  }
}

}  // namespace
}  // namespace tyx::builder2d::testing
