// The segment-information section and the net-force range line.
#include <gtest/gtest.h>

#include "builder3d/segment_section.hpp"
#include "test_support.hpp"

namespace tyx::builder3d {
namespace {

using testing::lines_of;

// Holds what one run of the section reader and writer needs. Round-trip tests read into a second,
// fresh Section, so a value that matches must come from the text or from a default, not from the
// object that was written.
struct Section {
  segment_info segment;
  SegmentSectionSettings extras;
  std::array<int, 4> planes{};
  RecordingBuilderUi ui;

  // Nothing is reset before reading, so values set in the members beforehand stay in place where
  // the text gives none. InaccuracyLineOptions relies on this for its preset dielectric
  // inaccuracy.
  ReadResult read(const std::string& text) {
    LineCursor cursor(text);
    return read_segment_info(cursor, segment, extras, planes, ui);
  }
  std::vector<std::string> write() {
    std::string out;
    write_segment_info(out, segment, extras);
    return lines_of(out);
  }
};

// The positions matter as well as the text: the step count starts at index 6 and the weight at
// index 9.
TEST(SegmentSection, DefaultsWriteTheNumbersInTheirColumns) {
  Section s;
  const auto lines = s.write();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "0     -1 0.5    final nmbr segs, nmbr steps, weight");
  EXPECT_EQ(lines[0].substr(6, 2), "-1");
  EXPECT_EQ(lines[0].substr(9, 3), "0.5");
  EXPECT_EQ(lines[2], "end of segment information");
}

// The sign of the step count carries the mode. With exact_way set, 3 steps are written as plain 3
// and read back as use_adaptive; without it the count is negative, as in the default -1.
TEST(SegmentSection, AdaptiveStepsWithNearnessWriteTheLetterAndTheNearnessLine) {
  Section s;
  s.segment.steps = 3;
  s.segment.exact_way = true;
  s.segment.nearness = true;
  s.segment.nearness_factor = 0.5;
  const auto lines = s.write();
  EXPECT_EQ(lines[0], "0     3  0.5  y   final nmbr segs, nmbr steps, weight, disable or modify overlap test");
  EXPECT_EQ(lines[1], "0.5   nearness factor");

  Section back;
  ASSERT_EQ(back.read(lines[0] + "\n" + lines[1] + "\n" + lines[2] + "\n" + lines[3] + "\n"), ReadResult::ok);
  EXPECT_TRUE(back.segment.use_adaptive);
  EXPECT_EQ(back.segment.steps, 3);
  EXPECT_TRUE(back.segment.nearness);
  EXPECT_DOUBLE_EQ(back.segment.nearness_factor, 0.5);
}

// Concentration is signalled by a negative weight: 0.5 goes out as -0.5, and reading gives back
// 0.5 with the flag set. The count and factor follow on a line of their own.
TEST(SegmentSection, ConcentrationWithOneStepKeepsTheWeightDefault) {
  Section s;
  s.segment.concentration = true;
  s.segment.concentration_count = 40;
  s.segment.concentration_factor = 3;
  const auto lines = s.write();
  EXPECT_EQ(lines[0], "0     -1 -0.5   final nmbr segs, nmbr steps, weight");
  EXPECT_EQ(lines[1], "40 3   number of segments to be concentrated, concentration factor");
  Section back;
  ASSERT_EQ(back.read(lines[0] + "\n" + lines[1] + "\n" + lines[2] + "\n" + lines[3] + "\n"), ReadResult::ok);
  EXPECT_TRUE(back.segment.concentration);
  EXPECT_EQ(back.segment.concentration_count, 40);
  EXPECT_EQ(back.segment.steps, 1);
  EXPECT_FALSE(back.segment.use_adaptive);
  EXPECT_DOUBLE_EQ(back.segment.weight, 0.5);
}

// Index 14 holds a single letter, x or y, so disabling the overlap check wins over nearness and
// the nearness line is dropped as well.
TEST(SegmentSection, OverlapCheckDisabledWritesXAndNoNearnessLine) {
  Section s;
  s.segment.overlap_check_disabled = true;
  s.segment.nearness = true;
  const auto lines = s.write();
  EXPECT_EQ(lines[0][14], 'x');
  EXPECT_EQ(lines.size(), 3u);
}

TEST(SegmentSection, LettersStayInTheirColumnsWhenANumberOutgrowsItsField) {
  // A weight of -0.75 takes five characters; its field has four.
  Section s;
  s.segment.steps = 4;
  s.segment.weight = 0.75;
  s.segment.concentration = true;
  s.segment.nearness = true;
  s.segment.aspect_weighting = true;
  s.segment.aspect_weighting_factor = 2;
  const auto lines = s.write();
  // The numbers close up to the left, -4 moving from index 6 to index 2, so that y and a stay at
  // 14 and 15.
  EXPECT_EQ(lines[0].substr(0, 16), "0 -4 -0.75    ya");
  // Here the leading zero goes too: "3000 -9 -.125" is 13 characters and ends at index 12, short
  // of the letter column.
  EXPECT_EQ(segment_numbers_field(3000, -9, -0.125, true), "3000 -9 -.125");
  Section back;
  ASSERT_EQ(back.read(lines[0] + "\n" + lines[1] + "\n0 0\n" + lines[3] + "\n" + lines[4] + "\n"), ReadResult::ok);
  EXPECT_TRUE(back.segment.nearness);
  EXPECT_TRUE(back.segment.aspect_weighting);
  EXPECT_DOUBLE_EQ(back.segment.weight, 0.75);
}

// This round trip loses a flag on purpose: one letter at index 16 stands for the import, so
// charges come back false when both were set.
TEST(SegmentSection, BothImportsWriteThePotentialsImport) {
  Section s;
  s.extras.import_potentials = true;
  s.extras.import_charges = true;
  s.extras.import_file = "grid.dat";
  const auto lines = s.write();
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[1][16], 'y');
  EXPECT_EQ(lines[2], "grid.dat name of file that holds user-supplied data");
  Section back;
  ASSERT_EQ(back.read(lines[0] + "\n" + lines[1] + "\n" + lines[2] + "\n" + lines[3] + "\n"), ReadResult::ok);
  EXPECT_TRUE(back.extras.import_potentials);
  EXPECT_FALSE(back.extras.import_charges);
}

TEST(SegmentSection, InaccuracyLineOptions) {
  struct Case {
    const char* line;
    bool antisymmetric_plane;
    bool zero_total_disabled;
    double dielectric;
    double charge;
  };
  // A dielectric value of 0.2 is not accepted and becomes 0.001, while 0.05 and 0.02 are kept. The
  // total-charge condition is disabled either by the letter n or by a plane entry of -1 with no
  // letter.
  for (const Case& c : {Case{"1e-05               0.001     Q inacc", false, false, 0.001, 1e-5},
                        Case{"1e-07               0.2       Q inacc", false, false, 0.001, 1e-7},
                        Case{"1e-07               0.05      Q inacc", true, true, 0.05, 1e-7},
                        Case{"1.0           n     0.02", false, true, 0.02, 1.0},
                        Case{"0.999", false, false, 0.004, 0.999}}) {
    Section s;
    // Differs from the fallback 0.001, so the last case, which has no second number, shows that an
    // absent value leaves the setting alone.
    s.segment.dielectric_inaccuracy = 0.004;
    if (c.antisymmetric_plane) s.planes = {1, -1, 0, 0};
    ASSERT_EQ(s.read(std::string("0 1 0.5\n") + c.line + "\nend of segment information\n"), ReadResult::ok) << c.line;
    // The charge inaccuracy is kept as read (0.999 or more: a view-only run).
    EXPECT_DOUBLE_EQ(s.segment.charge_inaccuracy, c.charge) << c.line;
    EXPECT_EQ(s.segment.zero_total_charge_disabled, c.zero_total_disabled) << c.line;
    EXPECT_DOUBLE_EQ(s.segment.dielectric_inaccuracy, c.dielectric) << c.line;
  }
}

TEST(SegmentSection, FileEndingAfterTheFirstLineIsReported) {
  Section s;
  EXPECT_EQ(s.read("0     -1 0.5    final nmbr segs\n"), ReadResult::stopped);
  EXPECT_EQ(s.ui.warnings.at(0), "Premature end-of-file reading segment information.\nAre you using a 2D data file?");
}

// The single letter F sets both net_force and exclude_symmetry_related, and the writer must turn
// the pair back into F.
TEST(NetForceLine, LetterAndRangeRoundTrip) {
  SegmentSectionSettings extras;
  read_net_force_line(FileLine{"F 12 40  range of segments for calculating net force", 1}, extras);
  EXPECT_TRUE(extras.net_force);
  EXPECT_TRUE(extras.exclude_symmetry_related);
  EXPECT_EQ(extras.first_segment, 12u);
  EXPECT_EQ(extras.last_segment, 40u);
  std::string out;
  write_net_force_line(out, extras);
  EXPECT_EQ(out, "F 12 40  range of segments for calculating net force\n");
}

}  // namespace
}  // namespace tyx::builder3d
