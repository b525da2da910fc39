#include "run3d/values_along_line.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "tests/run3d/field_output_harness.hpp"

namespace tyx {
namespace {

using fieldout_testing::LinearField;
using fieldout_testing::OutputCapture;

std::string trimmed(const std::string& s) { return s.substr(0, s.find_last_not_of(' ') + 1); }

// Settings for a requested inaccuracy r (a fraction).
FieldOutputSettings settings_for(double r) {
  FieldOutputSettings s;
  s.evaluation_inaccuracy = 3.0 * r;
  return s;
}

// Index of the first line equal to `text`, or -1.
int find_line(const std::vector<std::string>& lines, const std::string& text) {
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (lines[i] == text) return static_cast<int>(i);
  return -1;
}

TEST(ValuesAlongLine, ArcOfAQuarterCircleMovesTheEndOntoTheCircle) {
  OutputCapture out;
  LinearField field({1.0, 0.0, 0.0});
  MessageLines lines;
  Vec3 P2{0, 20, 0};
  char path = 'c';
  POTFLD(out.session, settings_for(0.01), field, lines, 3, {10, 0, 0}, P2, {0, 0, 0}, path, 'y', 'n', 'n', ' ');

  EXPECT_EQ(P2, (Vec3{0, 10, 0}));
  ASSERT_EQ(field.potential_points.size(), 3u);
  EXPECT_EQ(field.potential_points[0], (Vec3{10, 0, 0}));
  EXPECT_NEAR(field.potential_points[1].x, 7.0710678, 1e-6);
  EXPECT_NEAR(field.potential_points[1].y, 7.0710678, 1e-6);
  EXPECT_EQ(field.potential_points[2].x, 0.0);  // zeroed, not 6e-16
  EXPECT_EQ(field.potential_points[2].y, 10.0);

  const std::vector<std::string> expected{
      "",
      "Potentials (volts) and coordinates at    3 equally spaced points between",
      "x,y,z=   1.00000E+01,  0.00000E+00,  0.00000E+00",
      "  and    0.00000E+00,  1.00000E+01,  0.00000E+00  (all in mm)",
      "on circular arc with centre at x,y,z=   0.00000E+00,  0.00000E+00,  0.00000E+00",
      "Requested inaccuracy =  1.0E+00percent",
      "       x          y          z        potl",
      "  1.000E+01  0.000E+00  0.000E+00  1.000E+01",
      "  7.071E+00  7.071E+00  0.000E+00  7.071E+00",
      "  0.000E+00  1.000E+01  0.000E+00  0.000E+00"};
  EXPECT_EQ(out.info, expected);
  EXPECT_EQ(out.ray_output(), expected);
}

TEST(ValuesAlongLine, ArcWithEndsOnOneDiameterOrAtTheCentreIsRefused) {
  struct Case {
    Vec3 P1, P2;
    std::string first_line;
  };
  const std::vector<Case> cases{
      {{10, 0, 0}, {-20, 0, 0}, "In option for finding potentials and/or fields along"},
      {{10, 0, 0}, {20, 0, 0}, "In option for finding potentials and/or fields along"},
      {{1, 2, 3}, {0, 5, 0}, "One of the radii is zero."},
  };
  for (const Case& c : cases) {
    OutputCapture out;
    out.input("first line\nsecond line\nthird line\nfourth line\n");
    std::string record;
    for (int k = 0; k < 3; ++k) out.session.units.read_record(channel::input_data, record);
    LinearField field;
    MessageLines lines;
    Vec3 P2 = c.P2;
    char path = 'c';
    const Vec3 C = c.first_line == "One of the radii is zero." ? Vec3{1, 2, 3} : Vec3{};
    EXPECT_THROW(POTFLD(out.session, settings_for(0.01), field, lines, 5, c.P1, P2, C, path, 'y', 'y', 'n', ' '),
                 RunAborted);
    ASSERT_EQ(out.ui.errors.size(), 1u);
    EXPECT_EQ(trimmed(out.ui.errors[0](1)), c.first_line);
    EXPECT_TRUE(field.potential_points.empty());
    if (c.first_line == "One of the radii is zero.") {
      EXPECT_EQ(trimmed(out.ui.errors[0](2)), "Last 3 data lines are:");
      EXPECT_EQ(trimmed(out.ui.errors[0](3)), "first line");
      EXPECT_EQ(trimmed(out.ui.errors[0](5)), "third line");
      // The input data file is where it was.
      out.session.units.read_record(channel::input_data, record);
      EXPECT_EQ(record, "fourth line");
    } else {
      EXPECT_EQ(trimmed(out.ui.errors[0](6)), "  0.000E+00  0.000E+00  0.000E+00");
      EXPECT_EQ(P2, (Vec3{c.P2.x > 0 ? 10.0 : -10.0, 0, 0}));
    }
  }
}

// The digits follow the requested inaccuracy: the band limits are 0.0099
// and 0.00099.
TEST(ValuesAlongLine, EachAccuracyBandPrintsItsLayout) {
  struct Case {
    double r;
    std::string percent;
    std::string potential_line;  // line request at (1, 2, 3)
    std::string field_line;
    std::string grid_line;
  };
  const std::vector<Case> cases{
      {0.01, "1.0E+00", "  1.000E+00  2.000E+00  3.000E+00  5.000E+00",
       "  1.000E+00  2.000E+00  3.000E+00 -2.000E+00 -3.000E+00  1.000E+00  3.742E+00",
       "  1.000E+00  2.000E+00  3.000E+00  5.000E+00"},
      {0.0099, "9.9E-01", "  1.000E+00  2.000E+00  3.000E+00  5.0000E+00",
       " 1.000E+00  2.000E+00  3.000E+00 -2.0000E+00 -3.0000E+00  1.0000E+00  3.7417E+00",
       "  1.0000E+00  2.0000E+00  3.0000E+00  5.0000E+00"},
      {0.005, "5.0E-01", "  1.000E+00  2.000E+00  3.000E+00  5.0000E+00",
       " 1.000E+00  2.000E+00  3.000E+00 -2.0000E+00 -3.0000E+00  1.0000E+00  3.7417E+00",
       "  1.0000E+00  2.0000E+00  3.0000E+00  5.0000E+00"},
      {0.00099, "9.9E-02", "  1.000E+00  2.000E+00  3.000E+00  5.00000E+00",
       " 1.000E+00  2.000E+00  3.000E+00 -2.00000E+00 -3.00000E+00  1.00000E+00  3.74166E+00",
       "  1.00000E+00  2.00000E+00  3.00000E+00  5.00000E+00"},
      {0.0005, "5.0E-02", "  1.000E+00  2.000E+00  3.000E+00  5.00000E+00",
       " 1.000E+00  2.000E+00  3.000E+00 -2.00000E+00 -3.00000E+00  1.00000E+00  3.74166E+00",
       "  1.00000E+00  2.00000E+00  3.00000E+00  5.00000E+00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.r);
    {
      OutputCapture out;
      LinearField field({1, 1, 0}, 2.0);
      MessageLines lines;
      Vec3 P2{1, 2, 3};
      char path = ' ';
      POTFLD(out.session, settings_for(c.r), field, lines, 1, {1, 2, 3}, P2, {}, path, 'y', 'n', 'n', ' ');
      EXPECT_NE(find_line(out.info, "Requested inaccuracy = " + std::string(" ") + c.percent + "percent"), -1);
      EXPECT_EQ(out.info.back(), c.potential_line);
    }
    {
      OutputCapture out;
      LinearField field({2, 3, -1});
      MessageLines lines;
      Vec3 P2{1, 2, 3};
      char path = ' ';
      POTFLD(out.session, settings_for(c.r), field, lines, 1, {1, 2, 3}, P2, {}, path, 'n', 'y', 'n', ' ');
      EXPECT_EQ(out.info.back(), c.field_line);
      EXPECT_EQ(out.ray_output().back(), c.field_line);
    }
    {
      OutputCapture out;
      LinearField field({1, 1, 0}, 2.0);
      MessageLines lines;
      Vec3 P2{1, 2, 3};
      char path = ' ';
      POTFLD(out.session, settings_for(c.r), field, lines, 1, {1, 2, 3}, P2, {}, path, 'y', 'n', 'n', 'g');
      EXPECT_TRUE(out.info.empty());
      EXPECT_EQ(out.ray_output(), std::vector<std::string>{c.grid_line});
    }
  }
}

// "nhc": the ray output file gets bare numbers, separated by commas; the
// information box keeps the worded headings and the plain layout.
TEST(ValuesAlongLine, CommaFormWithoutHeadingsGoesToTheRayOutputFileOnly) {
  OutputCapture out;
  LinearField field({0, 0, 0}, 123.4567, 0.25);
  MessageLines lines;
  FieldOutputSettings s = settings_for(0.01);
  s.output_headers = 0;
  s.comma_output = 1;
  Vec3 P2{20, 0, 0};
  char path = ' ';
  POTFLD(out.session, s, field, lines, 2, {10, 0, 0}, P2, {}, path, 'y', 'n', 'y', ' ');
  const std::vector<std::string> file{
      " 1.000E+01, 0.000E+00, 0.000E+00, 1.235E+02",
      " 2.000E+01, 0.000E+00, 0.000E+00, 1.235E+02",
      "    2",
      " 1.00000E+01, 0.00000E+00, 0.00000E+00, 0.0000E+00, 0.0000E+00, 2.5000E-01",
      " 2.00000E+01, 0.00000E+00, 0.00000E+00, 0.0000E+00, 0.0000E+00, 2.5000E-01"};
  EXPECT_EQ(out.ray_output(), file);
  EXPECT_NE(find_line(out.info, "  1.000E+01  0.000E+00  0.000E+00  1.235E+02"), -1);
  EXPECT_NE(find_line(out.info, "Magnetic field (teslas) at    2 equally spaced points between"), -1);
  EXPECT_NE(find_line(out.info, "       x          y          z         bx          by          bz"), -1);
  EXPECT_EQ(out.info.back(), " 2.00000E+01 0.00000E+00 0.00000E+00  0.0000E+00  0.0000E+00  2.5000E-01");
}

TEST(ValuesAlongLine, TimeOfTimeDependentVoltagesPrecedesThePotentialAndFieldLines) {
  OutputCapture out;
  LinearField field;
  MessageLines lines;
  FieldOutputSettings s = settings_for(0.01);
  s.output_headers = 0;
  s.time_dependence_letter = 's';
  s.field_time = 2.5;
  Vec3 P2{1, 0, 0};
  char path = ' ';
  POTFLD(out.session, s, field, lines, 2, {0, 0, 0}, P2, {}, path, 'y', 'y', 'n', ' ');
  const std::vector<std::string> file = out.ray_output();
  ASSERT_EQ(file.size(), 6u);
  EXPECT_EQ(file[0], " 2.50000E+00");
  EXPECT_EQ(file[3], " 2.50000E+00");
  EXPECT_EQ(std::count(out.info.begin(), out.info.end(), "Time =  2.50000E+00ms"), 2);

  // A grid line: the information box gets only the time.
  OutputCapture grid;
  Vec3 Q2{0, 0, 3};
  POTFLD(grid.session, s, field, lines, 4, {0, 0, 0}, Q2, {}, path, 'y', 'y', 'n', 'g');
  EXPECT_EQ(grid.info, std::vector<std::string>{"Time =  2.50000E+00ms"});
  const std::vector<std::string> grid_file = grid.ray_output();
  ASSERT_EQ(grid_file.size(), 5u);
  EXPECT_EQ(grid_file[0], " 2.50000E+00");
}

TEST(ValuesAlongLine, OnePointOrNoneStillWritesTheHeadings) {
  OutputCapture out;
  LinearField field;
  MessageLines lines;
  Vec3 P2{5, 5, 5};
  char path = 'c';
  POTFLD(out.session, settings_for(0.01), field, lines, 1, {1, 0, 0}, P2, {9, 9, 9}, path, 'y', 'n', 'n', ' ');
  EXPECT_EQ(path, ' ');
  ASSERT_EQ(field.potential_points.size(), 1u);
  EXPECT_EQ(field.potential_points[0], (Vec3{1, 0, 0}));
  EXPECT_EQ(out.info[1], "Potentials (volts) and coordinates at    1 equally spaced points between");
  EXPECT_EQ(find_line(out.info, "on circular arc with centre at x,y,z=   9.00000E+00,  9.00000E+00,  9.00000E+00"),
            -1);

  OutputCapture none;
  LinearField unused;
  path = ' ';
  POTFLD(none.session, settings_for(0.01), unused, lines, 0, {1, 0, 0}, P2, {}, path, 'y', 'y', 'y', ' ');
  EXPECT_TRUE(unused.potential_points.empty() && unused.field_points.empty() && unused.magnetic_points.empty());
  EXPECT_EQ(none.info[1], "Potentials (volts) and coordinates at    0 equally spaced points between");
  EXPECT_NE(find_line(none.info, "Magnetic field (teslas) at    0 equally spaced points between"), -1);
}

TEST(ValuesAlongLine, UserPointPotentialGoesToBothChannelsItsFieldsToTheFileOnly) {
  OutputCapture out;
  LinearField field({1, 0, 0}, 0.0, 1.5);
  MessageLines lines;
  FieldOutputSettings s = settings_for(0.01);
  s.user_points_request = 1;
  Vec3 P2{1, 2, 3};
  char path = ' ';
  POTFLD(out.session, s, field, lines, 1, {1, 2, 3}, P2, {}, path, 'y', 'y', 'y', 'u');
  EXPECT_EQ(out.info, std::vector<std::string>{"  1.00000E+00  2.00000E+00  3.00000E+00  1.00000E+00"});
  const std::vector<std::string> file{
      "  1.00000E+00  2.00000E+00  3.00000E+00  1.00000E+00",
      " 1.00000E+00  2.00000E+00  3.00000E+00 -1.00000E+00  0.00000E+00  0.00000E+00  1.00000E+00",
      "  1.00000E+00  2.00000E+00  3.00000E+00  0.00000E+00  0.00000E+00  1.50000E+00"};
  EXPECT_EQ(out.ray_output(), file);
}

TEST(ValuesAlongLine, GridLinesCarryCombinedValuesAndMagneticFieldsBeforeTheCoordinates) {
  OutputCapture out;
  LinearField field({0, 0, 1}, 0.0, 0.5);
  MessageLines lines;
  Vec3 P2{1, 2, 5};
  char path = ' ';
  POTFLD(out.session, settings_for(0.01), field, lines, 2, {1, 2, 4}, P2, {}, path, 'y', 'y', 'y', 'g');
  EXPECT_EQ(field.potential_points.size(), 2u);
  EXPECT_EQ(field.field_points.size(), 2u);  // one per point, no separate pass
  const std::vector<std::string> file{
      "  1.00000E+00  2.00000E+00  4.00000E+00  4.00000E+00  0.00000E+00  0.00000E+00 -1.00000E+00",
      "  1.00000E+00  2.00000E+00  5.00000E+00  5.00000E+00  0.00000E+00  0.00000E+00 -1.00000E+00",
      "  0.0000E+00  0.0000E+00  5.0000E-01  1.0000E+00  2.0000E+00  4.0000E+00",
      "  0.0000E+00  0.0000E+00  5.0000E-01  1.0000E+00  2.0000E+00  5.0000E+00"};
  EXPECT_EQ(out.ray_output(), file);
  EXPECT_TRUE(out.info.empty());

  // Fields only on a 2D grid: x, y, z, Ex, Ez.
  OutputCapture two_d;
  POTFLD(two_d.session, settings_for(0.01), field, lines, 1, {1, 0, 4}, P2, {}, path, 'n', 'y', 'n', 'x');
  EXPECT_EQ(two_d.ray_output(), std::vector<std::string>{"  1.000E+00  0.000E+00  4.000E+00  0.000E+00 -1.000E+00"});
}

}  // namespace
}  // namespace tyx
