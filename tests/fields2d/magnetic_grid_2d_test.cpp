// The magnetic grid of tyx2d: the two file kinds, their edges, spacings per
// axis, repeats, limits and scale factor, r < 0, and a grid sampled from a
// current hoop against the hoop's closed form.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

#include "fields2d/magnetic_field_2d.hpp"
#include "tests/fields3d/charge_recording_ui.hpp"
#include "tests/support/scratch_dir.hpp"

namespace tyx::fields2d {
namespace {

struct GridRig {
  test::RecordingUserInterface ui;
  Session session{ui};
  tyx::testing::ScratchDir dir;
  MagneticGrid2d grid;
  std::vector<std::string> info_box;
  double S = 1.0;
  GridRig() {
    session.units.attach_sink(channel::info_box, [this](std::string_view r) { info_box.emplace_back(r); });
  }
  void load(const std::string& text, int ignore = 0, int print_level = 0) {
    const std::string path = dir.file("field.grd");
    std::ofstream(path) << text;
    session.units.close(channel::magnetic_grid);
    session.units.open(channel::magnetic_grid, path, fio::OpenOptions{});
    grid = MagneticGrid2d{};
    grid.data.grid_file_name = "field.grd";
    grid.data.grid_reread = 1;
    grid.data.grid_ignore_missing = ignore;
    grid.data.print_level = print_level;
  }
  FieldPair at(FieldPair p, int kind) {
    FieldPair B{};
    BGRID(session, grid, p, B, kind, S);
    return B;
  }
  std::string error() const { return ui.error_texts.empty() ? std::string() : ui.error_texts[0]; }
};

TEST(MagneticGrid2d, CompleteGridCellsAndEdges) {
  GridRig g;
  g.load("2 2\n-1.0 0.5\n1 2\n3 4\n5 6\n7 8\n");  // r = 0, 0.5; z = -1, -0.5
  const FieldPair c = g.at({0.25, -0.75}, 10);
  EXPECT_DOUBLE_EQ(c[0], 4.0);
  EXPECT_DOUBLE_EQ(c[1], 5.0);
  EXPECT_EQ(g.at({0.5, -1.0}, 10), (FieldPair{5, 6}));  // on the last r line
  EXPECT_EQ(g.at({0.0, -0.5}, 10), (FieldPair{0, 4}));  // on the axis Br = 0
  EXPECT_NEAR(g.at({0.25, -1.0 - 0.0004}, 10)[1], 4.0, 0.002);  // just below the first z line: inside
  EXPECT_EQ(g.at({-0.5, -1.0}, 10), (FieldPair{-5, 6}));  // r < 0: Br reversed
  EXPECT_TRUE(g.info_box.empty());                        // no scale line, no note
  EXPECT_THROW(g.at({0.25, -0.4}, 10), RunAborted);
  EXPECT_EQ(g.error(),
            "Error in calculating magnetic field using a grid of points.\n"
            "z coordinate is -4.00E-01 which is too large.\n"
            "Note that r can extend further than x or y individually.\n"
            "Does the region in which the magnetic field grid is defined\n"
            "extend up to and slightly beyond the coordinates\n"
            "or the defined ray limits?\n"
            "Should you activate the \"ignore missing data\" option?");

  // Two spacings on line 2, and a scale factor of 2.
  GridRig h;
  h.load("2 2\n0.0 0.5 2.0\n1 2\n3 4\n5 6\n7 8\n2.0\n", 0, 1);
  const FieldPair d = h.at({0.25, 1.0}, 10);
  EXPECT_DOUBLE_EQ(d[0], 8.0);
  EXPECT_DOUBLE_EQ(d[1], 10.0);
  EXPECT_EQ(h.S, 2.0);
  ASSERT_EQ(h.info_box.size(), 1u);
  EXPECT_EQ(h.info_box[0], "All the magnetic field components will be multiplied by   2.000E+00");
}

// A grid sampled from a hoop of radius 10 mm at z = 0 (100 A): bilinear
// within O(h^2), the error falling fourfold as h halves.
TEST(MagneticGrid2d, HoopGridWithinTheSquareOfTheSpacing) {
  std::array<double, 2> err{};
  const std::vector<FieldPair> points{{1.3, 2.7}, {2.9, -3.1}, {4.45, 0.35}, {0.6, 5.5}};
  for (int pass = 0; pass < 2; ++pass) {
    const double h = pass == 0 ? 0.5 : 0.25;
    std::ostringstream s;
    s.precision(17);
    const int nr = static_cast<int>(std::lround(6.0 / h)), nz = static_cast<int>(std::lround(16.0 / h));
    s << "0 6\n-8 8\n" << (nr + 1) * (nz + 1) << " " << h << "\n";
    for (int k = nz; k >= 0; --k)  // any order
      for (int i = 0; i <= nr; ++i) {
        FieldPair B{};
        HOOPB({0.001 * i * h, 0.001 * (-8 + k * h)}, B, 100.0, 0.01, 0.0);
        s << i * h << " " << -8 + k * h << " " << B[0] << " " << B[1] << "\n";
      }
    GridRig g;
    g.load(s.str());
    for (const FieldPair& p : points) {
      FieldPair B{};
      HOOPB({0.001 * p[0], 0.001 * p[1]}, B, 100.0, 0.01, 0.0);
      const FieldPair G = g.at(p, 11);
      err[static_cast<std::size_t>(pass)] += std::hypot(G[0] - B[0], G[1] - B[1]);
      EXPECT_LT(std::hypot(G[0] - B[0], G[1] - B[1]), 2e-3 * std::hypot(B[0], B[1]) + 1e-9);
    }
  }
  EXPECT_NEAR(err[0] / err[1], 4.0, 1.0);
}

// Point lists: a repeat keeps its first values; a coordinate 0.0005
// spacing below a line is on it; holes; the limits; faulty headers.
TEST(MagneticGrid2d, PointListsRepeatsAndLimits) {
  GridRig g;
  g.load("0 1\n0 2\n5 1 2\n0 0 1 1\n0 1.9995 2 2\n0.9995 0 3 3\n1 2 4 4\n0 0 9 9\n", 0, 2);
  ASSERT_NO_THROW(g.at({0.0, 0.0}, 11)) << g.error();
  EXPECT_EQ(g.at({0.0, 0.0}, 11)[1], 1.0);  // on the axis Br = 0
  EXPECT_EQ(g.at({0.0, 2.0}, 11)[1], 2.0);
  EXPECT_EQ(g.at({1.0, 0.0}, 11), (FieldPair{3, 3}));
  ASSERT_EQ(g.ui.pause_texts.size(), 1u);
  EXPECT_NE(g.ui.pause_texts[0].find("on line        8"), std::string::npos) << g.ui.pause_texts[0];

  // A hole: zero field, not an error, in a point list.
  GridRig hole;
  hole.load("0 1\n0 1\n3 1\n0 0 1 1\n0 1 1 1\n1 0 1 1\n");
  EXPECT_EQ(hole.at({0.5, 0.5}, 11), (FieldPair{0, 0}));

  struct Bad {
    std::string text;
    int kind;
    std::string error;  // its start
  };
  std::string many_10 = "150001 1\n0 1\n";
  std::string many_11 = "0 1\n0 1\n150001 1\n";
  for (const Bad& b : {
           Bad{many_10, 10, "Too many User-defined grid points for magnetic field\nin file:\nfield.grd\n"
                            "Maximum number is   150000"},
           Bad{many_11, 11, "Too many User-defined grid points for magnetic field\nin file:\nfield.grd\n"
                            "Maximum number is   150000"},
           Bad{"-1 1\n0 1\n4 1\n", 11, "When specifying limits of magnetic grid values\n"
                                       "minimum radius cannot be negative in cylindrical symmetry"},
           Bad{"0 1\n1 0\n4 1\n", 11, "When specifying limits of magnetic grid values\n"
                                      "maximum limit cannot be less than minimum limit."},
           Bad{"0 1\n0 1\n4 1 0\n", 11, "One or both grid spacings are zero"},
           Bad{"0 1\n0 1\n2 1\n0 0 1 1\n0 0.5 1 1\n", 11, "In file:\nfield.grd\non line        5 a z coordinate is"},
           Bad{"0 1\n0 1\n2 1\n0 0 1 1\n", 11, "End of grid values reached at line number       5 of file:"},
           Bad{"0 1\n0 2\n2 1\n0 0 1 1\n0 1 1 1\n", 11, "A coordinate that has been read from file:\nfield.grd\n"
                                                      "has the value :  0.000E+00\n"
                                                      "which is different from the specified maximum:  1.000E+00"},
           Bad{"", 11, "Error in reading line number       1 of file:\nfield.grd\n"
                       "that has magnetic field grid data.\nDoes this file exist?"},
       }) {
    GridRig r;
    r.load(b.text);
    EXPECT_THROW(r.at({0.5, 0.5}, b.kind), RunAborted) << b.text;
    EXPECT_EQ(r.error().rfind(b.error, 0), 0u) << r.error();
  }
}

// BFIELD evaluates grid items with the item's scale group.
TEST(MagneticGrid2d, GridItemsInTheFieldSum) {
  GridRig g;
  g.load("2 2\n0.0 1.0\n1 2\n1 2\n3 4\n3 4\n");
  MagneticItems items;
  items.item_count = 1;
  items.item_kind(1) = 10;
  items.item_values(1, 1) = 1.0;
  MagneticScale scale;
  scale.total_scaling = 1;
  scale.scale_factor[4] = 0.5;
  FieldPair B{};
  BFIELD(g.session, items, scale, &g.grid, {0.5, 0.5}, B);
  EXPECT_DOUBLE_EQ(B[0], 1.0);
  EXPECT_DOUBLE_EQ(B[1], 1.5);
  EXPECT_EQ(items.item_values(1, 1), 1.0);  // P1 receives the file's scale (none given: kept)
}

// A user-supplied item ('o', kind 1) goes to the grid routine with the grid
// kind of its P1; the file's scale factor (2 here) multiplies the grid and
// goes into a copy of P3, never into the item. Without a grid the item
// stops the run.
TEST(MagneticGrid2d, UserSuppliedItemReadsTheGrid) {
  GridRig g;
  g.load("2 2\n0.0 1.0\n1 2\n1 2\n3 4\n3 4\n2.0\n");
  MagneticItems items;
  items.item_count = 1;
  items.item_kind(1) = 1;
  items.item_values(1, 1) = 10.0;  // P1: a complete grid
  items.item_values(3, 1) = 5.0;   // P3: receives a copy of the file's factor
  MagneticScale scale;
  FieldPair B{};
  BFIELD(g.session, items, scale, &g.grid, {0.5, 0.5}, B);
  EXPECT_DOUBLE_EQ(B[0], 4.0);
  EXPECT_DOUBLE_EQ(B[1], 6.0);
  EXPECT_EQ(items.item_values(1, 1), 10.0);
  EXPECT_EQ(items.item_values(3, 1), 5.0);

  // No grid, or a grid whose file no 'x' or 'y' item named.
  GridRig none;
  EXPECT_THROW(BFIELD(none.session, items, scale, nullptr, {0.5, 0.5}, B), RunAborted);
  GridRig unnamed;
  EXPECT_THROW(BFIELD(unnamed.session, items, scale, &unnamed.grid, {0.5, 0.5}, B), RunAborted);
  ASSERT_FALSE(unnamed.ui.error_texts.empty());
  EXPECT_NE(unnamed.error().find("but the run names no magnetic grid file"), std::string::npos) << unnamed.error();
}

}  // namespace
}  // namespace tyx::fields2d
