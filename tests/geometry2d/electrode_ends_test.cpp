// Free electrode ends, near mid-points and the size of a planar system.
#include <gtest/gtest.h>

#include <string>

#include "tests/geometry2d/electrode_input_harness.hpp"

namespace tyx::geometry2d::test {
namespace {

// A file of the given kind, printing level and symmetry line, with the
// electrode lines given, one voltage and a plain segment information.
std::string system_file(char kind, char level, const std::string& symmetry, const std::string& electrodes) {
  // Any kind other than 'p' gives a cylindrical system. The symmetry text goes in unchanged, so
  // the caller must fit it to the kind: the planar cases here pass two numbers, the cylindrical
  // ones a single number. The electrodes text has to end in a newline, because the closing line
  // follows it directly.
  return std::string("ends test\n") + (kind == 'p' ? "planar symmetry\n" : "cylindrical symmetry\n") +
         "e.pro\ne.out\n" + level + "\n" + symmetry + "\n1\n0.001\n" + electrodes +
         "no more electrodes\n   0 1  1.00\n1.0E-03\n";
}

std::string straight(const std::string& first, const std::string& second, const std::string& subdivision) {
  // Each end is a coordinate pair, and their order decides which one the warnings call the first
  // end. The subdivision text holds the count and then the type, so " 4 -2.0" is four subdivisions
  // of type -2. Results can be joined with + to give several electrodes.
  return "straight section\nn\n" + first + "\n" + second + "\n1 1\n" + subdivision + "\n";
}

// The expected sizes fit the largest coordinate measured from the origin, doubled in a direction
// that is mirrored. The far end is (3, 4): without symmetry that gives 4, with the first flag
// max(2 x 3, 4) = 6, with the second max(3, 2 x 4) = 8. The sign of a flag makes no difference.
// The electrode's own extent, 4.0 - 0.5 = 3.5, is not the size.
TEST(ElectrodeEnds, SystemSizeOfAPlanarSystem) {
  const struct {
    const char* symmetry;
    double size;
  } cases[] = {{"0 0", 4.0}, {"1 0", 6.0}, {"0 1", 8.0}, {"-1 -1", 8.0}};
  for (const auto& c : cases) {
    ElectrodeInputRun run;
    ASSERT_TRUE(run.run(system_file('p', 'p', c.symmetry, straight("1.0 0.5", "3.0 4.0", " 4 1.0")))) << run.error();
    EXPECT_DOUBLE_EQ(run.system_size, c.size) << c.symmetry;
    // Both ends are free and the type is 1, which does warn in the cylindrical runs at level m
    // below.
    EXPECT_EQ(run.info_box.find("Warning"), std::string::npos);
  }
}

// An end on the axis (rho = 0) does not count as free. Type 102 silences the warning for two free
// ends but not for one, which needs the type that concentrates at that very end: 2 for the first,
// -2 for the second. In the last two cases the second electrode has type 1, so it is silent only
// if its first end counts as joined: a gap of 0.0005 passes, 0.01 does not.
TEST(ElectrodeEnds, FreeEndWarnings) {
  const struct {
    const char* name;
    std::string electrodes;
    const char* expected;  // "" for no warning
  } cases[] = {
      {"TwoFreeEndsUniform", straight("2.0 1.0", "2.0 5.0", " 4 1.0"), "has 2 free ends, which is not recommended"},
      {"TwoFreeEndsBothEndsType", straight("2.0 1.0", "2.0 5.0", " 4 102.0"), ""},
      {"TwoFreeEndsBelow101.05", straight("2.0 1.0", "2.0 5.0", " 4 101.0"), "has 2 free ends"},
      {"FirstEndOnTheAxis", straight("0.0 1.0", "3.0 1.0", " 4 1.0"),
       "has its second end free, but does not have subdivision type <= -2 (see Help)."},
      {"SecondEndFreeBothEndsType", straight("0.0 1.0", "3.0 1.0", " 4 102.0"), "has its second end free"},
      {"SecondEndFreeConcentrated", straight("0.0 1.0", "3.0 1.0", " 4 -2.0"), ""},
      {"FirstEndFree", straight("3.0 1.0", "0.0 2.0", " 4 1.0"),
       "has its first end free, but does not have subdivision type >= 2 (see Help)."},
      {"FirstEndFreeConcentrated", straight("3.0 1.0", "0.0 2.0", " 4 2.0"), ""},
      {"EndsMeetWithinTolerance",
       straight("0.0 1.0", "3.0 1.0", " 4 -2.0") + straight("3.0005 1.0", "0.0 4.0", " 4 1.0"), ""},
      {"EndsMissEachOther",
       straight("0.0 1.0", "3.0 1.0", " 4 -2.0") + straight("3.01 1.0", "0.0 4.0", " 4 1.0"), "has its"},
  };
  for (const auto& c : cases) {
    ElectrodeInputRun run;
    ASSERT_TRUE(run.run(system_file('c', 'm', "0", c.electrodes))) << c.name << run.error();
    if (std::string(c.expected).empty()) {
      EXPECT_EQ(run.info_box.find("Warning"), std::string::npos) << c.name << run.info_box;
    } else {
      EXPECT_NE(run.info_box.find(c.expected), std::string::npos) << c.name << run.info_box;
    }
    // At level m the warning goes to the information box alone, without a pause that waits for the
    // user.
    EXPECT_TRUE(run.ui.pauses.empty()) << c.name;
  }
}

// The first end lies at z = 0. With the plane it is joined to its image, which leaves only the
// second end free, and type -2 covers that one. Without the plane, type -2 is not enough for two
// free ends.
TEST(ElectrodeEnds, EndOnThePlaneOfSymmetryTouchesItsImage) {
  ElectrodeInputRun run;
  ASSERT_TRUE(run.run(system_file('c', 'm', "1", straight("1.0 0.0", "1.0 4.0", " 4 -2.0")))) << run.error();
  EXPECT_EQ(run.info_box.find("Warning"), std::string::npos) << run.info_box;
  // Without the plane both ends are free.
  ElectrodeInputRun alone;
  ASSERT_TRUE(alone.run(system_file('c', 'm', "0", straight("1.0 0.0", "1.0 4.0", " 4 -2.0")))) << alone.error();
  EXPECT_NE(alone.info_box.find("has 2 free ends"), std::string::npos) << alone.info_box;
}

// The two texts are compared whole because they differ: the pause box has a comma after "two",
// breaks the last sentence elsewhere and ends without a newline. The closing remark depends on the
// subdivision count of 1.
TEST(ElectrodeEnds, PauseBoxAtPrintingLevelAll) {
  ElectrodeInputRun run;
  ASSERT_TRUE(run.run(system_file('c', 'a', "0", straight("2.0 1.0", "2.0 5.0", " 1 1.0")))) << run.error();
  EXPECT_EQ(run.info_box,
            "Warning:\n"
            "Electrode between (rho,z) = (   2.0000,   1.0000)\n"
            "              and (rho,z) = (   2.0000,   5.0000)\n"
            "has 2 free ends, which is not recommended\n"
            " -better to divide into two\n"
            " or to use option to concentrate subdivisions at both ends.\n"
            "\n"
            "But the number of subdivisions is 1, so this message can be\n"
            "ignored if the total number of segments is not increased later.\n");
  ASSERT_EQ(run.ui.pauses.size(), 1u);
  EXPECT_EQ(run.ui.pause_text(),
            "Warning:\n"
            "Electrode between (rho,z) = (   2.0000,   1.0000)\n"
            "              and (rho,z) = (   2.0000,   5.0000)\n"
            "has 2 free ends, which is not recommended\n"
            " -better to divide into two,\n"
            " or to use option to concentrate subdivisions at both ends.\n"
            "\n"
            "But the number of subdivisions is 1, so this message can be ignored\n"
            "if the total number of segments is not increased later.");
}

// The second electrode is the first one with its ends swapped, so their mid-points coincide. Each
// electrode reports the other once, giving two warnings in all although each has four
// subdivisions.
TEST(ElectrodeEnds, NearMidPointsAreReportedFromBothSides) {
  ElectrodeInputRun run;
  ASSERT_TRUE(run.run(system_file('p', 'm', "0 0", straight("1.0 0.0", "1.0 4.0", " 4 102.0") +
                                                      straight("1.0 4.0", "1.0 0.0", " 4 102.0"))))
      << run.error();
  std::size_t count = 0;
  for (std::size_t at = run.info_box.find("has a mid-point very near to that of"); at != std::string::npos;
       at = run.info_box.find("has a mid-point very near to that of", at + 1)) {
    ++count;
  }
  EXPECT_EQ(count, 2u);
  EXPECT_NE(run.info_box.find(" Warning:\n"
                              " Electrode between   (x,z) = (   1.0000,   0.0000)\n"
                              "               and   (x,z) = (   1.0000,   4.0000)\n"
                              " has a mid-point very near to that of\n"),
            std::string::npos)
      << run.info_box;
}

}  // namespace
}  // namespace tyx::geometry2d::test
