#include <gtest/gtest.h>

#include <filesystem>

#include "frame2d/plots/rz_view.hpp"
#include "platform/bitmap_file.hpp"
#include "tests/plots2d/plots2d_fixtures.hpp"
#include "tests/support/scratch_dir.hpp"

namespace tyx::plots2d {
namespace {

using test::put_segment;
using test::RecordingPainter;

struct ViewFixture : test::ViewParts {
  ViewFixture() : ctx(vc) {
    g.width_px = g.height_px = 400;
    view.view_min = {0.0, 0.0};
    view.view_max = {10.0, 10.0};
    session.units.attach_sink(2, [](std::string_view) {});
  }
  RzViewContext& ctx;
};

TEST(RzView, ColourMapBandsRunFrom32To45) {
  ViewFixture f;
  test::LinearField field;
  f.map.grid_points = 30;
  CALCULATE_CALLBACK(f.map, f.view, {0, 0}, field, 1, {}, 1);
  f.map.plot_kind = 1;
  RecordingPainter scale;
  f.ctx.scale = &scale;
  PLOT2D_SUB(f.ctx, 0);
  int lowest = 99, highest = 0, cells = 0;
  for (const auto& p : f.painter.items) {
    if (p.kind != 'f') continue;
    ++cells;
    lowest = std::min(lowest, p.colour);
    highest = std::max(highest, p.colour);
  }
  EXPECT_EQ(cells, 29 * 29);
  // No cell mean lies below the minimum, so 32 is left to cells under it.
  EXPECT_EQ(lowest, 33);
  EXPECT_EQ(highest, 45);
  EXPECT_EQ(band_colour(-1.0, 0.0, 13.0), 32);
  EXPECT_EQ(band_colour(12.5, 0.0, 13.0), 45);
  EXPECT_EQ(band_colour(13.0, 0.0, 13.0), 45);
  // The scale: 14 bands, colour 45 at the top, 15 labels.
  ASSERT_EQ(scale.count('f'), 14);
  EXPECT_EQ(scale.items[0].colour, 45);
  EXPECT_EQ(scale.texts.size(), 15u);
  EXPECT_EQ(f.ctx.scale_window_open, -1);

  // A map of zero range draws no cell and divides by nothing.
  ViewFixture flat;
  flat.map.grid_points = 10;
  flat.map.plot_kind = 2;
  flat.map.grid_min = flat.map.grid_max = 5.0;
  std::string warned;
  flat.ctx.warning = [&](const std::string& w) { warned = w; };
  PLOT2D_SUB(flat.ctx, 0);
  EXPECT_EQ(warned, "Unable to plot contours because range is too small.");
  EXPECT_EQ(flat.painter.count('f'), 0);
}

TEST(RzView, SegmentColoursFollowGapsAndRays) {
  ViewFixture f;
  geometry2d::SegmentTable t;
  put_segment(t, 1, 2.0, 1.0, 2.0, 3.0);
  put_segment(t, 2, 2.0, 3.0, 2.0, 5.0);
  f.run.segments = &t;
  f.run.segment_total = 2;
  f.run.view_mirror = {1, 1};
  f.view.show_segments = 1;
  f.view.view_min = {-10.0, -10.0};
  f.colours.electrode_colour = 6;
  PLOT2D_SUB(f.ctx, 0);
  ASSERT_EQ(f.painter.count('l'), 8);
  for (const auto& p : f.painter.items) EXPECT_EQ(p.colour, 1);  // no rays: colour 1
  f.painter.items.clear();
  f.view.show_gaps = 1;
  PLOT2D_SUB(f.ctx, 0);
  EXPECT_EQ(f.painter.items[0].colour, 2);
  EXPECT_EQ(f.painter.items[4].colour, 4);
}

TEST(RzView, RaysAreMirroredAndCarryAtMostTenTimeMarkers) {
  ViewFixture f;
  f.view.view_min = {-100.0, -10.0};
  f.view.view_max = {100.0, 10.0};
  f.view.show_rays = 1;
  f.run.display_interpolation = 0;
  // One ray of 31 points along z at r = 1, time 0..30 ms: markers every 2 ms
  // would be 15, only the first 10 are shown.
  for (int p = 0; p <= 30; ++p) f.run.ray_points.push_back({1.0, 2.0 * p, static_cast<double>(p), 1.0});
  f.run.ray_count = 1;
  f.run.ray_end = {31};
  f.run.time_marker_on = 1;
  f.run.time_marker_step = 2.0;
  PLOT2D_SUB(f.ctx, 0);
  EXPECT_EQ(f.painter.count('E'), 10);
  EXPECT_EQ(f.painter.count('l'), 30);

  ViewFixture m;
  m.view = f.view;
  m.run = f.run;
  m.run.ray_mirror = {1, 1};
  m.view.show_time_markers = 0;
  std::vector<double> fractions;
  m.ctx.ray_progress = [&](const std::string& text, double fr) {
    EXPECT_EQ(text, "Interpolating and reflecting rays");
    fractions.push_back(fr);
  };
  PLOT2D_SUB(m.ctx, 0);
  ASSERT_EQ(fractions.size(), 5u);  // opened at 0, then one per drawn ray
  EXPECT_DOUBLE_EQ(fractions[1], 0.25);
  EXPECT_DOUBLE_EQ(fractions.back(), 1.0);
  EXPECT_EQ(m.painter.count('E'), 0);
  EXPECT_EQ(m.painter.count('l'), 4 * 30);

  // Interpolation 3: the first step straight, every later step three pieces.
  ViewFixture i;
  i.view = f.view;
  i.run = f.run;
  i.run.display_interpolation = 3;
  i.run.time_marker_on = 0;
  PLOT2D_SUB(i.ctx, 0);
  EXPECT_EQ(i.painter.count('l'), 29 * 3 + 1);
}

TEST(RzView, PictureFileIsWrittenAndAFailureReported) {
  tyx::testing::ScratchDir dir;
  ViewFixture f;
  gui::Canvas canvas(400, 400);
  CanvasPainter painter(canvas);
  f.d.set_painter(painter);
  f.run.save_picture = 1;
  f.run.picture_file = dir.file("view.bmp");
  f.ctx.picture = [&canvas] { return canvas.image(); };
  PLOT2D_SUB(f.ctx, 0);
  EXPECT_TRUE(gui::read_bmp(dir.file("view.bmp")).has_value());

  std::string info;
  f.session.units.attach_sink(2, [&](std::string_view r) { info += std::string(r); });
  f.run.picture_file = dir.file("no/such/dir/view.bmp");
  PLOT2D_SUB(f.ctx, 0);
  EXPECT_EQ(info, "The picture file " + f.run.picture_file + " could not be written.");
  // In batch mode the failure ends the run with exit code 1.
  f.session.flags.batch_mode = 1;
  try {
    PLOT2D_SUB(f.ctx, 0);
    ADD_FAILURE() << "no exit";
  } catch (const RunAborted& e) {
    EXPECT_EQ(e.exit_code, 1);
  }
}

TEST(RzView, PartialRedrawWithoutLayersDrawsNothing) {
  ViewFixture f;
  f.redraw.partial_redraw = 1;
  f.ctx.scale_window_open = -1;
  PLOT2D_SUB(f.ctx, 0);
  EXPECT_EQ(f.redraw.partial_redraw, 0);
  EXPECT_EQ(f.painter.clears, 0);
  EXPECT_EQ(f.ctx.scale_window_open, -1);
}

}  // namespace
}  // namespace tyx::plots2d

namespace tyx::plots2d {
namespace {

TEST(RzView, CoarseGridsAreContouredOnATwiceFinerGrid) {
  // A linear field interpolates exactly, so a 20-point map contoured on its
  // refined 40-point grid draws what a 40-point map draws directly.
  class Tilted final : public PointField2d {
   public:
    double potential(double r, double z) const override { return std::sqrt(2.0) * z - M_PI * r + 1.0; }
    std::array<double, 2> electric_field(double, double) const override { return {0.0, 0.0}; }
  } field;
  const auto pieces = [&](int points, int count) {
    ViewFixture f;
    f.map.grid_points = points;
    CALCULATE_CALLBACK(f.map, f.view, {0, 0}, field, 2, {}, 1);
    f.map.plot_kind = 2;
    f.map.contour_count = count;
    PLOT2D_SUB(f.ctx, 0);
    return std::make_pair(f.painter.items.size(), f.map.contour_count);
  };
  // (Irrational slopes: no level falls on a grid value, where rounding would
  // decide the strict crossing tests.)
  const auto coarse = pieces(20, 7);
  const auto fine = pieces(40, 7);
  EXPECT_GT(coarse.first, 0u);
  EXPECT_EQ(coarse.first, fine.first);
  EXPECT_LT(pieces(25, 7).first, fine.first);
  // One contour becomes two (at the minimum and maximum), and stays two.
  EXPECT_EQ(pieces(30, 1).second, 2);
}

}  // namespace
}  // namespace tyx::plots2d
