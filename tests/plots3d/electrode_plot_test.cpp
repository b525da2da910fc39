// The electrodes in the projections and the layout of a run's windows:
// mirror images, cut-aways, depth order and shades, a solid sphere octant
// with its images filling its disc, and the three-view layout.
#include <gtest/gtest.h>

#include <cmath>

#include "plots3d/electrode_plot.hpp"
#include "plots3d/final_view.hpp"
#include "plots3d/projection_windows.hpp"
#include "tests/plots3d/plot_harness.hpp"

namespace tyx::plots3d {
namespace {

using testing::count_colour;
using testing::PlotHarness;

ImageRecord triangle_image(Vec3 a, Vec3 b, Vec3 c) {
  ImageRecord im;
  im(1) = 1.1;
  for (int k = 0; k < 3; ++k) {
    const Vec3& p = k == 0 ? a : k == 1 ? b : c;
    im(2 + 3 * k) = p.x;
    im(3 + 3 * k) = p.y;
    im(4 + 3 * k) = p.z;
  }
  return im;
}

TEST(MirrorImages, TwoToThePowerOfThePlanesPresent) {
  std::vector<ImageRecord> images(16);
  images[0] = triangle_image({1, 2, 3}, {4, 5, 6}, {7, 8, 9});
  EXPECT_EQ(UNPACK(images, 0, {0, 0, 0, 0}), 1);
  // x = 0 and z = 0 (the sign of the value plays no part): 4 images.
  EXPECT_EQ(UNPACK(images, 0, {1, 0, -1, 0}), 4);
  EXPECT_DOUBLE_EQ(images[1](2), -1.0);  // x negated
  EXPECT_DOUBLE_EQ(images[2](4), -3.0);  // z negated
  EXPECT_DOUBLE_EQ(images[3](2), -1.0);  // both
  EXPECT_DOUBLE_EQ(images[3](4), -3.0);
  // All four planes: 16; the x = y plane exchanges x and y.
  EXPECT_EQ(UNPACK(images, 0, {1, 1, 1, 1}), 16);
  EXPECT_DOUBLE_EQ(images[8](2), 2.0);
  EXPECT_DOUBLE_EQ(images[8](3), 1.0);
  EXPECT_DOUBLE_EQ(images[15](2), -2.0);
  EXPECT_DOUBLE_EQ(images[15](3), -1.0);
  EXPECT_DOUBLE_EQ(images[15](4), -3.0);
}

TEST(DepthOrder, SmallestDepthFirstAndShadesByDistanceFromTheLight) {
  std::vector<ImageRecord> images{triangle_image({0, 0, 5}, {1, 0, 5}, {0, 1, 6}),
                                  triangle_image({0, 0, -2}, {1, 0, 3}, {0, 1, 3}),
                                  triangle_image({0, 0, 1}, {1, 0, 1}, {0, 1, 1})};
  EXPECT_DOUBLE_EQ(FIND_MIN(images, 0, 2), 5.0);  // XY: depth z
  EXPECT_DOUBLE_EQ(FIND_MIN(images, 1, 3), 0.0);  // ZX: depth y
  EXPECT_DOUBLE_EQ(FIND_MIN(images, 1, 1), 0.0);  // ZY: depth x
  std::vector<int> order;
  std::vector<double> keys;
  INDEXX(3, images, order, 2, keys);
  EXPECT_EQ(order, (std::vector<int>{1, 2, 0}));
  std::vector<double> shade;
  SHADE(3, order, {1, 1}, images, shade, {1.0 / 3, 1.0 / 3, -100.0});
  // Centroid distances 101.33, 101, 105.33 in order.
  EXPECT_NEAR(shade[1], 24.01, 1e-12);  // nearest to the light
  EXPECT_NEAR(shade[2], 31.99, 1e-12);  // farthest
  EXPECT_NEAR(shade[0], 24.01 + (1.0 / 3) / (13.0 / 3) * (31.99 - 24.01), 1e-9);
  // All centroids at the same distance: every shade is 24.01.
  std::vector<ImageRecord> same{triangle_image({1, 0, 0}, {1, 0, 0}, {1, 0, 0}),
                                triangle_image({-1, 0, 0}, {-1, 0, 0}, {-1, 0, 0})};
  SHADE(2, {0, 1}, {1, 1}, same, shade, {0, 0, 0});
  EXPECT_DOUBLE_EQ(shade[0], 24.01);
  EXPECT_DOUBLE_EQ(shade[1], 24.01);
}

TEST(NearestPart, AQuarterOfTheImagesHiddenAtTheNearOrTheFarEnd) {
  const PositionRange near = nearest_part_positions(100, 0.25);
  EXPECT_EQ(near.first, 1);
  EXPECT_EQ(near.last, 75);
  const PositionRange far = nearest_part_positions(100, -0.25);
  EXPECT_EQ(far.first, 26);
  EXPECT_EQ(far.last, 100);
  EXPECT_EQ(nearest_part_positions(3, 0.99).last, 1);  // at least one
}

TEST(CutAways, PositiveXKeepsImagesWhoseCornerMeanIsZero) {
  PlotHarness h;
  h.add_segment(1, {{-1, 0, 0}, {1, 0, 0}, {0, 1, 0}}, 1);  // mean x 0: stays
  h.add_segment(1, {{2, 0, 0}, {3, 0, 0}, {2, 1, 0}}, 2);   // mean x > 0: cut
  h.show({-5, 5, -5, 5, -5, 5});
  h.menu.check_xy = 1;
  h.menu.cut_away = {0, 1, 0, 0, 0, 0, 0, 0};
  PLOT2D_SUB(h.ctx);
  const gui::Image im = h.canvas().image();
  EXPECT_GT(count_colour(im, {255, 0, 0}), 0);
  EXPECT_EQ(count_colour(im, {0, 255, 0}), 0);
  h.menu.cut_away = {1, 0, 0, 0, 0, 0, 0, 0};
  PLOT2D_SUB(h.ctx);
  EXPECT_GT(count_colour(h.canvas().image(), {0, 255, 0}), 0);
}

TEST(ColourValues, ByVoltageNumberElectrodeNumberOrOwnColour) {
  SegmentTable t;
  SegmentRecord& s = t[1];
  s(seg::voltage1) = 3.1;
  s(seg::electrode_number) = 7.1;
  s(seg::colour) = 9.01;
  s(seg::field_number1) = 5.1;
  ElectrodeView e{t};
  e.voltage_count = 20;
  e.colouring_mode = 1;
  EXPECT_EQ(whole(electrode_colour_value(s, e)), 3);
  e.colouring_mode = 2;
  EXPECT_EQ(whole(electrode_colour_value(s, e)), 7);
  e.colouring_mode = 3;
  EXPECT_EQ(whole(electrode_colour_value(s, e)), 9);
  // An interface: the voltage count plus one, at most 15, or the field
  // number of a Neumann surface.
  e.colouring_mode = 1;
  s(seg::voltage1) = -1.1;
  EXPECT_EQ(whole(electrode_colour_value(s, e)), 15);
  e.voltage_count = 2;
  EXPECT_EQ(whole(electrode_colour_value(s, e)), 3);
  e.neumann_present = 1;
  EXPECT_EQ(whole(electrode_colour_value(s, e)), 5);
}

// An octant of a sphere of radius 10 mm (x, y, z >= 0) cut into flat
// triangles with their corners on the sphere, 16 steps in each angle.
void add_sphere_octant(PlotHarness& h) {
  constexpr int n = 16;
  constexpr double r = 10.0;
  const double q = std::acos(-1.0) / 2.0 / n;
  auto point = [&](int i, int j) {
    const double theta = i * q;  // from the pole z = r
    const double phi = j * q;
    return Vec3{r * std::sin(theta) * std::cos(phi), r * std::sin(theta) * std::sin(phi), r * std::cos(theta)};
  };
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) {
      h.add_segment(1, {point(i, j), point(i + 1, j), point(i + 1, j + 1)}, 1 + (i + j) % 4);
      if (i > 0) h.add_segment(1, {point(i, j), point(i + 1, j + 1), point(i, j + 1)}, 1 + (i + j) % 4);
    }
  }
}

TEST(SolidElectrodes, SphereOctantWithThreeMirrorPlanesFillsItsDisc) {
  PlotHarness h(400, 400);
  add_sphere_octant(h);
  h.symmetry = {1, 1, 1, 0, 1, 0, 0, 0};
  h.show({-15, 15, -15, 15, -15, 15});
  h.menu.check_xy = 1;
  h.menu.solid = 1;
  PLOT2D_SUB(h.ctx);
  Drawing d = h.ctx.drawing();
  // The origin's pixel; the disc's radius in pixels.
  const double cx = static_cast<int>(d.SCALEX(0.0));
  const double cy = 400 - static_cast<int>(d.SCALEY(0.0));
  const double radius = d.SCALEX(10.0) - d.SCALEX(0.0);
  const gui::Image im = h.canvas().image();
  std::array<long long, 4> inside{}, painted{};
  long long beyond = 0;
  for (int y = 0; y < im.height; ++y) {
    for (int x = 0; x < im.width; ++x) {
      const double rho = std::hypot(x - cx, y - cy);
      const bool is_painted = im.pixel(x, y) != gui::colour::white;
      const int quadrant = (x >= cx ? 0 : 1) + (y >= cy ? 0 : 2);
      if (rho <= radius) {
        ++inside[static_cast<std::size_t>(quadrant)];
        painted[static_cast<std::size_t>(quadrant)] += is_painted ? 1 : 0;
      } else if (rho > radius + 1.0 && is_painted) {
        ++beyond;
      }
    }
  }
  for (std::size_t k = 0; k < 4; ++k) {
    EXPECT_GE(static_cast<double>(painted[k]), 0.98 * static_cast<double>(inside[k])) << "quadrant " << k;
  }
  EXPECT_EQ(beyond, 0);
  // The fill is a grey shade of the ramp 24..31, the outlines in the
  // electrode colours.
  EXPECT_GT(count_colour(im, {0, 255, 0}), 0);
  long long grey = 0;
  for (int k = 24; k <= 31; ++k) grey += count_colour(im, MY_RGB(h.plot.rgb_colours, k));
  EXPECT_GT(grey, im.width * im.height / 10);
}

TEST(ThreeViewLayout, BottomRightQuarterBlankFramesAndLabels) {
  PlotHarness h(400, 400);
  add_sphere_octant(h);
  ProjectionWindows windows(h.ctx);
  EXPECT_FALSE(windows.SELECT_WINDOW(1));  // nothing laid out yet
  h.view.view_projection = {0, 0, 0, 1};
  windows.SETUP3VIEW({-12, -12, -12, 12, 12, 12});
  for (int w = 1; w <= 3; ++w) {
    ASSERT_TRUE(windows.SELECT_WINDOW(w));
    windows.SEGPLOT(h.segment_count, w, 1);
  }
  const gui::Image im = h.canvas().image();
  const gui::Rgb border = MY_RGB(h.plot.rgb_colours, h.colours.border);
  for (int y = 201; y < 400; ++y) {
    for (int x = 201; x < 400; ++x) ASSERT_EQ(im.pixel(x, y), gui::colour::white) << x << "," << y;
  }
  // Frames: the outline of each window's quarter.
  EXPECT_EQ(im.pixel(100, 0), border);    // top of window 1 (ZY)
  EXPECT_EQ(im.pixel(300, 0), border);    // top of window 2 (XY)
  EXPECT_EQ(im.pixel(100, 399), border);  // bottom of window 3 (ZX)
  EXPECT_EQ(im.pixel(0, 300), border);    // left of window 3
  // Labels in the text colour (orange, colour 8) at the top-left of each
  // window; the label of window 1 reads as the same text drawn there.
  auto text_in = [&](int x0, int y0) {
    long long n = 0;
    for (int y = y0; y < y0 + 20; ++y) {
      for (int x = x0; x < x0 + 60; ++x) {
        const gui::Rgb p = im.pixel(x, y);
        n += p != gui::colour::white && p.r > p.g && p.r > p.b ? 1 : 0;
      }
    }
    return n;
  };
  EXPECT_GT(text_in(2, 2), 20);
  EXPECT_GT(text_in(202, 2), 20);
  EXPECT_GT(text_in(2, 202), 20);
  gui::Canvas label(400, 400);
  label.text("View:ZY", 4, 4, MY_RGB(h.plot.rgb_colours, h.colours.text));
  EXPECT_EQ(label.copy_area(2, 2, 61, 21), h.canvas().copy_area(2, 2, 61, 21));
  // Each window holds the electrodes in its projection.
  auto electrode_pixels = [&](int x0, int y0) {
    long long n = 0;
    for (int y = y0 + 20; y < y0 + 190; ++y) {
      for (int x = x0 + 5; x < x0 + 195; ++x) n += im.pixel(x, y) == gui::Rgb{255, 0, 0} ? 1 : 0;
    }
    return n;
  };
  EXPECT_GT(electrode_pixels(0, 0), 50);
  EXPECT_GT(electrode_pixels(200, 0), 50);
  EXPECT_GT(electrode_pixels(0, 200), 50);
  // A line through the drawing interface is clipped to its window.
  ASSERT_TRUE(windows.SELECT_WINDOW(2));
  windows.DRAW_LINE(-100, 0, 100, 0, 5);
  const gui::Image after = h.canvas().image();
  EXPECT_EQ(after.pixel(300, 101), (gui::Rgb{255, 0, 255}));
  EXPECT_NE(after.pixel(100, 101), (gui::Rgb{255, 0, 255}));
}

TEST(SingleView, XYRunUsesWindowTwoOverTheWholeAreaAndZeroesTheOthers) {
  PlotHarness h(400, 300);
  ProjectionWindows windows(h.ctx);
  h.view.view_projection = {0, 1, 0, 0};
  windows.SETUP3VIEW({-10, -5, 0, 10, 5, 1});
  ASSERT_TRUE(windows.SELECT_WINDOW(2));
  EXPECT_FALSE(windows.SELECT_WINDOW(1));
  const DrawingWindow& w2 = h.plot.graphics.window(2);
  // The horizontal range takes the shape of the area: 20 mm x 4/3.
  EXPECT_DOUBLE_EQ(w2.xmax - w2.xmin, 20.0 * 400.0 / 300.0);
  EXPECT_DOUBLE_EQ(w2.ymin, -5.0);
  EXPECT_DOUBLE_EQ(w2.right, 1.0);
  EXPECT_DOUBLE_EQ(h.plot.graphics.window(1).right, 0.0);
  EXPECT_DOUBLE_EQ(h.plot.graphics.window(3).top, 0.0);
}

}  // namespace
}  // namespace tyx::plots3d
