// The processed data file of tyx2d: written as the golden copy on a first
// run, left byte for byte as it is by a run of the same file, rewritten
// from the first difference on, and deleted with its side files when the
// records after a matching end marker cannot be read.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "geometry3d/processed_data_file.hpp"
#include "tests/geometry2d/electrode_input_harness.hpp"

namespace tyx::geometry2d::test {
namespace {

TEST(ProcessedDataFile2D, FirstRunWritesTheGoldenFile) {
  ElectrodeInputRun run;
  ASSERT_TRUE(run.run_fixture("rotational.dat")) << run.error();
  EXPECT_EQ(run.primary_data_unchanged, 0);
  EXPECT_EQ(run.processed_text(), fixture_text("rotational.pro"));
}

TEST(ProcessedDataFile2D, SecondRunOfTheSameFileLeavesItUnchanged) {
  ElectrodeInputRun run;
  ASSERT_TRUE(run.run_fixture("rotational.dat"));
  const std::string first = run.processed_text();
  const auto written = std::filesystem::last_write_time(run.processed_path());
  ASSERT_TRUE(run.run_fixture("rotational.dat")) << run.error();
  EXPECT_EQ(run.primary_data_unchanged, 1);
  EXPECT_EQ(run.processed_text(), first);
  EXPECT_EQ(std::filesystem::last_write_time(run.processed_path()), written);
  // Values kept in the file are taken over in compare mode.
  EXPECT_NEAR(run.general_reference_length, 4.0543, 1e-4);
}

// A change of the third electrode's subdivision number: everything before
// its subdivision record is compared (a value changed there within the
// tolerance survives), the rest is written anew.
TEST(ProcessedDataFile2D, NewSubdivisionNumberRewritesFromItsRecord) {
  ElectrodeInputRun run;
  ASSERT_TRUE(run.run_fixture("rotational.dat"));
  const std::string within_tolerance =
      with_change(run.processed_text(), "  5.00000000E+00  0.00000000E+00", "  5.00100000E+00  0.00000000E+00");
  tyx::testing::make_file(run.processed_path(), within_tolerance);

  ASSERT_TRUE(run.run(with_change(fixture_text("rotational.dat"), "   6   1.0\n", "   7   1.0\n"))) << run.error();
  EXPECT_EQ(run.primary_data_unchanged, 0);
  std::string expected = with_change(within_tolerance, "   6   1.0    number", "   7   1.0    number");
  expected = with_change(expected, "   24 1  0.50", "   25 1  0.50");
  EXPECT_EQ(run.processed_text(), expected);
}

TEST(ProcessedDataFile2D, SmallChangeOfAnEndKeepsTheGeometry) {
  ElectrodeInputRun run;
  ASSERT_TRUE(run.run_fixture("rotational.dat"));
  ASSERT_TRUE(run.run(with_change(fixture_text("rotational.dat"), "5.0 0.0          first end",
                                  "5.004 0.0        first end")))
      << run.error();
  EXPECT_EQ(run.primary_data_unchanged, 1);
  ASSERT_TRUE(run.run(with_change(fixture_text("rotational.dat"), "5.0 0.0          first end",
                                  "5.02 0.0         first end")))
      << run.error();
  EXPECT_EQ(run.primary_data_unchanged, 0);
}

// Each way of making the file differ from the input forces a recomputation
// and a rewrite to the golden file.
TEST(ProcessedDataFile2D, SpoiltOrForeignFileIsRewritten) {
  enum class Damage { spoil_file, quickview_rerun, planar_geometry_line, unreadable_end, electrode_added };
  for (const Damage damage : {Damage::spoil_file, Damage::quickview_rerun, Damage::planar_geometry_line,
                              Damage::unreadable_end, Damage::electrode_added}) {
    ElectrodeInputRun run;
    std::string input = fixture_text("rotational.dat");
    ASSERT_TRUE(run.run(input));
    const std::string golden = run.processed_text();
    switch (damage) {
      case Damage::spoil_file:
        tyx::testing::make_file(run.processed_path(), "spoil file\n");
        break;
      case Damage::quickview_rerun:
        run.session.flags.quickview_rerun = 1;
        break;
      case Damage::planar_geometry_line:
        tyx::testing::make_file(run.processed_path(), with_change(golden, "cylindrical symmetry", "planar symmetry"));
        break;
      case Damage::unreadable_end:
        tyx::testing::make_file(run.processed_path(),
                                with_change(golden, "  8.00000000E+00  1.30000000E+01", "  eight  thirteen"));
        break;
      case Damage::electrode_added:
        input = with_change(input, "no more electrodes",
                            "straight section\n30.0 0.0\n30.0 5.0\n1 1\n 4 1.0\nno more electrodes");
        break;
    }
    ASSERT_TRUE(run.run(input)) << run.error();
    EXPECT_EQ(run.primary_data_unchanged, 0) << static_cast<int>(damage);
    if (damage == Damage::quickview_rerun) {
      // The spoilt line stays on top until the next run rewrites the file.
      EXPECT_EQ(run.processed_text(), "spoil file\n" + golden);
    } else if (damage != Damage::electrode_added) {
      EXPECT_EQ(run.processed_text(), golden) << static_cast<int>(damage);
    } else {
      EXPECT_NE(run.processed_text().find("  3.00000000E+01  5.00000000E+00   r and z of second end\n    1    1"),
                std::string::npos);
    }
  }
}

TEST(ProcessedDataFile2D, LongEquationIsSolvedAgainInEveryRun) {
  const std::string input = with_change(fixture_text("rotational.dat"), "20.0+b*cos(theta)",
                                        "20.0+b*cos(theta)+0.0*theta+0.0*theta+0.0*theta+0.0*theta");
  ElectrodeInputRun run;
  ASSERT_TRUE(run.run(input));
  ASSERT_TRUE(run.run(input));
  EXPECT_EQ(run.primary_data_unchanged, 0);
}

// Damage after a matching end marker is the fault: the message, and the
// processed data file, binary file, Inverse matrix and Ray coordinates gone.
struct FaultDamage {
  const char* name;
  const char* from;  // a text of the golden file and what it becomes
  const char* to;
};

class ProcessedFault : public ::testing::TestWithParam<FaultDamage> {};

TEST_P(ProcessedFault, DeletesTheFileAndItsSideFiles) {
  const FaultDamage& d = GetParam();
  ElectrodeInputRun run;
  ASSERT_TRUE(run.run_fixture("rotational.dat"));
  std::string damaged = run.processed_text();
  const std::size_t at = damaged.find(d.from);
  ASSERT_NE(at, std::string::npos);
  if (std::string(d.to) == "<cut>") {
    damaged.erase(at);
  } else {
    damaged.replace(at, std::string(d.from).size(), d.to);
  }
  tyx::testing::make_file(run.processed_path(), damaged);

  EXPECT_FALSE(run.run_fixture("rotational.dat"));
  EXPECT_EQ(run.session.flags.abort_run, 1);
  EXPECT_EQ(run.error(),
            "A fault has been encountered in reading the processed data file,\n"
            "which has now been deleted.  Please run the program again.\n"
            "Apologies -it has not been possible to tell you before now.\n"
            "Please run again.\n"
            "Have you edited the electrode data but forgotten to change\n"
            "the name of the processed data file?");
  EXPECT_NE(run.ray_output().find("A fault has been encountered in reading the processed data file,"),
            std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(run.processed_path()));
  for (const char* side : side_files) EXPECT_FALSE(std::filesystem::exists(run.dir.file(side))) << side;
  EXPECT_FALSE(run.session.units.is_open(channel::input_data));

  // The next run starts from nothing and writes the golden file again.
  ASSERT_TRUE(run.run_fixture("rotational.dat")) << run.error();
  EXPECT_EQ(run.processed_text(), fixture_text("rotational.pro"));
}

INSTANTIATE_TEST_SUITE_P(
    AfterTheEndMarker, ProcessedFault,
    ::testing::Values(FaultDamage{"CutAfterTheMarker", "  4.0543E+00 =general", "<cut>"},
                      FaultDamage{"UnreadableReferenceLength", "  4.0543E+00 =general", "  four =general"},
                      FaultDamage{"NegativeReferenceLength", "  4.0543E+00 =general", " -4.0543E+00 =general"},
                      FaultDamage{"FlagOutOfRange", " 0   (voltage number   2", " 7   (voltage number   2"},
                      FaultDamage{"FlagsCutShort", " 0   (voltage number   2", "<cut>"},
                      FaultDamage{"PositionOutOfRange", "   2 =electrode number", "9999 =electrode number"},
                      FaultDamage{"PositionUnreadable", "   2 =electrode number", "  two =electrode number"}),
    [](const ::testing::TestParamInfo<FaultDamage>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tyx::geometry2d::test

namespace tyx::geometry2d::test {
namespace {

// A new subdivision number of a straight section is taken in the next run
// (the Run command clears the numbers in use) and rewrites from its record.
TEST(ProcessedDataFile2D, NewNumberOfTheFirstElectrodeIsUsed) {
  ElectrodeInputRun run;
  ASSERT_TRUE(run.run_fixture("rotational.dat"));
  ASSERT_TRUE(run.run(with_change(fixture_text("rotational.dat"), "  10   1.0       number", "  12   1.0       number")));
  EXPECT_EQ(run.primary_data_unchanged, 0);
  EXPECT_EQ(run.segment_total, 26);
  EXPECT_EQ(run.records.auto_subdivision.changes[1].current_1, 12);
  EXPECT_NE(run.processed_text().find("  12   1.0    number of subdivisions"), std::string::npos);
}

}  // namespace
}  // namespace tyx::geometry2d::test
