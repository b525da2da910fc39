// The Graphics window's mouse call-back and the View, Zoom and Nonzoom
// items: the cursor read-out, a dragged zoom box, a click, the magnifier,
// the zoom limit, Nonzoom, the view axis items, the toggles, the light
// source dialog and a resize.
#include <gtest/gtest.h>

#include "plots3d/final_view.hpp"
#include "plots3d/mouse_zoom.hpp"
#include "plots3d/view_menus.hpp"
#include "tests/plots3d/plot_harness.hpp"

namespace tyx::plots3d {
namespace {

using testing::PlotHarness;

struct ZoomFrame {
  ZoomFrame() {
    h.show({-10, 10, -10, 10, -10, 10});
    h.menu.check_xy = 1;
    PLOT2D_SUB(h.ctx);
  }
  const gui::ModalRecord* last_box() const {
    return h.gui.modal_log().empty() ? nullptr : &h.gui.modal_log().back();
  }
  PlotHarness h{400, 400};
};

TEST(ReadOut, CursorCoordinatesInTheSecondStatusLine) {
  PlotHarness h(401, 401);
  h.show({0, 400, 0, 400, -1, 1});
  h.menu.check_xy = 1;
  PLOT2D_SUB(h.ctx);
  // The position is used plus one: pixel (49, 349) reads (50, 401 - 350).
  h.gui.region_event(graphics_region_id, {gui::RegionEvent::Kind::mouse, 49, 349, 0, 0, 0});
  EXPECT_EQ(h.status_lines[1], "Cursor x=    50.0000, y=    51.0000, z= 0.0000E+00" + std::string(30, ' '));
  EXPECT_EQ(h.status_lines[0], "2D view: XY   File: lens.dat" + std::string(52, ' '));
  EXPECT_EQ(long_form(100.0), " 1.0000E+02");
  EXPECT_EQ(long_form(99.5), "    99.5000");
  // The mouse call-back switched off: nothing.
  DISABLE_DW_CALLBACK(h.plot.graphics);
  h.gui.region_event(graphics_region_id, {gui::RegionEvent::Kind::mouse, 9, 9, 0, 0, 0});
  EXPECT_EQ(h.status_lines[1].substr(0, 20), "Cursor x=    50.0000");
}

TEST(Zoom, DraggedBoxBecomesTheViewWidenedToEqualScales) {
  ZoomFrame z;
  PlotHarness& h = z.h;
  ZOOMA_CALLBACK(h.ctx);
  EXPECT_EQ(h.status_lines[1].substr(0, 62), "Use LH mouse button to select zoom area, RH button to magnify.");
  double x1, y1, x2, y2;
  Drawing d = h.ctx.drawing();
  d.AXIS_COORD(100, 100, x1, y1);
  d.AXIS_COORD(300, 200, x2, y2);
  h.gui.drag(graphics_region_id, {100, 100}, {300, 200});
  const Box3& v = h.view.current;
  // Across: the box as dragged; up: widened about its centre to the same
  // range (a square area).
  EXPECT_NEAR(v.min(1), x1, 1e-9);
  EXPECT_NEAR(v.max(1), x2, 1e-9);
  EXPECT_NEAR(v.max(2) - v.min(2), x2 - x1, 1e-9);
  EXPECT_NEAR((v.max(2) + v.min(2)) / 2.0, (y1 + y2) / 2.0, 1e-9);
  EXPECT_NEAR(h.view.saved.min(2), std::min(y1, y2), 1e-9);  // the zoom base before the widening
  EXPECT_NEAR(h.view.saved.max(2), std::max(y1, y2), 1e-9);
  EXPECT_DOUBLE_EQ(v.min(3), -10.0);
  EXPECT_EQ(h.plot.view.zoom_armed, 0);
  EXPECT_EQ(h.status_lines[1], std::string(80, ' '));
  EXPECT_TRUE(h.gui.modal_log().empty());

  // With selected aspect ratio the box is taken as it is.
  ZOOMN_CALLBACK(h.ctx);
  h.ctx.drawing().AXIS_COORD(100, 100, x1, y1);
  h.ctx.drawing().AXIS_COORD(300, 200, x2, y2);
  h.gui.drag(graphics_region_id, {100, 100}, {300, 200});
  EXPECT_NEAR(h.view.current.min(2), y2, 1e-9);
  EXPECT_NEAR(h.view.current.max(2), y1, 1e-9);
}

TEST(Zoom, ClickWithoutDraggingIsTooSmallAndKeepsTheView) {
  ZoomFrame z;
  PlotHarness& h = z.h;
  ZOOMA_CALLBACK(h.ctx);
  const Box3 before = h.view.current;
  const int drawn = h.plot.plot2d_calls;
  h.gui.drag(graphics_region_id, {150, 150}, {151, 152});
  ASSERT_NE(z.last_box(), nullptr);
  EXPECT_EQ(z.last_box()->window.label, "Warning");
  EXPECT_NE(z.last_box()->window.find("Zoom box too small."), nullptr);
  EXPECT_EQ(h.view.current, before);
  EXPECT_EQ(h.plot.plot2d_calls, drawn);
  EXPECT_EQ(h.plot.view.zoom_armed, 0);
}

TEST(Zoom, BelowTheZoomLimitTheViewIsKept) {
  ZoomFrame z;
  PlotHarness& h = z.h;
  h.view.saved_full.limits = {-1e10, 1e10, -1e10, 1e10, -1e10, 1e10};
  ZOOMA_CALLBACK(h.ctx);
  h.gui.drag(graphics_region_id, {100, 100}, {300, 300});
  ASSERT_NE(z.last_box(), nullptr);
  EXPECT_NE(z.last_box()->window.find("Maximum zooming limit reached."), nullptr);
  EXPECT_NEAR(h.view.current.min(1), -10.0, 1e-12);
  EXPECT_NEAR(h.view.current.max(2), 10.0, 1e-12);
}

TEST(Zoom, RightClickMagnifiesByTwoUntilALeftClick) {
  ZoomFrame z;
  PlotHarness& h = z.h;
  ZOOMA_CALLBACK(h.ctx);
  auto click = [&](int x, int y, int buttons) {
    h.gui.region_event(graphics_region_id, {gui::RegionEvent::Kind::mouse, x, y, buttons, 0, 0});
    h.gui.region_event(graphics_region_id, {gui::RegionEvent::Kind::mouse, x, y, 0, 0, 0});
  };
  click(199, 199, 2);
  EXPECT_NEAR(h.view.current.max(1) - h.view.current.min(1), 10.0 * 200.0 / 399.0 * 2.0, 1e-9);
  EXPECT_EQ(h.status_lines[1].substr(0, 76), "RH button for more magnification, LH for coordinates or contours or new zoom");
  EXPECT_EQ(h.plot.view.zoom_armed, 1);
  click(199, 199, 2);
  const Box3 twice = h.view.current;
  EXPECT_LT(twice.max(1) - twice.min(1), 5.1);
  // A left click ends the magnifier without changing the view.
  click(50, 50, 1);
  EXPECT_EQ(h.view.current, twice);
  EXPECT_EQ(h.plot.view.zoom_armed, 0);
  EXPECT_EQ(h.plot.view.magnify, 0);
}

TEST(ViewItems, ViewAxisItemWhileZoomedShowsTheWholeViewWithEqualScalesAndNoMap) {
  ZoomFrame z;
  PlotHarness& h = z.h;
  h.view.saved_full.limits = {-20, 20, -5, 5, -30, 30};
  h.plot.map_ready = 1;
  h.plot.plot_code = "PG";
  ZOOMN_CALLBACK(h.ctx);
  h.gui.drag(graphics_region_id, {100, 100}, {300, 200});
  ZY_CALLBACK(h.ctx);
  EXPECT_EQ(h.menu.check_zy + h.menu.check_xy + h.menu.check_zx, 1);
  EXPECT_EQ(h.menu.check_zy, 1);
  EXPECT_EQ(h.view.view_axes, (std::array<int, 4>{3, 2, 1, 1}));
  EXPECT_EQ(h.plot.view.equal_scales, 1);
  EXPECT_EQ(h.plot.map_ready, 0);
  EXPECT_EQ(h.plot.plot_code, "  ");
  EXPECT_EQ(h.plot.view.zoom_armed, 0);
  // ZY: across z -30..30, up y widened from -5..5 to the same 60 mm.
  EXPECT_DOUBLE_EQ(h.view.current.min(3), -30.0);
  EXPECT_DOUBLE_EQ(h.view.current.min(2), -30.0);
  EXPECT_DOUBLE_EQ(h.view.current.max(2), 30.0);
  EXPECT_EQ(h.view.saved, h.view.saved_full);
}

TEST(ViewItems, ArmingTheZoomRemovesTheMapButDoesNotRedraw) {
  ZoomFrame z;
  PlotHarness& h = z.h;
  h.plot.map_ready = 1;
  const int drawn = h.plot.plot2d_calls;
  ZOOMA_CALLBACK(h.ctx);
  EXPECT_EQ(h.plot.map_ready, 0);
  EXPECT_EQ(h.plot.plot2d_calls, drawn);
}

TEST(ViewItems, TogglesFlipTheirStateAndRedraw) {
  ZoomFrame z;
  PlotHarness& h = z.h;
  const int drawn = h.plot.plot2d_calls;
  h.menu.segments = 2;  // Segments: anything but 1 becomes 1
  SEG_CALLBACK(h.ctx);
  EXPECT_EQ(h.menu.segments, 1);
  SEG_CALLBACK(h.ctx);
  EXPECT_EQ(h.menu.segments, 0);
  h.menu.solid = 2;  // the others: anything but 0 becomes 0
  FILL_CALLBACK(h.ctx);
  EXPECT_EQ(h.menu.solid, 0);
  TRAJ_CALLBACK(h.ctx);
  AXES_CALLBACK(h.ctx);
  EXPECT_EQ(h.plot.plot2d_calls, drawn + 5);
  // While the 3D view shows, the 3D view is redrawn instead.
  int redrawn_3d = 0;
  h.ctx.redraw_3d = [&redrawn_3d](Redraw3D kind) {
    EXPECT_EQ(kind, Redraw3D::lists_only);
    ++redrawn_3d;
  };
  h.menu.two_d = 1;
  TIME_MARKER_CALLBACK(h.ctx);
  EXPECT_EQ(redrawn_3d, 1);
  EXPECT_EQ(h.plot.plot2d_calls, drawn + 5);
}

TEST(ViewItems, LightSourceDialogCancelKeepsTheLightButStillRedraws) {
  ZoomFrame z;
  PlotHarness& h = z.h;
  h.menu.segments = 0;  // the view places the light when it draws the electrodes
  h.plot.view.light = {1, 2, 3};
  const int drawn = h.plot.plot2d_calls;
  h.gui.answer_next("Point light source").type("X:", "50").press("Cancel");
  LLUM_CALLBACK(h.ctx);
  EXPECT_EQ(h.plot.view.light, (std::array<double, 3>{1, 2, 3}));
  EXPECT_EQ(h.plot.plot2d_calls, drawn + 1);
  h.gui.answer_next("Point light source").type("X:", "50").type("Z:", "-7").press("OK");
  LLUM_CALLBACK(h.ctx);
  EXPECT_EQ(h.plot.view.light, (std::array<double, 3>{50, 2, -7}));
}

TEST(Resize, ViewIsFittedToTheNewAreaAndDrawnAgain) {
  ZoomFrame z;
  PlotHarness& h = z.h;
  h.plot.map_ready = 1;
  h.gui.region_event(graphics_region_id, {gui::RegionEvent::Kind::resize, 0, 0, 0, 800, 400});
  EXPECT_EQ(h.canvas().width(), 800);
  EXPECT_EQ(h.plot.graphics.area_width, 800);
  EXPECT_EQ(h.plot.map_ready, 0);
  // Equal scales on a 2 : 1 area: across 40 mm, up 20 mm.
  EXPECT_DOUBLE_EQ(h.view.current.max(1) - h.view.current.min(1), 40.0);
  EXPECT_DOUBLE_EQ(h.view.current.max(2) - h.view.current.min(2), 20.0);
  EXPECT_DOUBLE_EQ(h.plot.graphics.width_less_one, 799.0);
}

}  // namespace
}  // namespace tyx::plots3d
