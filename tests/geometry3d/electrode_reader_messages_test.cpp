// Every error and warning of the electrode reader, one fixture per message:
// the run stops after exactly one error box, whose lines are those of the
// message; the text also reaches the information box and the ray output
// file, and the input lines quoted by a box appear in the box only.
#include <gtest/gtest.h>

#include "electrode_reader_harness.hpp"

namespace tyx::testing {
namespace {

// Checks the reader's messages by running small fixture files through ReaderRun and comparing
// single lines of the box with the expected text. Error cases must stop the run with one box,
// warning cases must show one pause and read on, and the accepted cases must give no error box. A
// case names a fixture, a box line and its text, so a message with several lines of interest
// appears as several cases. Two separate tests follow the text of an error into the information
// box and the ray output file.
struct MessageCase {
  const char* fixture;
  int line;              // box line checked
  const char* expected;  // its text, trailing blanks removed
  // Left out by cases that run with mode 0; the err_neumann_code.dat cases pass 1, which reaches
  // the reader through its records.
  int neumann_mode = 0;
};

void PrintTo(const MessageCase& c, std::ostream* os) { *os << c.fixture << " line " << c.line; }

// The plain tests further down use the same suite name without clashing, because the parameterised
// suites carry a prefix, as in Records/ReaderErrorMessage.
class ReaderErrorMessage : public ::testing::TestWithParam<MessageCase> {};

// Every case makes a run of its own, so a fixture listed three times is read three times and a
// failure points to one box line.
TEST_P(ReaderErrorMessage, StopsWithOneBox) {
  const MessageCase& c = GetParam();
  ReaderRun run;
  // Must come before the run, which leaves the records as they are set here.
  run.records.neumann_mode = c.neumann_mode;
  EXPECT_FALSE(run.run_fixture(c.fixture));
  // Has to stop the test here: with no box error_line returns an empty string, which would match
  // the cases that expect an empty line.
  ASSERT_EQ(run.ui.errors.size(), 1u) << "warnings: " << run.warning_text();
  EXPECT_EQ(run.error_line(c.line), c.expected) << run.error_text();
  EXPECT_EQ(run.session.flags.abort_run, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Records, ReaderErrorMessage,
    ::testing::Values(
        MessageCase{"err_unknown_word.dat", 1, "One of the electrode types seems to be wrongly specified"},
        MessageCase{"err_unknown_word.dat", 6, "Last data line is:"},
        MessageCase{"err_unknown_word.dat", 7, "Cyl capital letter"},
        MessageCase{"err_no_electrodes.dat", 1, "There are no electrodes or segments"},
        MessageCase{"all_cancelled.dat", 6, "of the clipping coordinates."},
        MessageCase{"err_end_of_file.dat", 1, "The input data file ends too early. Its last line is:"},
        MessageCase{"err_end_of_file.dat", 2, "4 12"},
        MessageCase{"err_end_of_file_in_record.dat", 2, "5.0 0 0 0"}));

// Only trailing blanks are removed before the comparison, so the padding of printed numbers is
// part of the expected text. Lengths fill a field ten wide with two decimals: 5 appears as "
// 5.00E+00" and 10 as "  1.00E+01". The width of the electrode number differs between messages,
// with three blanks before the 1 in "has a zero radius" and four in the heading of the axis error,
// so copy the spacing of the message concerned.
INSTANTIATE_TEST_SUITE_P(
    Rotational, ReaderErrorMessage,
    ::testing::Values(
        MessageCase{"err_sphere_zero_radius.dat", 1, "Electrode number   1 has a zero radius"},
        MessageCase{"err_sphere_first_circle.dat", 1, "Electrode number   1 -a sphere"},
        MessageCase{"err_sphere_first_circle.dat", 2, "Centre of first bounding circle is at x,y,z="},
        MessageCase{"err_sphere_first_circle.dat", 3, "  0.00E+00  0.00E+00  6.00E+00"},
        MessageCase{"err_sphere_first_circle.dat", 4, "which is inconsistent with radius   5.00E+00"},
        MessageCase{"err_sphere_first_circle.dat", 9, "or search for \"consistency...\" in the Help menu."},
        MessageCase{"err_sphere_second_circle.dat", 2, "Centre of second bounding circle is at x,y,z="},
        MessageCase{"err_sphere_not_colinear.dat", 2, "The centres of the two bounding circles are not colinear"},
        MessageCase{"err_whole_sphere.dat", 4, "Defining a whole sphere by 2 points at ends of a diameter"},
        MessageCase{"err_disc_zero_inner.dat", 2, "A zero inner radius is not allowed for an ordinary disc"},
        MessageCase{"err_disc_zero_inner.dat", 6, "Or put another disc (or series of discs) inside the inner hole."},
        MessageCase{"err_disc_ratio.dat", 2, "For an ordinary disc the smaller radius should be"},
        MessageCase{"err_cone_ratio.dat", 2, "For a cone the smaller radius should either be zero"},
        MessageCase{"err_axis_too_short.dat", 1, "Electrode number    1"},
        MessageCase{"err_axis_too_short.dat", 2, "Specified axis is too short."},
        MessageCase{"err_edi_axis_too_short.dat", 2, "Specified axis is too short."},
        MessageCase{"err_disc_equal_radii.dat", 2, "The 2 radii of a disc are   1.00E+01  1.00E+01"},
        MessageCase{"err_disc_equal_radii.dat", 3, "and so are within the inaccuracy of read-in data,   1.00E-03"},
        MessageCase{"err_disc_equal_radii.dat", 6, "or search for \"inaccuracy of read-in...\" in the Help menu."},
        MessageCase{"err_solid_zero_axis.dat", 2, "A solid electrode must have an axis of non-zero length,"}));

// Line numbers count from 1 within the box, and a case compares the whole line, so a change of
// wording or spacing in the reader needs the same change here.
INSTANTIATE_TEST_SUITE_P(
    Polygons, ReaderErrorMessage,
    ::testing::Values(
        MessageCase{"err_two_corners_touch.dat", 1, "Electrode number   1: two corners touch"},
        MessageCase{"err_polygon_zero_radius.dat", 1, "Electrode number   1 has a zero radius"},
        MessageCase{"err_zero_area.dat", 1, "Electrode number   1 has a zero area"},
        MessageCase{"err_cone_axis_in_plane.dat", 1, "It seems that electrode number    1,"},
        MessageCase{"err_cone_axis_in_plane.dat", 4, "so please divide it into into 2 parts."},
        MessageCase{"err_usr_empty_range.dat", 2,
                    "The range of the first variable of this users-equation electrode is empty:"}));

INSTANTIATE_TEST_SUITE_P(
    Voltages, ReaderErrorMessage,
    ::testing::Values(
        MessageCase{"err_voltage_first.dat", 1, "Electrode number  1"},
        MessageCase{"err_voltage_first.dat", 2, "Voltage number    4 for one end of electrode is greater than"},
        MessageCase{"err_voltage_first.dat", 3, "the stated total number of voltages    3"},
        MessageCase{"err_voltage_first.dat", 5, "Last data line is:"},
        MessageCase{"err_voltage_first.dat", 6, "4 4"},
        MessageCase{"err_voltage_second.dat", 2, "Voltage number    4 for one end of electrode is greater than"},
        MessageCase{"err_voltage_second.dat", 5, ""},
        MessageCase{"err_voltage_negative_second.dat", 2, "Voltage number   -1 for one end of electrode is negative,"},
        MessageCase{"err_dielectric_code.dat", 2, "has been entered as a dielectric interface but the"},
        MessageCase{"err_dielectric_code.dat", 5, "is not either -2 or +2."},
        MessageCase{"err_neumann_code.dat", 2, "has been entered as a neumann interface but the", 1},
        MessageCase{"err_neumann_code.dat", 4, "is inside or outside the field region", 1},
        MessageCase{"err_points_too_close.dat", 1, "Electrode number  1:"},
        MessageCase{"err_points_too_close.dat", 4, "Try reducing the number in the \"Consistency check\" box."},
        MessageCase{"err_points_too_close.dat", 5, "Last 2 data lines are:"},
        MessageCase{"err_points_too_close.dat", 6, "1 2"},
        MessageCase{"err_points_too_close.dat", 7, "1 5.0 5.0"},
        MessageCase{"err_points_sign.dat", 1, "When x=0 is a plane of symmetry, the points of"},
        MessageCase{"err_points_sign.dat", 2, "application of 2 different voltages in the x direction"},
        MessageCase{"err_points_sign.dat", 7, "1 -5.0 5.0"},
        MessageCase{"err_corners_same.dat", 1, "Electrode number    1"},
        MessageCase{"err_corners_same.dat", 2, "All the corners have the same z (within the reading accuracy"},
        MessageCase{"err_corners_same.dat", 4, "2 different voltages at 2 different values of z."},
        MessageCase{"err_points_outside.dat", 1, "In electrode number   1 of type cyl"},
        MessageCase{"err_points_outside.dat", 5, "-see end of /segments/advanced options"},
        MessageCase{"err_direction_number.dat", 2, "The direction number of the voltage gradient is   4,"},
        MessageCase{"err_conductor_after_dielectric.dat", 1, "A conducting electrode has been found after one or more"},
        MessageCase{"err_solid_gradient.dat", 1, "Solid electrodes must have both voltage numbers the same."}));

INSTANTIATE_TEST_SUITE_P(
    Subdivision, ReaderErrorMessage,
    ::testing::Values(
        MessageCase{"err_triangle_negative.dat", 1, "A negative subdivision number triggers the clipping"},
        MessageCase{"err_triangle_negative.dat", 3, "cones and ordinary discs"},
        MessageCase{"err_rectangle_negative.dat", 1, "A negative subdivision number triggers the clipping"},
        MessageCase{"err_edi_clipping.dat", 1, "Clipping is not possible for an evenly divided disc"},
        MessageCase{"err_too_many_planes.dat", 1, "Too many clipping planes (maximum is 6)"},
        MessageCase{"err_stretch_zero_axis.dat", 1, "Stretching axis seems to have a zero length"},
        MessageCase{"err_stretch_zero_axis.dat", 2, "Last 2 data lines are:"},
        MessageCase{"err_stretch_zero_axis.dat", 3, "0 0 0"},
        MessageCase{"err_stretch_zero_axis.dat", 4, "0 0 0.00001"},
        MessageCase{"err_stretch_direction.dat", 2, "perpendicular to all planes of reflection symmetry"},
        MessageCase{"err_stretch_direction.dat", 3, "Last 2 data lines are:"},
        MessageCase{"err_stretch_direction.dat", 4, "0 0 10"},
        MessageCase{"err_stretch_direction.dat", 5, "0 0 0"},
        MessageCase{"err_stretch_xy.dat", 1, "Stretching is not possible if x=y is a plane"},
        MessageCase{"err_stretch_xy.dat", 2, "of reflection symmetry"}));

INSTANTIATE_TEST_SUITE_P(
    FormatErrors, ReaderErrorMessage,
    ::testing::Values(
        MessageCase{"err_subdivision_word.dat", 1, "The following line in the input data file has a format error:"},
        MessageCase{"err_subdivision_word.dat", 2, "four twelve"},
        MessageCase{"err_subdivision_word.dat", 3, "Are the 2 voltage numbers different and the extra line with"},
        MessageCase{"err_subdivision_word.dat", 5, "This is electrode number     1"},
        MessageCase{"err_clipping_keyword.dat", 2, "Zmin 5.0"},
        MessageCase{"err_clipping_keyword.dat", 3,
                    "Do the lines that specify the clipping planes have the wrong format?"},
        MessageCase{"err_clipping_keyword.dat", 8, "Look for \"clipping\" in Help."},
        MessageCase{"err_voltage_letters.dat", 2, "a b"},
        MessageCase{"err_voltage_letters.dat", 3, ""},
        MessageCase{"err_sphere_subdivision_letter.dat", 2, "eight"},
        MessageCase{"err_sphere_subdivision_letter.dat", 3, ""}));

// Messages reach the information box and the ray output file; the input
// lines a box quotes do not.
TEST(ReaderErrorMessage, TextGoesEverywhereQuotedLinesToTheBoxOnly) {
  ReaderRun run;
  run.run_fixture("err_voltage_first.dat");
  EXPECT_NE(run.info_box.find("the stated total number of voltages    3"), std::string::npos);
  EXPECT_NE(run.ray_output().find("the stated total number of voltages    3"), std::string::npos);
  EXPECT_EQ(run.info_box.find("Last data line is:"), std::string::npos);
  EXPECT_EQ(run.ray_output().find("Last data line is:"), std::string::npos);
}

// The ray output file gets the heading and the hint lines of a format error,
// not the line; the information box gets nothing.
TEST(ReaderErrorMessage, FormatErrorReportLeavesTheLineOutOfTheRayOutput) {
  ReaderRun run;
  run.run_fixture("err_clipping_keyword.dat");
  const std::string ray = run.ray_output();
  // Searching for both lines joined by a newline also proves that the hint follows the heading
  // directly. The heading differs from that of the box, which says "The following line" because it
  // goes on to quote it.
  EXPECT_NE(ray.find("A line in the input data file has a format error:\n"
                     "Do the lines that specify the clipping planes have the wrong format?"),
            std::string::npos);
  EXPECT_NE(ray.find("Look for \"clipping\" in Help."), std::string::npos);
  // The refused line is "Zmin 5.0", and neither the heading nor the hints checked here contain
  // that word, so finding it would mean the line had been copied.
  EXPECT_EQ(ray.find("Zmin"), std::string::npos);
  EXPECT_EQ(run.info_box.find("format error"), std::string::npos);
}

struct WarningCase {
  const char* fixture;
  int line;
  const char* expected;
};

class ReaderWarning : public ::testing::TestWithParam<WarningCase> {};

// Warnings arrive as pauses rather than errors, and the run must still finish. Requiring exactly
// one pause also catches a warning shown twice or an unexpected second one.
TEST_P(ReaderWarning, ShowsTheWarningAndReadsOn) {
  const WarningCase& c = GetParam();
  ReaderRun run;
  EXPECT_TRUE(run.run_fixture(c.fixture)) << run.error_text();
  // Must end the test on failure, since the next line indexes the first pause without a check.
  ASSERT_EQ(run.ui.pauses.size(), 1u);
  const std::string& line = run.ui.pauses[0](c.line);
  // Only trailing blanks are cut, so an expected text such as " -ie a pointed cone-..." keeps its
  // leading blank. A line of blanks becomes empty, because npos + 1 wraps to 0.
  EXPECT_EQ(line.substr(0, line.find_last_not_of(' ') + 1), c.expected);
}

// Numbers are padded here too: the cancelled count is three wide, so 2 is shown as "  2".
// Cancelling some electrodes only warns, whereas all_cancelled.dat is among the error cases above.
INSTANTIATE_TEST_SUITE_P(
    Warnings, ReaderWarning,
    ::testing::Values(WarningCase{"warn_pointed_cone.dat", 1, "Warning"},
                      WarningCase{"warn_pointed_cone.dat", 5, " -ie a pointed cone- can cause difficulties."},
                      WarningCase{"warn_pointed_cone.dat", 6,
                                  "Search for \"users equations\" or \"shap3d48\" in the Help menu"},
                      WarningCase{"warn_inscribing_dielectric.dat", 1,
                                  "The inscribing correction is being used for a dielectric electrode."},
                      WarningCase{"dielectric.dat", 2, "magnetic permeability?"},
                      WarningCase{"dielectric.dat", 4, "-see the footnotes of xmpl3d87.dat"},
                      WarningCase{"dielectric.dat", 6, "(which is electrode number    2)"},
                      WarningCase{"cancelled.dat", 2, "  2 electrodes have been cancelled"}));

// Cases at the edge of a check that are accepted.
class ReaderAccepts : public ::testing::TestWithParam<const char*> {};

// Looks at errors only, so an accepted fixture may still show a warning without failing.
TEST_P(ReaderAccepts, WithoutABox) {
  ReaderRun run;
  EXPECT_TRUE(run.run_fixture(GetParam())) << run.error_text();
  EXPECT_TRUE(run.ui.errors.empty());
}

// Several names pair with an error fixture, such as ok_points_outside_allowed.dat with
// err_points_outside.dat, so a check that becomes too strict fails here and one that becomes too
// lax fails among the error cases. When the limit of a check moves, look at both lists.
INSTANTIATE_TEST_SUITE_P(Edges, ReaderAccepts,
                         ::testing::Values("ok_disc_ratio_ten.dat", "ok_points_sign_zero.dat",
                                           "ok_points_outside_allowed.dat", "ok_zero_after_dielectric.dat",
                                           "all_types.dat"));

}  // namespace
}  // namespace tyx::testing
