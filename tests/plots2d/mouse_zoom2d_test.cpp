#include <gtest/gtest.h>

#include <cmath>

#include "common/fortran_format.hpp"
#include "frame2d/plots/field_map2d.hpp"
#include "frame2d/plots/mouse_zoom2d.hpp"
#include "tests/plots2d/plots2d_fixtures.hpp"

namespace tyx::plots2d {
namespace {

using test::RecordingPainter;

std::string pad80(std::string s) {
  s.resize(80, ' ');
  return s;
}

struct ZoomFixture : test::ViewParts {
  explicit ZoomFixture(double z_max = 100.0, double r_max = 50.0, int w = 800, int h = 400)
      : zc{vc, mouse, run_control, status, "LENS.DAT", [this](int on) { selection = on; },
           [this](const std::string& t, const std::string& c) { boxes.push_back(c + ": " + t); }, {}} {
    g.width_px = w;
    g.height_px = h;
    view.view_min = {0.0, 0.0};
    view.view_max = {z_max, r_max};
    view.full_view = {0.0, 0.0, z_max, r_max};
    session.units.attach_sink(2, [](std::string_view) {});
    PLOT2D_SUB(vc, 0);
  }
  MouseInput at(int x, int y, int buttons = 0) const {
    MouseInput in;
    in.x = x;
    in.y = y;
    in.buttons = buttons;
    return in;
  }
  MouseState mouse;
  int run_control = 0;
  std::array<std::string, 2> status;
  int selection = -1;
  std::vector<std::string> boxes;
  ZoomContext zc;
};

TEST(MouseZoom2d, CursorCoordinatesInTheStatusLines) {
  struct Case { int row; const char* r; const char* z; };
  // z 0..20 over 800 pixels and r 0..10 over 400: 40 pixels per mm.
  const Case cases[] = {{270, "     3.2500", "    12.5000"}, {380, " 5.0000E-01", " 1.2500E+01"}};
  for (const Case& c : cases) {
    ZoomFixture f(20.0, 10.0);
    DW_CALLBACK(f.zc, f.at(500, c.row));
    EXPECT_EQ(f.status[1], pad80(std::string("Cursor r=") + c.r + ", z=" + c.z));
    EXPECT_EQ(f.status[0], pad80("LENS.DAT"));
  }
  // In planar symmetry r reads x; while a run is in progress nothing changes.
  ZoomFixture p(20.0, 10.0);
  p.run.geometry_kind = 'p';
  DW_CALLBACK(p.zc, p.at(500, 270));
  EXPECT_EQ(p.status[1].substr(0, 9), "Cursor x=");
  p.run_control = -1;
  DW_CALLBACK(p.zc, p.at(10, 10));
  EXPECT_EQ(p.status[1].substr(0, 9), "Cursor x=");
}

TEST(MouseZoom2d, MapReadOutMarksTheNearestGridPoint) {
  // A 50-point potential map over z, r 0..49: one grid step per mm, 10 pixels per mm.
  ZoomFixture f(49.0, 49.0, 490, 490);
  f.map.plot_kind = 1;
  f.map.grid_points = 50;
  f.map.grid_rows = 50;
  f.map.grid_step_z = f.map.grid_step_r = 1.0;
  f.map.grid_origin = {0.0, 0.0};
  for (int k = 0; k < 2500; ++k) f.map.grid_values[static_cast<std::size_t>(k)] = 2.0;
  f.painter.items.clear();
  // Half-way between columns 10 and 11 (z = 9.5) marks column 11.
  DW_CALLBACK(f.zc, f.at(95, 490 - 200));
  EXPECT_EQ(f.mouse.marked_i, 11);
  EXPECT_EQ(f.mouse.marked_j, 21);
  EXPECT_EQ(f.painter.count('r'), 1);
  EXPECT_EQ(f.painter.items.back().colour, 13);
  EXPECT_EQ(f.status[1], pad80("Grid potential =     2.0000      " "  at point:  21   11"));
  EXPECT_EQ(f.status[0].substr(0, 34), "Cursor potential =     2.0000     ");
  // Within the same grid point nothing is drawn; the next point erases and draws.
  DW_CALLBACK(f.zc, f.at(97, 490 - 201));
  EXPECT_EQ(f.painter.count('r'), 1);
  DW_CALLBACK(f.zc, f.at(125, 490 - 200));
  EXPECT_EQ(f.painter.count('r'), 3);
}

TEST(MouseZoom2d, DraggedBoxBecomesTheView) {
  // z 0..100 and r 0..50 over 800 x 400: 8 pixels per mm. A box z 10..30, r 2..4.
  ZoomFixture a;
  ZOOMA_CALLBACK(a.zc);
  EXPECT_EQ(a.selection, 1);
  EXPECT_EQ(a.status[1], pad80("Use LH mouse button to select zoom area, RH button to magnify."));
  DW_CALLBACK(a.zc, a.at(80, 384, 1));
  MouseInput release = a.at(240, 368);
  release.selected_area = {80, 384, 240, 368};
  DW_CALLBACK(a.zc, release);
  EXPECT_DOUBLE_EQ(a.view.view_min[0], 10.0);
  EXPECT_DOUBLE_EQ(a.view.view_max[0], 30.0);
  EXPECT_DOUBLE_EQ(a.view.view_min[1], -2.0);  // widened to the window's proportions
  EXPECT_DOUBLE_EQ(a.view.view_max[1], 8.0);
  EXPECT_EQ(a.mouse.zoom_armed, 0);

  ZoomFixture n;
  ZOOMN_CALLBACK(n.zc);
  DW_CALLBACK(n.zc, n.at(80, 384, 1));
  DW_CALLBACK(n.zc, release);
  EXPECT_DOUBLE_EQ(n.view.view_min[1], 2.0);
  EXPECT_DOUBLE_EQ(n.view.view_max[1], 4.0);

  // A click without a drag is below the zooming limit: the view stays.
  ZoomFixture c;
  ZOOMA_CALLBACK(c.zc);
  DW_CALLBACK(c.zc, c.at(80, 384, 1));
  MouseInput click = c.at(80, 384);
  click.selected_area = {80, 384, 80, 384};
  DW_CALLBACK(c.zc, click);
  ASSERT_EQ(c.boxes.size(), 1u);
  EXPECT_EQ(c.boxes[0], "Warning: Maximum zooming limit reached.");
  EXPECT_DOUBLE_EQ(c.view.view_max[0], 100.0);
}

TEST(MouseZoom2d, RightClickMagnifiesUntilALeftClick) {
  ZoomFixture f;
  ZOOMA_CALLBACK(f.zc);
  DW_CALLBACK(f.zc, f.at(400, 200));
  DW_CALLBACK(f.zc, f.at(400, 200, 2));
  DW_CALLBACK(f.zc, f.at(400, 200));
  EXPECT_DOUBLE_EQ(f.view.view_min[0], 25.0);
  EXPECT_DOUBLE_EQ(f.view.view_max[0], 75.0);
  EXPECT_DOUBLE_EQ(f.view.view_min[1], 12.5);
  EXPECT_DOUBLE_EQ(f.view.view_max[1], 37.5);
  EXPECT_EQ(f.status[1],
            pad80("RH button for more magnification, LH for coordinates or contours or new zoom"));
  EXPECT_EQ(f.mouse.zoom_armed, 1);
  DW_CALLBACK(f.zc, f.at(400, 200, 1));
  EXPECT_EQ(f.mouse.zoom_armed, 0);
  DW_CALLBACK(f.zc, f.at(401, 200));
  EXPECT_EQ(f.status[1].substr(0, 9), "Cursor r=");
}

TEST(MouseZoom2d, NonzoomRestoresTheFullViewWithMarginsAndDropsTheMap) {
  ZoomFixture f;
  f.map.plot_kind = 2;
  f.view.view_min = {40.0, 10.0};
  f.view.view_max = {45.0, 12.0};
  NONZOOM_CALLBACK(f.zc);
  EXPECT_NEAR(f.view.view_min[0], -5.0, 1e-12);
  EXPECT_NEAR(f.view.view_max[0], 105.0, 1e-12);
  EXPECT_NEAR(f.view.view_min[1], -2.5, 1e-12);
  EXPECT_NEAR(f.view.view_max[1], 52.5, 1e-12);
  EXPECT_EQ(f.map.plot_kind, 0);
  EXPECT_EQ(f.selection, 0);
  EXPECT_EQ(f.status[0], pad80(""));
  // A resize refits the base view to the new shape and drops the map.
  f.map.plot_kind = 1;
  MouseInput resize;
  resize.resizing = 1;
  resize.area_width = 400;
  resize.area_height = 400;
  DW_CALLBACK(f.zc, resize);
  EXPECT_EQ(f.g.width_px, 400);
  EXPECT_NEAR(f.view.view_max[1] - f.view.view_min[1], 110.0, 1e-9);
  EXPECT_EQ(f.map.plot_kind, 0);
}

TEST(MouseZoom2d, CursorOnTheAxisReadsZero) {
  // The view a Nonzoom gives the lens example (0.55 of the extent of 101 mm
  // either side), 700 pixels square: the axis row's r comes out of the
  // mapping as a rounding error.
  ZoomFixture f(100.0, 50.0, 700, 700);
  f.view.view_min = {50.5 - 0.55 * 101.0, -0.55 * 101.0};
  f.view.view_max = {50.5 + 0.55 * 101.0, 0.55 * 101.0};
  PLOT2D_SUB(f.vc, 0);
  const GraphicsWindow& g = f.g;
  int axis_row = -1;
  for (int row = 340; row <= 360 && axis_row < 0; ++row) {
    const double r = ((g.height_px - row) / g.height - g.viewport[1]) / g.scale_y + g.world_min[1];
    if (r != 0.0 && std::fabs(r) < 1.0e-12) axis_row = row;
  }
  ASSERT_GE(axis_row, 0) << "no row with a rounding error on the axis";
  DW_CALLBACK(f.zc, f.at(300, axis_row));
  EXPECT_EQ(f.status[1].substr(0, 20), "Cursor r= 0.0000E+00");
}

// A map evaluated over a limited field of view (z 20..70, r -6..6 with 51
// points: steps 1 and 0.24 mm) stays on its own grid when the view differs:
// its contour lines lie inside its rectangle, and the read-out takes the
// grid point and the value where the map has them.
TEST(MouseZoom2d, LimitedMapIsDrawnAndReadOnItsOwnGrid) {
  ZoomFixture f(100.0, 25.0, 800, 400);
  test::LinearField field;  // V = 2 z - 3 r + 1
  f.view.view_min = {20.0, -6.0};
  f.view.view_max = {70.0, 6.0};
  f.map.grid_points = 51;
  f.map.limited_view = 1;
  ASSERT_EQ(CALCULATE_CALLBACK(f.map, f.view, {0, 0}, field, 2, {}, 1), GridEvaluation::complete);
  f.map.plot_kind = 2;
  f.map.contour_count = 12;
  // The picture in the wider view z 0..100, r -25..25.
  f.view.view_min = {0.0, -25.0};
  f.view.view_max = {100.0, 25.0};
  f.painter.items.clear();
  PLOT2D_SUB(f.vc, 0);
  const RzDrawing& d = f.d;
  int lines = 0;
  for (const test::Primitive& p : f.painter.items) {
    if (p.kind != 'l' || p.colour != f.colours.contour_colour) continue;
    ++lines;
    for (const auto& [x, y] : {std::pair{p.x1, p.y1}, std::pair{p.x2, p.y2}}) {
      EXPECT_GE(x, d.column(20.0) - 1);
      EXPECT_LE(x, d.column(70.0) + 1);
      EXPECT_GE(y, d.row(6.0) - 1);
      EXPECT_LE(y, d.row(-6.0) + 1);
    }
  }
  EXPECT_GT(lines, 100);

  // The cursor at z = 45, r = 2: grid point (26, 34) at z = 45, r = 1.92.
  DW_CALLBACK(f.zc, f.at(d.column(45.0), d.row(2.0)));
  EXPECT_EQ(f.mouse.marked_i, 26);
  EXPECT_EQ(f.mouse.marked_j, 34);
  EXPECT_EQ(f.status[1].substr(0, 27), "Grid potential =    85.2400");
  const double z = (d.column(45.0) / f.g.width) / f.g.scale_x + f.g.world_min[0];
  const double r = ((f.g.height_px - d.row(2.0)) / f.g.height) / f.g.scale_y + f.g.world_min[1];
  EXPECT_EQ(f.status[0].substr(0, 29), "Cursor potential =" + status_number(2.0 * z - 3.0 * r + 1.0));
  // Outside the map's rectangle there is no grid point to read.
  DW_CALLBACK(f.zc, f.at(d.column(90.0), d.row(2.0)));
  EXPECT_EQ(f.status[1].substr(0, 33), std::string(33, ' '));
}

// A redraw paints over the grid point's marker: the next marker is drawn
// afresh, without the exclusive-or stroke that would take the old one
// away (which would leave a square where there was none).
TEST(MouseZoom2d, NoMarkerIsLeftBehindAfterARedraw) {
  ZoomFixture f(49.0, 49.0, 490, 490);
  f.map.plot_kind = 1;
  f.map.grid_points = f.map.grid_rows = 50;
  f.map.grid_step_z = f.map.grid_step_r = 1.0;
  f.map.grid_origin = {0.0, 0.0};
  DW_CALLBACK(f.zc, f.at(95, 490 - 200));
  ASSERT_EQ(f.painter.count('r'), 1);
  PLOT2D_SUB(f.vc, 0);
  f.painter.items.clear();
  DW_CALLBACK(f.zc, f.at(125, 490 - 200));
  EXPECT_EQ(f.painter.count('r'), 1);
  // Without a redraw between, the old marker is taken away as before.
  DW_CALLBACK(f.zc, f.at(155, 490 - 200));
  EXPECT_EQ(f.painter.count('r'), 3);
}

// After a magnification, Nonzoom (or a Zoom item) ends it: the next
// dragged box zooms. A left press right after a magnification still only
// ends the magnifying.
TEST(MouseZoom2d, ADraggedBoxZoomsAfterAMagnification) {
  ZoomFixture f;
  const auto drag = [&f](int x1, int y1, int x2, int y2) {
    DW_CALLBACK(f.zc, f.at(x1, y1, 1));
    MouseInput release = f.at(x2, y2);
    release.selected_area = {x1, y1, x2, y2};
    DW_CALLBACK(f.zc, release);
  };
  for (const bool nonzoom : {true, false}) {
    ZOOMA_CALLBACK(f.zc);
    DW_CALLBACK(f.zc, f.at(400, 200, 2));
    DW_CALLBACK(f.zc, f.at(400, 200));
    ASSERT_EQ(f.mouse.magnify_pending, 1);
    if (nonzoom) NONZOOM_CALLBACK(f.zc);
    ZOOMN_CALLBACK(f.zc);
    const RzDrawing& d = f.d;
    drag(d.column(10.0), d.row(4.0), d.column(30.0), d.row(2.0));
    EXPECT_NEAR(f.view.view_min[0], 10.0, 0.2) << nonzoom;
    EXPECT_NEAR(f.view.view_max[0], 30.0, 0.2) << nonzoom;
    EXPECT_NEAR(f.view.view_min[1], 2.0, 0.2) << nonzoom;
    EXPECT_NEAR(f.view.view_max[1], 4.0, 0.2) << nonzoom;
    EXPECT_EQ(f.mouse.zoom_armed, 0);
    NONZOOM_CALLBACK(f.zc);
  }
  // A left press right after a magnification ends it, and zooms nothing.
  ZOOMA_CALLBACK(f.zc);
  DW_CALLBACK(f.zc, f.at(400, 200, 2));
  DW_CALLBACK(f.zc, f.at(400, 200));
  const std::array<double, 2> magnified = f.view.view_min;
  DW_CALLBACK(f.zc, f.at(300, 100, 1));
  EXPECT_EQ(f.mouse.zoom_armed, 0);
  EXPECT_EQ(f.mouse.magnify_pending, 0);
  DW_CALLBACK(f.zc, f.at(350, 150));
  EXPECT_EQ(f.view.view_min, magnified);
}

}  // namespace
}  // namespace tyx::plots2d
