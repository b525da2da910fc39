// The electrode section of the input data file: every entry type and option
// read and written again byte for byte, the values the entries give, and
// the lines the builder cannot interpret.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "builder3d/electrode_list.hpp"
#include "builder3d/electrode_writers.hpp"
#include "electrode_test_support.hpp"

namespace tyx::builder3d {
namespace {

using electrode_tests::BuilderOnFile;
using electrode_tests::data_file;
using electrode_tests::entries_fixture;
using tyx::testing::file_text;

// The tests compare with EXPECT_EQ, so a value that was folded must be the very double that these
// expressions give, not just a close one.
constexpr double pi = std::numbers::pi;

// ---- round trips ----------------------------------------------------------

class EntryRoundTrip : public BuilderOnFile, public ::testing::WithParamInterface<const char*> {};

// Checks two copies of the file: backup.tmp, present once the file is open, and the scratch file
// written from the records. Closing unchanged data returns 0 and asks the user nothing.
TEST_P(EntryRoundTrip, OpenedFileIsWrittenBackByteForByte) {
  const std::string original = data_file(entries_fixture(GetParam()));
  ASSERT_EQ(open_text(original), 1);
  // The streamed text is evaluated only when the check fails, so front() is not called on an empty
  // vector.
  EXPECT_TRUE(ui.warnings.empty()) << ui.warnings.front();
  EXPECT_EQ(file_text("backup.tmp"), original);
  EXPECT_EQ(scratch(), original);
  EXPECT_FALSE(builder.partial_read);
  EXPECT_EQ(HOST_FC(builder, settings), 0);
  EXPECT_TRUE(ui.questions.empty());
}

// Each fixture file becomes a test of its own, so a failure names the kind of entry that did not
// survive the round trip.
INSTANTIATE_TEST_SUITE_P(EveryTypeAndOption, EntryRoundTrip,
                         ::testing::Values("cylinders.entries", "cylinder_options.entries", "discs.entries",
                                           "cones.entries", "spheres.entries", "flat_polygons.entries",
                                           "curved_polygons.entries", "users.entries", "interfaces.entries",
                                           "neumann.entries"));

// Entries of different types follow each other here, so a reader that takes one line too many or
// too few spoils the next entry. The Neumann fixture is not in the list: the word "neumann" in a
// section changes how its interface entries are read.
TEST_F(BuilderOnFile, FileOfEveryFixtureAtOnceRoundTrips) {
  std::string entries;
  for (const char* name : {"cylinders.entries", "cylinder_options.entries", "discs.entries", "cones.entries",
                           "spheres.entries", "flat_polygons.entries", "curved_polygons.entries", "users.entries",
                           "interfaces.entries"}) {
    entries += entries_fixture(name);
  }
  const std::string original = data_file(entries);
  ASSERT_EQ(open_text(original), 1);
  EXPECT_EQ(builder.electrodes.count, 44);
  EXPECT_EQ(scratch(), original);
}

// The worked example of the file layout: a stretched and clipped cylinder
// with a voltage gradient along z.
const char* const cylinder_example[] = {
    "cylindrical electrode        outer tube",
    "5 0 0 0  radius, centre of 1st end",
    "0 0 100  centre of 2nd end",
    "  1  2  numbers of 2 applied voltages (can be same)",
    "3 0 100  dir of voltage gradient,  x or y or z's of application points",
    "-20   8    x total nr of subdivs and 0,   or subdivs along and around axis",
    "1.5    stretching factor -triggered by the 'x' in 12th space in previous line",
    "0 0 0    x,y,z of 1st end of vector that defines direction of stretch",
    "0 0 1    x,y,z of 2nd end of vector that defines direction of stretch",
    "0 0 50    x,y,z of mid-point about which stretching occurs",
    "1    number of clipping planes  -triggered by '-' on previous line",
    "min    0 1 0 0    ie remove if 0*x + 1*y + 0*z < 0",
    "colour    1",
};

// The flags decide which optional lines appear. Different voltage numbers bring the gradient line,
// stretch_on the 'x' and four more lines, and clip_on the minus sign, the count and the planes. So
// subdiv1 = 20 is written as -20, while the record itself keeps the positive number.
TEST(CylinderExample, RecordOfTheExampleIsWrittenAsItsThirteenLines) {
  Electrode e = new_electrode_record();
  e.type_word = "cyl";
  e.comment = "outer tube";
  e.radius1 = 5;
  e.point2 = {0, 0, 100};
  e.volt1 = 1;
  e.volt2 = 2;
  e.gradient_dir = 3;
  e.apply2 = 100;
  e.subdiv1 = 20;
  e.subdiv2 = 8;
  e.stretch_on = 1;
  e.stretch_factor = 1.5;
  e.stretch_to = {0, 0, 1};
  e.stretch_mid = {0, 0, 50};
  e.clip_on = 1;
  e.clip_count = 1;
  e.clip_planes[0] = {0, 1, 0, 0};
  e.clip_kind[0] = {1, 0};
  e.colour = 1;
  RecordingBuilderUi ui;
  const EntryLines lines = electrode_entry_lines(e, ui);
  ASSERT_EQ(lines.size(), 13u);
  // Written lines can end in blanks, so these are trimmed before they are compared with the
  // example.
  for (std::size_t k = 0; k < lines.size(); ++k) EXPECT_EQ(trim_right(lines[k]), cylinder_example[k]) << k;
  // Index 11 is column 12, the one place where the stretch mark counts.
  EXPECT_EQ(lines[5][11], 'x');
}

// The reverse of the test above: the same thirteen lines must give the same record. The minus sign
// of -20 turns into clip_on and subdiv1 is stored as 20. Flags that no line states, such as
// at_ends, are worked out from the geometry.
TEST_F(BuilderOnFile, ThirteenLineExampleReadsAsItsRecord) {
  std::string entries;
  for (const char* line : cylinder_example) entries += std::string(line) + "\n";
  ASSERT_EQ(open_text(data_file(entries, 'v', 0)), 1);
  EXPECT_TRUE(ui.warnings.empty());
  ASSERT_EQ(builder.electrodes.count, 1);
  const Electrode& e = electrode(0);
  EXPECT_EQ(e.type_word, "cyl");
  EXPECT_EQ(e.comment, "outer tube");
  EXPECT_EQ(e.radius1, 5);
  EXPECT_EQ(e.point2, (Point{0, 0, 100}));
  EXPECT_EQ(e.is_conductor, 1);
  EXPECT_EQ(e.gradient_on, 1);
  EXPECT_EQ(e.gradient_dir, 3);
  EXPECT_EQ(e.dir_z, 1);
  EXPECT_EQ(e.at_ends, 1);  // 0 and 100 are the two ends of the tube
  EXPECT_EQ(e.specific_on, 0);
  EXPECT_EQ(e.subdiv1, 20);
  EXPECT_EQ(e.subdiv2, 8);
  EXPECT_EQ(e.stretch_on, 1);
  EXPECT_EQ(e.stretch_factor, 1.5);
  EXPECT_EQ(e.stretch_mid, (Point{0, 0, 50}));
  EXPECT_EQ(e.clip_on, 1);
  EXPECT_EQ(e.clip_count, 1);
  EXPECT_EQ(e.clip_planes[0], (std::array<double, 4>{0, 1, 0, 0}));
  EXPECT_EQ(e.clip_kind[0], (std::array<int, 2>{1, 0}));
  EXPECT_EQ(e.colour, 1);
  // The list editor shows the same thirteen lines.
  EXPECT_EQ(builder.electrodes.text_form.row_count, 13);
  EXPECT_EQ(trim_right(builder.electrodes.text_form.rows[5]), cylinder_example[5]);
}

// ---- what the entries give --------------------------------------------------

TEST_F(BuilderOnFile, TypeLinesGiveTypeWordFormAndComment) {
  // The three fixtures are joined in this order, so the cylinders take indices 0 to 4, the cones 5
  // to 10, and the discs start at 11. The table below relies on that order.
  ASSERT_EQ(open_text(data_file(entries_fixture("cylinders.entries") + entries_fixture("cones.entries") +
                                entries_fixture("discs.entries"))),
            1);
  struct Expected {
    int index;
    const char* word;
    int solid, hollow, even;
    const char* comment;
  };
  for (const Expected& x : {Expected{0, "cyl", 0, 0, 1, "tube one"}, Expected{1, "cyl", 1, 0, 1, "solid rod"},
                            Expected{2, "cyl", 0, 1, 1, "inner bore"}, Expected{3, "cyl", 0, 0, 1, "a"},
                            Expected{4, "cyl", 0, 0, 1, " "}, Expected{5, "con", 0, 0, 1, "taper"},
                            Expected{6, "con", 0, 0, 0, "nozzle"}, Expected{7, "con", 1, 0, 1, "solid plug"},
                            Expected{8, "con", 0, 1, 1, "hollow plug"}, Expected{9, "con", 1, 0, 0, "solid nozzle"},
                            Expected{10, "con", 0, 1, 0, "hollow nozzle"}, Expected{11, "dis", 0, 0, 1, "flat plate"},
                            Expected{12, "dis", 0, 0, 0, "aperture"}}) {
    const Electrode& e = electrode(x.index);
    EXPECT_EQ(e.type_word, x.word) << x.index;
    EXPECT_EQ(e.solid, x.solid) << x.index;
    EXPECT_EQ(e.hollow, x.hollow) << x.index;
    // The expected value is derived from the table: neither is 1 only when the electrode is
    // neither solid nor hollow.
    EXPECT_EQ(e.neither, x.solid == 0 && x.hollow == 0 ? 1 : 0) << x.index;
    EXPECT_EQ(e.even_division, x.even) << x.index;
    EXPECT_EQ(e.comment, x.comment) << x.index;
  }
  // A gradient along x on a cylinder of radius 3 about the z axis, applied
  // at x = -3 and 3: at the ends. Along y from -1.5 to 1.5: specific values.
  EXPECT_EQ(electrode(3).gradient_dir, 1);
  EXPECT_EQ(electrode(3).at_ends, 1);
  EXPECT_EQ(electrode(4).gradient_dir, 2);
  EXPECT_EQ(electrode(4).at_ends, 0);
  EXPECT_EQ(electrode(4).specific_on, 1);
}

// Covers a sphere without an offset, one with an offset, and one that has offset, stretching and
// clipping together. The small negative offset shows that sign and exponent are read. The last has
// six planes, the most an entry may have, with a "min" at index 4 and a "max" at index 5.
TEST_F(BuilderOnFile, SpheresCarryTheirOffsetAndOptions) {
  ASSERT_EQ(open_text(data_file(entries_fixture("spheres.entries"))), 1);
  EXPECT_EQ(electrode(0).off_centre, 0);
  EXPECT_EQ(electrode(0).offset, 0.0);
  EXPECT_EQ(electrode(3).off_centre, 1);
  EXPECT_EQ(electrode(3).offset_on, 1);
  EXPECT_EQ(electrode(3).offset, 0.5);
  const Electrode& both = electrode(4);
  EXPECT_EQ(both.offset, -1.25e-05);
  EXPECT_EQ(both.subdiv1, 100);
  EXPECT_EQ(both.stretch_on, 1);
  EXPECT_EQ(both.clip_count, 6);
  EXPECT_EQ(both.clip_planes[5], (std::array<double, 4>{0, 0, 1, 8.9}));
  EXPECT_EQ(both.clip_kind[4], (std::array<int, 2>{1, 0}));
  EXPECT_EQ(both.clip_kind[5], (std::array<int, 2>{0, 1}));
}

// The test changes nothing but the offset between the two calls, so the value alone selects the
// form: zero gives the four-number line, 0.5 the five-number line with its longer caption. The
// flags off_centre and offset_on are not touched.
TEST(SphereLine, OffsetDistanceDecidesBetweenFourAndFiveNumbers) {
  Electrode e = new_electrode_record();
  e.type_word = "sph";
  e.radius1 = 10;
  e.volt1 = e.volt2 = 1;
  e.subdiv1 = 64;
  RecordingBuilderUi ui;
  EXPECT_EQ(electrode_entry_lines(e, ui)[1], "10 0 0 0    radius, centre of sphere ");
  e.offset = 0.5;
  EXPECT_EQ(electrode_entry_lines(e, ui)[1], "10 0 0 0      0.5  radius, centre of sphere, off-set distance");
}

// Names 0 and 1 are the two variables, whose ranges are in u_limits and v_limits. Names 2 to 5 are
// parameters, with their values under the same index in param_values. Values near a multiple or
// fraction of pi are stored as the exact one, while 4 and 0.001 stay as read.
TEST_F(BuilderOnFile, UsersEquationValuesFoldOntoPi) {
  ASSERT_EQ(open_text(data_file(entries_fixture("users.entries"))), 1);
  const Electrode& paraboloid = electrode(0);
  EXPECT_EQ(paraboloid.names[0], "r");
  EXPECT_EQ(paraboloid.names[1], "theta");
  EXPECT_EQ(paraboloid.v_limits[1], 2 * pi);
  EXPECT_EQ(paraboloid.names[2], "u");
  EXPECT_EQ(paraboloid.param_values[2], 4);
  EXPECT_EQ(paraboloid.names[3], "0");  // not used
  EXPECT_EQ(paraboloid.equations[2], "u*r^2");
  // The first electrode is shown, as a users-equation electrode.
  EXPECT_EQ(builder.electrodes.work.is_users, 1);

  const Electrode& saddle = electrode(1);
  EXPECT_EQ(saddle.u_limits[0], -pi / 2);
  EXPECT_EQ(saddle.u_limits[1], pi / 2);
  EXPECT_EQ(saddle.v_limits[0], -pi);
  EXPECT_EQ(saddle.param_values[3], -pi);
  EXPECT_EQ(saddle.param_values[4], 0.001);
  EXPECT_EQ(saddle.names[5], "height");
  EXPECT_EQ(saddle.equations[0], "a * sin( alpha1 ) + width");
  // The leading blank belongs to the equation. Dropping it would change the line when the file is
  // written back.
  EXPECT_EQ(saddle.equations[1], " a * cos( beta )");
  EXPECT_EQ(saddle.subdiv1, 12);
  EXPECT_EQ(saddle.clip_count, 2);
  EXPECT_EQ(saddle.gradient_dir, 2);
}

// The tolerance is relative to the value. 3.14159 is within a millionth of pi and becomes pi, but
// 3.15 is off by about 0.27 per cent and stays. 0.7 is close to no fraction that is tried, and
// zero must stay zero.
TEST(PiFolding, MultiplesAndFractionsWithinATenthOfAPerCent) {
  EXPECT_EQ(fold_onto_pi(3.14159), pi);
  EXPECT_EQ(fold_onto_pi(-1.5708), -pi / 2);
  EXPECT_EQ(fold_onto_pi(9.4248), 3 * pi);
  EXPECT_EQ(fold_onto_pi(0.3927), pi / 8);
  EXPECT_EQ(fold_onto_pi(3.15), 3.15);
  EXPECT_EQ(fold_onto_pi(0.7), 0.7);
  EXPECT_EQ(fold_onto_pi(0.0), 0.0);
}

// An interface keeps its two constants in apply1 and apply2, the same fields that hold the points
// of application when an electrode has a gradient. What they mean therefore depends on
// is_dielectric. The reference point lies on one side of the surface, which ref_inside or
// ref_outside records.
TEST_F(BuilderOnFile, InterfacesCarryConstantsAndReferencePoints) {
  ASSERT_EQ(open_text(data_file(entries_fixture("interfaces.entries"))), 1);
  EXPECT_EQ(builder.electrodes.dielectric_count, 2);
  const Electrode& tube = electrode(1);
  EXPECT_EQ(tube.is_dielectric, 1);
  EXPECT_EQ(tube.is_conductor, 0);
  EXPECT_EQ(tube.ref_inside, 1);
  EXPECT_EQ(tube.apply1, 1.0);
  EXPECT_EQ(tube.apply2, 4.5);
  EXPECT_EQ(tube.ref_point, (Point{0, 0, 50}));
  EXPECT_EQ(electrode(2).ref_outside, 1);
  EXPECT_EQ(electrode(2).subdiv1, 6);
}

// A Neumann entry has field numbers in place of the two constants. Where they differ, as the 1 and
// 2 of the graded entry do, apply1 and apply2 hold the z values at which each applies, here 0 and
// 10.
TEST_F(BuilderOnFile, NeumannEntriesAreReadWithTheirFieldNumbers) {
  ASSERT_EQ(open_text(data_file(entries_fixture("neumann.entries"))), 1);
  const Electrode& boundary = electrode(1);
  EXPECT_EQ(boundary.is_neumann, 1);
  EXPECT_EQ(boundary.field_numbers, (std::array<int, 2>{3, 3}));
  EXPECT_EQ(boundary.ref_point, (Point{0, 0, 50}));
  EXPECT_EQ(boundary.subdiv1, 16);  // the subdivision line is not taken for anything else
  const Electrode& graded = electrode(2);
  EXPECT_EQ(graded.field_numbers, (std::array<int, 2>{1, 2}));
  EXPECT_EQ(graded.apply1, 0);
  EXPECT_EQ(graded.apply2, 10);
  EXPECT_EQ(graded.ref_point, (Point{5, 2.5, 1}));
  EXPECT_EQ(graded.ref_outside, 1);
  EXPECT_EQ(graded.colour, 4);
}

// The four numbers stand three columns wide each, so " -1 -2  1  2" fills columns 1 to 12, and the
// word "neumann" must stay in columns 25 to 31, where it marks the entry. Only lines whose values
// changed are expected to differ from those that were read.
TEST_F(BuilderOnFile, ChangedNeumannValuesAreWrittenWhereTheSolverReadsThem) {
  ASSERT_EQ(open_text(data_file(entries_fixture("neumann.entries"))), 1);
  Electrode& graded = builder.electrodes.items[2];
  graded.ref_point = {6, 2.5, 1};
  graded.volt2 = -2;
  const EntryLines lines = electrode_entry_lines(graded, ui);
  EXPECT_EQ(lines[5].substr(0, 12), " -1 -2  1  2");
  EXPECT_EQ(lines[5].substr(24, 7), "neumann");
  EXPECT_EQ(lines[6], "0 10    z values where the two field numbers apply");  // unchanged: kept
  EXPECT_EQ(lines[7], "6 2.5 1  reference point");
}

// The two 3s after the voltage numbers look like field numbers but are not taken as such. The
// constants come from the next line, 2 and 3, and a subdivision of 16 shows that the lines after
// it are still read in step.
TEST_F(BuilderOnFile, DielectricLineWithFieldNumbersIsNoNeumannEntryInADielectricSection) {
  // Without "neumann" in columns 25-31 anywhere, interfaces are dielectric:
  // the line after the voltage numbers holds the two constants.
  const std::string entries =
      "cylindrical electrode        glass\n"
      "4 0 0 10  radius, centre of 1st end\n"
      "0 0 90  centre of 2nd end\n"
      " -1 -2  3  3  interface\n"
      "2 3  constants\n"
      "0 0 50  reference point\n"
      "16   6       total nr of subdivs and 0,   or subdivs along and around axis\n"
      "colour    4\n";
  ASSERT_EQ(open_text(data_file(entries)), 1);
  EXPECT_EQ(electrode(0).is_neumann, 0);
  EXPECT_EQ(electrode(0).apply1, 2);
  EXPECT_EQ(electrode(0).apply2, 3);
  EXPECT_EQ(electrode(0).subdiv1, 16);
}

// Zero belongs with the positive numbers; only negative voltage numbers mark an interface. Taken
// as an interface, the entry would need constants and a reference point, and the subdivision line
// would be used up for them. A subdiv1 of 4 shows that this does not happen.
TEST_F(BuilderOnFile, VoltageNumberZeroIsAConductorAsTheSolverReadsIt) {
  const std::string entries =
      "triangle                     earthed\n"
      "0 0 0    corner 1\n"
      "4 0 0    corner 2\n"
      "0 3 0    corner 3\n"
      "  0  0  numbers of 2 applied voltages (can be same)\n"
      "4            number of subdivisions\n"
      "colour    1\n";
  const std::string original = data_file(entries);
  ASSERT_EQ(open_text(original), 1);
  EXPECT_EQ(electrode(0).is_conductor, 1);
  EXPECT_EQ(electrode(0).subdiv1, 4);
  EXPECT_EQ(builder.electrodes.dielectric_count, 0);
  EXPECT_EQ(scratch(), original);
}

// The older gradient line gives just the two points, without a direction number. It is read as
// direction 3, with points 0 and 100, and is written back in the three-number form, so such a file
// does not come back byte for byte.
TEST_F(BuilderOnFile, GradientLineWithTwoNumbersIsAlongZ) {
  const std::string entries =
      "cylindrical electrode        old form\n"
      "5 0 0 0  radius, centre of 1st end\n"
      "0 0 100  centre of 2nd end\n"
      "  1  2  numbers of 2 applied voltages (can be same)\n"
      "0 100  z's of application points\n"
      "20   8       total nr of subdivs and 0,   or subdivs along and around axis\n"
      "colour    1\n";
  ASSERT_EQ(open_text(data_file(entries)), 1);
  EXPECT_EQ(electrode(0).gradient_dir, 3);
  EXPECT_EQ(electrode(0).apply2, 100);
  EXPECT_EQ(electrode(0).subdiv1, 20);
  EXPECT_NE(scratch().find("3 0 100  dir of voltage gradient,  x or y or z's of application points\n"),
            std::string::npos);
}

// The letter selects the axis whose coefficient becomes 1, and the number becomes the limit: "ymax
// -2.5" gives {0, 1, 0, -2.5} with kind {0, 1}. Text after the number, such as "top", is not
// carried into the written line. A "min" plane removes what lies below its limit and a "max" plane
// what lies above.
TEST_F(BuilderOnFile, ShortClippingFormsStandForAxisPlanesAndAreWrittenInFull) {
  const std::string entries =
      "spherical electrode          clipped short\n"
      "10 0 0 0    radius, centre of sphere\n"
      "0 0 -8    centre of 1st bounding circle\n"
      "0 0 9    centre of 2nd bounding circle\n"
      "  1  1  numbers of 2 applied voltages (can be same)\n"
      "-64          number of subdivisions into triangles\n"
      "3    number of clipping planes  -triggered by '-' on previous line\n"
      "xmin 5\n"
      "ymax -2.5  top\n"
      "zmin 0\n"
      "colour    1\n";
  ASSERT_EQ(open_text(data_file(entries)), 1);
  const Electrode& e = electrode(0);
  EXPECT_EQ(e.clip_planes[0], (std::array<double, 4>{1, 0, 0, 5}));
  EXPECT_EQ(e.clip_kind[0], (std::array<int, 2>{1, 0}));
  EXPECT_EQ(e.clip_planes[1], (std::array<double, 4>{0, 1, 0, -2.5}));
  EXPECT_EQ(e.clip_kind[1], (std::array<int, 2>{0, 1}));
  EXPECT_EQ(e.clip_planes[2], (std::array<double, 4>{0, 0, 1, 0}));
  const std::string written = scratch();
  EXPECT_NE(written.find("3    number of clipping planes  -triggered by '-' on previous line\n"
                         "min    1 0 0 5    ie remove if 1*x + 0*y + 0*z < 5\n"
                         "max    0 1 0 -2.5    ie remove if 0*x + 1*y + 0*z > -2.5\n"
                         "min    0 0 1 0    ie remove if 0*x + 0*y + 1*z < 0\n"
                         "colour    1\n"),
            std::string::npos);
}

// ---- colour lines -------------------------------------------------------------

TEST_F(BuilderOnFile, ColouringByVoltageOrByNumberReplacesTheNumbersRead) {
  // With 'v' the colour follows the voltage number, and interfaces share the first number after
  // the voltages. With 'e' it is the place in the list counted from 1. In both cases the numbers
  // on the colour lines of the file are not used.
  ASSERT_EQ(open_text(data_file(entries_fixture("interfaces.entries"), 'v')), 1);
  EXPECT_EQ(electrode(0).colour, 1);  // voltage number 1
  EXPECT_EQ(electrode(1).colour, 4);  // an interface: 3 voltages + 1
  ASSERT_EQ(HOST_FC(builder, settings), 0);
  ASSERT_EQ(open_text(data_file(entries_fixture("flat_polygons.entries"), 'e')), 1);
  for (int k = 0; k < builder.electrodes.count; ++k) EXPECT_EQ(electrode(k).colour, k + 1);
}

// The blank stands where the colour letter would be. The first entry has a colour line and the
// second has none, and both must be accepted without a warning. The 9 is ignored and the colours
// become the voltage numbers, 2 and 3.
TEST_F(BuilderOnFile, WithoutAColourLetterColourLinesArePassedOver) {
  const std::string entries =
      "triangle                     one\n"
      "0 0 0    corner 1\n"
      "4 0 0    corner 2\n"
      "0 3 0    corner 3\n"
      "  2  2  numbers of 2 applied voltages (can be same)\n"
      "4            number of subdivisions\n"
      "colour    9\n"
      "triangle                     two\n"
      "0 0 1    corner 1\n"
      "4 0 1    corner 2\n"
      "0 3 1    corner 3\n"
      "  3  3  numbers of 2 applied voltages (can be same)\n"
      "4            number of subdivisions\n";
  std::string original = data_file(entries, ' ');
  ASSERT_EQ(open_text(original), 1);
  EXPECT_TRUE(ui.warnings.empty());
  EXPECT_FALSE(builder.partial_read);
  ASSERT_EQ(builder.electrodes.count, 2);
  EXPECT_EQ(electrode(0).colour, 2);
  EXPECT_EQ(electrode(1).colour, 3);
  // Written back with the letter of colouring by voltage and a colour line
  // for every electrode.
  const std::string written = scratch();
  EXPECT_NE(written.find("p      v  n/p/m/a"), std::string::npos);
  EXPECT_NE(written.find("4            number of subdivisions\ncolour    2\ntriangle"), std::string::npos);
  EXPECT_NE(written.find("4            number of subdivisions\ncolour    3\nend of electrode information"),
            std::string::npos);
}

// Two entries lack their colour line but only the first is reported. The line found in its place
// is the type line of the next entry. It must be kept for that entry, or "nor this one" would lose
// its beginning and the count would not reach 3.
TEST_F(BuilderOnFile, MissingColourLineIsReportedOnceAndTheNextEntryStaysWhole) {
  const std::string entries =
      "cylindrical electrode        no colour line\n"
      "5 0 0 0  radius, centre of 1st end\n"
      "0 0 100  centre of 2nd end\n"
      "  2  2  numbers of 2 applied voltages (can be same)\n"
      "20   8       total nr of subdivs and 0,   or subdivs along and around axis\n"
      "cylindrical electrode        nor this one\n"
      "5 0 0 0  radius, centre of 1st end\n"
      "0 0 100  centre of 2nd end\n"
      "  3  3  numbers of 2 applied voltages (can be same)\n"
      "20   8       total nr of subdivs and 0,   or subdivs along and around axis\n"
      "cylindrical electrode        last\n"
      "5 0 0 0  radius, centre of 1st end\n"
      "0 0 100  centre of 2nd end\n"
      "  1  1  numbers of 2 applied voltages (can be same)\n"
      "20   8       total nr of subdivs and 0,   or subdivs along and around axis\n"
      "colour    11\n";
  ASSERT_EQ(open_text(data_file(entries)), 1);
  ASSERT_EQ(ui.warnings.size(), 1u);
  // Searching backwards from position 0 can match only at the start, so this tests how the warning
  // begins and leaves the rest of it open.
  EXPECT_EQ(ui.warnings[0].rfind("Error, a line giving the colour number of the electrode is expected,\n", 0), 0u);
  ASSERT_EQ(builder.electrodes.count, 3);
  EXPECT_EQ(electrode(1).comment, "nor this one");
  EXPECT_EQ(electrode(0).colour, 2);  // as its voltage number, as the solver colours it
  // The last entry has its colour line and keeps the 11, although its voltage number is 1.
  EXPECT_EQ(electrode(2).colour, 11);
}

// ---- lines the builder cannot interpret -----------------------------------------

TEST_F(BuilderOnFile, LineThatBeginsNoElectrodeIsReportedAndTheSaveAsksFirst) {
  const std::string entries = "tubular electrode            misspelt\n" + entries_fixture("flat_polygons.entries");
  const std::string original = data_file(entries);
  ASSERT_EQ(open_text(original), 1) << ui.warnings.front();
  ASSERT_EQ(ui.warnings.size(), 1u);
  EXPECT_NE(ui.warnings[0].find("line 9 of the data file does not begin an electrode:\n"
                                "tubular electrode            misspelt\n"),
            std::string::npos);
  EXPECT_EQ(builder.electrodes.count, 6);
  EXPECT_TRUE(builder.partial_read);
  // The queued answer is the user's "no" to the question asked before a partly read file is
  // overwritten. The save then returns false and the file on disk must still be the original.
  ui.answers.push_back(false);
  EXPECT_FALSE(HOST_SAVE(builder, settings));
  EXPECT_EQ(file_text("data.dat"), original);
}

TEST_F(BuilderOnFile, FiveDigitSubdivisionMovesTheStretchMarkAndItsLinesAreReported) {
  // The 'x' stands in column 13, so neither the solver nor the builder reads
  // the four stretch lines as such. (Five digits with a leading zero: a
  // number of five digits without one is beyond the 3000 segments of a run.)
  const std::string entries =
      "cylindrical electrode        too fine\n"
      "5 0 0 0  radius, centre of 1st end\n"
      "0 0 100  centre of 2nd end\n"
      "  1  1  numbers of 2 applied voltages (can be same)\n"
      "02345 8     x total nr of subdivs and 0,   or subdivs along and around axis\n"
      "1.5    stretching factor -triggered by the 'x' in 12th space in previous line\n"
      "0 0 0    x,y,z of 1st end of vector that defines direction of stretch\n"
      "0 0 1    x,y,z of 2nd end of vector that defines direction of stretch\n"
      "0 0 50    x,y,z of mid-point about which stretching occurs\n"
      "colour    1\n";
  ASSERT_EQ(open_text(data_file(entries)), 1);
  ASSERT_EQ(builder.electrodes.count, 1);
  EXPECT_EQ(electrode(0).stretch_on, 0);
  ASSERT_EQ(ui.warnings.size(), 2u);
  EXPECT_EQ(ui.warnings[0].rfind("Error, a line giving the colour number", 0), 0u);
  EXPECT_NE(ui.warnings[1].find("line 14 of the data file does not begin an electrode"), std::string::npos);
  EXPECT_TRUE(builder.partial_read);
}

// Five digits leave less room before the mark, so the padding has to shrink to keep 'x' at index
// 11. With clipping the minus sign takes the first column and the number starts at index 1.
TEST(SubdivisionLine, StretchMarkStaysInColumnTwelveForWideNumbers) {
  RecordingBuilderUi ui;
  for (const char* word : {"cyl", "dis", "con", "sph"}) {
    Electrode e = new_electrode_record();
    e.type_word = word;
    e.volt1 = e.volt2 = 1;
    e.subdiv1 = 12345;
    e.subdiv2 = 8;
    e.stretch_on = 1;
    e.stretch_to = {0, 0, 1};
    for (int clip = 0; clip <= 1; ++clip) {
      e.clip_on = clip;
      const EntryLines lines = electrode_entry_lines(e, ui);
      // A sphere has two lines for its bounding circles where the other three types have one for
      // the second point, so its subdivision line comes one later.
      const std::size_t at = std::string(word) == "sph" ? 5 : 4;
      ASSERT_GT(lines[at].size(), 12u) << word;
      EXPECT_EQ(lines[at][11], 'x') << word << " " << lines[at];
      EXPECT_EQ(lines[at].find("12345"), clip != 0 ? 1u : 0u) << word;
    }
  }
  EXPECT_TRUE(ui.warnings.empty());
}

// "-123456 1234" is 7 + 1 + 4 = 12 characters and fills column 12, where the mark would have to
// stand. The numbers are written whole and the stretching is left out, mark and lines together,
// because stretch lines without a mark would be taken for something else.
TEST(SubdivisionLine, NumbersTooWideForTheStretchMarkAreWrittenUnstretchedWithAWarning) {
  RecordingBuilderUi ui;
  Electrode e = new_electrode_record();
  e.type_word = "cyl";
  e.volt1 = e.volt2 = 1;
  e.subdiv1 = 123456;
  e.subdiv2 = 1234;
  e.clip_on = 1;
  e.stretch_on = 1;
  const EntryLines lines = electrode_entry_lines(e, ui);
  ASSERT_EQ(ui.warnings.size(), 1u);
  EXPECT_NE(ui.warnings[0].find("-123456 1234"), std::string::npos);
  EXPECT_EQ(lines[4].substr(0, 12), "-123456 1234");
  for (const std::string& line : lines) EXPECT_EQ(line.find("stretching factor"), std::string::npos);
}

// One clipping line that must stop the file from opening. The name becomes part of the test name,
// so it may hold only letters, digits and underscores. The line number counts from 1 in the whole
// data file, and the reason is a part of the warning, not all of it.
struct RefusedCase {
  const char* name;
  const char* bad_line;
  int line_number;
  const char* reason;
};

class RefusedEntry : public BuilderOnFile, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedEntry, FileIsRefusedWithTheLineNamed) {
  const RefusedCase& c = GetParam();
  const std::string entries = std::string(
                                  "spherical electrode          clipped\n"
                                  "10 0 0 0    radius, centre of sphere\n"
                                  "0 0 -8    centre of 1st bounding circle\n"
                                  "0 0 9    centre of 2nd bounding circle\n"
                                  "  1  1  numbers of 2 applied voltages (can be same)\n"
                                  "-64          number of subdivisions into triangles\n"
                                  "1    number of clipping planes  -triggered by '-' on previous line\n") +
                              c.bad_line + "\ncolour    1\n";
  tyx::testing::make_file("data.dat", data_file(entries));
  EXPECT_EQ(HOST_FO(builder, settings, CurrentDataFile{"data.dat", 8}), 0);
  EXPECT_FALSE(builder.file_open);
  ASSERT_EQ(ui.warnings.size(), 1u);
  // The blank before the number keeps 16 from matching the end of a longer number.
  EXPECT_NE(ui.warnings[0].find(" " + std::to_string(c.line_number) + " of the data file data.dat"),
            std::string::npos)
      << ui.warnings[0];
  // The line must be quoted whole between two line breaks, leading blanks included, since in one
  // of the cases those blanks are the error.
  EXPECT_NE(ui.warnings[0].find(std::string(":\n") + c.bad_line + "\n"), std::string::npos) << ui.warnings[0];
  EXPECT_NE(ui.warnings[0].find(c.reason), std::string::npos) << ui.warnings[0];
}

// The first three cases fail on the word, which must start in column 1 and match exactly, neither
// longer nor shorter. The last two have a good word but lack a readable number: "min" needs four
// values and gets three, and "five" is no number.
INSTANTIATE_TEST_SUITE_P(
    Lines, RefusedEntry,
    ::testing::Values(
        RefusedCase{"LeadingBlankBeforeTheWord", "  min 0 1 0 0", 16, "must begin with min, max, xmin"},
        RefusedCase{"WordLongerThanTheSolverTakes", "minimum 0 1 0 0", 16, "must begin with min, max, xmin"},
        RefusedCase{"ShortWordCut", "xmi 5", 16, "must begin with min, max, xmin"},
        RefusedCase{"TooFewValues", "min    0 1 0", 16, "a number cannot be read"},
        RefusedCase{"TextForAValue", "xmin five", 16, "a number cannot be read"}),
    [](const ::testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.name); });

TEST_F(BuilderOnFile, MoreThanSixClippingPlanesAreRefused) {
  std::string entries =
      "spherical electrode          clipped\n"
      "10 0 0 0    radius, centre of sphere\n"
      "0 0 -8    centre of 1st bounding circle\n"
      "0 0 9    centre of 2nd bounding circle\n"
      "  1  1  numbers of 2 applied voltages (can be same)\n"
      "-64          number of subdivisions into triangles\n"
      "7    number of clipping planes  -triggered by '-' on previous line\n";
  for (int k = 0; k < 7; ++k) entries += "zmin " + std::to_string(k) + "\n";
  entries += "colour    1\n";
  EXPECT_EQ(open_text(data_file(entries)), 0);
  ASSERT_EQ(ui.warnings.size(), 1u);
  EXPECT_NE(ui.warnings[0].find("line 15 of the data file data.dat cannot be read:\n7    number of clipping planes"),
            std::string::npos);
  EXPECT_NE(ui.warnings[0].find("at most 6 clipping planes"), std::string::npos);
}

TEST_F(BuilderOnFile, UnreadableGeometryValueRefusesTheFile) {
  const std::string entries =
      "cylindrical electrode        typo\n"
      "5 0 0O 0  radius, centre of 1st end\n"
      "0 0 100  centre of 2nd end\n"
      "  1  1  numbers of 2 applied voltages (can be same)\n"
      "20   8       total nr of subdivs and 0,   or subdivs along and around axis\n"
      "colour    1\n";
  EXPECT_EQ(open_text(data_file(entries)), 0);
  ASSERT_EQ(ui.warnings.size(), 1u);
  EXPECT_EQ(ui.warnings[0],
            "Error, a number cannot be read from line 10 of the data file data.dat:\n"
            "5 0 0O 0  radius, centre of 1st end\nThe file has not been opened.");
}

// The mark still announces four stretch lines, so the reader has to take them off the file even
// though it cannot use them. Otherwise the colour line would not be found. The file opens with one
// warning, and the written file has no trace of the stretching.
TEST_F(BuilderOnFile, StretchMarkOfATypeThatCannotBeStretchedIsReportedAndItsLinesLeftOut) {
  const std::string entries =
      "edi  evenly-divided disc     marked\n"
      "6 0 0 0    radius, centre of disc\n"
      "0 0 1    any other point on axis\n"
      "  1  1  numbers of 2 applied voltages (can be same)\n"
      "24         x number of subdivisions\n"
      "1.5    stretching factor\n"
      "0 0 0    1st end\n"
      "0 0 1    2nd end\n"
      "0 0 0    mid-point\n"
      "colour    1\n";
  ASSERT_EQ(open_text(data_file(entries)), 1);
  ASSERT_EQ(ui.warnings.size(), 1u);
  EXPECT_NE(ui.warnings[0].find("Stretching cannot be used with electrodes of type   edi\n"
                                "(the 'x' in column 12 of line 13 of the data file)"),
            std::string::npos);
  ASSERT_EQ(builder.electrodes.count, 1);
  EXPECT_EQ(electrode(0).colour, 1);
  EXPECT_EQ(scratch().find("stretching"), std::string::npos);
}

TEST_F(BuilderOnFile, StretchMarkOfAUsersEquationElectrodeIsReportedAndItsLinesLeftOut) {
  // The solver stretches no users-equation electrode and would read the
  // stretch lines as the next electrode.
  std::string entries = entries_fixture("users.entries");
  const std::string subdivision = "8    16      numbers of subdivisions of variables 1 and 2\n";
  // The fixture must contain this exact line. The check stops the test if it was reworded, before
  // replace is called with a position that does not exist.
  const std::size_t at = entries.find(subdivision);
  ASSERT_NE(at, std::string::npos);
  // The mark is put at column 12: one digit, four blanks, two digits and four blanks come before
  // it.
  entries.replace(at, subdivision.size(),
                  "8    16    x numbers of subdivisions of variables 1 and 2\n"
                  "1.5    stretching factor -triggered by the 'x' in 12th space in previous line\n"
                  "0 0 0    x,y,z of 1st end of vector that defines direction of stretch\n"
                  "0 0 1    x,y,z of 2nd end of vector that defines direction of stretch\n"
                  "0 0 0    x,y,z of mid-point about which stretching occurs\n");
  ASSERT_EQ(open_text(data_file(entries)), 1);
  ASSERT_EQ(ui.warnings.size(), 1u);
  EXPECT_NE(ui.warnings[0].find("Stretching cannot be used with electrodes of type   usr\n"
                                "(the 'x' in column 12 of line 20 of the data file)"),
            std::string::npos);
  ASSERT_EQ(builder.electrodes.count, 2);
  EXPECT_EQ(electrode(0).stretch_on, 0);
  EXPECT_EQ(electrode(0).colour, 5);
  // With the mark and its four lines dropped, the written file equals the fixture as it was before
  // the replacement.
  EXPECT_EQ(scratch(), data_file(entries_fixture("users.entries")));
}

// For types that can be clipped the minus sign is a flag and is taken off the number. A triangle
// has no clipping, so -4 is stored with its sign and no plane count is looked for on the next
// line. The file is reported once and written back unchanged.
TEST_F(BuilderOnFile, NegativeSubdivisionOfATypeWithoutClippingIsReportedAndKept) {
  const std::string entries =
      "triangle                     signed\n"
      "0 0 0    corner 1\n"
      "4 0 0    corner 2\n"
      "0 3 0    corner 3\n"
      "  1  1  numbers of 2 applied voltages (can be same)\n"
      "-4           number of subdivisions\n"
      "colour    1\n";
  const std::string original = data_file(entries);
  ASSERT_EQ(open_text(original), 1);
  ASSERT_EQ(ui.warnings.size(), 1u);
  EXPECT_EQ(ui.warnings[0], "Clipping cannot be used with electrodes of type   tri");
  EXPECT_EQ(electrode(0).subdiv1, -4);
  EXPECT_EQ(scratch(), original);
}

// The text ends after the last polygon, without the closing line. What was read is kept, all six
// electrodes, and the file counts as open, but partial_read is set.
TEST_F(BuilderOnFile, SectionWithoutTerminatorEndsAtTheEndOfFile) {
  const std::string text = electrode_tests::header_lines() + entries_fixture("flat_polygons.entries");
  ASSERT_EQ(open_text(text), 1);
  ASSERT_GE(ui.warnings.size(), 1u);
  EXPECT_EQ(ui.warnings[0], "Premature end-of-file while reading electrodes.\nAre you using a 2D data file?");
  EXPECT_EQ(builder.electrodes.count, 6);
  EXPECT_TRUE(builder.partial_read);
}

// With no entries the terminator is the first line of the section. It must end the section without
// a warning about a line that begins no electrode.
TEST_F(BuilderOnFile, TerminatorIsNotReadAsAnElectrode) {
  ASSERT_EQ(open_text(data_file("")), 1);
  EXPECT_EQ(builder.electrodes.count, 0);
  EXPECT_TRUE(ui.warnings.empty());
}

// ---- application points ------------------------------------------------------

TEST_F(BuilderOnFile, PointsOfApplicationOutsideTheElectrodeAreReportedOnceWhileTheProgramRuns) {
  // The tube runs from z = 0 to 10 while the second voltage is applied at z = 20. The same entry
  // is used twice in one file and once more after closing and opening again, yet the warning
  // appears once, for electrode number 1. The value is not corrected.
  const std::string outside =
      "cylindrical electrode        long gradient\n"
      "1 0 0 0  radius, centre of 1st end\n"
      "0 0 10  centre of 2nd end\n"
      "  1  2  numbers of 2 applied voltages (can be same)\n"
      "3 0 20  dir of voltage gradient,  x or y or z's of application points\n"
      "20   8       total nr of subdivs and 0,   or subdivs along and around axis\n"
      "colour    1\n";
  ASSERT_EQ(open_text(data_file(outside + outside, 'i', 0)), 1);
  ASSERT_EQ(ui.warnings.size(), 1u);
  EXPECT_EQ(ui.warnings[0],
            "In electrode number 1 of type cyl\n"
            "the points of application of the voltages are outside the range of the electrode.\n"
            "This test can be disabled (for all the electrodes  -see end of /segments/advanced options");
  EXPECT_EQ(electrode(0).apply2, 20);  // kept as read
  ASSERT_EQ(HOST_FC(builder, settings), 0);
  ASSERT_EQ(open_text(data_file(outside, 'i', 0)), 1);
  EXPECT_EQ(ui.warnings.size(), 1u);
  // With the allow-outside number 1 nothing is tested.
  DataBuilder fresh(ui);
  // A new builder is needed here: the first has already given its report, so its silence would
  // prove nothing about the allow-outside number. Both report to the same ui, so the count must
  // stay at 1.
  int n = 100;
  ASSERT_TRUE(HOST_INIT(fresh, n));
  tyx::testing::make_file("allowed.dat", data_file(outside, 'i', 1));
  ASSERT_EQ(HOST_FO(fresh, settings, CurrentDataFile{"allowed.dat", 11}), 1);
  EXPECT_EQ(ui.warnings.size(), 1u);
}

}  // namespace
}  // namespace tyx::builder3d
