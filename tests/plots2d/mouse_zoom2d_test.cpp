#include <gtest/gtest.h>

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

}  // namespace
}  // namespace tyx::plots2d
