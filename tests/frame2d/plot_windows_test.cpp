// The maps of tyx2d's Graphics window after a run of the two-tube lens
// (tests/data/frame2d/lens_rays.dat): a colour map opens its colour-scale
// window beside the Graphics window, and a contour map with a limited field
// of view stays where it was evaluated while the mouse moves meanwhile.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "frame2d/commands.hpp"
#include "frame2d/main_window.hpp"
#include "frame2d/run_point_field.hpp"
#include "tests/frame2d/frame2d_test_support.hpp"
#include "tests/support/posted_steps.hpp"

namespace tyx::frame2d {
namespace {

using testing::copy_fixture_2d;
using testing::Frame2D;
using testing::WorkingDirectory2D;

struct LensRun {
  LensRun() {
    copy_fixture_2d("lens_rays.dat", "rays.dat");
    f.start();
    f.selector.replies = {"rays.dat"};
    FILE_OPEN(s());
    RUN(s());
    NONZOOM_CALLBACK(s());
  }
  Tyx2dState& s() { return f.s(); }
  WorkingDirectory2D dir;
  Frame2D f;
};

TEST(ColourScale2D, AColourMapOpensItsScaleBesideTheGraphicsWindow) {
  LensRun run;
  Tyx2dState& s = run.s();
  s.gui.answer_next("Contouring parameters").type("Number of grid points", "20");
  PLOT_MENU_ITEM(s, "POTCOL_CALL");
  ASSERT_EQ(s.view.plot_kind, 1);
  const gui::WindowId scale = s.gui.find_window(colour_scale_caption_2d);
  ASSERT_TRUE(scale);
  EXPECT_EQ(s.view.scale_window_open, -1);
  EXPECT_EQ(s.gui.snapshot(scale).get("attached_to"), main_caption_2d);
  // Its area: width_px / 2 + 50 by height_px + 30.
  const gui::Canvas& area = s.gui.canvas(graphics_region_id_2d);
  const gui::Canvas& bands = s.gui.canvas(plots2d::colour_scale_region);
  EXPECT_EQ(bands.width(), area.width() / 2 + 50);
  EXPECT_EQ(bands.height(), area.height() + 30);
  // Beside the Graphics window, 4 pixels below its top (25 as if it stood
  // at 21), or higher where the frame region would cut its bottom off.
  const gui::Rect g = s.gui.geometry(s.windows.graphics);
  const gui::Rect c = s.gui.geometry(scale);
  const gui::Point frame = *s.gui.frame_region_size(s.windows.main_window);
  EXPECT_GT(c.x, g.x + std::max(g.width, area.width()));
  EXPECT_EQ(c.y, std::max(0, std::min(g.y + 4, frame.y - bands.height())));
  // 14 bands, the highest colour 45 at the top, the lowest 32 at the bottom.
  const int h = area.height() / 14;
  EXPECT_EQ(bands.pixel(25, 10 + 2 + h / 2), plots2d::vga_rgb(45));
  EXPECT_EQ(bands.pixel(25, 10 + 13 * h + 2 + h / 2), plots2d::vga_rgb(32));

  // A redraw without a colour map closes it; the next colour map opens it
  // again; a new run closes it, and so does File > Close, with the picture
  // and its map.
  NONZOOM_CALLBACK(s);
  EXPECT_FALSE(s.gui.find_window(colour_scale_caption_2d));
  EXPECT_EQ(s.view.scale_window_open, 0);
  PLOT_MENU_ITEM(s, "POTCOL_CALL");
  EXPECT_TRUE(s.gui.find_window(colour_scale_caption_2d));
  RUN(s);
  EXPECT_FALSE(s.gui.find_window(colour_scale_caption_2d));
  PLOT_MENU_ITEM(s, "POTCOL_CALL");
  ASSERT_TRUE(s.gui.find_window(colour_scale_caption_2d));
  CLOSE_CALLBACK(s);
  EXPECT_FALSE(s.gui.find_window(colour_scale_caption_2d));
  EXPECT_EQ(s.view.scale_window_open, 0);
  EXPECT_EQ(s.view.plot_kind, 0);
  EXPECT_EQ(s.plots.map.plot_kind, 0);
  EXPECT_EQ(s.gui.canvas(graphics_region_id_2d).image().count_not(gui::colour::white), 0);
}

// Contours limited to z 20..70, r -6..6 (the dialog's limits become the
// view): mouse events in the Graphics window while the map is evaluated
// (its evaluation yields to the window) change nothing, and the cursor then
// reads the map where it was evaluated.
TEST(LimitedContours2D, TheMapStaysWhereItsLimitsAre) {
  LensRun run;
  Tyx2dState& s = run.s();
  auto moves = std::make_shared<int>(0);
  tyx::testing::post_until_done(s.gui, [&s, moves] {
    if (s.gui.find_window("Setting up contours")) {
      s.gui.region_event(graphics_region_id_2d, gui::RegionEvent{gui::RegionEvent::Kind::mouse, 100 + *moves, 100, 0, 0, 0});
      ++*moves;
    }
    return *moves < 5;
  });
  s.gui.answer_next("Contouring parameters")
      .type("Number of grid points", "30")
      .type("z from", "20")
      .type("z to", "70")
      .type("r from", "-6")
      .type("r to", "6");
  s.gui.answer_next("Contour parameters");
  PLOT_MENU_ITEM(s, "POTCONT_CALL");
  ASSERT_EQ(s.view.plot_kind, 2);
  EXPECT_EQ(*moves, 5);
  EXPECT_DOUBLE_EQ(s.view.view_min.z, 20.0);
  EXPECT_DOUBLE_EQ(s.view.view_max.z, 70.0);
  EXPECT_DOUBLE_EQ(s.view.view_min.r, -6.0);
  EXPECT_DOUBLE_EQ(s.view.view_max.r, 6.0);

  // The read-out at z = 45 mm, r = 3 mm: the nearest grid point and its
  // potential, which is the run's potential there.
  const plots2d::FieldMap& map = s.plots.map;
  plots2d::CanvasPainter painter(s.gui.canvas(graphics_region_id_2d));
  const plots2d::RzDrawing d(s.plots.window, painter);
  s.gui.region_event(graphics_region_id_2d,
                     gui::RegionEvent{gui::RegionEvent::Kind::mouse, d.column(45.0), d.row(3.0), 0, 0, 0});
  const int i = s.plots.mouse.marked_i, j = s.plots.mouse.marked_j;
  const double z = map.grid_origin[0] + (i - 1) * map.grid_step_z;
  const double r = map.grid_origin[1] + (j - 1) * map.grid_step_r;
  EXPECT_NEAR(z, 45.0, map.grid_step_z);
  EXPECT_NEAR(r, 3.0, map.grid_step_r);
  const int corrected = 1;
  const RunPointField2d field(s.session, s.run_records, corrected);
  const std::string line = s.status_lines[1];
  ASSERT_EQ(line.substr(0, 16), "Grid potential =");
  EXPECT_NEAR(std::stod(line.substr(16, 11)), field.potential(r, z), 1e-3 * field.potential(r, z)) << line;
}

}  // namespace
}  // namespace tyx::frame2d
