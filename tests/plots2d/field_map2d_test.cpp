/*
 * Checks the grid evaluation, contouring, interpolation and listings of the r-z plots against
 * fields whose values are known in closed form. CALCULATE_CALLBACK fills a FieldMap from a view
 * and a point field, and CONTOUR turns such a grid into line pieces that a recording painter keeps
 * for comparison. The listing tests catch the text records written to units 2 and 7 through sinks
 * attached to a Session, so a sink has to be in place before the call under test. Grids are stored
 * row by row, with z running fastest.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "common/fortran_format.hpp"
#include "frame2d/plots/field_map2d.hpp"
#include "tests/plots2d/plots2d_fixtures.hpp"

namespace tyx::plots2d {
namespace {

using test::CoaxialField;
using test::LinearField;
using test::RecordingPainter;

// Gives a view of 0 to 10 in z and 2 to 8 in r; each test sets grid_points itself before
// evaluating.
struct MapFixture {
  MapFixture() {
    view.view_min = {0.0, 2.0};  // z, r
    view.view_max = {10.0, 8.0};
  }
  FieldMap map;
  RzView view;
};

TEST(FieldMap2d, CoaxialContoursLieOnTheirAnalyticRadii) {
  // The radii equal the r limits of the view, so the first grid row lies at V0 and the last at 0.
  // The checks of grid_max and grid_min depend on this.
  const double V0 = 100.0, r1 = 2.0, r2 = 8.0;
  CoaxialField field(V0, r1, r2);
  MapFixture f;
  f.map.grid_points = 60;
  ASSERT_EQ(CALCULATE_CALLBACK(f.map, f.view, {0, 0}, field, 2, {}, 1), GridEvaluation::complete);
  const int n = f.map.grid_points;
  // Every grid value is the analytic potential at its point.
  double worst = 0.0;
  // i and j count from 1 as in the plot routines, so point (i, j) is element (j - 1) * n + i - 1.
  // With 60 points the step is 6/59 and row 60 falls on r = 8.
  for (int j = 1; j <= n; ++j) {
    for (int i = 1; i <= n; ++i) {
      const double r = 2.0 + (j - 1) * f.map.grid_step_r;
      const double v = f.map.grid_values[static_cast<std::size_t>((j - 1) * n + i - 1)];
      worst = std::max(worst, std::fabs(v - field.potential(r, 0.0)));
    }
  }
  EXPECT_LT(worst, 1.0e-12);
  EXPECT_NEAR(f.map.grid_max, V0, 1e-12);
  EXPECT_NEAR(f.map.grid_min, 0.0, 1e-12);

  Session session;
  std::string info;
  session.units.attach_sink(2, [&](std::string_view r) { info += std::string(r) + "\n"; });
  GraphicsWindow g;
  RecordingPainter painter;
  RzDrawing d(g, painter);
  // The window has the limits of the view, which the conversion from pixel rows back to r below
  // takes for granted.
  d.DEFINE_WINDOW(0.0, 2.0, 10.0, 8.0, 0.0, 0.0, 1.0, 1.0, 0);
  // Levels strictly inside the range; each piece end must lie within one
  // cell of the analytic radius of its level.
  const std::vector<double> levels{10.0, 25.0, 50.0, 75.0, 90.0};
  const std::vector<int> colours{2, 2, 2, 2, 2};
  const double cell = f.map.grid_step_r;
  // Each level is drawn by its own call with a fresh row list, so that every collected row belongs
  // to the level being checked.
  for (double level : levels) {
    std::vector<int> rows;
    test::LinePainter lp([&rows](int, int y1, int, int y2, int) {
      rows.push_back(y1);
      rows.push_back(y2);
    });
    d.set_painter(lp);
    const double one[1] = {level};
    const int colour[1] = {2};
    CONTOUR(session, d, f.map.grid_values, n, n, one, colour);
    // Without this check a level that drew nothing would pass, as the loop below would have no
    // rows to test.
    ASSERT_FALSE(rows.empty()) << level;
    for (int row : rows) {
      // Back from pixel rows to r (height 800 over 6 mm).
      const double r = 2.0 + (g.height_px - row) / static_cast<double>(g.height_px) * 6.0;
      // For the level 50 the radius is 8 x (2/8)^0.5 = 4, and one cell is about 0.1 wide. The
      // tolerance covers linear interpolation of a logarithm within a cell as well as rounding to
      // whole pixels.
      EXPECT_NEAR(r, field.radius_of(level), cell) << level;
    }
  }
  EXPECT_NE(info.find("Contours at:"), std::string::npos);
  EXPECT_NE(info.find("Contour, value"), std::string::npos);
}

TEST(FieldMap2d, GridAlignmentPutsTheAxisOnARow) {
  LinearField field;
  FieldMap map;
  RzView view;
  map.grid_points = 5;
  view.view_min = {0.0, -10.2};
  view.view_max = {4.0, 9.8};
  // The rows would lie at -10.2, -5.2, -0.2, 4.8 and 9.8. The one nearest the axis is 0.2 below
  // it, so the whole view moves up by 0.2 and keeps its length of 20 and its step of 5.
  CALCULATE_CALLBACK(map, view, {0, 1}, field, 1, {}, 1);
  EXPECT_DOUBLE_EQ(view.view_min[1], -10.0);
  EXPECT_DOUBLE_EQ(view.view_max[1], 10.0);
  EXPECT_DOUBLE_EQ(view.base_view_min[1], -10.0);
  EXPECT_DOUBLE_EQ(map.grid_step_r, 5.0);
  // Row 3 lies on r = 0: V = 2 z + 1 there.
  EXPECT_DOUBLE_EQ(map.grid_values[2 * 5 + 1], 3.0);
  // A limited view is not moved, nor is one whose lower r is 0.
  view.view_min = {0.0, -10.2};
  // The earlier call moved the limits, so they are set again before the case with limited_view.
  view.view_max = {4.0, 9.8};
  map.limited_view = 1;
  CALCULATE_CALLBACK(map, view, {0, 1}, field, 1, {}, 1);
  EXPECT_DOUBLE_EQ(view.view_min[1], -10.2);
  map.limited_view = 0;
  view.view_min = {0.0, 0.0};
  CALCULATE_CALLBACK(map, view, {0, 1}, field, 1, {}, 1);
  EXPECT_DOUBLE_EQ(view.view_min[1], 0.0);
}

TEST(FieldMap2d, FieldMapsStoreComponentsAndMagnitudes) {
  LinearField field;
  MapFixture f;
  f.map.grid_points = 10;
  CALCULATE_CALLBACK(f.map, f.view, {0, 0}, field, 6, {}, 1);
  EXPECT_DOUBLE_EQ(f.map.field(1, 1), -2.0);  // ez
  EXPECT_DOUBLE_EQ(f.map.field(1, 2), 3.0);   // er
  // The magnitude of (-2, 3) is sqrt(4 + 9). The field is the same everywhere, so vector_limit has
  // that value too.
  EXPECT_DOUBLE_EQ(f.map.grid_values[0], std::sqrt(13.0));
  EXPECT_DOUBLE_EQ(f.map.vector_limit, std::sqrt(13.0));
  // A field below 1e-12 in both components has magnitude 0.
  class TinyField final : public PointField2d {
   public:
    double potential(double, double) const override { return 0.0; }
    // The true magnitude is about 1.4e-13, so the exact comparison with 0 below holds just because
    // of the cut-off.
    std::array<double, 2> electric_field(double, double) const override { return {1e-13, -1e-13}; }
  } tiny;
  CALCULATE_CALLBACK(f.map, f.view, {0, 0}, tiny, 4, {}, 1);
  EXPECT_EQ(f.map.grid_max, 0.0);
}

TEST(FieldMap2d, ParallelRowsGiveTheSerialGridBitForBit) {
  // Radii 1 and 9 enclose the view's 2 to 8, so all grid points lie between the cylinders.
  CoaxialField field(1000.0, 1.0, 9.0);
  MapFixture serial, parallel;
  serial.map.grid_points = parallel.map.grid_points = 40;
  CALCULATE_CALLBACK(serial.map, serial.view, {0, 0}, field, 4, {}, 1);
  // The two calls differ in the last argument alone, 1 against 8. The comparisons below are exact,
  // without a tolerance, so even a change in the order of summation could show up.
  CALCULATE_CALLBACK(parallel.map, parallel.view, {0, 0}, field, 4, {}, 8);
  EXPECT_EQ(serial.map.grid_values, parallel.map.grid_values);
  EXPECT_EQ(serial.map.field_grid, parallel.map.field_grid);
  EXPECT_EQ(serial.map.grid_min, parallel.map.grid_min);
  EXPECT_EQ(serial.map.vector_limit, parallel.map.vector_limit);
}

TEST(FieldMap2d, CancelStopsBeforeTheNextRowAndMarksTheMapStale) {
  CoaxialField field(1.0, 1.0, 9.0);
  MapFixture f;
  // Starts at 0 so that the 1 expected after cancelling must come from the call.
  f.map.contour_grid_stale = 0;
  int rows = 0;
  // The call-back answers false three times and true the fourth time. The count of 4 checked below
  // also shows that it is not asked again after cancelling.
  const auto result = CALCULATE_CALLBACK(f.map, f.view, {0, 0}, field, 1, [&](double) { return ++rows > 3; }, 1);
  EXPECT_EQ(result, GridEvaluation::cancelled);
  EXPECT_EQ(rows, 4);
  EXPECT_EQ(f.map.contour_cancel, 1);
  EXPECT_EQ(f.map.contour_grid_stale, 1);
}

TEST(FieldMap2d, PotInterpIsExactForBilinearValuesUpToTheLastLine) {
  // f = 1 + 2 z + 3 r + 0.5 z r on a 500 x 500 grid: on the last row and
  // column the cell is clamped, so nothing past the grid is read.
  const int n = 500;
  const double dz = 0.1, dr = 0.2;
  // components holds two planes of grid_capacity values each, and the second component starts at
  // that offset whatever n is.
  std::vector<double> values(grid_capacity), components(2 * grid_capacity);
  const auto f = [](double z, double r) { return 1.0 + 2.0 * z + 3.0 * r + 0.5 * z * r; };
  for (int j = 1; j <= n; ++j) {
    for (int i = 1; i <= n; ++i) {
      const std::size_t k = static_cast<std::size_t>((j - 1) * n + i - 1);
      values[k] = f((i - 1) * dz, (j - 1) * dr);
      // The negative sign tells the second component apart from values, and the first plane stays
      // 0, so reading the wrong array or plane gives a wrong result.
      components[grid_capacity + k] = -values[k];
    }
  }
  // The last lines are at (n - 1) steps, z = 49.9 and r = 99.8. The points below include both
  // lines, their corner and the interior of the last cell.
  const double zmax = (n - 1) * dz, rmax = (n - 1) * dr;
  const std::array<std::array<double, 2>, 6> points{{
      {0.05, 0.1}, {12.34, 56.7}, {zmax, 10.0}, {3.0, rmax}, {zmax, rmax}, {zmax - 0.03, rmax - 0.07}}};
  for (const auto& p : points) {
    // At (0.05, 0.1), the middle of the first cell, the corners 1, 1.2, 1.6 and 1.81 average to
    // 1.4025, which is f there.
    EXPECT_NEAR(POT_INTERP(p, {0.0, 0.0}, values, components, n, dz, dr, 0, 1), f(p[0], p[1]), 1e-9)
        << p[0] << " " << p[1];
    EXPECT_NEAR(POT_INTERP(p, {0.0, 0.0}, values, components, n, dz, dr, 1, 2), -f(p[0], p[1]), 1e-9);
  }
}

TEST(FieldMap2d, SaddleGivesRightBottomAndLeftTopPieces) {
  Session session;
  GraphicsWindow g;
  // With 100 pixels per unit the edge midpoints fall on whole pixels. Rows count downwards, so r =
  // 0 is y = 100 and r = 1 is y = 0.
  g.width_px = g.height_px = 100;
  RecordingPainter painter;
  RzDrawing d(g, painter);
  d.DEFINE_WINDOW(0.0, 0.0, 1.0, 1.0, 0.0, 0.0, 1.0, 1.0, 0);
  // Values at (1,1), (2,1), (1,2), (2,2).
  const std::vector<double> grid{0.0, 1.0, 1.0, 0.0};
  // The corner values alternate between 0 and 1 around the cell, so 0.5 crosses all four edges at
  // their midpoints and the pairing of the crossings is ambiguous.
  const double level[1] = {0.5};
  const int colour[1] = {2};
  CONTOUR(session, d, grid, 2, 2, level, colour);
  ASSERT_EQ(painter.items.size(), 2u);
  // Right edge (z = 1, r = 0.5) to bottom edge (z = 0.5, r = 0).
  EXPECT_EQ(painter.items[0].x1, 100);
  EXPECT_EQ(painter.items[0].y1, 50);
  EXPECT_EQ(painter.items[0].x2, 50);
  EXPECT_EQ(painter.items[0].y2, 100);
  // Left edge (z = 0, r = 0.5) to top edge (z = 0.5, r = 1).
  EXPECT_EQ(painter.items[1].x1, 0);
  EXPECT_EQ(painter.items[1].y1, 50);
  EXPECT_EQ(painter.items[1].x2, 50);
  EXPECT_EQ(painter.items[1].y2, 0);
  // A level at a corner value or outside the range draws nothing.
  const double edge[2] = {0.0, 1.0};
  const int colours[2] = {2, 2};
  CONTOUR(session, d, grid, 2, 2, edge, colours);
  // The painter still holds the two earlier pieces, so an unchanged count means nothing was added.
  EXPECT_EQ(painter.items.size(), 2u);
}

// Collects the records of unit 2 in box and of unit 7 in file, one string each. The sinks capture
// this, so a fixture must stay where it was constructed.
struct ListingFixture {
  ListingFixture() {
    session.units.attach_sink(2, [this](std::string_view r) { box.emplace_back(r); });
    session.units.attach_sink(7, [this](std::string_view r) { file.emplace_back(r); });
  }
  Session session;
  std::vector<std::string> box, file;
};

TEST(FieldMap2d, GridListingWritesTheAnalyticPotentials) {
  CoaxialField field(100.0, 2.0, 8.0);
  ListingFixture f;
  GridListing g;
  g.r_lo = 2.5;
  g.r_hi = 7.5;
  g.nr = 3;
  g.z_lo = 1.0;
  g.z_hi = 2.0;
  g.nz = 2;
  g.inaccuracy = 3.0e-5;  // f = 1e-5: the 12-character forms
  RunForPlots2d run;
  WRITE_GRID_DATA(f.session, g, run, {}, field, 3);
  // Two heading records, 3 x 2 grid points and a closing blank record. The loop below expects z to
  // run fastest within each r.
  ASSERT_EQ(f.box.size(), 2u + 6u + 1u);
  EXPECT_EQ(f.box[0], "");
  EXPECT_EQ(f.box[1], "   r, z, potential:");
  for (int i = 0; i < 3; ++i) {
    const double r = 2.5 + 2.5 * i;
    for (int j = 0; j < 2; ++j) {
      EXPECT_EQ(f.box[static_cast<std::size_t>(2 + 2 * i + j)],
                fio::write("(1P,4E12.4)", r, 1.0 + j, 100.0 * std::log(8.0 / r) / std::log(4.0)));
    }
  }
  EXPECT_EQ(f.box.back(), "");
  EXPECT_EQ(f.file, f.box);

  // The comma form in the ray output file; the box keeps the plain form.
  ListingFixture c;
  GridListing one;
  one.r_lo = 1.0;
  one.z_lo = 2.0;
  one.comma_output = 1;
  // Drops the two heading records; the closing record remains, which makes the file two records
  // long for one point.
  one.output_headers = 0;
  class Three final : public PointField2d {
   public:
    double potential(double, double) const override { return 3.0; }
    std::array<double, 2> electric_field(double, double) const override { return {0.0, 0.0}; }
  } three;
  WRITE_GRID_DATA(c.session, one, run, {}, three, 3);
  ASSERT_EQ(c.file.size(), 2u);
  EXPECT_EQ(c.file[0], " 1.0000E+00, 2.0000E+00, 3.0000E+00");
  EXPECT_EQ(c.box[0], "  1.0000E+00  2.0000E+00  3.0000E+00");
}

TEST(FieldMap2d, SegmentCentreListingUsesThePrecisionTiers) {
  LinearField field;
  geometry2d::SegmentTable t;
  // The ends (1, 2) and (3, 4) put the centre at (2, 3), the point expected in the listing.
  test::put_segment(t, 1, 1.0, 2.0, 3.0, 4.0);
  RunForPlots2d run;
  run.segments = &t;
  run.segment_total = 1;
  const std::vector<double> charges{1.5e-3};
  struct Case { double R; const char* line; };
  // A smaller inaccuracy gives the potential more decimals, 3, 4 and then 5, while the coordinates
  // keep E13.5 throughout.
  const Case cases[] = {{3.0e-3, "(I5,1X,1P,2E13.5,E11.3)"}, {3.0e-5, "(I5,1X,1P,2E13.5,E12.4)"},
                        {3.0e-6, "(I5,1X,1P,2E13.5,E13.5)"}};
  for (const Case& k : cases) {
    ListingFixture f;
    GridListing g;
    g.inaccuracy = k.R;
    g.add_charges = 1;
    g.add_ends = 1;
    WRITE_GRID_DATA(f.session, g, run, charges, field, 11);
    ASSERT_EQ(f.box.size(), 7u) << k.R;
    EXPECT_EQ(f.box[4], fio::write(k.line, 1, 2.0, 3.0, field.potential(2.0, 3.0)));
    EXPECT_EQ(f.box[6], fio::write("(1P,4E13.5)", 1.0, 2.0, 3.0, 4.0));
  }
}

TEST(FieldMap2d, BeamRadiusOfFixtureRays) {
  // Three rays along z at r = 1, 2 and -2, with two points each from z = 0 to 10.
  RunForPlots2d run;
  // The first number of each point is r and the second is z. ray_end holds the index of each ray's
  // last point, counted from 1 over all rays, hence 2, 4, 6.
  run.ray_points = {{1, 0, 0, 1}, {1, 10, 1, 1}, {2, 0, 0, 2}, {2, 10, 1, 2}, {-2, 0, 0, -2}, {-2, 10, 1, -2}};
  run.ray_count = 3;
  run.ray_end = {2, 4, 6};
  // The last argument selects the kind of radius: 0 gives the largest |r|, here 2, and 1 gives
  // sqrt(2 x mean of r squared) = sqrt(6). At z = 12 no ray is present and the result is 0.
  EXPECT_DOUBLE_EQ(BEAM_RADIUS(5.0, run.ray_points, 1.0, 3, run.ray_end, 0), 2.0);
  EXPECT_DOUBLE_EQ(BEAM_RADIUS(5.0, run.ray_points, 1.0, 3, run.ray_end, 1), std::sqrt(2.0 * 9.0 / 3.0));
  EXPECT_DOUBLE_EQ(BEAM_RADIUS(12.0, run.ray_points, 1.0, 3, run.ray_end, 1), 0.0);
  // A ray diverging linearly: r = 1 + 0.1 z.
  run.ray_points = {{1, 0, 0, 1}, {2, 10, 1, 2}};
  run.ray_count = 1;
  run.ray_end = {2};
  EXPECT_DOUBLE_EQ(BEAM_RADIUS(4.0, run.ray_points, 1.0, 1, run.ray_end, 0), 1.4);

  ListingFixture f;
  // Three planes from 4 to 6 lie at 4, 5 and 6, so record 2 belongs to z = 6 with radius 1 + 0.1 x
  // 6 = 1.6; a closing record makes four.
  list_beam_radius(f.session, run, 4.0, 6.0, 3, 0, 0, 0);
  ASSERT_EQ(f.box.size(), 4u);
  EXPECT_EQ(f.box[0], fio::write("(1P,2E12.4)", 4.0, 1.4));
  EXPECT_EQ(f.box[2], fio::write("(1P,2E12.4)", 6.0, 1.6));
  ListingFixture one;
  list_beam_radius(one.session, run, 4.0, 6.0, 1, 0, 1, 1);
  // Counted from the end, past the closing record, so the check does not depend on how many
  // heading records come first.
  EXPECT_EQ(one.box[one.box.size() - 2], fio::write("(1P,2E12.4)", 4.0, 1.4));
  EXPECT_EQ(one.file[one.file.size() - 2], fio::write("(1P,E11.4,\",\",E11.4)", 4.0, 1.4));
}

}  // namespace
}  // namespace tyx::plots2d
