// The magnetic grid file in its four forms: fields linear in each
// coordinate come back exactly, a loop's field converges with the square of
// the spacing, the edge, hole and warn-once rules, the limits of 75000
// points and every message of the reading; and the search of the sorted
// code table against a binary search.
#include "fields3d/magnetic_grid.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <sstream>
#include <vector>

#include "fields3d/find_address.hpp"
#include "magnetic_test_support.hpp"
#include "tests/support/scratch_dir.hpp"

namespace tyx::magnetic_testing {
namespace {

// A line of a message box as it is kept: 80 characters.
std::string fixed_text(std::string text) {
  // Resizing pads short text with blanks and cuts anything past 80 characters, so an expected line
  // equals a kept line only if the padding matches too.
  text.resize(80, ' ');
  return text;
}

using Field3 = std::function<Vec3(double x, double y, double z)>;
using Field2 = std::function<std::pair<double, double>(double r, double z)>;  // Br, Bz

// Seventeen significant digits let a double survive the trip through text unchanged. With the
// default six digits the 1e-12 comparisons below would measure the rounding of the file instead of
// the interpolation.
std::string numbers(std::initializer_list<double> values) {
  std::ostringstream s;
  s.precision(17);
  for (double v : values) s << v << ' ';
  s << '\n';
  return s.str();
}

// Writes a counts line, a line with origin and spacing, then one line of field values per point.
// The word after the counts is extra text that the reading has to tolerate.
std::string complete_3d(int nx, int ny, int nz, const Vec3& origin, double h, const Field3& F) {
  std::string text = std::to_string(nx) + " " + std::to_string(ny) + " " + std::to_string(nz) + "   counts\n";
  text += numbers({origin.x, origin.y, origin.z, h});
  for (int i = 0; i < nx; ++i)
    for (int j = 0; j < ny; ++j)
      for (int k = 0; k < nz; ++k) {
        const Vec3 B = F(origin.x + i * h, origin.y + j * h, origin.z + k * h);
        text += numbers({B.x, B.y, B.z});
      }
  return text;
}

// The header has a starting z but no starting radius, since the radii of this form begin at 0, as
// r = i * h shows. Again z runs fastest.
std::string complete_2d(int nr, int nz, double z0, double h, const Field2& F) {
  std::string text = std::to_string(nr) + " " + std::to_string(nz) + "\n" + numbers({z0, h});
  for (int i = 0; i < nr; ++i)
    for (int k = 0; k < nz; ++k) {
      const auto [Br, Bz] = F(i * h, z0 + k * h);
      text += numbers({Br, Bz});
    }
  return text;
}

// Every grid point of the box but those for which `hole` is true, in a
// shuffled order.
std::string incomplete_3d(const Vec3& low, const Vec3& high, double h, const Field3& F,
                          const std::function<bool(int, int, int)>& hole = {}) {
  std::vector<std::string> records;
  // Rounding matters because the quotient may fall just under a whole number, and truncation would
  // then lose the last plane. The + 1 counts planes instead of cells: from -2 to 0.5 with spacing
  // 0.5 there are 5 cells and 6 planes.
  const int nx = static_cast<int>(std::lround((high.x - low.x) / h)) + 1;
  const int ny = static_cast<int>(std::lround((high.y - low.y) / h)) + 1;
  const int nz = static_cast<int>(std::lround((high.z - low.z) / h)) + 1;
  for (int i = 0; i < nx; ++i)
    for (int j = 0; j < ny; ++j)
      for (int k = 0; k < nz; ++k) {
        // A hole leaves no record at all, so the count in the header has to come from the records
        // written: a box of 5 x 5 x 5 points with one hole announces 124, not 125.
        if (hole && hole(i, j, k)) continue;
        const double x = low.x + i * h, y = low.y + j * h, z = low.z + k * h;
        const Vec3 B = F(x, y, z);
        records.push_back(numbers({x, y, z, B.x, B.y, B.z}));
      }
  // Each record holds its own coordinates, so the order must not matter to the reader. Shuffling
  // checks that, and the fixed seed repeats the same order from run to run.
  std::shuffle(records.begin(), records.end(), std::mt19937(7));
  std::string text = numbers({low.x, high.x}) + numbers({low.y, high.y}) + numbers({low.z, high.z});
  // The count has no line end of its own; numbers() supplies it after the spacing, so both stand
  // on one line, as in "124 1".
  text += std::to_string(records.size()) + " " + numbers({h});
  for (const std::string& r : records) text += r;
  return text;
}

// Unlike the complete form, this one gives limits for the radius, so the grid may start away from
// the axis. The records hold r, z, Br and Bz.
std::string incomplete_2d(double r0, double r1, double z0, double z1, double h, const Field2& F) {
  std::vector<std::string> records;
  const int nr = static_cast<int>(std::lround((r1 - r0) / h)) + 1;
  const int nz = static_cast<int>(std::lround((z1 - z0) / h)) + 1;
  for (int i = 0; i < nr; ++i)
    for (int k = 0; k < nz; ++k) {
      const auto [Br, Bz] = F(r0 + i * h, z0 + k * h);
      records.push_back(numbers({r0 + i * h, z0 + k * h, Br, Bz}));
    }
  std::shuffle(records.begin(), records.end(), std::mt19937(11));
  std::string text = numbers({r0, r1}) + numbers({z0, z1}) + std::to_string(records.size()) + " " + numbers({h});
  for (const std::string& r : records) text += r;
  return text;
}

// A grid file opened on channel 11 as the run driver opens it.
struct GridRig : MagneticRig {
  // Only puts the file in place and opens it. The reading happens in the first at() that follows,
  // so a faulty file makes at() throw and not load(). A failed ASSERT here leaves this function
  // but not the calling test.
  void load(const std::string& text, int grid_type, int ignore_missing = 0, int print_level = 0) {
    testing::make_file(dir.file("field.grd"), text);
    // One rig can be loaded several times, and the channel would otherwise still be connected to
    // the preceding grid when it is opened again.
    session.units.close(channel::magnetic_grid);
    ASSERT_EQ(session.units.open(channel::magnetic_grid, dir.file("field.grd"), {fio::OpenStatus::old}),
              fio::IoStat::ok);
    MagneticGridData& g = records.grid;
    g.grid_file_name = "field.grd";
    // Forces the next at() to read the new file instead of using the points already in memory.
    g.grid_reread = 1;
    g.grid_ignore_missing = ignore_missing;
    // Clearing both flags lets the warnings that appear once per run come up again after another
    // load.
    g.grid_repeat_warned = 0;
    g.outside_warned = 0;
    g.print_level = print_level;
    type = grid_type;
    // Reading a file can change this value through its scale record. Without the reset, a factor
    // of 2 from one file would remain for a following file that has no such record.
    scale = 1.0;
  }
  // The grid type, scale and search memory are passed from the rig, so they persist between calls.
  // Tests can look at scale afterwards to see what the reading made of it.
  Vec3 at(const Vec3& p) { return BGRID(session, records.lines, records.grid, 1, p, type, scale, search); }

  testing::ScratchDir dir;
  int type = 8;
  double scale = 1.0;
  FindAddressMemory search;
};

// All nine slopes differ, so a mixed-up axis or component shows up as an error. The divergence is
// 2 + 0.125 - 1 = 1.125, so this is no physical field, but it suits a test of interpolation alone.
Vec3 linear_3d(double x, double y, double z) {
  return {1.0 + 2.0 * x - 3.0 * y + 0.5 * z, -0.25 * x + 0.125 * y + 4.0 * z - 2.0, 0.75 * x + 1.5 * y - z + 0.5};
}
// Br is deliberately not zero at r = 0: at z = 1.5 it is 0.3 - 0.03 = 0.27. This lets a test tell
// a separate treatment of the axis from plain interpolation.
std::pair<double, double> linear_2d(double r, double z) {
  return {0.3 + 0.01 * r - 0.02 * z, -1.0 + 0.04 * r + 0.05 * z};
}
// Turns the radial component into x and y parts along the direction of the point. It needs a point
// off the axis, because rho = 0 would divide zero by zero.
Vec3 from_2d(const Vec3& p, const std::pair<double, double>& b) {
  const double rho = std::hypot(p.x, p.y);
  return {b.first * p.x / rho, b.first * p.y / rho, b.second};
}

// The seed makes the points repeatable. Inside the braces the three draws happen from left to
// right, so they go to x, y and z in that order.
std::vector<Vec3> points_in(const Vec3& low, const Vec3& high, int count, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  std::vector<Vec3> points;
  for (int i = 0; i < count; ++i) {
    points.push_back(
        {low.x + (high.x - low.x) * u(gen), low.y + (high.y - low.y) * u(gen), low.z + (high.z - low.z) * u(gen)});
  }
  return points;
}

// The four forms are loaded one after the other into the same rig, which also checks that a new
// grid fully replaces one of another type.
TEST(MagneticGrid, FieldLinearInEachCoordinateComesBackExactlyInEveryForm) {
  GridRig rig;
  rig.load(complete_3d(6, 5, 7, {-2, 1, 3}, 0.5, linear_3d), 8);
  for (const Vec3& p : points_in({-2, 1, 3}, {0.5, 3, 6}, 40, 1)) {
    EXPECT_LT(norm(rig.at(p) - linear_3d(p.x, p.y, p.z)), 1e-12) << p.x << " " << p.y << " " << p.z;
  }
  rig.load(incomplete_3d({-2, 1, 3}, {0.5, 3, 6}, 0.5, linear_3d), 9);
  for (const Vec3& p : points_in({-2, 1, 3}, {0.5, 3, 6}, 40, 2)) {
    EXPECT_LT(norm(rig.at(p) - linear_3d(p.x, p.y, p.z)), 1e-12);
  }
  // Eight radii with spacing 1.5 reach from 0 to 10.5, and nine planes reach from z = -4 to 8.
  rig.load(complete_2d(8, 9, -4, 1.5, linear_2d), 10);
  for (const Vec3& p : points_in({0.5, -7, -4}, {7, 7, 8}, 40, 3)) {
    if (std::hypot(p.x, p.y) > 10.5) continue;
    EXPECT_LT(norm(rig.at(p) - from_2d(p, linear_2d(std::hypot(p.x, p.y), p.z))), 1e-12);
  }
  rig.load(incomplete_2d(2, 8, -1, 4, 0.5, linear_2d), 11);
  for (const Vec3& p : points_in({2.5, 0, -1}, {5.5, 5.5, 4}, 40, 4)) {
    const double rho = std::hypot(p.x, p.y);
    // The ignore option is off, so a point outside the radii 2 to 8 would stop the run instead of
    // giving a value to compare.
    if (rho < 2 || rho > 8) continue;
    EXPECT_LT(norm(rig.at(p) - from_2d(p, linear_2d(rho, p.z))), 1e-12);
  }
}

// Trilinear interpolation of a smooth field: halving the spacing divides
// the error by about 4. Each point lies on grid planes but on one axis, where
// it is a third of a coarse cell from its corner, and so two thirds of a fine
// cell from the corner of its own: the leading error term h^2 f (1 - f) / 2
// times the second derivative along that axis is then 4 times smaller on the
// fine grid. (With a third on every axis the terms would add up to the
// Laplacian of B, which vanishes.)
TEST(MagneticGrid, LoopFieldConvergesWithTheSquareOfTheSpacing) {
  // Grid and points are in mm, while loop_field is given metres, hence the factors 1e-3 below.
  const double I = 100.0, a = 50.0;  // mm
  const auto loop_3d = [&](double x, double y, double z) {
    const double rho = std::hypot(x, y);
    // On the axis the direction x / rho is undefined, so only the axial component is taken there.
    if (rho == 0.0) return Vec3{0, 0, loop_field(I, a * 1e-3, 0.0, z * 1e-3).second};
    const auto [Brho, Bz] = loop_field(I, a * 1e-3, rho * 1e-3, z * 1e-3);
    return Vec3{Brho * x / rho, Brho * y / rho, Bz};
  };
  // Both grids are asked at the same points, so the number of points cancels and the result is the
  // ratio of their root mean square errors.
  const auto error_ratio = [&](GridRig& coarse, GridRig& fine, const std::vector<Vec3>& points) {
    double coarse_sum = 0.0, fine_sum = 0.0;
    for (const Vec3& p : points) {
      const Vec3 exact = loop_3d(p.x, p.y, p.z);
      coarse_sum += norm2(coarse.at(p) - exact);
      fine_sum += norm2(fine.at(p) - exact);
    }
    return std::sqrt(coarse_sum / fine_sum);
  };
  const double third = 1.0 / 3.0;
  {
    std::vector<Vec3> points;
    for (int i = 0; i < 20; i += 3)
      for (int j = 0; j < 20; j += 4)
        for (int k = 0; k < 20; k += 5) {
          // Steps of 2 mm from the origin land on planes of both grids. With i = 0 the shifted x
          // is 60.667: a third of the cell from 60 to 62, and two thirds of the fine cell from 60
          // to 61. The product f (1 - f) is 2/9 in both cases, which leaves only h^2 to differ.
          const double x = 60 + 2 * i, y = -20 + 2 * j, z = -20 + 2 * k;
          points.push_back({60 + 2 * (i + third), y, z});
          points.push_back({x, -20 + 2 * (j + third), z});
          points.push_back({x, y, -20 + 2 * (k + third)});
        }
    GridRig coarse, fine;
    // The grid starts at x = 60, which keeps it 10 mm away from the conductor at radius 50, where
    // the field grows without limit and the error would not follow h^2.
    coarse.load(complete_3d(21, 21, 21, {60, -20, -20}, 2.0, loop_3d), 8);
    // The fine grid has 41 * 41 * 41 = 68921 points, which still fits under the limit of 75000;
    // halving the spacing once more would not.
    fine.load(complete_3d(41, 41, 41, {60, -20, -20}, 1.0, loop_3d), 8);
    const double ratio = error_ratio(coarse, fine, points);
    EXPECT_GT(ratio, 3.5);
    EXPECT_LT(ratio, 4.5);
  }
  {
    const auto loop_rz = [&](double r, double z) { return loop_field(I, a * 1e-3, r * 1e-3, z * 1e-3); };
    std::vector<Vec3> points;
    // The radii end at 40 mm, short of the conductor at 50. The last shifted point is at 2 * (18 +
    // 1/3) = 36.67 mm.
    for (int i = 0; i < 19; i += 2)
      for (int k = 0; k < 20; k += 3) {
        points.push_back({2 * (i + third), 0, -20 + 2.0 * k});
        points.push_back({2.0 * i, 0, -20 + 2 * (k + third)});
      }
    GridRig coarse, fine;
    coarse.load(complete_2d(21, 21, -20, 2.0, loop_rz), 10);
    fine.load(complete_2d(41, 41, -20, 1.0, loop_rz), 10);
    const double ratio = error_ratio(coarse, fine, points);
    EXPECT_GT(ratio, 3.5);
    EXPECT_LT(ratio, 4.5);
  }
}

// A point slightly below the first plane uses the first cell, and a point on the last plane uses
// the last cell, since no cell begins there.
TEST(MagneticGrid, PointsJustBelowTheFirstPlaneAndOnTheLastPlaneAreInside) {
  GridRig rig;
  rig.load(complete_3d(3, 3, 3, {0, 0, 0}, 1.0, linear_3d), 8);
  // The field is continued along its slope and not held at the plane: at x = -0.0009, holding it
  // would make Bx wrong by 2 * 0.0009 = 0.0018, far above the tolerance of 1e-12.
  for (const Vec3& p : {Vec3{-0.0009, 1, 1}, Vec3{2, 2, 2}, Vec3{1, -0.0005, 2}, Vec3{0.3, 1.7, 2}}) {
    EXPECT_LT(norm(rig.at(p) - linear_3d(p.x, p.y, p.z)), 1e-12);
  }
  // With 0.0009 accepted and 0.002 refused, the margin below the first plane lies between these
  // two.
  EXPECT_THROW(rig.at({-0.002, 1, 1}), RunAborted);
  // Lines of a message box are counted from 1 and compared at their full width of 80.
  EXPECT_EQ(rig.ui.errors.back()(1), fixed_text("Error in calculating magnetic field using a grid of points."));
  EXPECT_EQ(rig.ui.errors.back()(2), fixed_text("x coordinate is -2.00E-03 which is too small."));
  EXPECT_EQ(rig.ui.errors.back()(9), fixed_text("Should you activate the \"ignore missing data\" option?"));
  EXPECT_THROW(rig.at({1, 1, 2.01}), RunAborted);
  EXPECT_EQ(rig.ui.errors.back()(2), fixed_text("z coordinate is  2.01E+00 which is too large."));
}

// At z = 1.5 the grid itself holds values that interpolate to Br = 0.27. The zeros expected for x
// and y therefore come from the axis rule, not from the data.
TEST(MagneticGrid, TwoDimensionalGridOnTheAxisHasOnlyBz) {
  GridRig rig;
  rig.load(complete_2d(4, 4, 0, 1.0, linear_2d), 10);
  const Vec3 B = rig.at({0, 0, 1.5});
  EXPECT_EQ(B.x, 0.0);
  EXPECT_EQ(B.y, 0.0);
  EXPECT_NEAR(B.z, linear_2d(0, 1.5).second, 1e-14);
  rig.at({0, 0, 1.5});
  // Four radii with spacing 1 end at r = 3.
  EXPECT_THROW(rig.at({3.5, 0, 1}), RunAborted);  // r beyond the last plane
  EXPECT_EQ(rig.ui.errors.back()(2), fixed_text("r coordinate is  3.50E+00 which is too large."));
}

// With the "ignore missing data" option a point outside gets no field, with
// one warning in the run at printing level a and none below it.
TEST(MagneticGrid, PointsOutsideWithTheIgnoreOptionGetNoFieldAndOneWarning) {
  for (const int level : {1, 2}) {
    GridRig rig;
    rig.load(complete_3d(3, 3, 3, {0, 0, 0}, 1.0, linear_3d), 8, 1, level);
    // This first point outside is the one whose coordinates appear in the warning; the second, at
    // z = -3, gets a zero field silently.
    EXPECT_EQ(norm(rig.at({5, 1, 1})), 0.0);
    EXPECT_EQ(norm(rig.at({1, 1, -3})), 0.0);
    // An ignored point must leave the grid usable for the points after it.
    EXPECT_LT(norm(rig.at({1, 1, 1}) - linear_3d(1, 1, 1)), 1e-12);
    ASSERT_EQ(rig.ui.pauses.size(), level == 2 ? 1u : 0u);
    if (level == 2) {
      EXPECT_EQ(rig.ui.pause_text(),
                "The magnetic field is required at a point outside\nthe range of the given grid points,\n"
                "so it has been set to zero.\nThis message does not appear at lower print levels.\n"
                "The coordinates are:\n  5.000E+00  1.000E+00  1.000E+00");
    }
  }
}

// A missing point of an incomplete grid: every point whose cell touches it
// gets no field (one warning at level a); the other cells interpolate.
TEST(MagneticGrid, HoleOfAnIncompleteGridGivesNoFieldInTheCellsAroundIt) {
  for (const int level : {0, 2}) {
    GridRig rig;
    rig.load(incomplete_3d({0, 0, 0}, {4, 4, 4}, 1.0, linear_3d,
                           [](int i, int j, int k) { return i == 2 && j == 2 && k == 2; }),
             9, 1, level);
    // The missing point (2, 2, 2) is the upper corner of the cell from 1 to 2 on each axis.
    EXPECT_EQ(norm(rig.at({1.5, 1.5, 1.5})), 0.0);
    // Here the cell runs from (2, 2, 1) to (3, 3, 2), so the hole is one of its corners again,
    // though the point is elsewhere.
    EXPECT_EQ(norm(rig.at({2.5, 2.2, 1.1})), 0.0);
    EXPECT_LT(norm(rig.at({0.5, 0.5, 0.5}) - linear_3d(0.5, 0.5, 0.5)), 1e-12);
    // The cell from (3, 2, 3) to (4, 3, 4) is close to the hole but does not have it as a corner,
    // so it interpolates normally.
    EXPECT_LT(norm(rig.at({3.5, 2.5, 3.5}) - linear_3d(3.5, 2.5, 3.5)), 1e-12);
    // Two points met the hole, yet one warning is expected, and it names the first of them.
    ASSERT_EQ(rig.ui.pauses.size(), level == 2 ? 1u : 0u);
    if (level == 2) {
      EXPECT_EQ(rig.ui.pauses[0](3), fixed_text("a grid point with the coordinates given below cannot be found,"));
      EXPECT_EQ(rig.ui.pauses[0](12), fixed_text("  1.500E+00  1.500E+00  1.500E+00"));
    }
  }
}

std::string repeated_records(int count, const std::string& record) {
  std::string text;
  for (int i = 0; i < count; ++i) text += record;
  return text;
}

// Tests both sides of the limit for all forms except that the accepted size is tried only with the
// complete ones.
TEST(MagneticGrid, GridsOf75000PointsAreReadAnd75001Refused) {
  const std::string too_many =
      "Too many User-defined grid points for magnetic field\nin file:\nfield.grd\nMaximum number is    75000";
  {
    GridRig rig;
    // 60 * 50 * 25 is exactly 75000. The last line is the scale record, so the stored 0.5 comes
    // back as 1.0.
    rig.load("60 50 25\n0 0 0 1\n" + repeated_records(75000, "0 0 0.5\n") + "2\n", 8);
    EXPECT_EQ(rig.at({30.5, 20, 10}).z, 1.0);
    EXPECT_EQ(rig.scale, 2.0);
    // 300 * 250 is again 75000. This file has no scale record, so 0.25 also shows that the factor
    // 2 of the preceding grid is gone.
    rig.load("300 250\n0 1\n" + repeated_records(75000, "0.5 0.25\n"), 10);
    EXPECT_EQ(rig.at({0, 100, 100}).z, 0.25);
  }
  // 179 * 419 = 75001, one too many. The files end after their headers, so the refusal has to come
  // before any values are read. It also precedes the rule of two points per axis, which the first
  // case breaks with its count of 1.
  for (const auto& [text, type] :
       {std::pair{std::string("179 419 1\n0 0 0 1\n"), 8}, std::pair{std::string("179 419\n0 1\n"), 10},
        std::pair{std::string("0 1\n0 1\n0 1\n75001 1\n"), 9}, std::pair{std::string("0 1\n0 1\n75001 1\n"), 11}}) {
    GridRig rig;
    rig.load(text, type);
    EXPECT_THROW(rig.at({0, 0, 0}), RunAborted);
    EXPECT_EQ(rig.ui.error_text(), too_many) << type;
    EXPECT_NE(rig.info_box.find("Maximum number is    75000"), std::string::npos);
  }
}

TEST(MagneticGrid, ScaleRecordMultipliesTheValuesAndIsReportedFromLevelM) {
  // Each row gives the scale record, printing level, expected factor and whether the factor is
  // reported. A factor within 1e-11 of 1 is not reported even at level 2, and a missing record
  // counts as 1.
  for (const auto& [scale_line, level, factor, reported] :
       {std::tuple{std::string("3\n"), 1, 3.0, true}, std::tuple{std::string("3\n"), 0, 3.0, false},
        std::tuple{std::string("1.00000000001\n"), 2, 1.0, false}, std::tuple{std::string(""), 2, 1.0, false}}) {
    GridRig rig;
    rig.load(complete_3d(2, 2, 2, {0, 0, 0}, 1.0, linear_3d) + scale_line, 8, 0, level);
    rig.scale = 1.0;
    const Vec3 B = rig.at({0.5, 0.5, 0.5});
    // Bx at the centre is 1 + 1 - 1.5 + 0.25 = 0.75, so the record "3" has to give 2.25.
    EXPECT_NEAR(B.x, factor * linear_3d(0.5, 0.5, 0.5).x, 1e-9) << scale_line;
    EXPECT_EQ(
        rig.info_box.find("All the magnetic field components will be multiplied by   3.000E+00") != std::string::npos,
        reported);
    if (scale_line.empty()) {
      EXPECT_EQ(rig.scale, 1.0);
    }
  }
}

TEST(MagneticGrid, FaultsOfTheFileAreReportedWithTheirLine) {
  const std::string help = "Search for information in Help,\nor look at the footnotes of xmpl3d46.dat.";
  struct Case {
    std::string text;
    int type;
    std::string message;
  };
  const std::vector<Case> cases{
      {"", 8,
       "Error in reading line number       1 of file:\nfield.grd\nthat has magnetic field grid data.\n"
       "Does this file exist?\n" +
           help},
      {"2 2 2\norigin 0 0 1\n", 8,
       "Error in reading line number       2 of file:\nfield.grd\nthat has magnetic field grid data.\n" + help},
      {"2 2 2\n0 0 0 1\n1 2 3\n1 2 3\n", 8,
       "End of grid values reached at line number       5 of file:\nfield.grd\nthat has magnetic field grid data.\n" +
           help},
      {"2 2\n0 1\n1 2\n1 2\n1 2\n1 x\n", 10,
       "Error in reading line number       6 of file:\nfield.grd\nthat has magnetic field grid data.\n" + help},
      {"-1 5\n0 5\n4 1\n", 11,
       "When specifying limits of magnetic grid values\nminimum radius cannot be negative in cylindrical symmetry"},
      {"0 5\n0 5\n3 1\n4 1\n", 9,
       "When specifying limits of magnetic grid values\nmaximum limit cannot be less than minimum limit."},
      {"0 5\n0 5\n0 5\n2 1\n1 1 1 0 0 0\n1 -0.5 1 0 0 0\n", 9,
       "In file:\nfield.grd\non line        6 a y coordinate is -5.000E-01\n"
       " which is less than the specified minimum value   0.000E+00"},
      {"0 5\n0 5\n2 1\n1 5.2 0 0\n", 11,
       "In file:\nfield.grd\non line        4 a z coordinate is  5.200E+00\n"
       " which is more than the specified maximum value   5.000E+00"},
      {"0 5\n0 5\n0 5\n1 1\n1 2.5 1 0 0 0\n", 9,
       "In file:\nfield.grd\non line        5 a y coordinate is  2.500E+00\n"
       " which is not consistent with the specified minimum value:\n  0.000E+00\n"
       "and the specified grid spacing:\n  1.000E+00"},
      {"2 1 2\n0 0 0 1\n", 8,
       "A magnetic field grid needs at least 2 points along every axis:\nin file:\nfield.grd\n"
       "the numbers of points are 2, 1, 2."},
      {"2 2\n0 0\n", 10,
       "The spacing of a magnetic field grid must be greater than zero:\nin file:\nfield.grd\n"
       "the spacing is  0.000E+00"},
      // The file is read as untrusted: no value may be too large to sum.
      {"2 2\n0 1\n1 2\n1 2\n1 2\n1 -1e31\n", 10,
       "Error in reading line number       6 of file:\nfield.grd\nthat has magnetic field grid data:\n"
       "A coordinate, coefficient or field value can be at most 1E+30 in magnitude."},
      {"0 5\n0 5\n0 1e300\n2 1\n", 9,
       "Error in reading line number       3 of file:\nfield.grd\nthat has magnetic field grid data:\n"
       "A coordinate, coefficient or field value can be at most 1E+30 in magnitude."},
      {"2 2\n0 1\n1 2\n1 2\n1 2\n1 2\n1e30\n", 10,
       "The scale factor of the magnetic field grid in file:\nfield.grd\n"
       "makes a field value larger than 1E+30 T in magnitude."},
  };
  // A new rig per case keeps messages apart. In the last case the factor 1e30 is itself within the
  // limit, but times the stored value 2 it gives 2e30, so the product must be checked as well.
  for (const Case& c : cases) {
    GridRig rig;
    rig.load(c.text, c.type);
    EXPECT_THROW(rig.at({1, 1, 1}), RunAborted) << c.text;
    EXPECT_EQ(rig.ui.error_text(), c.message) << c.text;
    EXPECT_NE(rig.info_box.find(c.message.substr(0, 20)), std::string::npos);
  }
}

// A point given twice: the first record stays; at level a the first repeat
// is reported once.
TEST(MagneticGrid, RepeatedPointKeepsTheFirstRecordAndIsReportedOnceAtLevelA) {
  const std::string text =
      "0 1\n0 1\n0 1\n10 1\n"
      "0 0 0 1 0 0\n1 0 0 1 0 0\n0 1 0 1 0 0\n1 1 0 1 0 0\n0 0 1 1 0 0\n"
      "1 0 1 1 0 0\n1 0 1 7 0 0\n0 1 1 1 0 0\n0 0 0 9 0 0\n1 1 1 1 0 0\n";
  for (const int level : {1, 2}) {
    GridRig rig;
    rig.load(text, 9, 1, level);
    // At the centre each corner weighs 1/8. If later records replaced earlier ones, the result
    // would be (6 + 7 + 9) / 8 = 2.75 instead of 1.
    EXPECT_EQ(rig.at({0.5, 0.5, 0.5}).x, 1.0);
    ASSERT_EQ(rig.ui.pauses.size(), level == 2 ? 1u : 0u);
    if (level == 2) {
      EXPECT_EQ(rig.ui.pause_text(),
                "In file:\nfield.grd\non line       11\nthe set of coordinates is a repeat of a previous set.\n"
                "This message does not appear at lower print levels.");
    }
  }
}

// ---- the sorted code table ------------------------------------------------

TEST(SortedCodeTable, SearchFindsWhatABinarySearchFinds) {
  std::mt19937 gen(3);
  for (int table = 0; table < 200; ++table) {
    const int n = 1 + static_cast<int>(gen() % 300);
    std::vector<std::int64_t> keys;
    std::int64_t code = static_cast<std::int64_t>(gen() % 5);
    for (int j = 0; j < n; ++j) {
      // Uneven gaps, so that the interpolation often guesses wrong.
      code += 1 + (j % 17 == 0 ? static_cast<std::int64_t>(gen() % 5000) : static_cast<std::int64_t>(gen() % 3));
      // Each gap is at least 1, so the keys rise strictly without duplicates, as a sorted code
      // table requires.
      keys.push_back(code);
    }
    // The remembered position starts anywhere from -50 to 349, often outside the table, so the
    // search has to cope with a useless starting guess.
    FindAddressMemory memory{static_cast<int>(gen() % 400) - 50};
    for (int probe = 0; probe < 200; ++probe) {
      // Probes run from 2 below the first key to 2 above the last, which covers hits, gaps and
      // both outsides.
      const std::int64_t c = keys.front() - 2 + static_cast<std::int64_t>(gen() % (keys.back() - keys.front() + 5));
      int found = -1;
      // The value -7 is no possible index, so it reveals whether the call wrote a position. For a
      // code outside the table it must stay as it was.
      int position = -7;
      FINDADDRESS<std::int64_t>(c, found, position, keys, n - 1, memory);
      if (c < keys.front() || c > keys.back()) {
        EXPECT_EQ(found, 0);
        EXPECT_EQ(position, -7);
        continue;
      }
      const auto it = std::lower_bound(keys.begin(), keys.end(), c);
      // For a code that is absent, the position is that of the first larger key, which is where it
      // would be inserted.
      EXPECT_EQ(position, static_cast<int>(it - keys.begin()));
      EXPECT_EQ(found, *it == c ? 1 : 0);
      EXPECT_EQ(memory.position, position);
    }
  }
}

// Unlike FINDADDRESS, this routine also gives a position for codes beyond either end: 0 before the
// first key and last + 1 after the last.
TEST(SortedCodeTable, InsertionPositionTestsTheEndsFirst) {
  const std::vector<int> keys{4, 9, 15};
  FindAddressMemory memory;
  // The argument last is the index of the final entry in use, so -1 means an empty table. With
  // last = 0 only the key 4 counts, and 5 belongs at position 1 whatever is stored behind it.
  const auto where = [&](int code, int last) {
    int found = 0, position = -1;
    code_table_position<int>(code, found, position, keys, last, memory);
    return std::pair{found, position};
  };
  EXPECT_EQ(where(3, -1), std::pair(0, 0));
  EXPECT_EQ(where(4, 0), std::pair(1, 0));
  EXPECT_EQ(where(5, 0), std::pair(0, 1));
  EXPECT_EQ(where(1, 2), std::pair(0, 0));
  EXPECT_EQ(where(20, 2), std::pair(0, 3));
  EXPECT_EQ(where(9, 2), std::pair(1, 1));
  EXPECT_EQ(where(10, 2), std::pair(0, 2));
}

// A negative value gives one less than its truncated value, even when it is whole: -0.3 gives 0 -
// 1 = -1 and -2.0 gives -2 - 1 = -3, where std::floor would give -2.
TEST(SortedCodeTable, FloorOfARealGoesBelowNegativeWholeNumbers) {
  EXPECT_EQ(NEWINT(2.7), 2);
  EXPECT_EQ(NEWINT(0.0), 0);
  EXPECT_EQ(NEWINT(-0.3), -1);
  EXPECT_EQ(NEWINT(-2.0), -3);
}

}  // namespace
}  // namespace tyx::magnetic_testing
