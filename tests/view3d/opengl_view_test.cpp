// The 3D view drawn off screen: where the hand-computed perspective puts a
// flat square, its colour and the background, the rotation order, Reset,
// the clipboard bitmap and the picture file.
#include <GL/gl.h>
#include <GL/glu.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "platform/bitmap_file.hpp"
#include "tests/view3d/view3d_harness.hpp"
#include "tests/view3d/working_directory.hpp"
#include "view3d/list_builder.hpp"
#include "view3d/view_controls.hpp"

namespace tyx::view3d {
namespace {

using testing::View3DHarness;

constexpr double pi = 3.14159265358979323846;

// The pixel column of the square's edge at world x = a, for a square of
// side 2a centred on the axis, seen from the eye height of the field of
// view `box` with the scale 20 / size and 25 degrees of perspective.
double edge_column(double a, double size, double eye, int width) {
  const double scaled = a * 20.0 / size;
  const double ndc = scaled / (eye * std::tan(12.5 * pi / 180.0));
  return (1.0 + ndc) / 2.0 * width;
}

struct SquareView : View3DHarness {
  SquareView() {
    add_square(5.0);
    show({-6, 6, -6, 6, -6, 6});
  }
};

TEST(OpenGLView, FlatSquareSpansTheHandComputedPixels) {
  SquareView h;
  THREE_D(h.v);
  // The field of view of the segments: a cube of 1.2 x 10 mm.
  EXPECT_DOUBLE_EQ(h.state.size, 12.0);
  EXPECT_DOUBLE_EQ(h.state.gl.scale, 20.0 / 12.0);
  // Eye height 100 zmax / dx = 100 x 6 / 12.
  EXPECT_DOUBLE_EQ(h.state.gl.eye[2], 50.0);
  const gui::Image im = h.picture();
  const double right = edge_column(5.0, 12.0, 50.0, 200);  // 175.18
  const double left = 200.0 - right;
  const auto [first, last] = testing::red_span(im, 100);
  EXPECT_NEAR(first, left, 2.0);
  EXPECT_NEAR(last + 1, right, 2.0);
  // The same span down the middle column.
  int top = -1, bottom = -1;
  for (int y = 0; y < im.height; ++y) {
    if (testing::reddish(im.pixel(100, y))) {
      if (top < 0) top = y;
      bottom = y;
    }
  }
  EXPECT_NEAR(top, left, 2.0);
  EXPECT_NEAR(bottom + 1, right, 2.0);
  // Lit red in the middle, white background in the corners.
  const gui::Rgb centre = im.pixel(100, 100);
  EXPECT_GT(centre.r, 90);
  EXPECT_LT(centre.g, 20);
  EXPECT_LT(centre.b, 20);
  for (auto [x, y] : {std::pair{0, 0}, std::pair{199, 0}, std::pair{0, 199}, std::pair{199, 199}}) {
    EXPECT_EQ(im.pixel(x, y), gui::colour::white);
  }
}

TEST(OpenGLView, BlackBackgroundWithTheFlagZero) {
  SquareView h;
  h.plot.rgb_colours.white_background = 0;
  THREE_D(h.v);
  const gui::Image im = h.picture();
  EXPECT_EQ(im.pixel(0, 0), gui::colour::black);
  EXPECT_EQ(im.pixel(199, 199), gui::colour::black);
  EXPECT_TRUE(testing::reddish(im.pixel(100, 100)));
}

TEST(OpenGLView, ColoursAboveSixteenAreNotShown) {
  SquareView h;
  glClearColor(0, 0, 0, 0);
  h.gui.gl_make_current(testing::region);
  OPENGLCOLOUR(h.v, 2);
  OPENGLCOLOUR(h.v, 17);  // a grey-ramp colour: the colour stays green
  float c[4] = {};
  glGetFloatv(GL_CURRENT_COLOR, c);
  EXPECT_FLOAT_EQ(c[0], 0.0f);
  EXPECT_FLOAT_EQ(c[1], 1.0f);
  OPENGLCOLOUR(h.v, 0);
  glGetFloatv(GL_CURRENT_COLOR, c);
  EXPECT_FLOAT_EQ(c[0], 1.0f);
  EXPECT_FLOAT_EQ(c[2], 1.0f);
}

TEST(OpenGLView, ResetGivesTheFirstPictureAgain) {
  SquareView h;
  THREE_D(h.v);
  const gui::Image first = h.picture();
  h.state.panel.buttons[1] = 1;  // about x
  ROTATE_VIEW(h.v);
  h.state.panel.shift_by = 2.0;
  h.state.panel.buttons[1] = 1;  // X: second
  SHIFTINC(h.v);
  h.state.panel.scale_by = 2.0;
  SCALE_CALLBACK(h.v);
  EXPECT_NE(h.picture(), first);
  RESET_VIEW(h.v);
  EXPECT_EQ(h.state.view.reset, 0);
  EXPECT_EQ(h.picture(), first);
}

TEST(OpenGLView, TheFirstTurnedAxisFixesTheRotationOrder) {
  SquareView h;
  THREE_D(h.v);
  EXPECT_EQ(h.state.rotation_order, 0);
  h.state.panel.buttons[3] = 1;  // button 4: about y
  ROTATE_VIEW(h.v);
  EXPECT_EQ(h.state.rotation_order, 2);
  h.state.panel.buttons[1] = 1;  // button 2: about x
  ROTATE_VIEW(h.v);
  EXPECT_EQ(h.state.rotation_order, 2);
  RESET_VIEW(h.v);
  EXPECT_EQ(h.state.rotation_order, 2);  // for the life of the program
}

TEST(OpenGLView, TurningTheSquareEdgeOnLeavesOnlyAnEdge) {
  SquareView h;
  THREE_D(h.v);
  h.state.panel.angle = 90;
  h.state.panel.buttons[5] = 1;  // button 6: y angle + 90
  ROTATE_VIEW(h.v);
  const gui::Image im = h.picture();
  long long red = 0;
  for (int y = 0; y < im.height; ++y) {
    for (int x = 0; x < im.width; ++x) red += testing::reddish(im.pixel(x, y)) ? 1 : 0;
  }
  EXPECT_LT(red, 600);  // at most a few columns of the edge
}

TEST(OpenGLView, WhileListsWaitTheCallBackDoesNothing) {
  SquareView h;
  THREE_D(h.v);
  const gui::Image shown = h.picture();
  h.plot.rebuild_lists = 1;
  h.plot.rgb_colours.white_background = 0;
  EXPECT_EQ(OPENGL_PROC(h.v, gui::GlReason::dirty), 2);
  EXPECT_EQ(h.picture(), shown);
  h.plot.rebuild_lists = 0;
  OPENGL_PROC(h.v, gui::GlReason::dirty);
  EXPECT_EQ(h.picture().pixel(0, 0), gui::colour::black);
}

TEST(OpenGLView, AxesStartBeyondTheCornerInTheirColours) {
  SquareView h;
  h.menu.axes = 1;
  h.menu.segments = 0;
  THREE_D(h.v);
  const gui::Image im = h.picture();
  // The x axis runs in colour 1 along y = ymin - dy / 10, below the middle.
  long long red = 0, green = 0;
  for (int y = 0; y < im.height; ++y) {
    for (int x = 0; x < im.width; ++x) {
      const gui::Rgb p = im.pixel(x, y);
      red += p.r > 100 && p.g < 60 && p.b < 60 ? 1 : 0;
      green += p.g > 100 && p.r < 60 && p.b < 60 ? 1 : 0;
    }
  }
  EXPECT_GT(red, 50);
  EXPECT_GT(green, 50);
}

TEST(OpenGLView, RaysAndCrossingMarkersAreDrawn) {
  SquareView h;
  h.menu.segments = 0;
  // One ray along x at y = 2 in front of the square, stored at five points.
  for (int k = 0; k <= 4; ++k) h.rays.add_point({-4.0 + 2 * k, 2.0, 1.0, 0.1 * k, 0, 0, 0});
  h.rays.end_ray();
  h.test_plane.corners = {{{-3, -3, 0}, {3, -3, 0}, {3, 3, 0}, {-3, 3, 0}}};
  for (int k = 0; k < 4; ++k) h.test_plane.points.insert(h.test_plane.points.end(), {0.0, -1.0, 0.5, 0, 0, 0, 0});
  h.colours.ray[1] = 3;       // blue
  h.colours.test_plane = 2;   // green
  THREE_D(h.v);
  EXPECT_DOUBLE_EQ(h.state.gl.marker_size, 6.0 / 2.0);
  const gui::Image im = h.picture();
  long long blue = 0, green = 0;
  for (int y = 0; y < im.height; ++y) {
    for (int x = 0; x < im.width; ++x) {
      const gui::Rgb p = im.pixel(x, y);
      blue += p.b > 80 && p.r < 60 && p.g < 60 ? 1 : 0;
      green += p.g > 80 && p.r < 60 && p.b < 60 ? 1 : 0;
    }
  }
  EXPECT_GT(blue, 40);
  EXPECT_GT(green, 100);  // the outline and the marker sphere
}

TEST(RayStrip, SamplesByTheParameterAndLeavesOutTheLastPoint) {
  const std::vector<Vec3d> pts{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
  const std::vector<double> p{0, 1, 2};
  // Three points, one sample per segment: point 1 to point 2 only.
  const std::vector<Vec3d> one = ray_strip(pts, p, 1);
  ASSERT_EQ(one.size(), 2u);
  EXPECT_EQ(one[0], pts[0]);
  EXPECT_NEAR(one[1][0], 1.0, 1e-12);
  // Four samples: the first point four times, then the line interpolated.
  const std::vector<Vec3d> four = ray_strip(pts, p, 4);
  ASSERT_EQ(four.size(), 8u);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(four[static_cast<std::size_t>(k)], pts[0]);
  EXPECT_NEAR(four[5][0], 1.25, 1e-12);
  EXPECT_TRUE(ray_strip({{0, 0, 0}, {1, 1, 1}}, {0, 1}, 3).empty());
}

TEST(RayStrip, ColourPeriodOfMirroredRays) {
  EXPECT_EQ(ray_colour_period({1, 1, 0, 2}, 'n', 'y'), 4);
  EXPECT_EQ(ray_colour_period({1, 1, 0, 2}, 'c', 'y'), 2);
  EXPECT_EQ(ray_colour_period({0, 0, 0, 0}, 'c', 'y'), 1);
}

TEST(Clipboard, BitmapRowsArePaddedAndMatchTheBuffer) {
  struct Case {
    int width;
    int bits;
    int copied;
  };
  const Case cases[] = {{300, 24, 300}, {301, 24, 300}, {303, 24, 303},
                        {300, 32, 300}, {301, 32, 300}, {303, 32, 300}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " at " + std::to_string(c.bits));
    View3DHarness h(c.width, 20);
    h.add_square(5.0);
    h.show({-6, 6, -6, 6, -6, 6});
    THREE_D(h.v);
    const gui::Image read = h.picture();
    const std::vector<std::uint8_t> dib = clipboard_bitmap(read, c.bits);
    auto u32 = [&dib](std::size_t at) {
      return static_cast<std::uint32_t>(dib[at] | dib[at + 1] << 8 | dib[at + 2] << 16 | dib[at + 3] << 24);
    };
    const std::size_t row = (static_cast<std::size_t>(c.copied) * 3 + 3) / 4 * 4;
    EXPECT_EQ(u32(0), 40u);
    EXPECT_EQ(u32(4), static_cast<std::uint32_t>(c.copied));
    EXPECT_EQ(u32(8), 20u);
    EXPECT_EQ(dib[12], 1);
    EXPECT_EQ(dib[14], 24);
    EXPECT_EQ(u32(16), 0u);
    EXPECT_EQ(u32(20), row * 20);
    ASSERT_EQ(dib.size(), 40 + row * 20);
    for (int y = 0; y < 20; ++y) {
      const std::uint8_t* r = dib.data() + 40 + row * static_cast<std::size_t>(y);
      for (int x = 0; x < c.copied; ++x) {
        const gui::Rgb p = read.pixel(x, 19 - y);
        ASSERT_EQ(r[3 * x], p.b);
        ASSERT_EQ(r[3 * x + 1], p.g);
        ASSERT_EQ(r[3 * x + 2], p.r);
      }
      for (std::size_t pad = static_cast<std::size_t>(c.copied) * 3; pad < row; ++pad) ASSERT_EQ(r[pad], 0);
    }
    EXPECT_EQ(CLIPBD(h.v, c.bits), 1);
    EXPECT_EQ(h.gui.clipboard().image.width, c.copied);
    EXPECT_EQ(h.gui.clipboard().image.pixel(c.width / 2, 10), read.pixel(c.width / 2, 10));
  }
}

TEST(PictureFile, TheThreeDViewIsWrittenAndFailuresReported) {
  testing::InScratchDirectory dir;
  SquareView h;
  h.plot.run.save_picture = 1;
  h.plot.run.picture_file = "view3d.bmp   ";
  THREE_D(h.v);
  // Opening the view builds its lists before it turns Solid on: the first
  // picture shows the outline.
  std::optional<gui::Image> read = gui::read_bmp("view3d.bmp");
  ASSERT_TRUE(read.has_value());
  ASSERT_EQ(read->width, 200);
  EXPECT_EQ(read->pixel(100, 100), gui::colour::white);
  EXPECT_EQ(read->pixel(0, 0), gui::colour::white);
  const auto [first, last] = testing::red_span(*read, 100);
  EXPECT_NEAR(first, 200.0 - edge_column(5.0, 12.0, 50.0, 200), 2.0);
  // The next build writes the solid picture the view shows.
  h.state.panel.buttons[0] = 1;
  h.state.panel.angle = 0;
  ROTATE_VIEW(h.v);
  read = gui::read_bmp("view3d.bmp");
  ASSERT_TRUE(read.has_value());
  EXPECT_TRUE(testing::reddish(read->pixel(100, 100)));
  EXPECT_EQ(*read, h.picture());

  h.info_box.clear();
  h.plot.run.picture_file = "lens.dat";
  h.plot.run.run_files = {"lens.dat"};
  PLOT3D_SUB(h.v, 0, 0, 0, 0);
  EXPECT_EQ(h.info_box, std::vector<std::string>{"The picture file lens.dat could not be written."});
}

}  // namespace
}  // namespace tyx::view3d

namespace tyx::view3d {
namespace {

// A marker sphere of radius scale / 300 at the origin, seen from 50 units
// with 25 degrees of perspective: 45 pixels of radius on a 200-pixel area.
TEST(OpenGLView, MarkerSphereHasTheRadiusOfTheScale) {
  testing::View3DHarness h;
  h.gui.gl_make_current(testing::region);
  h.menu.solid = 1;
  h.state.gl.scale = 1500.0;  // radius 5
  MYRESHAPE(h.v, 200, 200);
  CLEAR(h.v);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  gluLookAt(0, 0, 50, 0, 0, 0, 0, 1, 0);
  OPENGLCOLOUR(h.v, 3);
  DRAWMARKER(h.v, 0.0, 0.0, 0.0);
  h.state.gl.marker_size = 10.0;  // the crossing markers: radius 0.1 x 10 = 1, here 8 below the middle
  DRAWMARKER_MODIFIED(h.v, 0.0, -8.0, 0.0);
  glFlush();
  const gui::Image im = h.picture();
  const double r = 5.0 / (50.0 * std::tan(12.5 * pi / 180.0)) * 100.0;  // 45.1
  auto coloured = [](gui::Rgb p) { return p != gui::colour::white; };
  EXPECT_TRUE(coloured(im.pixel(100, 100)));
  // Ten slices: along x the outline is the chord between slices 36 degrees
  // apart, cos 18 = 0.95 of the radius.
  EXPECT_TRUE(coloured(im.pixel(100 + static_cast<int>(0.93 * r), 100)));
  EXPECT_FALSE(coloured(im.pixel(100 + static_cast<int>(r) + 2, 100)));
  // The small marker 72 pixels below the middle, 9 pixels of radius.
  const int my = 100 + static_cast<int>(8.0 / (50.0 * std::tan(12.5 * pi / 180.0)) * 100.0);
  EXPECT_TRUE(coloured(im.pixel(100, my)));
  EXPECT_TRUE(coloured(im.pixel(100 + 6, my)));
  EXPECT_FALSE(coloured(im.pixel(100 + 12, my)));
}

}  // namespace
}  // namespace tyx::view3d
