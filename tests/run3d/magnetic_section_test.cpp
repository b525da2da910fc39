// The magnetic field section as a run reads it: the stored values of every
// kind of item with the moves of their ends, the checks and their messages,
// the user and grid items with their test line, the terminator line with
// its scale factors, the ray reflection-symmetries line and the quarters of
// the items.
#include <cmath>
#include <filesystem>
#include <sstream>

#include "common/constants.hpp"
#include "run_driver_harness.hpp"

namespace tyx::run3d_testing {
namespace {

const std::string terminator_line = "n      no more magnetic fields from menu\n";

class MagneticSection : public ::testing::Test {
 protected:
  // The plates file with `section` (items, terminator and what follows it)
  // in place of its magnetic section, and the printing letter given.
  std::string plates_with(const std::string& section, char printing_letter = 'p') {
    std::string text = plates;
    text.replace(text.find(terminator_line), terminator_line.size(), section);
    text[text.find("p      v  n/p/m/a")] = printing_letter;
    return text;
  }
  bool run(const std::string& section, char printing_letter = 'p') {
    return s.run_text("plates.dat", plates_with(section, printing_letter));
  }
  std::string ray_text() const { return file_text("plates.ray"); }
  bool in_ray_file(const std::string& text) const { return ray_text().find(text) != std::string::npos; }
  bool in_info_box(const std::string& text) const { return s.info_box.find(text) != std::string::npos; }

  const MagneticItems& items() const { return s.state->magnetic_items; }
  const MagneticScale& scale() const { return s.state->magnetic_scale; }
  Vec3 point(int k, int first) const {
    return {items().item_coords(first, k), items().item_coords(first + 1, k), items().item_coords(first + 2, k)};
  }

  WorkingDirectory dir;
  RunDriverSession s;
  std::string plates = fixture_text("plates.dat");
};

// n items of one hoop each, then the terminator and the reflection line.
std::string hoops(int n, const std::string& terminator = "n\n0 0 0 0 c\n") {
  std::string text;
  for (int k = 1; k <= n; ++k) text += "h  hoop " + std::to_string(k) + "\n1 10   current, radius\n0 0 0 0 0 1\n";
  return text + terminator;
}

TEST_F(MagneticSection, EveryKindKeepsItsValuesAndTheEndsAreMovedOntoTheirCircles) {
  const std::string section =
      "u  uniform magnetic field\n0.01    T\n0 0 0 0 0 1   direction\n"
      "h  circular current hoop\n100 20  current, radius\n1 2 3 1 2 10  centre, axis point\n"
      "s  solenoid, type 1\n5 10 12 8   current, radii, turns\n0 0 0 0 0 50\n"
      "c  coiled solenoid\n2 10 10 6\n100 0 0 0 100.15 0  ends\n0 0 0  centre\n"
      "l  straight length of current\n3\n0 0 0\n5 0 0   the coordinates may take two lines\n"
      "d  point dipole\n0.5\n0 0 0 0 0 1\n"
      "a  arc of current\n4 -50 10 0 0 0\n51 0 0 0 48 0\n"
      "e  solenoid type 2\n1 20 3 48 -10 10\n"
      "n\n0 0 0 0 n   reflections in no plane, not compounded\n";
  ASSERT_TRUE(run(section)) << s.error_text();
  const MagneticItems& m = items();
  ASSERT_EQ(m.item_count, 8);
  EXPECT_EQ(scale().magnetic_field_present, 'y');
  EXPECT_EQ(scale().ray_compounding, 'n');
  const std::vector<int> kinds{2, 3, 4, 12, 5, 6, 7, 13};
  for (int k = 1; k <= 8; ++k) EXPECT_EQ(m.item_kind(k), kinds[static_cast<std::size_t>(k - 1)]) << k;
  EXPECT_EQ(m.item_values(1, 1), 0.01);
  EXPECT_EQ(m.item_values(2, 2), 20.0);
  EXPECT_EQ(point(2, 4), (Vec3{1, 2, 10}));
  EXPECT_EQ(m.item_turns(3), 8);
  EXPECT_EQ(m.item_values(3, 3), 12.0);
  // The coiled solenoid's second end is moved to the distance of the first
  // from the centre (0.075 percent off: no warning).
  EXPECT_EQ(m.item_turns(4), 6);
  EXPECT_NEAR(point(4, 4).y, 100.0, 1e-12);
  EXPECT_TRUE(s.ui.pauses.empty());
  // Sizes and positions of exactly 0 are kept as 1e-15 once the items'
  // constants are prepared.
  EXPECT_EQ(point(5, 4), (Vec3{5, 1e-15, 1e-15}));
  // The arc's radius is its magnitude and both ends are moved onto the circle.
  EXPECT_EQ(m.item_values(2, 7), 50.0);
  EXPECT_NEAR(point(7, 1).x, 50.0, 1e-12);
  EXPECT_NEAR(point(7, 4).y, 50.0, 1e-12);
  for (int j = 1; j <= 6; ++j)
    EXPECT_EQ(m.item_values(j, 8), (std::vector<double>{1, 20, 3, 48, -10, 10})[static_cast<std::size_t>(j - 1)]);
  const std::vector<int> quarters{1, 1, 2, 2, 3, 3, 4, 4};
  for (int k = 1; k <= 8; ++k) EXPECT_EQ(scale().item_quarter(k), quarters[static_cast<std::size_t>(k - 1)]);
  EXPECT_EQ(s.state->magnetic_field.elements.item_count, 8);
}

TEST_F(MagneticSection, TerminatorAloneGivesAnEmptyList) {
  ASSERT_TRUE(run(terminator_line)) << s.error_text();
  EXPECT_EQ(items().item_count, 0);
  EXPECT_EQ(scale().magnetic_field_present, 'n');
  EXPECT_EQ(scale().ray_compounding, 'c');
}

// The errors of the section: the message in the error box, and (but for the
// wrong letter) in the information box and the ray output file.
TEST_F(MagneticSection, ChecksStopTheRunWithTheirMessages) {
  struct Case {
    std::string section;
    std::string message;
    bool in_info_box = true;
  };
  const std::string item3 = "Item number  3 in the list of magnetic fields\n";
  const std::string item1 = "Item number  1 in the list of magnetic fields\n";
  const std::string two_hoops = "h\n1 10\n0 0 0 0 0 1\nh\n1 10\n0 0 5 0 0 6\n";
  const std::vector<Case> cases{
      {two_hoops + "u\n0.01\n0 0 0 0.000005 0 0\n" + "n\n0 0 0 0\n",
       item3 + "is a uniform field, but the direction vector has zero length."},
      {"c\n1 5 5 4\n0 0 0 0 100 0\n0 0 0\n" + terminator_line,
       item1 + "is a coiled solenoid, but the centre of the circleis at one end of the solenoid."},
      {"c\n1 5 5 4\n100 0 0 -1 100 0\n0 0 0\n" + terminator_line,
       item1 + "is a coiled solenoid, but the angle of the arc is greater than 90 degrees."},
      {"a\n1 50 10 0 0 0\n53 0 0 0 50 0\n" + terminator_line,
       "Distances of ends of arc of current from centre of circle\n"
       "and more than 5 percent different from the stated radius."},
      {"a\n1 50 10 0 0 0\n50 0 0 " + std::to_string(50 * std::cos(178 * pi / 180)) + " " +
           std::to_string(50 * std::sin(178 * pi / 180)) + " 0\n" + terminator_line,
       "The enclosed angle of the arc of current\nis too near to 180 degrees."},
      {"U\n0.01\n0 0 0 0 0 1\n" + terminator_line,
       "An incorrect letter appears in the data file for the type of magnetic field.\n"
       "Has the wrong number of applied voltages been entered by manual editing?",
       false},
      // Items whose values would give no field: points that coincide, a
      // solenoid of one hoop, an arc of no length or no radius, too many parts.
      {two_hoops + "h\n1 10\n2 2 2 2 2 2\n" + terminator_line,
       item3 + "is a current hoop, but the point on its axis is at its centre."},
      {"s\n1 10 10 5\n0 0 7 0 0 7.000001\n" + terminator_line,
       item1 + "is a solenoid, but its two ends are at one point."},
      {"s\n1 10 10 1\n0 0 0 0 0 10\n" + terminator_line,
       item1 + "is a solenoid of type 1, but it has fewer than 2 turns."},
      {"s\n1 10 10 2000000\n0 0 0 0 0 10\n" + terminator_line,
       item1 + "is a solenoid of type 1 of more than 1000000 turns."},
      {"l\n1\n1 1 1 1 1 1\n" + terminator_line,
       item1 + "is a straight length of current, but its two ends are at one point."},
      {"d\n1\n1 1 1 1 1 1\n" + terminator_line,
       item1 + "is a point magnetic dipole, but the other point on its axis\nis at the dipole."},
      {"a\n1 0 10 0 0 0\n0 0 0 0 0 0\n" + terminator_line,
       "Distances of ends of arc of current from centre of circle\n"
       "and more than 5 percent different from the stated radius."},
      {"a\n1 50 10 0 0 0\n50 0 0 51 0 0\n" + terminator_line,
       item1 + "is an arc of current, but its two ends are at one point of the circle."},
      {"c\n1 5 5 4\n100 0 0 101 0 0\n0 0 0\n" + terminator_line,
       item1 + "is a coiled solenoid, but its two ends lie in the same direction\nfrom the centre of the circle."},
      {"e\n1 20 1000 2000000 0 10\n" + terminator_line,
       item1 + "is a solenoid of type 2 of more than 1000000 straight pieces."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.section);
    EXPECT_FALSE(run(c.section));
    EXPECT_EQ(s.error_text(), c.message);
    const std::string first_line = c.message.substr(0, c.message.find('\n'));
    EXPECT_EQ(in_info_box(first_line), c.in_info_box);
    EXPECT_TRUE(in_ray_file(c.message));
  }
}

TEST_F(MagneticSection, UniformFieldOfTwoPointsJustApartIsAccepted) {
  ASSERT_TRUE(run("u\n0.01\n0 0 0 0.00002 0 0\nn\n0 0 0 0\n")) << s.error_text();
  EXPECT_EQ(items().item_count, 1);
}

TEST_F(MagneticSection, CoiledSolenoidEndsAtDifferentDistancesAreWarnedOfAndAdjusted) {
  ASSERT_TRUE(run("c\n2 10 10 6\n100 0 0 0 100.3 0\n0 0 0\nn\n0 0 0 0\n")) << s.error_text();
  ASSERT_EQ(s.ui.pauses.size(), 1u);
  EXPECT_EQ(s.ui.pause_text(),
            "Item number  1 in the list of magnetic fields\n"
            "is a coiled solenoid, but the distances of the two ends\n"
            "from the centre of the circle differ by more than 0.1percent,\n"
            "so the distance to the second end has been adjusted.");
  EXPECT_NEAR(point(1, 4).y, 100.0, 1e-12);
  // A right angle is accepted.
  ASSERT_TRUE(run("c\n2 10 10 6\n100 0 0 0 100 0\n0 0 0\nn\n0 0 0 0\n")) << s.error_text();
}

TEST_F(MagneticSection, SolenoidSpacingWarningAppearsAtPrintingLevelAOnly) {
  const std::string section = "s\n1 50 50 10\n0 0 0 0 0 100\nn\n0 0 0 0\n";
  ASSERT_TRUE(run(section, 'a')) << s.error_text();
  EXPECT_TRUE(in_info_box("Warning -ratio of solenoid spacing to radius is high  0.20"));
  EXPECT_TRUE(in_ray_file("Warning -ratio of solenoid spacing to radius is high  0.20"));
  ASSERT_TRUE(run(section, 'm')) << s.error_text();
  EXPECT_FALSE(in_info_box("Warning -ratio"));
}

// Items 1 to 500 are read; the notice follows the 500th, and the terminator
// and reflection lines are still read; a 501st item is refused.
TEST_F(MagneticSection, FiveHundredItemsFillTheList) {
  ASSERT_TRUE(run(hoops(500, "n s\n2.0\n0 0 0 0 c\n"))) << s.error_text();
  EXPECT_EQ(items().item_count, 500);
  EXPECT_EQ(scale().total_scaling, 1);
  EXPECT_TRUE(in_info_box("No more selections from magnetic field menu allowed"));
  EXPECT_TRUE(in_ray_file("No more selections from magnetic field menu allowed"));
  EXPECT_EQ(scale().item_quarter(500), 4);
  EXPECT_FALSE(run(hoops(501)));
  EXPECT_EQ(s.error_text(),
            "No more selections from magnetic field menu allowed:\n"
            "the list of magnetic fields holds at most 500 items.");
}

// Quarter q of the items in list order; the items left over take 5, which
// is not scaled in the quarter mode; fewer than four items are quarters 1..n.
TEST_F(MagneticSection, ItemsAreNumberedIntoQuarters) {
  const std::vector<std::pair<int, std::vector<int>>> cases{
      {3, {1, 2, 3}},
      {5, {1, 2, 3, 4, 5}},
      {6, {1, 2, 3, 4, 5, 5}},
      {7, {1, 2, 3, 4, 5, 5, 5}},
      {8, {1, 1, 2, 2, 3, 3, 4, 4}},
      {9, {1, 1, 2, 2, 3, 3, 4, 4, 5}},
      {11, {1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 5}},
  };
  for (const auto& [n, quarters] : cases) {
    ASSERT_TRUE(run(hoops(n, "n c\n1 2 3 4\n0 0 0 0\n"))) << s.error_text();
    for (int k = 1; k <= n; ++k) EXPECT_EQ(scale().item_quarter(k), quarters[static_cast<std::size_t>(k - 1)]) << n;
    EXPECT_EQ(scale().item_quarter(n + 1), 0);
  }
}

// Quarter scaling: each quarter takes its factor, the left-over items none.
TEST_F(MagneticSection, QuarterFactorsScaleTheirItems) {
  // Nine hoops on one axis, far apart, each 1 A; the field at the centre of
  // hoop k is nearly that hoop's own.
  std::string section;
  for (int k = 1; k <= 9; ++k) {
    section += "h\n1 1\n0 0 " + std::to_string(1000 * k) + " 0 0 " + std::to_string(1000 * k + 1) + "\n";
  }
  ASSERT_TRUE(run(section + "n c\n2 3 4 5\n0 0 0 0\n")) << s.error_text();
  Run3DState& state = *s.state;
  MagneticContext ctx = state.magnetic_context(s.session);
  const double own = 4e-07 * 0.785398 * 2.0 / 1e-3;
  const std::vector<double> factors{2, 2, 3, 3, 4, 4, 5, 5, 1};
  for (int k = 1; k <= 9; ++k) {
    const Vec3 B = BFIELD(ctx, {0, 0, 1000.0 * k});
    EXPECT_NEAR(B.z, factors[static_cast<std::size_t>(k - 1)] * own, 1e-6 * own) << k;
  }
}

TEST_F(MagneticSection, TerminatorChoosesTheScaling) {
  // "n" with blanks: no factor line, nothing scaled.
  ASSERT_TRUE(run(hoops(1, "n   \n0 0 0 0 c\n"))) << s.error_text();
  EXPECT_EQ(scale().total_scaling + scale().quarter_scaling, 0);
  EXPECT_EQ(scale().scale_factor, (std::array<double, 5>{1, 1, 1, 1, 1}));
  // "n s" without items: the next line is passed over and no reflection
  // line is read.
  ASSERT_TRUE(run("n s\nnot a number\n")) << s.error_text();
  EXPECT_EQ(scale().total_scaling, 0);
  // "n c" without items: four factors, and still no reflection line.
  ASSERT_TRUE(run("n c\n1 2 3 4\n")) << s.error_text();
  EXPECT_EQ(scale().quarter_scaling, 1);
  EXPECT_EQ(scale().scale_factor[3], 4.0);
  // A comment word in column 3 is read as the mode letter.
  ASSERT_TRUE(run(hoops(1, "n scaled by\n3\n0 0 0 0\n"))) << s.error_text();
  EXPECT_EQ(scale().total_scaling, 1);
}

TEST_F(MagneticSection, TotalScaleFactorStandsAfterTheLastVoltage) {
  std::string text = plates_with(hoops(1, "n s\n1.5\n0 0 0 0\n"), 'n');
  text = with_line(text, 6, "3     number of different voltages (time-independent)");
  text = with_lines_inserted(text, line_number(text, "0.0000000E+00") + 1, {"50                  third"});
  ASSERT_TRUE(s.run_text("plates.dat", text)) << s.error_text();
  const AppliedVoltages& a = s.state->voltages;
  EXPECT_EQ(a.voltage_line_count, 3);
  EXPECT_EQ(a.voltage(4), 1.5);
  EXPECT_EQ(scale().scale_factor_slot(4), 1);
  EXPECT_EQ(scale().scale_factor[0], 1.5);
  EXPECT_EQ(scale().scale_factor[4], 1.5);
  EXPECT_FALSE(in_info_box("Total magnetic field has been scaled by"));
}

TEST_F(MagneticSection, ScaleFactorReportsAndNumbersOnlyWithoutHeaders) {
  ASSERT_TRUE(run(hoops(1, "n s\n1.5\n0 0 0 0\n"))) << s.error_text();
  EXPECT_TRUE(in_info_box("\nTotal magnetic field has been scaled by   1.500E+00\n\n"));
  EXPECT_TRUE(in_ray_file("\nTotal magnetic field has been scaled by   1.500E+00\n\n"));

  std::string text = plates_with(hoops(1, "n c\n1 2 3 4\n0 0 0 0\n"));
  text = "nh" + text.substr(2);
  ASSERT_TRUE(s.run_text("plates.dat", text)) << s.error_text();
  EXPECT_TRUE(
      in_info_box("\nThe 4 components (quarters) of the magnetic field have been scaled by \n"
                  "  1.000E+00  2.000E+00  3.000E+00  4.000E+00\n\n"));
  EXPECT_TRUE(in_ray_file("\n  1.000E+00  2.000E+00  3.000E+00  4.000E+00\n\n"));
  EXPECT_FALSE(in_ray_file("The 4 components"));
  const int V = s.state->voltages.voltage_line_count;
  for (int j = 1; j <= 4; ++j) {
    EXPECT_EQ(scale().scale_factor_slot(V + j), j);
    EXPECT_EQ(s.state->voltages.voltage(V + j), j);
  }
}

TEST_F(MagneticSection, RayReflectionsMustBeZeroOrOneAndNoMoreSymmetricThanTheElectrodes) {
  ASSERT_TRUE(run(hoops(1, "n\n\n"))) << s.error_text();
  EXPECT_EQ(s.state->ray_limits.ray_reflection, (std::array<int, 4>{0, 0, 0, 0}));
  EXPECT_EQ(scale().ray_compounding, 'c');

  EXPECT_FALSE(run(hoops(1, "n\n0 2 0 0 c   reflections\n")));
  EXPECT_EQ(s.error_text(),
            "Incorrect reflection numbers for rays in a\nmagnetic field -must be 0 or 1\n"
            "Search for \"rays, reflections...\" in the Help menu.\nLast data line is:\n0 2 0 0 c   reflections");
  EXPECT_TRUE(in_info_box("magnetic field -must be 0 or 1"));
  EXPECT_FALSE(in_info_box("Last data line"));

  const std::string r2 =
      "Rays reflections in a magnetic field cannot be more\nsymmetric than electrodes.\n"
      "Search for \"rays, reflections...\" in the Help menu.";
  EXPECT_FALSE(run(hoops(1, "n\n1 0 0 0 n\n")));
  EXPECT_EQ(s.error_text(), r2);
  EXPECT_TRUE(in_ray_file(r2));

  // With the electrodes symmetric in x = 0 (the plates' halves in x >= 0)
  // the same line is accepted.
  std::string text = plates_with(hoops(1, "n\n1 0 0 0 n\n"));
  text = with_line(text, 5, "1 0 0 0   voltage reflection symmetries in x,y,z,x=y planes");
  for (int k = 0; k < 2; ++k)
    text = with_line(text, line_number(text, "-10 -10"), "0 -10      x,y of 1st end of diagonal");
  ASSERT_TRUE(s.run_text("plates.dat", text)) << s.error_text();
  EXPECT_EQ(s.state->ray_limits.ray_reflection, (std::array<int, 4>{1, 0, 0, 0}));
  EXPECT_EQ(scale().ray_compounding, 'n');
}

TEST_F(MagneticSection, ReflectionLineInTheWrongFormIsAskedAbout) {
  EXPECT_FALSE(run(hoops(1, "n\nn n n  the field output's line\n")));
  EXPECT_EQ(s.error_text(),
            "The following line in the input data file has a format error:\nn n n  the field output's line\n"
            "If there is a magnetic field, have you forgotten to add\nthe line that gives the reflection symmetries?");
  EXPECT_FALSE(in_info_box("format error"));
}

TEST_F(MagneticSection, FileEndingInsideTheSectionIsAFormatError) {
  std::string text = plates_with("h\n1 10\n0 0 0 0 0 1\n");
  text = text.substr(0, text.find("n n n"));
  ASSERT_FALSE(s.run_text("plates.dat", text));
  EXPECT_EQ(trimmed(s.ui.errors.front()(1)), "The following line in the input data file has a format error:");
  EXPECT_EQ(trimmed(s.ui.errors.front()(3)), "The input data file ends after this line, but more lines were expected.");
}

// The test line of user and grid items: a length below 1e-6 of the general
// reference length becomes 1e-3 of it, a tolerance below 1e-8 becomes 0.01,
// one of 1 or more switches the test off (10) with a notice.
TEST_F(MagneticSection, TestLineOfTheUserFieldTakesItsDefaults) {
  make_file("field.grd", "2 2 2\n0 0 0 1\n");
  struct Case {
    std::string line;
    double length;  // 0: the default
    double tolerance;
    bool notice;
  };
  for (const Case& c :
       {Case{"0 0", 0.0, 0.01, false}, Case{"0.5 1", 0.5, 10.0, true}, Case{"0.5 0.999", 0.5, 0.999, false}}) {
    SCOPED_TRACE(c.line);
    ASSERT_TRUE(run("g  grid\nfield.grd    comment\n" + c.line + "\nn\n0 0 0 0\n")) << s.error_text();
    const double reference = s.state->values.general_reference_length;
    EXPECT_EQ(items().differentiation_length, c.length == 0.0 ? 0.001 * reference : c.length);
    EXPECT_EQ(items().field_test_tolerance, c.tolerance);
    EXPECT_EQ(in_info_box("User-supplied magnetic field routine will not be tested for zero divergence\n"
                          "and curl, when called in first part of program, for outputting potentials\n"
                          "or fields along a line or in a grid"),
              c.notice);
  }
}

TEST_F(MagneticSection, GridItemsNameTheirFileAndChooseTheIgnoreOption) {
  make_file("field.grd", "2 2 2\n0 0 0 1\n");
  struct Case {
    std::string header;
    int kind;
    int ignore;
  };
  for (const Case& c : {Case{"g   3D complete", 8, 0}, Case{"gi  ignore", 8, 1}, Case{"x   2D complete", 10, 0},
                        Case{"xi  ignore", 10, 1}, Case{"i   3D incomplete", 9, 1}, Case{"y   2D incomplete", 11, 1},
                        Case{"ix  i ignores always", 9, 1}}) {
    SCOPED_TRACE(c.header);
    ASSERT_TRUE(run(c.header + "\nfield.grd   =name of data file\n0.5 0.02\nn\n0 0 0 0\n", 'a')) << s.error_text();
    EXPECT_EQ(items().item_kind(1), c.kind);
    const MagneticGridData& g = s.state->magnetic_field.grid;
    EXPECT_EQ(g.grid_ignore_missing, c.ignore);
    EXPECT_EQ(g.grid_file_name, "field.grd");
    EXPECT_EQ(g.grid_reread, 1);
    EXPECT_EQ(g.print_level, 2);
    for (int j = 1; j <= 6; ++j) {
      EXPECT_EQ(items().item_values(j, 1), 1.0);
      EXPECT_EQ(items().item_coords(j, 1), 1.0);
    }
    EXPECT_TRUE(s.session.units.is_open(channel::magnetic_grid));
  }
}

TEST_F(MagneticSection, SecondGridItemIsRefused) {
  make_file("a.grd", "2 2 2\n0 0 0 1\n");
  make_file("b.grd", "2 2 2\n0 0 0 1\n");
  EXPECT_FALSE(run("g\na.grd\n0 0\nh\n1 10\n0 0 0 0 0 1\nx\nb.grd\n0 0\nn\n0 0 0 0\n"));
  EXPECT_EQ(s.error_text(),
            "Item number  3 in the list of magnetic fields\n"
            "is a second grid of magnetic field values, but the magnetic field\n"
            "of a run can be taken from one grid file only.");
}

TEST_F(MagneticSection, MissingGridFileStopsTheRunInTheErrorBoxOnly) {
  EXPECT_FALSE(run("y\nnone.grd  comment\n0 0\nn\n0 0 0 0\n"));
  EXPECT_EQ(s.error_text(),
            "The program calls the file named\nnone.grd\nbut this does not exist or is in use by another program\n"
            "or has been corrupted.\nIf it exists the usual solution is to delete it.");
  EXPECT_FALSE(in_info_box("The program calls the file named"));
  EXPECT_FALSE(std::filesystem::exists("none.grd"));
}

// A user-supplied field: the user library is loaded, twelve parameters
// kept. Until the plug-in glue can call the user routine, evaluating it
// stops the run with the user routine's error.
TEST_F(MagneticSection, UserFieldItemLoadsTheLibraryAndStopsWhileNoRoutineCanBeCalled) {
  const std::string section = "o  user-supplied field\n1 2 3 4 5 6\n7 8 9 10 11 12\n0.1 0.01\nn\n0 0 0 0\n";
  ASSERT_TRUE(run(section)) << s.error_text();
  EXPECT_EQ(s.test_services->loadlib_calls, 1);
  EXPECT_EQ(items().item_kind(1), 1);
  EXPECT_EQ(items().item_values(6, 1), 6.0);
  EXPECT_EQ(items().item_coords(6, 1), 12.0);
  EXPECT_EQ(items().differentiation_length, 0.1);
  EXPECT_EQ(items().field_test_tolerance, 0.01);

  std::string text = plates_with(section);
  text.replace(text.find("n n n"), 5, "n n y    magnetic field\n0 0 1\n0 0 2\n2\nn n n");
  EXPECT_FALSE(s.run_text("plates.dat", text));
  EXPECT_EQ(s.error_text(), "Stopped because of an error\nin User-supplied magnetic field routine");
}

// The user field goes through the glue's routine that the run driver puts
// in place: a routine giving B = (x, 0, 0) fails the divergence test.
TEST_F(MagneticSection, UserFieldFailingTheDivergenceTestStopsTheRun) {
  s.state->magnetic_field.services.USERBC = [](UserRoutineBlock& b) { b.out = {b.position.x, 0.0, 0.0}; };
  std::string text = plates_with("o\n0 0 0 0 0 0\n0 0 0 0 0 0\n0.01 0.001\nn\n0 0 0 0\n");
  text.replace(text.find("n n n"), 5, "n n y    magnetic field\n2 0 0\n3 0 0\n2\nn n n");
  EXPECT_FALSE(s.run_text("plates.dat", text));
  EXPECT_EQ(s.error_text(),
            "div/b or curl/b greater than  1.00E-03\n"
            "at x,y,z=  2.0000E+00  0.0000E+00  0.0000E+00\n"
            "Is this outside the region in which the field is defined?\n"
            "magnetic field =   2.0000E+00  0.0000E+00  0.0000E+00\n"
            "curl =             0.0000E+00  0.0000E+00  0.0000E+00\n"
            "divergence =       1.0000E+00");
  EXPECT_TRUE(in_ray_file("div/b or curl/b greater than  1.00E-03"));
}

// The vector potential of user and grid fields cannot be given.
TEST_F(MagneticSection, VectorPotentialIsRefusedForUserAndGridFields) {
  s.state->magnetic_field.services.USERBC = [](UserRoutineBlock& b) { b.out = {0.0, 0.0, 1.0}; };
  std::string text = plates_with("o\n0 0 0 0 0 0\n0 0 0 0 0 0\n0.01 1\nn\n0 0 0 0\n");
  text.replace(text.find("n n n"), 5, "n n Y    vector potential\n2 0 0\n3 0 0\n2\nn n n");
  EXPECT_FALSE(s.run_text("plates.dat", text));
  EXPECT_EQ(s.error_text(), "Cannot use magnetic vector option with user-supplied fields.");
}

// One hoop and a line along its axis: Bz is the loop formula
// mu0 I a^2 / (2 (a^2 + z^2)^1.5), with the field output's 5 digits.
TEST_F(MagneticSection, HoopFieldAlongItsAxisIsTheLoopFormula) {
  std::string text = plates_with("h  hoop\n1000 25  current, radius\n0 0 0 0 0 1\nn\n0 0 0 0\n");
  text.replace(text.find("n n n"), 5, "n n y    magnetic field along the axis\n0 0 -50\n0 0 50\n11\nn n n");
  ASSERT_TRUE(s.run_text("plates.dat", text)) << s.error_text();
  const std::vector<std::string> ray = lines_of(ray_text());
  int h = -1;
  for (std::size_t i = 0; i < ray.size(); ++i)
    if (ray[i].rfind("Magnetic field (teslas) at   11 equally spaced points between", 0) == 0) h = static_cast<int>(i);
  ASSERT_GE(h, 0);
  for (int j = 0; j < 11; ++j) {
    std::istringstream in(ray[static_cast<std::size_t>(h + 4 + j)]);
    double x, y, z, bx, by, bz;
    ASSERT_TRUE(in >> x >> y >> z >> bx >> by >> bz);
    const double a = 0.025, zm = z * 1e-3;
    const double expected = 4e-7 * pi * 1000 * a * a / (2 * std::pow(a * a + zm * zm, 1.5));
    EXPECT_NEAR(bz, expected, 5e-5 * expected) << z;
    EXPECT_EQ(bx, 0.0);
    EXPECT_EQ(by, 0.0);
  }
  EXPECT_FALSE(in_info_box("not yet evaluated"));
}

}  // namespace
}  // namespace tyx::run3d_testing
