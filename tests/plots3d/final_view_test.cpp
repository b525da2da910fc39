// The final projection view: the redrawn rays (interpolated in time, with
// their time markers and colours), the test plane, partial redraws after a
// palette change, the status line, and the picture file.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "platform/bitmap_file.hpp"
#include "platform/print_job.hpp"
#include "plots3d/final_view.hpp"
#include "common/polint.hpp"
#include "tests/plots3d/plot_harness.hpp"
#include "tests/support/scratch_dir.hpp"

namespace tyx::plots3d {
namespace {

using testing::count_colour;
using testing::PlotHarness;

// Stores one ray through the points (x, y, z) at times t (ms).
void add_ray(RayStartData& rays, const std::vector<std::array<double, 4>>& points) {
  for (const auto& p : points) rays.add_point({p[0], p[1], p[2], p[3], 0.0, 0.0, 0.0});
  rays.end_ray();
}

TEST(Interpolation, NevilleReproducesACubicAndDropsANearDuplicate) {
  const double t[] = {0.0, 1.0, 2.5, 4.0};
  double f[4];
  for (int k = 0; k < 4; ++k) f[k] = 2.0 - t[k] + 0.5 * t[k] * t[k] * t[k];
  double y = 0, dy = 0;
  POLINT(t, f, 4, 3.3, y, dy);
  EXPECT_NEAR(y, 2.0 - 3.3 + 0.5 * 3.3 * 3.3 * 3.3, 1e-12);
  // Two abscissae within 1e-6 of the span: the first of them is dropped
  // (keeping the second gives 7 at 1, keeping the first would give 5).
  const double tt[] = {0.0, 1.0, 1.0 + 1e-9};
  const double ff[] = {1.0, 5.0, 7.0};
  POLINT(tt, ff, 3, 1.0, y, dy);
  EXPECT_NEAR(y, 7.0, 1e-6);
  // One node: its value.
  POLINT(tt + 1, ff + 1, 1, 3.0, y, dy);
  EXPECT_DOUBLE_EQ(y, 5.0);
}

TEST(RayRedraw, InterpolatedRayOnAStraightLineStaysOnIt) {
  PlotHarness h(400, 400);
  h.show({-10, 10, -10, 10, -10, 10});
  h.menu.check_xy = 1;
  h.plot.run.interpolation_points = 4;
  // Points on y = 0.5 x - 3, at times that do not grow evenly.
  std::vector<std::array<double, 4>> points;
  for (int k = 0; k <= 12; ++k) {
    const double x = -9.0 + 1.5 * k;
    points.push_back({x, 0.5 * x - 3.0, 0.0, 0.01 * k * k + 0.1 * k});
  }
  add_ray(h.rays, points);
  PLOT2D_SUB(h.ctx);
  Drawing d = h.ctx.drawing();
  const gui::Image im = h.canvas().image();
  const gui::Rgb colour = MY_RGB(h.plot.rgb_colours, ray_colour(h.colours, 1));
  // The line's pixels: column trunc(SCALEX(x)), row 400 - trunc(SCALEY(y)).
  long long on_ray = 0;
  for (int y = 0; y < 400; ++y) {
    for (int x = 0; x < 400; ++x) {
      if (im.pixel(x, y) != colour) continue;
      ++on_ray;
      double wx = 0, wy = 0;
      d.AXIS_COORD(x, y, wx, wy);
      // A pixel is within 1.5 pixels (0.075 mm) of the line.
      const double distance = std::fabs(0.5 * wx - wy - 3.0) / std::sqrt(1.25);
      EXPECT_LT(distance, 1.5 * 20.0 / 399.0) << x << "," << y;
    }
  }
  EXPECT_GT(on_ray, 300);  // the whole length, 18 mm across
}

TEST(RayRedraw, FlightOfFifteenIntervalsGetsTenMarkers) {
  PlotHarness h(800, 400);
  h.show({-1, 19, -5, 5, -5, 5});
  h.menu.check_xy = 1;
  h.plot.run.time_marker_switch = 1;
  h.plot.run.time_marker_interval = 1.0;  // ms
  // Along the x axis at 1 mm/ms, points 0.7 ms apart, for 15 ms.
  std::vector<std::array<double, 4>> points;
  for (double t = 0.0; t < 15.0; t += 0.7) points.push_back({t, 0.0, 0.0, -t});  // |t| counts
  points.push_back({15.0, 0.0, 0.0, 15.0});
  add_ray(h.rays, points);
  h.colours.ray[1] = 3;
  PLOT2D_SUB(h.ctx);
  Drawing d = h.ctx.drawing();
  const gui::Image im = h.canvas().image();
  const int row = 400 - static_cast<int>(d.SCALEY(0.0));
  for (int k = 1; k <= 14; ++k) {
    const int column = static_cast<int>(d.SCALEX(k));
    EXPECT_EQ(im.pixel(column, row - 3) == gui::colour::black, k <= 10) << "marker at " << k << " dt";
  }
  // Between the markers the ray is drawn in its colour.
  EXPECT_EQ(im.pixel(static_cast<int>(d.SCALEX(12.5)), row), (gui::Rgb{0, 0, 255}));
  // Time markers unchecked: no marker.
  h.menu.time_markers = 0;
  PLOT2D_SUB(h.ctx);
  EXPECT_EQ(count_colour(h.canvas().image(), gui::colour::black), 0);
}

TEST(RayRedraw, OneMarkerForPointsAtOneAndAHalfAndThreeAndAHalfIntervals) {
  PlotHarness h(400, 400);
  h.show({0, 10, -5, 5, -5, 5});
  h.menu.check_xy = 1;
  h.plot.run.time_marker_switch = 1;
  h.plot.run.time_marker_interval = 1.0;
  add_ray(h.rays, {{1.5, 0, 0, 1.5}, {3.5, 0, 0, 3.5}});
  PLOT2D_SUB(h.ctx);
  Drawing d = h.ctx.drawing();
  const int row = 400 - static_cast<int>(d.SCALEY(0.0)) - 1;
  const gui::Image im = h.canvas().image();
  EXPECT_EQ(im.pixel(static_cast<int>(d.SCALEX(2.0)), row), gui::colour::black);
  EXPECT_NE(im.pixel(static_cast<int>(d.SCALEX(3.0)), row), gui::colour::black);
}

TEST(RayColours, MirrorCopiesShareTheColourOfTheRayTheyCopy) {
  RayColours c;
  SET_COLOURS(c);
  RunForPlots run;
  run.ray_reflection = {0, 1, 0, 0};  // one plane, no magnetic field
  for (int r = 1; r <= 6; ++r) {
    EXPECT_EQ(ray_colour_of(c, run, 12, r), ray_colour_of(c, run, 12, r + 6)) << r;
    EXPECT_EQ(ray_colour_of(c, run, 12, r), r);
  }
  // With magnetic elements and compounded ray symmetries, any plane halves
  // the period.
  run.magnetic_letter = 'y';
  run.ray_symmetry_letter = 'c';
  run.ray_reflection = {1, 1, 0, 0};
  EXPECT_EQ(ray_colour_of(c, run, 12, 7), 1);
  run.ray_symmetry_letter = 'n';
  EXPECT_EQ(ray_colour_of(c, run, 12, 4), 1);  // 12 / 4 = 3 per colour period
}

TEST(RayRedraw, RaysUncheckedDrawNoRayAndTheTestPlaneHasItsCrossings) {
  PlotHarness h(400, 400);
  h.show({-10, 10, -10, 10, -10, 10});
  h.menu.check_xy = 1;
  add_ray(h.rays, {{-5, 0, 0, 0}, {5, 0, 0, 1}});
  h.test_plane.corners = {{{-4, -4, 0}, {4, -4, 0}, {4, 4, 0}, {-4, 4, 0}}};
  h.test_plane.points = {2, 2, 0, 0, 0, 0, 0};
  h.menu.rays = 0;
  PLOT2D_SUB(h.ctx);
  const gui::Image im = h.canvas().image();
  EXPECT_EQ(count_colour(im, MY_RGB(h.plot.rgb_colours, ray_colour(h.colours, 1))), 0);
  const gui::Rgb yellow{255, 255, 0};  // test-plane colour 4
  EXPECT_GT(count_colour(im, yellow), 4 * 150);
  Drawing d = h.ctx.drawing();
  EXPECT_EQ(im.pixel(static_cast<int>(d.SCALEX(2.0)), 400 - static_cast<int>(d.SCALEY(2.0))), gui::colour::black);
  // For previously calculated rays the plane read with those rays.
  h.plot.run.previously_calculated_rays = 1;
  h.previous_test_plane.corners = {{{-8, -8, 0}, {8, -8, 0}, {8, 8, 0}, {-8, 8, 0}}};
  PLOT2D_SUB(h.ctx);
  EXPECT_EQ(h.canvas().pixel(static_cast<int>(d.SCALEX(0.0)), 400 - static_cast<int>(d.SCALEY(8.0))), yellow);
}

TEST(PartialRedraw, RayColoursChangedRedrawsTheRaysOverThePicture) {
  PlotHarness h(400, 400);
  h.show({-10, 10, -10, 10, -10, 10});
  h.menu.check_xy = 1;
  h.add_segment(1, {{-5, -5, 0}, {5, -5, 0}, {0, 5, 0}}, 1);
  add_ray(h.rays, {{-9, 8, 0, 0}, {9, 8, 0, 1}});
  PLOT2D_SUB(h.ctx);
  h.canvas().fill_rectangle(0, 0, 5, 5, {1, 2, 3});  // a mark the partial redraw keeps
  h.colours.ray[1] = 2;
  h.plot.view.palette_redraw_pending = 1;
  h.plot.view.ray_colours_changed = 1;
  PLOT2D_SUB(h.ctx);
  const gui::Image im = h.canvas().image();
  EXPECT_EQ(im.pixel(0, 0), (gui::Rgb{1, 2, 3}));
  Drawing d = h.ctx.drawing();
  EXPECT_EQ(im.pixel(200, 400 - static_cast<int>(d.SCALEY(8.0))), (gui::Rgb{0, 255, 0}));
  EXPECT_EQ(h.plot.view.palette_redraw_pending, 0);
  // A pending redraw with no layer changed draws nothing and is cleared.
  const int drawn = h.plot.plot2d_calls;
  h.plot.view.palette_redraw_pending = 1;
  PLOT2D_SUB(h.ctx);
  EXPECT_EQ(h.plot.plot2d_calls, drawn);
  EXPECT_EQ(h.plot.view.palette_redraw_pending, 0);
}

TEST(FinalView, StatusLineNamesTheProjectionAndTheFile) {
  PlotHarness h;
  h.show({-1, 1, -1, 1, -1, 1});
  h.menu.check_zx = 1;
  PLOT2D_SUB(h.ctx);
  EXPECT_EQ(h.status_lines[0], (std::string("2D view: Z X    File: lens.dat") + std::string(50, ' ')));
  EXPECT_EQ(h.view.view_axes, (std::array<int, 4>{3, 1, 2, 3}));
}

// The print path points the drawing area at a printer page: the view is
// drawn on the page's pixels, the Graphics window is left as it was, and no
// picture file is written of a page.
TEST(FinalView, DrawsOnAPrintPageInThePagesPixels) {
  tyx::testing::ScratchDir dir;
  PlotHarness h(200, 200);
  h.show({-10, 10, -10, 10, -10, 10});
  h.menu.check_xy = 1;
  h.add_segment(4, {{-5, -5, 0}, {5, -5, 0}, {5, 5, 0}, {-5, 5, 0}}, 2);
  h.plot.run.save_picture = 1;
  h.plot.run.picture_file = dir.file("view.bmp");
  gui::PrintJob job(dir.file("print.pdf"));
  ASSERT_TRUE(job.ok());
  h.plot.print_target = &job.page();
  PLOT2D_SUB(h.ctx);
  EXPECT_EQ(h.plot.graphics.area_width, job.page_width());
  EXPECT_DOUBLE_EQ(h.plot.graphics.height_less_one, job.page_height() - 1.0);
  EXPECT_EQ(h.canvas().image().count_not(gui::colour::white), 0);
  EXPECT_FALSE(std::filesystem::exists(dir.file("view.bmp")));
  h.plot.print_target = nullptr;
  EXPECT_FALSE(job.finish().empty());
  EXPECT_GT(std::filesystem::file_size(dir.file("print.pdf")), 500u);
}

TEST(PictureFile, EveryViewIsWrittenAndReadsBackAsTheArea) {
  tyx::testing::ScratchDir dir;
  PlotHarness h(300, 200);
  h.show({-10, 10, -10, 10, -10, 10});
  h.menu.check_xy = 1;
  h.add_segment(4, {{-5, -5, 0}, {5, -5, 0}, {5, 5, 0}, {-5, 5, 0}}, 2);
  h.plot.run.save_picture = 1;
  h.plot.run.picture_file = dir.file("view.bmp") + "   ";  // trailing blanks cut
  PLOT2D_SUB(h.ctx);
  std::optional<gui::Image> picture = gui::read_bmp(dir.file("view.bmp"));
  ASSERT_TRUE(picture.has_value());
  EXPECT_EQ(*picture, h.canvas().image());
  EXPECT_GT(count_colour(*picture, {0, 255, 0}), 100);
  // A zoom or a view change overwrites it.
  h.menu.check_xy = 0;
  h.menu.check_zy = 1;
  PLOT2D_SUB(h.ctx);
  picture = gui::read_bmp(dir.file("view.bmp"));
  ASSERT_TRUE(picture.has_value());
  EXPECT_EQ(*picture, h.canvas().image());
  EXPECT_TRUE(h.info_box.empty());
}

TEST(PictureFile, NamesThatCannotBeWrittenAreReportedAndNothingIsOverwritten) {
  tyx::testing::ScratchDir dir;
  PlotHarness h(100, 100);
  h.show({-1, 1, -1, 1, -1, 1});
  h.menu.check_xy = 1;
  h.plot.run.save_picture = 1;
  const std::string data = dir.file("lens.dat");
  tyx::testing::make_file(data, "the input data\n");
  struct Case {
    std::string name;
    std::string shown;
  };
  const Case cases[] = {
      {"", ""},
      {dir.file("no such directory/view.bmp"), dir.file("no such directory/view.bmp")},
      {dir.path.string(), dir.path.string()},
      {data, data},
      {(dir.path / "." / "lens.dat").string(), (dir.path / "." / "lens.dat").string()},
  };
  h.plot.run.run_files = {data, dir.file("lens.pro")};
  for (const Case& c : cases) {
    h.info_box.clear();
    h.plot.run.picture_file = c.name;
    PLOT2D_SUB(h.ctx);
    ASSERT_EQ(h.info_box.size(), 1u) << c.name;
    EXPECT_EQ(h.info_box[0], "The picture file " + c.shown + " could not be written.");
  }
  EXPECT_EQ(tyx::testing::file_text(data), "the input data\n");
  // In batch mode the text goes to standard error and the run ends with
  // exit code 1.
  h.session.flags.batch_mode = 1;
  h.info_box.clear();
  h.plot.run.picture_file = data;
  try {
    PLOT2D_SUB(h.ctx);
    ADD_FAILURE() << "no stop";
  } catch (const RunAborted& e) {
    EXPECT_EQ(e.exit_code, 1);
  }
  EXPECT_TRUE(h.info_box.empty());
  EXPECT_EQ(tyx::testing::file_text(data), "the input data\n");
}

}  // namespace
}  // namespace tyx::plots3d
