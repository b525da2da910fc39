// The magnetic elements section and the potentials and fields section.
#include <gtest/gtest.h>

#include "builder3d/alongline_section.hpp"
#include "builder3d/magnets_section.hpp"
#include "test_support.hpp"

namespace tyx::builder3d {
namespace {

using testing::lines_of;

TEST(MagneticSection, EndLineAloneGivesAnEmptyUnscaledList) {
  magnet_class m;
  RecordingBuilderUi ui;
  // A factor other than 1, to show that reading a section without scaling puts it back to 1.
  m.scale_factor = 3;
  LineCursor cursor("n      no more magnetic fields from menu\n");
  ASSERT_EQ(m.read_magnet(cursor, ui), ReadResult::ok);
  EXPECT_EQ(m.list.number(), 0);
  EXPECT_FALSE(m.scaling);
  EXPECT_DOUBLE_EQ(m.scale_factor, 1.0);
  std::string out;
  m.write_magnet(out);
  EXPECT_EQ(out, "n      no more magnetic fields from menu\n");
}

TEST(MagneticSection, TotalFieldScaleNeedsAnElementBeforeIt) {
  magnet_class m;
  RecordingBuilderUi ui;
  // One hoop takes three lines: the letter, then current and radius, then the centre. Two hoops
  // fill indexes 0 to 5 of the written section, so the end line is found at 6 and the factor at 7.
  const std::string hoop = "h    circular current hoop\n10 5  current, radius\n0 0 0 0 0 1 centre\n";
  LineCursor two(hoop + hoop + "n s    no more magnetic fields, scale total field\n0.8    scale factor\n");
  ASSERT_EQ(m.read_magnet(two, ui), ReadResult::ok);
  EXPECT_TRUE(m.scaling);
  EXPECT_TRUE(m.scale_total);
  EXPECT_DOUBLE_EQ(m.scale_factor, 0.8);
  std::string out;
  m.write_magnet(out);
  const auto lines = lines_of(out);
  EXPECT_EQ(lines[6], "n s    no more magnetic fields, scale total field");
  EXPECT_EQ(lines[7], "0.8    scale factor for total field");

  magnet_class none;
  LineCursor alone("n s    no more magnetic fields, scale total field\n0.8    scale factor\n");
  ASSERT_EQ(none.read_magnet(alone, ui), ReadResult::ok);
  EXPECT_FALSE(none.scaling);
  // Without an element the s on the end line has no effect, and the factor line is not consumed:
  // it is the next line the cursor hands out, so whatever reads on from here meets it.
  FileLine next;
  ASSERT_TRUE(alone.next(next));
  EXPECT_EQ(next.text, "0.8    scale factor");
}

TEST(MagneticSection, UserParametersAreWrittenSixPerLineInOrder) {
  magnets o;
  o.type_letter = 'o';
  for (int k = 0; k < 12; ++k) o.user[k] = k + 1;
  const auto lines = find_magnet_type(o);
  // Of the four lines the second and third hold the parameters, user[0] to user[5] and then
  // user[6] to user[11].
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[1], "1 2 3 4 5 6  first 6 user-defined parameters");
  EXPECT_EQ(lines[2], "7 8 9 10 11 12   last 6 user-defined parameters");
}

TEST(MagneticSection, IgnoreFlagBelongsToEachGridLine) {
  magnet_class m;
  RecordingBuilderUi ui;
  LineCursor cursor("gi  grid\na.grd =name\n0.1 1\ng   grid\nb.grd =name\n0.1 1\nn\n");
  ASSERT_EQ(m.read_magnet(cursor, ui), ReadResult::ok);
  // The i in column 2 marks one grid only. The second grid has a blank there and must get 0, not
  // the flag of the element read before it.
  EXPECT_EQ(m.list[0].ignore_missing, 1);
  EXPECT_EQ(m.list[1].ignore_missing, 0);
  EXPECT_EQ(m.list[1].data_file, "b.grd");
}

TEST(MagneticSection, ReaderWarningsEndTheSection) {
  RecordingBuilderUi ui;
  magnet_class wrong;
  LineCursor letter("q    unknown element\n");
  EXPECT_EQ(wrong.read_magnet(letter, ui), ReadResult::stopped);
  EXPECT_EQ(ui.warnings.back().rfind("Warning, an incorrect letter appears in the data file\n", 0), 0u);
  magnet_class early;
  // The uniform field needs a further line after its strength, so the end of the text falls inside
  // the element. The warning differs from that for a wrong letter, though both end in stopped.
  LineCursor ends("u    uniform magnetic field\n0.01    strength\n");
  EXPECT_EQ(early.read_magnet(ends, ui), ReadResult::stopped);
  EXPECT_EQ(ui.warnings.back(), "Warning, premature end-of-file reached while\nreading magnetic elements.");
}

TEST(MagneticSection, NewElementKeepsTheCurrentAndCoilsOfTheOneShownBefore) {
  magnets m;
  m.type_letter = 'e';
  m.current = 250;
  m.coils = 40;
  m.straight_sections = 4000;
  m.radius1 = 15;
  m.tolerance = 0.2;
  // Clearing is partial: the radius goes back to 0 and the tolerance to 1, not 0, while the
  // current and the number of coils are kept. The line checked at the end shows 4000 segments as
  // well.
  m.clear_entry();
  EXPECT_EQ(m.current, 250);
  EXPECT_EQ(m.coils, 40);
  EXPECT_EQ(m.radius1, 0);
  EXPECT_EQ(m.tolerance, 1.0);
  EXPECT_EQ(find_magnet_type(m)[1], "250 0 40 4000 0 0   current, rad, nrs of coils, segments, z1, z2");
}

// One potentials and fields section with the settings its reader and writer share. Settings given
// before read() take part in the reading, and what was read stays for write().
struct Requests {
  alongline_class section;
  BuilderSettings settings;
  RecordingBuilderUi ui;
  // Starts as true, so that a test can see the reader switch it off when no request asks for it.
  bool net_force = true;

  ReadResult read(const std::string& text, bool time_dependent = false) {
    LineCursor cursor(text);
    return section.read_alongline(cursor, time_dependent, settings, net_force, ui);
  }
  std::string write(bool time_dependent = false) {
    std::string out;
    section.write_alongline(out, time_dependent, settings);
    return out;
  }
};

// Three times n ends the section: a y in the first place asks for potentials, one in the third for
// the magnetic field. Complete inputs need this line at their end, since a text that stops without
// it counts as a premature end of file.
constexpr const char* end_line = "n n n        no more potentials and fields along a line\n";

TEST(PotentialsAndFields, EndLineAloneGivesAnEmptyList) {
  Requests r;
  ASSERT_EQ(r.read(end_line), ReadResult::ok);
  EXPECT_EQ(r.section.list.number(), 0);
  EXPECT_FALSE(r.net_force);
  EXPECT_EQ(r.write(), end_line);
}

TEST(PotentialsAndFields, PotentialsAlongALine) {
  Requests r;
  alongline a;
  a.potentials = 1;
  a.line = 1;
  a.end = {0, 0, 50};
  a.points = 25;
  a.inaccuracy = 1e-5;
  r.section.list.add(a);
  EXPECT_EQ(r.write(), std::string("y n n      potentials and fields along a line\n"
                                   "0 0 0    coordinates of initial end\n"
                                   "0 0 50    coordinates of final end end\n"
                                   "25     Number of points\n"
                                   "1e-05    inaccuracy of evaluation\n") +
                           end_line);
}

TEST(PotentialsAndFields, TimeDependentRequestWithoutATimeGetsTimeZero) {
  Requests r;
  // The type line has no number behind its letters although the run is time dependent. The request
  // gets time 0, which is then written out; a time of -1, read below, becomes 0 too.
  ASSERT_EQ(r.read(std::string("y n n      potentials and fields along a line\n0 0 0\n0 0 1\n5\n1e-4\n") + end_line, true),
            ReadResult::ok);
  EXPECT_EQ(r.section.list[0].time, 0);
  EXPECT_EQ(lines_of(r.write(true))[0], "y n n  0  potentials and fields along a line, time");
  Requests minus_one;
  ASSERT_EQ(minus_one.read(std::string("n n y    u  -1  points\np.dat\n") + end_line, true), ReadResult::ok);
  EXPECT_EQ(minus_one.section.list[0].time, 0);
}

TEST(PotentialsAndFields, GridSpacingForms) {
  Requests d;
  // With d behind the plane letter the third line gives the origin and two spacings, here 0.5 and
  // 2.5. Without it one spacing follows the origin and serves both directions, so 0.5 is stored
  // twice and both values are written back.
  ASSERT_EQ(d.read(std::string("y n n    xd   2D grid\n3 4\n-5 0.5 2.5\n1e-4\n") + end_line), ReadResult::ok);
  EXPECT_EQ(d.section.list[0].spacing_xyz[2], 2.5);
  Requests one;
  ASSERT_EQ(one.read(std::string("y n n    x    2D grid\n3 4\n-5 0.5\n1e-4\n") + end_line), ReadResult::ok);
  EXPECT_EQ(one.section.list[0].spacing_xyz[0], 0.5);
  EXPECT_EQ(one.section.list[0].spacing_xyz[2], 0.5);
  EXPECT_EQ(lines_of(one.write())[2],
            "-5 0.5 0.5  z coordinate of grid origin and spacing in x and z directions");
}

TEST(PotentialsAndFields, MagneticFieldOnlyHasNoInaccuracyLine) {
  Requests r;
  ASSERT_EQ(r.read(std::string("n n y      along a line\n0 0 0\n0 0 1\n7    Number\n") + end_line), ReadResult::ok);
  ASSERT_EQ(r.section.list.number(), 1);
  EXPECT_EQ(r.section.list[0].magnetic_field, 1);
  // The type line, two ends, the number of points and the end line make five; a request for
  // potentials has the inaccuracy as a sixth.
  EXPECT_EQ(lines_of(r.write()).size(), 5u);
}

TEST(PotentialsAndFields, DielectricsMakeTheInaccuracyNegative) {
  Requests r;
  r.settings.word[dielectric_present_word] = 1;
  ASSERT_EQ(r.read(std::string("y n n      along a line\n0 0 0\n0 0 1\n7\n1e-4\n") + end_line), ReadResult::ok);
  // The setting for dielectrics turns on faster, and the writer shows this by the sign: the 1e-4
  // that was read comes back as -0.0001.
  EXPECT_EQ(r.section.list[0].faster, 1);
  EXPECT_EQ(lines_of(r.write())[4], "-0.0001    inaccuracy of evaluation");
}

TEST(PotentialsAndFields, ArcCentreFollowsTheLetterC) {
  Requests r;
  ASSERT_EQ(r.read(std::string("n y n      along a line\n10 0 0\n0 10 0\n36  c  0 0 1.5  circular\n1e-4\n") + end_line),
            ReadResult::ok);
  // An arc remains a line request: circle is set in addition to line, and the two end points keep
  // their meaning.
  EXPECT_EQ(r.section.list[0].circle, 1);
  EXPECT_EQ(r.section.list[0].line, 1);
  EXPECT_EQ(r.section.list[0].centre[2], 1.5);
  EXPECT_EQ(r.section.list[0].points, 36);

  // The count may fill columns 1 to 4 with the letter c touching it, as the
  // run reads the line.
  Requests touching;
  // Three blanks and the 3 fill columns 1 to 4, so the c in column 5 follows without a blank. The
  // count must be taken by columns, not up to the next blank.
  ASSERT_EQ(touching.read(std::string("y n n\n20 0 0\n0 40 0\n   3c 0 0 2   arc centre\n1e-5\n") + end_line),
            ReadResult::ok);
  EXPECT_EQ(touching.section.list[0].circle, 1);
  EXPECT_EQ(touching.section.list[0].points, 3);
  EXPECT_EQ(touching.section.list[0].centre[2], 2.0);
  // An unreadable count is reported with the whole line.
  Requests unreadable;
  try {
    unreadable.read(std::string("y n n\n20 0 0\n0 40 0\n  3xc 0 0 2\n1e-5\n") + end_line);
    // Reached only if nothing was thrown. The exception carries the line as read and its number,
    // 4, after the type line and the two end points.
    ADD_FAILURE() << "the count 3x was read";
  } catch (const UnreadableNumber& e) {
    EXPECT_EQ(e.line.text, "  3xc 0 0 2");
    EXPECT_EQ(e.line.number, 4);
  }
}

TEST(PotentialsAndFields, FileEndingInsideARequestIsReported) {
  Requests at_type;
  // The end of the text before a type line and the end inside a request give different warnings,
  // though both return stopped.
  EXPECT_EQ(at_type.read(""), ReadResult::stopped);
  EXPECT_EQ(at_type.ui.warnings.back(), "Premature end-of-file while reading potentials or fields along a line.");
  Requests inside;
  EXPECT_EQ(inside.read("y n n      along a line\n0 0 0\n"), ReadResult::stopped);
  EXPECT_EQ(inside.ui.warnings.back(),
            "Warning, premature end-of-file reached while\nreading potentials or fields along a line.");
}

}  // namespace
}  // namespace tyx::builder3d
