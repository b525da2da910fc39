// One-fault changes of a valid rotational file: each stops the run with its
// message in the error box (and the message text in the information box
// and the ray output file), sets abort_run, and in batch mode writes the box
// text to standard error and ends with exit code 1.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/geometry2d/electrode_input_harness.hpp"

namespace tyx::geometry2d::test {
namespace {

// One row of the fault table. The change replaces the first place where `from` occurs in the valid
// file, so `from` must be long enough to single out the wanted line: several rows carry on to the
// word "number" to reach the subdivision line of the first electrode.
struct FaultCase {
  const char* name;
  const char* from;
  const char* to;
  // Lines are looked for as substrings, so a row may give only the beginning of a line and may
  // leave out lines between two that it names. An empty list would check nothing.
  std::vector<std::string> box;  // lines expected in the error box, in order
  // A line the information box and the ray output file get too ("" none;
  // by default every box line).
  const char* info = nullptr;
  // A second change, where one fault needs two.
  const char* from2 = nullptr;
  // Read only when from2 is set. A row that needs these two but wants the default check of the
  // information box has to pass nullptr for info first, since the fields are filled by position.
  const char* to2 = nullptr;
};

// Copied into the rows when the table is built. It has no final full stop, so it matches whatever
// follows "Help menu" in the box.
std::string subdivision_help = "Search for \"subdivision...\" or \"segments...\" in the Help menu";

// The table is built on the first call and kept until the program ends. The rows hold pointers to
// string literals, so copies of a row made for the test parameters stay valid.
const std::vector<FaultCase>& fault_cases() {
  // The numbers sit just past what the valid file holds. Its three electrodes have 10, 8 and 6
  // subdivisions, so 1487 in the first gives 1487 + 8 + 6 = 1501, and the message comes at the
  // third electrode, whose line is the one quoted. The arc runs from (5, 10) to (8, 13) about (8,
  // 10), 3 from both ends; a centre at (5.1, 10) is 0.1 from one end and about 4.17 from the
  // other. An application point at z = 14 lies beyond the arc's largest z of 13.
  static const std::vector<FaultCase> cases = {
      {"S2_188Voltages", "2     number of different voltages", "188   number of different voltages",
       {"Number of voltages cannot exceed 187", "Search for \"maximum...\" in the Help menu."}},
      {"S9_CentreNotConsistent", "8.0 10.0         centre", "5.1 10.0         centre",
       {"Centre of curvature of electrode number    2 is not",
        "consistent with ends, for reading inaccuracy  1.0E-01 percent",
        "The coordinates of the 2 ends and the centre are:", "  5.000E+00  1.000E+01", "  8.000E+00  1.300E+01",
        "  5.100E+00  1.000E+01"}},
      {"S11_StraightInSymmetryPlane", "0   voltage reflection symmetries in z=0 plane\n",
       "1   voltage reflection symmetries in z=0 plane\n",
       {}},  // filled below: needs a second change
      {"S19_ApplicationOutsideElectrode", "2 10.0 13.0      direction", "2 10.0 14.0      direction",
       {"Electrode number    2", "The values of z at which the voltages are applied",
        "are outside range of z of the electrode.", "This test can be disabled (for all the electrodes)",
        "-see end of /segments/advanced options"}},
      {"S21_TypeBelowOneTenth", "  10   1.0       number", "  10   0.05      number",
       {"Electrode number    1", "Absolute value of the number entered for type",
        "of subdivision is < 0.1, which is not allowed", subdivision_help, "Last data line is:",
        "  10   0.05      number of subdivisions, type"}},
      {"S22_TypeAboveFour", "  10   1.0       number", "  10   50.0      number",
       {"Electrode number    1", "of subdivision is > 4, which is not allowed", "Last data line is:"}},
      {"S23_TypeAbove104", "  10   1.0       number", "  10   105.0     number",
       {"Electrode number    1", "of subdivision is not in the range -4 to +4,",
        "nor in the range 100 to 104, and so is not allowed.", subdivision_help, "Last data line is:"}},
      {"S23_BothEndsTypeOf100", "  10   1.0       number", "  10   100.0     number",
       {"Electrode number    1", "nor in the range 100 to 104, and so is not allowed.", "Last data line is:",
        "  10   100.0     number of subdivisions, type"}},
      {"S24_BothEndsTypeOnArc", "   8   1.0\n", "   8   102.0\n",
       {"Electrode number    2", "This is a circular electrode, and so a non-uniform",
        "distribution at both ends is not allowed.", "Last data line is:", "   8   102.0"}},
      {"NegativeSubdivisionNumber", "  10   1.0       number", " -10   1.0       number",
       {"Electrode number    1", "The number of subdivisions is negative, which is not allowed",
        "(a number of 0 cancels the electrode).", subdivision_help, "Last data line is:",
        " -10   1.0       number of subdivisions, type"}},
      {"SubdivisionNumberAbove1500", "  10   1.0       number", "1501   1.0       number",
       {"The following line in the input data file holds a number out of range:",
        "1501   1.0       number of subdivisions, type",
        "A subdivision number can be at most 1500 (0 cancels the electrode),"},
       ""},
      {"S25_TotalAbove1500", "  10   1.0       number", "1487   1.0       number",
       {"The following line in the input data file holds a number out of range:", "   6   1.0",
        "There are too many segments: with this electrode the subdivision numbers",
        "add up to more than 1500, the maximum number of segments of a run."},
       "There are too many segments: with this electrode the subdivision numbers"},
      {"F1_UnreadableEnd", "5.0 10.0         second end", "5.0 ten          second end",
       {"The following line in the input data file has a format error:", "5.0 ten          second end"},
       ""},
      {"F2_UnreadableSubdivisionLine", "  10   1.0       number", "  ten  1.0       number",
       {"The following line in the input data file has a format error:",
        "  ten  1.0       number of subdivisions, type",
        "Are the 2 voltage numbers different and the extra line with",
        "z values of points of application has not been entered?"},
       ""},
      {"S4_UnknownType", "circular arc\n", "xircular arc\n",
       {"Electrode number    1", "Line does not start with c or s or u or n.", "Last data line is:",
        "xircular arc"}},
      {"S6_TouchAfterUsersEquations", "no more electrodes", "straight section\nt\n5.0 30.0\n1 1\n 4 1.0\nno more",
       {"The touch option cannot be used if the previous  electrode", "is defined by users equations"}},
      {"S14_VoltageAboveCount", "1 2              voltage numbers", "1 3              voltage numbers",
       {"One end of electrode   2 has been given the voltage number   3",
        "which is greater than the stated total number of voltages   2"}},
      {"S5_FirstElectrodeTouches", "straight section\nn\n", "straight section\nt\n",
       {"The first electrode cannot touch the previous one!"}},
      {"S7_CrossesThePlaneOfAntisymmetry", "5.0 0.0          first end", "5.0 -1.0         first end",
       {"Voltages are antisymmetric in z,", "but electrode number    1 crosses z=0"}, nullptr,
       "0   voltage reflection", "-1  voltage reflection"},
      {"S8_ZeroLength", "5.0 10.0         second end", "5.0 0.0          second end",
       {"The length of electrode number    1 seems to be effectively zero.",
        "The reading inaccuracy is  1.0E-01percent -should it be smaller?",
        "(r,z) for the ends are:  5.000E+00  0.000E+00  5.000E+00  0.000E+00"}},
      {"S10_StraightOnTheAxis", "5.0 0.0          first end\n5.0 10.0", "0.0 0.0          first end\n0.0 10.0",
       {"Both ends of electrode number    1 seem to have zero r.", "The values of z are:   0.000E+00  1.000E+01"}},
      {"S12_CrossesThePlaneOfSymmetry", "5.0 0.0          first end", "5.0 -1.0         first end",
       {"Electrode number    1 crosses the  z =0 plane of", "reflection symmetry, which is not allowed.",
        "Last 2 data lines are:", "5.0 -1.0         first end", "5.0 10.0         second end"},
       nullptr, "0   voltage reflection", "1   voltage reflection"},
      {"S13_VoltageNumberBelowOne", "1 2              voltage numbers", "0 2              voltage numbers",
       {"Voltage number for one end of electrode     2 is less than 1."}},
      {"S15_EndsAtTheSameR", "1 1              voltage numbers", "1 2              voltage numbers\n1 4.0 6.0",
       {"Electrode number    1", "Both ends have the same r(within the reading accuracy",
        "2 different voltages at 2 different values of r.", "Last 2 data lines are:",
        "1 2              voltage numbers", "1 4.0 6.0"}},
      {"S16_ApplicationPointsTooClose", "2 10.0 13.0      direction", "2 10.0 10.001    direction",
       {"Electrode number    2", "Points of application of 2 differently numbered", "voltages are too close.",
        "Last 3 data lines are:", "1 2              voltage numbers", "2 10.0 10.001"}},
      {"S18_ApplicationRadiiOfOppositeSign", "2 10.0 13.0      direction", "1 -5.0 8.0       direction",
       {"Electrode number    2", "For cylindrical (axial) symmetry, the r points of", "must have the same sign.",
        "Last 2 data lines are:"}},
      {"S20_StretchAxisOfZeroLength", "  10   1.0       number of subdivisions, type",
       "  10   1.0 x\n2.0\n1.0 1.0\n1.0 1.0\n1.0 1.0",
       {"Electrode number    1", "Stretching axis seems to have a zero length", "Last 3 data lines are:", "2.0",
        "1.0 1.0", "1.0 1.0"}},
      {"BlankTypeLine", "circular arc\n", "   \n",
       {"The following line in the input data file does not have"}, ""},
  };
  return cases;
}

// Builds the faulty file from a fresh copy of the valid one. The changes are applied one after the
// other, so a later one searches the text that the earlier ones left.
std::string input_of(const FaultCase& c) {
  std::string text = with_change(fixture_text("rotational.dat"), c.from, c.to);
  // The second change can decide which fault is met. S7 and S12 both move the first end to z = -1;
  // reflection -1 then gives the message on antisymmetric voltages, and reflection 1 the one on
  // crossing the plane of symmetry.
  if (c.from2 != nullptr) text = with_change(text, c.from2, c.to2);
  // The row is picked out by its name, here and in expected_box, so renaming it means changing
  // both functions as well.
  if (std::string(c.name) == "S11_StraightInSymmetryPlane") {
    // Lays the first electrode along z = 0, from r = 3 to r = 5, with the reflection already set
    // to 1 by the row. The blank after the last 0.0 keeps the new text as long as "5.0 10.0", so
    // the words "second end" stay in their column, as the expected data line has them.
    text = with_change(text, "5.0 0.0          first end\n5.0 10.0", "3.0 0.0          first end\n5.0 0.0 ");
  }
  return text;
}

// The S11 row has an empty list, which would pass against any text; its real lines are supplied
// here. Other rows give their own.
std::vector<std::string> expected_box(const FaultCase& c) {
  if (std::string(c.name) != "S11_StraightInSymmetryPlane") return c.box;
  return {"Electrode number    1 has a straight boundary that", "appears to lie on or very near the  z =0 plane",
          "of reflection symmetry, which is not allowed.", "Last 3 data lines are:", "n",
          "3.0 0.0          first end", "5.0 0.0          second end"};
}

// The box lines in order, each found at or after the previous one.
void expect_lines_in_order(const std::string& text, const std::vector<std::string>& lines) {
  // The search position moves past each match, so a line listed twice must occur twice. S20
  // depends on this: its two equal axis ends "1.0 1.0" have to be quoted one after the other.
  std::size_t at = 0;
  for (const std::string& line : lines) {
    const std::size_t found = text.find(line, at);
    // A missing line ends this helper only; the calling test goes on with its remaining checks.
    ASSERT_NE(found, std::string::npos) << "missing: " << line << "\nin:\n" << text;
    at = found + line.size();
  }
}

// Holds no state: each test body makes its own ElectrodeInputRun with its own directory, so no
// case finds a processed data file written by another.
class OneFault : public ::testing::TestWithParam<FaultCase> {};

TEST_P(OneFault, StopsTheRunWithItsMessage) {
  const FaultCase& c = GetParam();
  ElectrodeInputRun run;
  EXPECT_FALSE(run.run(input_of(c)));
  EXPECT_EQ(run.session.flags.abort_run, 1);
  // The harness sets exit_code to -1 before the run, so 0 shows that the run was unwound by
  // RunAborted, outside batch mode.
  EXPECT_EQ(run.exit_code, 0);
  ASSERT_EQ(run.ui.errors.size(), 1u);
  expect_lines_in_order(run.error(), expected_box(c));
  // The null test has to come before the look at the first character. An empty string matches
  // neither branch, and then only the error box is checked.
  if (c.info == nullptr) {
    // The whole message, with its data lines, in the information box and
    // the ray output file too.
    expect_lines_in_order(run.info_box, expected_box(c));
    // The ray output can be read here because the harness closes its files even after a stopped
    // run.
    expect_lines_in_order(run.ray_output(), expected_box(c));
  } else if (*c.info != '\0') {
    EXPECT_NE(run.info_box.find(c.info), std::string::npos) << run.info_box;
    EXPECT_NE(run.ray_output().find(c.info), std::string::npos);
  }
}

TEST_P(OneFault, EndsABatchRunWithExitCodeOne) {
  const FaultCase& c = GetParam();
  ElectrodeInputRun run;
  // Must be set before the run, as the way the message is delivered depends on it.
  run.session.flags.batch_mode = 1;
  ::testing::internal::CaptureStderr();
  // EXPECT rather than ASSERT: an early return would leave standard error captured, and GoogleTest
  // allows one such capture at a time.
  EXPECT_FALSE(run.run(input_of(c)));
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(run.exit_code, 1);
  // In batch mode no error box is opened; the same lines are looked for in standard error instead.
  EXPECT_TRUE(run.ui.errors.empty());
  expect_lines_in_order(err, expected_box(c));
}

// The row names become part of the test names, so they must be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(RotationalFile, OneFault, ::testing::ValuesIn(fault_cases()),
                         [](const ::testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

// The limits themselves pass: 187 voltages, a total of 1500 segments.
TEST(ElectrodeSectionLimits, LargestCountsAreAccepted) {
  ElectrodeInputRun run;
  std::string text = with_change(fixture_text("rotational.dat"), "2     number of different voltages",
                                 "187   number of different voltages");
  // 1486 + 8 + 6 = 1500, one less than the total that the S25 row uses to stop the run.
  text = with_change(text, "  10   1.0       number", "1486   1.0       number");
  ASSERT_TRUE(run.run(text)) << run.error();
  EXPECT_EQ(run.voltage_count, 187);
  EXPECT_EQ(run.segment_total, 1500);
  // One zero-voltage line per voltage.
  EXPECT_NE(run.processed_text().find(" 0   (voltage number 187,"), std::string::npos);
}

// A complete users-equation electrode with two subdivisions. The parameter t runs from 0 to k + 1,
// the four blank lines mean no further parameters, and the second equation is the constant 40 +
// 2k. For k = 0 the first equation goes from 30 to 31 at a constant 40; for k = 19 the constant is
// 78, so no two blocks give the same curve.
std::string users_equation_block(int k) {
  return "users equations\nt      0.0  " + std::to_string(k + 1) +
         ".0\n          \n          \n          \n          \n30.0+t\n" + std::to_string(40 + 2 * k) +
         ".0\n1 1\n   2   1.0\n";
}

TEST(ElectrodeSectionLimits, TwentyUsersEquationElectrodesAreTheMost) {
  // The valid file already has one such curve, so 19 more make the 20 allowed and 20 more make 21.
  // Even then the segments come to 24 + 40 = 64, far from the limit of 1500.
  for (const int extra : {19, 20}) {
    std::string blocks;
    for (int k = 0; k < extra; ++k) blocks += users_equation_block(k);
    ElectrodeInputRun run;
    const bool completed = run.run(with_change(fixture_text("rotational.dat"), "no more electrodes\n", blocks + "no more electrodes\n"));
    if (extra == 19) {
      EXPECT_TRUE(completed) << run.error();
      EXPECT_EQ(run.records.user_equations.count, 20);
    } else {
      EXPECT_FALSE(completed);
      // Compared as a whole, so the box must hold this sentence alone, with no quoted data line
      // after it.
      EXPECT_EQ(run.error(), "The maximum number of electrodes defined by users equations is 20.");
      EXPECT_NE(run.info_box.find("The maximum number of electrodes defined by users equations is 20."),
                std::string::npos);
      // A new object gives the batch run its own directory and flags, apart from those of the
      // stopped run above.
      ElectrodeInputRun batch;
      batch.session.flags.batch_mode = 1;
      ::testing::internal::CaptureStderr();
      EXPECT_FALSE(batch.run(with_change(fixture_text("rotational.dat"), "no more electrodes\n", blocks + "no more electrodes\n")));
      EXPECT_NE(::testing::internal::GetCapturedStderr().find("The maximum number of electrodes defined by users equations is 20."),
                std::string::npos);
      EXPECT_EQ(batch.exit_code, 1);
    }
  }
}

}  // namespace
}  // namespace tyx::geometry2d::test
