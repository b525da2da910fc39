// The map read-out under the cursor: the nearest grid point, the status
// lines by quantity, the number forms, and the grid-point box that moves
// with the cursor without leaving traces.
#include "maps3d/map_readout.hpp"

#include <gtest/gtest.h>

#include "plots3d/final_view.hpp"
#include "tests/plots3d/plot_harness.hpp"

namespace tyx::maps3d {
namespace {

// A map of the linear potential 2 x + y over the XY square -10..10 with
// n = 11 (grid step 2 mm), and the field (-2, -1, 0) in the electric block.
ContourGrid linear_map() {
  ContourGrid g;
  g.n = g.m = 11;
  set_up_grid(g, 2, {-10.0, 10.0, -10.0, 10.0}, 3.0);
  for (int j = 1; j <= 11; ++j) {
    for (int i = 1; i <= 11; ++i) {
      const std::size_t slot = static_cast<std::size_t>((j - 1) * 11 + (i - 1));
      const double x = -10.0 + 2.0 * (i - 1);
      const double y = -10.0 + 2.0 * (j - 1);
      g.values[slot] = 2.0 * x + y;
      g.electric[slot] = -2.0;
      g.electric[slot + map_points] = -1.0;
      g.electric[slot + 2 * map_points] = 1e-12;  // below 1e-10 of the length: shown as 0
    }
  }
  return g;
}

const std::array<double, 4> square{-10.0, 10.0, -10.0, 10.0};

TEST(MapReadout, NearestGridPointRoundsHalvesAwayFromZero) {
  const ContourGrid g = linear_map();
  struct Case {
    double wx, wy;
    std::optional<std::array<int, 2>> point;
  };
  const Case cases[] = {
      {-10.0, -10.0, std::array<int, 2>{1, 1}},
      {-9.0, -10.0, std::array<int, 2>{2, 1}},  // half a step: away from zero
      {-9.1, 10.0, std::array<int, 2>{1, 11}},
      {10.9, 0.0, std::array<int, 2>{11, 6}},
      {11.0, 0.0, std::nullopt},
      {0.0, -12.0, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(nearest_grid_point(g, square, c.wx, c.wy), c.point) << c.wx << " " << c.wy;
}

TEST(MapReadout, StatusLinesByQuantity) {
  const ContourGrid g = linear_map();
  // The cursor at (1, 0.5): grid point (6, 6) at (0, 0); 2 x + y = 2.5 there.
  std::array<std::string, 2> p = readout_lines(g, 'P', square, 1.0, 0.5, 6, 6);
  EXPECT_EQ(p[0], "Cursor potential =     2.5000 at x=     1.0000, y= 5.0000E-01, z=     3.0000" + std::string(4, ' '));
  EXPECT_EQ(p[1], "Grid potential = 0.0000E+00 at point   6   6" + std::string(36, ' '));
  EXPECT_EQ(p[0].substr(0, 29), "Cursor potential =     2.5000");
  std::array<std::string, 2> s = readout_lines(g, 'S', square, 1.0, 0.5, 6, 6);
  EXPECT_EQ(s[1].substr(0, 25), "Grid density = 0.0000E+00");
  std::array<std::string, 2> e = readout_lines(g, 'E', square, 1.0, 0.5, 6, 6);
  EXPECT_EQ(e[0], "ex,y,z= -2.0000    -1.0000    1.000E-12 x,y,z=  1.0000    5.000E-01   3.0000    ");
  EXPECT_EQ(e[1], "Grid ex =    -2.0000, ey=    -1.0000, ez= 0.0000E+00 at point   6   6" + std::string(11, ' '));
  EXPECT_EQ(readout_lines(g, 'C', square, 1.0, 0.5, 6, 6)[1].substr(0, 9), "Grid jx =");
  // Outside the view limits the cursor value is not worked out.
  std::array<std::string, 2> out = readout_lines(g, 'P', square, 10.5, 0.0, 11, 6);
  EXPECT_EQ(out[0].substr(0, 29), "Cursor potential =           ");
  EXPECT_EQ(out[1].substr(0, 27), "Grid potential =    20.0000");
}

TEST(MapReadout, TheBoxMovesWithTheCursorWithoutTraces) {
  plots3d::testing::PlotHarness h(401, 401);
  h.show({-10, 10, -10, 10, -10, 10});
  h.menu.check_xy = 1;
  ContourGrid grid = linear_map();
  h.ctx.map_readout = [&](double wx, double wy) { return MAP_READOUT(h.ctx, grid, wx, wy); };
  plots3d::PLOT2D_SUB(h.ctx);
  const gui::Canvas& c = h.gui.canvas(plots3d::graphics_region_id);
  const gui::Image plain = c.image();
  h.plot.map_ready = 1;
  h.plot.plot_code = "PC";
  grid.first_readout = 1;
  h.gui.region_event(plots3d::graphics_region_id, {gui::RegionEvent::Kind::mouse, 200, 200, 0, 0, 0});
  EXPECT_EQ(h.status_lines[1].substr(0, 16), "Grid potential =");
  const gui::Image first_box = c.image();
  EXPECT_FALSE(first_box == plain);
  // Elsewhere, then back: only the box at the first place is left.
  h.gui.region_event(plots3d::graphics_region_id, {gui::RegionEvent::Kind::mouse, 60, 300, 0, 0, 0});
  EXPECT_FALSE(c.image() == first_box);
  h.gui.region_event(plots3d::graphics_region_id, {gui::RegionEvent::Kind::mouse, 200, 200, 0, 0, 0});
  EXPECT_TRUE(c.image() == first_box);
  // Without a map the cursor coordinates come back.
  h.plot.map_ready = 0;
  h.gui.region_event(plots3d::graphics_region_id, {gui::RegionEvent::Kind::mouse, 200, 200, 0, 0, 0});
  EXPECT_EQ(h.status_lines[1].substr(0, 9), "Cursor x=");
}

}  // namespace
}  // namespace tyx::maps3d
