// Lines that the 2D data builder passes over, or cannot hold as the run
// reads them: the file opens as before (a desktop user keeps the builder's
// reading, with the warnings the reading has always shown), the line is
// noted with its reason, and the builder's part of a batch run refuses the
// data with the line named. Lines the builder holds as the run reads them
// are not noted.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tests/builder2d/builder2d_harness.hpp"

namespace tyx::builder2d::testing {
namespace {

struct MisreadCase {
  const char* name;
  const char* fixture;  // under tests/data/builder2d/
  const char* from;     // a line of the fixture ("": the fixture as it is)
  const char* to;       // what stands there instead
  const char* note;     // the first line noted, from its start
  const char* reason;   // a phrase of its reason
  bool warned;          // the reading shows a box of its own there
};

void PrintTo(const MisreadCase& c, std::ostream* os) { *os << c.name; }

const MisreadCase misread_cases[] = {
    {"ElectrodeLinePassedOver", "misread/keyword_deleted.dat", "", "", "Line 14: 5 41 r and z of first end",
     "does not begin an electrode", false},
    {"DoubledHeaderLine", "misread/count_line_twice.dat", "", "", "Line 9: 0.001   0   allowed consistency error",
     "does not begin an electrode", false},
    {"SymmetryLetter", "planar_waves.dat", "planar symmetry   -", "Planar symmetry   -", "Line 2: Planar symmetry",
     "c or p in column 1", false},
    {"PrintingLetter", "misread/printing_letter_x.dat", "", "", "Line 5: x         n/p/m/a",
     "would write a.", false},
    {"PrintingLetterInCapitals", "rays/zer_variable_particles.dat", "p         n/p/m/a", "P         n/p/m/a",
     "Line 5: P         n/p/m/a", "would write p.", false},
    {"ReflectionSymmetry", "misread/symmetry_3.dat", "", "", "Line 6: 3   voltage reflection",
     "is 0, 1 or -1", false},
    {"TraceRaysLine", "rays/zer_variable_particles.dat", "y a    trace rays", "Y a    trace rays",
     "Line 28: Y a    trace rays", "where the trace-rays line (y, p or n in column 1) is", false},
    {"RayPrintingLetter", "rays/zer_variable_particles.dat", "M sx  'n/p/m/a'", "q sx  'n/p/m/a'",
     "Line 30: q sx", "z, n, N, p, m, M, a or f in column 1", false},
    {"RayMinMaxLetterInCapitals", "rays/zer_variable_particles.dat", "M sx  'n/p/m/a'", "M sX  'n/p/m/a'",
     "Line 30: M sX", "with a small x in", false},
    {"VelocityLimitsReversed", "misread/velocity_limits_reversed.dat", "", "", "Line 44: 1e+10 -1e+10",
     "greater than the maximum", false},
    {"ParticleLinePassedOver", "misread/step_letter_shifted.dat", "", "", "Line 52: 1         number of test planes",
     "where the particle line", true},
    {"RaySymmetryNotWhole", "misread/ray_symmetry_half.dat", "", "", "Line 62: 0 0.5",
     "two whole numbers, each 0 or 1", false},
    {"RaySymmetryOfTwo", "misread/voltage_digits.dat", "0 0     symmetries of rays", "0 2     symmetries of rays",
     "Line 62: 0 2", "would write 0 1.", true},
    // The writer clears the flag with the warning of the save.
    {"RaySymmetryWithoutVoltageSymmetry", "misread/voltage_digits.dat", "0 0     symmetries of rays",
     "0 1     symmetries of rays", "Line 62: 0 1", "needs the voltages to be reflected", true},
    {"RepeatSectionLine", "rays/space_charge_zv_stochastic_repeats.dat", "finish of space-charge iterations",
     "comment between the elements\nfinish of space-charge iterations", "Line 79: comment between the elements",
     "begins no repeat element", false},
};

class MisreadLines : public Builder2dTest, public ::testing::WithParamInterface<MisreadCase> {
 protected:
  std::string case_text() {
    const MisreadCase& c = GetParam();
    std::string text = fixture_text(c.fixture);
    return *c.from ? with_change(text, c.from, c.to) : text;
  }
};

TEST_P(MisreadLines, AreNotedAndRefuseABatchRun) {
  const MisreadCase& c = GetParam();
  const std::string text = case_text();
  ASSERT_EQ(open_text(text), 1);
  EXPECT_TRUE(builder.file_open);
  EXPECT_TRUE(builder.read_incomplete);
  EXPECT_FALSE(builder.partial_read);
  ASSERT_FALSE(builder.misread_notes.empty());
  EXPECT_EQ(builder.misread_notes[0].rfind(c.note, 0), 0u) << builder.misread_notes[0];
  EXPECT_NE(builder.misread_notes[0].find(c.reason), std::string::npos) << builder.misread_notes[0];
  EXPECT_EQ(ui.warnings.empty(), !c.warned) << (ui.warnings.empty() ? std::string() : ui.warnings[0]);

  RecordingBuilderUi batch_ui;
  DataBuilder2d batch{batch_ui};
  EXPECT_EQ(batch_open(batch, named("input.dat")), 1);
  ASSERT_FALSE(batch_ui.warnings.empty());
  const std::string& box = batch_ui.warnings.back();
  EXPECT_EQ(box.rfind("The data builder passed over or misread part of the data file\ninput.dat:\n", 0), 0u) << box;
  EXPECT_NE(box.find(c.note), std::string::npos) << box;
  EXPECT_NE(box.find("So the batch run stops before the run."), std::string::npos) << box;
  EXPECT_EQ(read_file("input.dat"), text);
}

INSTANTIATE_TEST_SUITE_P(Cases, MisreadLines, ::testing::ValuesIn(misread_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// What the builder holds as the run reads it is not noted.
TEST_F(Builder2dTest, LinesHeldAsTheRunReadsThemAreNotNoted) {
  struct Case {
    const char* fixture;
    const char* from;
    const char* to;
  };
  const Case cases[] = {
      // N, the level n with numbered rays, is kept.
      {"rays/zer_variable_particles.dat", "p         n/p/m/a", "N         n/p/m/a"},
      // Velocity limits of no width are the file's way of giving none.
      {"misread/voltage_digits.dat", "-1e+10 1e+10    minimum and maximum vz", "0 0    minimum and maximum vz"},
      // A cathode's rays take the voltages' symmetries: the run reads no
      // ray-symmetries line after the space-charge line.
      {"rays/the_variable_particles.dat", "0 0     symmetries of rays", "0 5     symmetries of rays"},
      // A blank line before the particle line: the run passes over it too,
      // and it holds nothing to lose.
      {"rays/zer_variable_particles.dat", "n     iterate to focus\nva", "n     iterate to focus\n\nva"},
      // A hand-written voltage comment from column 19.
      {"rays/zer_variable_particles.dat", "1000                anode voltage", "1000              anode voltage"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.to);
    ASSERT_EQ(open_text(with_change(fixture_text(c.fixture), c.from, c.to)), 1);
    EXPECT_FALSE(builder.read_incomplete);
    EXPECT_TRUE(builder.misread_notes.empty()) << builder.misread_notes.front();
  }
}

// Many lines passed over: the batch refusal shows the first five and
// counts the others, within the twenty lines of a message.
TEST_F(Builder2dTest, ABatchRefusalShowsTheFirstFiveLinesNoted) {
  std::string text = fixture_text("rays/zer_variable_particles.dat");
  std::string stray;
  for (int k = 1; k <= 8; ++k) stray += "- stray line " + std::to_string(k) + "\n";
  text = with_change(text, "no more electrode information", stray + "no more electrode information");
  write_file("input.dat", text);
  EXPECT_EQ(batch_open(builder, named("input.dat")), 1);
  ASSERT_FALSE(ui.warnings.empty());
  const std::string& box = ui.warnings.back();
  EXPECT_NE(box.find("Line 23: - stray line 5\n"), std::string::npos) << box;
  EXPECT_EQ(box.find("stray line 6"), std::string::npos) << box;
  EXPECT_NE(box.find("\n(and 3 more lines)\nSo the batch run stops before the run."), std::string::npos) << box;
  EXPECT_LE(std::count(box.begin(), box.end(), '\n'), 19);
}

}  // namespace
}  // namespace tyx::builder2d::testing
