// The space-charge option lines of tyx2d: what each form reads, the old
// step-range forms and their warnings, the density region and the refusals.
#include <gtest/gtest.h>

#include <fstream>

#include "run2d/space_charge_options_2d.hpp"
#include "tests/support/recording_ui.hpp"
#include "tests/support/scratch_dir.hpp"

namespace tyx::run2d {
namespace {

// Each test writes its option lines to a scratch file, opens that file as the input data channel,
// and passes a call description through read to the option reader. The results land in sc and out,
// messages in ui, and next shows where reading stopped. Members are initialised in declaration
// order, so ui has to stay above session, which is built from it.
struct Options {
  tyx::testing::ScratchDir dir;
  tyx::testing::RecordingUserInterface ui;
  Session session{ui};
  SpaceChargeState2d sc;
  SpaceChargeOptionsOut2d out;

  explicit Options(const std::string& text) {
    const std::string path = dir.file("options.dat");
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before it is opened for reading.
    std::ofstream(path) << text;
    session.units.open(channel::input_data, path, {fio::OpenStatus::old});
  }
  void read(const SpaceChargeOptionCall2d& c) { read_space_charge_options_2d(session, sc, c, out); }
  // The line the next reader gets.
  std::string next() {
    std::string line;
    session.units.read_record(channel::input_data, line);
    return line;
  }
};

TEST(SpaceChargeOptions2d, CellsWithADensityRegion) {
  Options o(
      "0.2        q      cell size, density\n"
      "0.0 1.5    r limits\n"
      "-2.0 3.0   z limits\n"
      "next\n");
  SpaceChargeOptionCall2d c;
  c.reflection = {0, 0};
  c.has_first_point = true;
  c.first_point = {0.33, -0.5};
  o.read(c);
  EXPECT_EQ(o.sc.mesh.spacing, 0.2);
  // Exact comparison: 3 x 0.2 in double arithmetic gives this value, and the literal 0.6 would not
  // match.
  EXPECT_EQ(o.sc.tubes.averaging_radius, 0.6000000000000001);
  EXPECT_EQ(o.sc.run.density_letter, 'r');
  // The first index is the coordinate, the second the lower or upper limit, so [1][0] is the first
  // number of the z line.
  EXPECT_EQ(o.sc.run.density_limits[1][0], -2.0);
  EXPECT_EQ(o.sc.run.density_limits[0][1], 1.5);
  // The first point is rounded down to whole cells: 0.33 / 0.2 = 1.65 gives 1, and -0.5 / 0.2 =
  // -2.5 gives -3.
  EXPECT_NEAR(o.sc.mesh.origin[0], 0.2 - 0.2e-6, 1e-15);
  EXPECT_NEAR(o.sc.mesh.origin[1], 0.6 - 0.2e-6, 1e-15);  // |-3 x 0.2|
  EXPECT_NEAR(o.sc.mesh.effective_radius, 0.5766 * 0.2, 1e-15);
  EXPECT_EQ(o.next(), "next");
  EXPECT_TRUE(o.ui.errors.empty());
}

TEST(SpaceChargeOptions2d, StochasticAveragingRadiusIsReadForCellsAndTubes) {
  for (bool tubes : {false, true}) {
    Options o("0.1\n0.45  averaging radius\nnext\n");
    SpaceChargeOptionCall2d c;
    c.tubes = tubes;
    c.stochastic = 1;
    o.read(c);
    EXPECT_EQ(o.sc.tubes.averaging_radius, 0.45);
    EXPECT_EQ(o.sc.tubes.density_averaging_radius, 0.45);
    EXPECT_EQ(o.out.ray_averaging_radius, 0.45);
    EXPECT_EQ(o.next(), "next");
  }
}

TEST(SpaceChargeOptions2d, TubeThicknessChanges) {
  struct Case {
    std::string text;
    int ranges, old_format, kind;
    std::vector<double> thickness;
    bool warned;
  };
  // Without the old format each range takes its thickness from a line of its own, and further
  // numbers there only cause a warning. In the old format one line holds three numbers per range
  // with the thickness third, so 1 2 0.05 3 4 0.3 yields 0.05 and 0.3. Kind 1 reads a factor and
  // leaves the list empty.
  const Case cases[] = {
      {"0.1\n0.05\nnext\n", 1, 0, 0, {0.05}, false},
      {"0.1\n0.05 2.0 3.0\nnext\n", 1, 0, 0, {0.05}, true},
      {"0.1\n0.05\n0.3\nnext\n", 2, 0, 0, {0.05, 0.3}, false},
      {"0.1\n1 2 0.05 3 4 0.3\nnext\n", 2, 1, 0, {0.05, 0.3}, true},
      {"0.1\n1.5  factor\nnext\n", 0, 0, 1, {}, false},
  };
  for (const Case& k : cases) {
    Options o(k.text);
    SpaceChargeOptionCall2d c;
    c.tubes = true;
    c.size_option = 1;
    c.size_kind = k.kind;
    c.range_count = k.ranges;
    c.old_step_range_format = k.old_format;
    o.read(c);
    EXPECT_EQ(o.sc.tubes.range_thickness, k.thickness) << k.text;
    EXPECT_EQ(!o.ui.pauses.empty(), k.warned) << k.text;
    if (k.kind == 1) {
      EXPECT_EQ(o.sc.tubes.thickness_factor, 1.5);
    }
    // Shows that exactly the lines belonging to the option were used up.
    EXPECT_EQ(o.next(), "next") << k.text;
  }
  // The loop checks only that a pause occurred; this run checks its wording.
  Options april("0.1\n0.05 2.0 3.0\n");
  SpaceChargeOptionCall2d c;
  c.tubes = true;
  c.size_option = 1;
  c.range_count = 1;
  april.read(c);
  EXPECT_NE(april.ui.pause_text().find("April 2004"), std::string::npos);
}

TEST(SpaceChargeOptions2d, Refusals) {
  struct Case {
    std::string text;
    bool tubes;
    std::array<int, 2> reflection;
    double reference_length;
    std::string message;
  };
  // In the third row the limits descend; in the fourth, reflection in the first coordinate rules
  // out the negative limit -1.0.
  const Case cases[] = {
      {"0.1\n", false, {-1, 0}, 1.0, "Cannot have negative voltage reflection in a"},
      {"0.1        q\n0.05\n", true, {0, 0}, 1.0, "Cannot output space-charge density information with"},
      {"0.1        q\n2.0 1.0\n", false, {0, 0}, 1.0, "are inconsistent -search for charge density in Help."},
      {"0.1        q\n-1.0 1.0\n", false, {1, 0}, 1.0, "are not in the minimum sector."},
      {"0.1\n1e-9\n", true, {0, 0}, 1.0, "Radius of ray space-charge tubes is too small,   1.00E-09"},
      {"x.1\n", false, {0, 0}, 1.0, "The following line in the input data file has a format error:"},
  };
  for (const Case& k : cases) {
    Options o(k.text);
    SpaceChargeOptionCall2d c;
    c.tubes = k.tubes;
    c.reflection = k.reflection;
    c.general_reference_length = k.reference_length;
    c.size_option = 1;
    c.range_count = 1;
    // The message is recorded before the exception leaves read, so it can still be examined
    // afterwards.
    EXPECT_THROW(o.read(c), RunAborted) << k.text;
    EXPECT_NE(o.ui.error_text().find(k.message), std::string::npos) << o.ui.error_text();
  }
}

TEST(SpaceChargeOptions2d, LaterTrialsReadTheFirstLineOnly) {
  Options o("0.3        q\n0.0 1.0\n");
  SpaceChargeOptionCall2d c;
  // The q and the stochastic switch would both call for further lines on a first trial; here the
  // limits line must stay unread.
  c.trial = 2;
  c.stochastic = 1;
  o.read(c);
  EXPECT_EQ(o.sc.mesh.spacing, 0.3);
  EXPECT_EQ(o.next(), "0.0 1.0");
}

}  // namespace
}  // namespace tyx::run2d
