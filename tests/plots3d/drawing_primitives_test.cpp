// The drawing windows and primitives: the world-to-pixel rules (truncation,
// rows from the top, rectangles a row less, W - 1 and H - 1 of the last
// definition), clipping, the default field of view, equal scales and the
// colour numbers.
#include <gtest/gtest.h>

#include <cmath>

#include "plots3d/colour_table.hpp"
#include "plots3d/drawing_primitives.hpp"
#include "records3d/palette_records.hpp"
#include "tests/plots3d/plot_harness.hpp"

namespace tyx::plots3d {
namespace {

using testing::count_colour;

struct Area {
  explicit Area(int w = 101, int h = 51) : canvas(w, h) { SET_COLOURS(colours); }
  gui::Canvas canvas;
  GraphicsWindow g;
  RgbColourTable rgb = default_rgb_colour_table();
  RayColours colours;
  Drawing d{g, canvas, rgb, colours};
};

const gui::Rgb red{255, 0, 0};  // colour 1

TEST(PixelRules, WorldPointsTruncateAndRowsCountFromTheTop) {
  Area a(101, 51);
  a.d.DEFINE_WINDOW(1, 0.0, 10.0, 0.0, 5.0, 0.0, 0.0, 1.0, 1.0, 0, 6);
  // px = x / 10 * 100, py = y / 5 * 50.
  EXPECT_DOUBLE_EQ(a.d.SCALEX(2.5), 25.0);
  EXPECT_DOUBLE_EQ(a.d.SCALEY(1.0), 10.0);
  // x = 2.59 gives 25.9, column 25; y = 1.0 gives row 51 - 10 = 41.
  a.d.DRAW_LINE(2.59, 1.0, 2.59, 1.0, 1);
  EXPECT_EQ(a.canvas.pixel(25, 41), red);
  EXPECT_EQ(count_colour(a.canvas.image(), red), 1);
  // The bottom-left corner of the window is row H (below the area) for a
  // line, row H - 1 for a rectangle.
  a.canvas.clear();
  a.d.DRAW_LINE(0.0, 0.0, 0.0, 0.0, 1);
  EXPECT_EQ(count_colour(a.canvas.image(), red), 0);
  a.d.DRAW_RECTANGLE(0.0, 0.0, 0.0, 0.0, 1, 0);
  EXPECT_EQ(a.canvas.pixel(0, 50), red);
  // The inverse of the mapping, row from the top.
  double x = 0, y = 0;
  a.d.AXIS_COORD(25, 41, x, y);
  EXPECT_NEAR(x, 2.5, 1e-12);
  EXPECT_NEAR(y, 1.0, 1e-12);
}

TEST(PixelRules, FilledRectangleStopsOnePixelShortOfItsSecondCorner) {
  Area a(101, 51);
  a.d.DEFINE_WINDOW(1, 0.0, 10.0, 0.0, 5.0, 0.0, 0.0, 1.0, 1.0, 0, 6);
  // Corners: columns 10, 30; rows 51 - 10 - 1 = 40 and 51 - 30 - 1 = 20.
  a.d.DRAW_RECTANGLE(1.0, 1.0, 3.0, 3.0, 1, 1);
  const gui::Image im = a.canvas.image();
  EXPECT_EQ(im.pixel(10, 40), red);
  EXPECT_EQ(im.pixel(29, 19), red);
  EXPECT_NE(im.pixel(30, 19), red);
  EXPECT_NE(im.pixel(10, 18), red);
  EXPECT_EQ(count_colour(im, red), 20 * 22);
}

TEST(PixelRules, WidthAndHeightLessOneAreThoseOfTheLastDefinition) {
  Area small(101, 51);
  small.d.DEFINE_WINDOW(1, 0.0, 10.0, 0.0, 5.0, 0.0, 0.0, 1.0, 1.0, 0, 6);
  // The area grows (a resize) without a new definition: the scale stays,
  // the rows count from the new height.
  gui::Canvas larger(201, 101);
  Drawing d(small.g, larger, small.rgb, small.colours);
  EXPECT_DOUBLE_EQ(d.SCALEX(10.0), 100.0);
  d.DRAW_LINE(5.0, 2.5, 5.0, 2.5, 1);
  EXPECT_EQ(larger.pixel(50, 101 - 25), red);
  d.DEFINE_WINDOW(1, 0.0, 10.0, 0.0, 5.0, 0.0, 0.0, 1.0, 1.0, 0, 6);
  EXPECT_DOUBLE_EQ(d.SCALEX(10.0), 200.0);
}

TEST(PixelRules, FrameOutlinesTheWindowInTheBorderColour) {
  Area a(101, 51);
  a.d.DEFINE_WINDOW(1, 0.0, 10.0, 0.0, 5.0, 0.0, 0.0, 1.0, 1.0, 1, 6);
  const gui::Rgb cyan{0, 255, 255};
  const gui::Image im = a.canvas.image();
  EXPECT_EQ(im.pixel(0, 0), cyan);
  EXPECT_EQ(im.pixel(100, 50), cyan);
  EXPECT_EQ(im.pixel(50, 0), cyan);
  EXPECT_EQ(im.pixel(50, 25), gui::colour::white);
  EXPECT_EQ(count_colour(im, cyan), 2 * 101 + 2 * 49);
}

TEST(PixelRules, SelectingAWindowNotDefinedIsFalseAndStillSelectsIt) {
  Area a;
  a.d.DEFINE_WINDOW(1, 0.0, 10.0, 0.0, 5.0, 0.0, 0.0, 1.0, 1.0, 0, 6);
  EXPECT_FALSE(a.d.SELECT_WINDOW(2));
  EXPECT_EQ(a.g.selected, 2);
  EXPECT_TRUE(a.d.SELECT_WINDOW(1));
  EXPECT_THROW(a.d.DEFINE_WINDOW(4, 0, 1, 0, 1, 0, 0, 1, 1, 0, 6), std::logic_error);
}

TEST(PixelRules, CirclesThatDoNotFitAndPolygonCornersOutsideTheArea) {
  Area a(101, 101);
  a.d.DEFINE_WINDOW(1, 0.0, 100.0, 0.0, 100.0, 0.0, 0.0, 1.0, 1.0, 0, 6);
  // Centre one pixel beyond the right edge: nothing.
  a.d.CIRCLE(102.0, 50.0, 5.0, 1);
  EXPECT_EQ(count_colour(a.canvas.image(), gui::colour::black), 0);
  a.d.CIRCLE(50.0, 50.0, 5.0, 1);
  EXPECT_EQ(a.canvas.pixel(50, 51), gui::colour::black);
  // A corner far outside goes to the border pixel; the outline is in the
  // line colour, whatever colour the fill has.
  a.canvas.clear();
  a.colours.line = 3;
  const double x[] = {10.0, 1e6, 10.0};
  const double y[] = {10.0, 10.0, 10.0};
  a.d.POLYLINEX(x, y, 3, 1, 0);
  const gui::Rgb blue{0, 0, 255};
  EXPECT_EQ(a.canvas.pixel(100, 91), blue);
  EXPECT_EQ(a.canvas.pixel(10, 91), blue);
}

// CODECHECK and CLIP against the window 0..10 x 0..10.
struct ClipCase {
  const char* what;
  double x1, y1, x2, y2;
  char visible;
  double cx1, cy1, cx2, cy2;
};

TEST(Clipping, CohenSutherlandCases) {
  const ClipCase cases[] = {
      {"inside", 1, 1, 9, 9, 'Y', 1, 1, 9, 9},
      {"on the border", 0, 0, 10, 0, 'Y', 0, 0, 10, 0},
      {"both ends left", -5, 1, -1, 9, 'N', 0, 0, 0, 0},
      {"both ends above", 1, 11, 9, 12, 'N', 0, 0, 0, 0},
      {"through, left to right", -5, 5, 15, 5, 'Y', 0, 5, 10, 5},
      {"corner region to corner region", -2, -1, 12, 13, 'Y', 0, 1, 9, 10},
      {"misses the corner", -2, 9, 1, 12, 'N', 0, 0, 0, 0},
      {"second end outside", 5, 5, 5, -5, 'Y', 5, 5, 5, 0},
  };
  for (const ClipCase& c : cases) {
    double cx1 = 0, cy1 = 0, cx2 = 0, cy2 = 0;
    char visible = '?';
    CLIP(0, 10, 0, 10, c.x1, c.y1, c.x2, c.y2, cx1, cy1, cx2, cy2, visible);
    EXPECT_EQ(visible, c.visible) << c.what;
    if (c.visible == 'Y') {
      EXPECT_NEAR(cx1, c.cx1, 1e-12) << c.what;
      EXPECT_NEAR(cy1, c.cy1, 1e-12) << c.what;
      EXPECT_NEAR(cx2, c.cx2, 1e-12) << c.what;
      EXPECT_NEAR(cy2, c.cy2, 1e-12) << c.what;
    }
  }
  EXPECT_EQ(CODECHECK(5, 5, 0, 10, 0, 10), 0);
  EXPECT_EQ(CODECHECK(10, 0, 0, 10, 0, 10), 0);
  EXPECT_EQ(CODECHECK(-1, -1, 0, 10, 0, 10), 8 + 2);
  EXPECT_EQ(CODECHECK(11, 11, 0, 10, 0, 10), 4 + 1);
}

TEST(DefaultFieldOfView, CubeAroundTheSegmentsSymmetricAboutPlanesOfSymmetry) {
  SegmentTable t;
  auto triangle = [&t](int i, Vec3 a, Vec3 b, Vec3 c) {
    t[i](seg::type_code) = 1.1;
    t[i].set_vec(seg::corner1, a);
    t[i].set_vec(seg::corner2, b);
    t[i].set_vec(seg::corner3, c);
    t[i].set_vec(seg::corner4, {100, 100, 100});  // cleared in a real table: never read for codes 1-3
  };
  // A flat system (all z = 2): z is widened by 0.5 sqrt(e), then every axis
  // is centre +- 0.6 u with u = 10.
  triangle(1, {0, 0, 2}, {10, 0, 2}, {0, 5, 2});
  double x0, x1, y0, y1, z0, z1;
  LIMITS(1, t, {0, 0, 0, 0}, x0, x1, y0, y1, z0, z1);
  EXPECT_NEAR(x0, -1.0, 1e-12);
  EXPECT_NEAR(x1, 11.0, 1e-12);
  EXPECT_NEAR(y0, 2.5 - 6.0, 1e-12);
  EXPECT_NEAR(y1, 2.5 + 6.0, 1e-12);
  EXPECT_NEAR(z0, 2.0 - 6.0, 1e-12);
  EXPECT_NEAR(z1, 2.0 + 6.0, 1e-12);
  // Symmetry in x = 0: x becomes -10..10 before the cube.
  LIMITS(1, t, {1, 0, 0, 0}, x0, x1, y0, y1, z0, z1);
  EXPECT_NEAR(x0, -12.0, 1e-12);
  EXPECT_NEAR(x1, 12.0, 1e-12);
  // The x = y plane: both x and y are -max..max of their maxima.
  LIMITS(1, t, {0, 0, 0, 1}, x0, x1, y0, y1, z0, z1);
  EXPECT_NEAR(x0, -12.0, 1e-12);
  EXPECT_NEAR(y1, 12.0, 1e-12);
  // An end triangle (code 6 to 8) also gives its fourth point.
  t[1](seg::type_code) = 6.1;
  LIMITS(1, t, {0, 0, 0, 0}, x0, x1, y0, y1, z0, z1);
  EXPECT_NEAR(x1, 50.0 + 0.6 * 100.0, 1e-9);
}

TEST(EqualScales, OneShownAxisIsWidenedAboutItsCentre) {
  std::array<double, 3> lo{}, hi{};
  int w = 0, h = 0;
  // 10 by 1 in 400 x 400: 10 by 10, the vertical axis widened about 0.5.
  ASPECT_RATIO(lo, hi, {0, 0, -3}, {10, 1, 3}, 1, 2, w, h, 400, 400, 1000, 1);
  EXPECT_EQ(w, 400);
  EXPECT_DOUBLE_EQ(lo[1], -4.5);
  EXPECT_DOUBLE_EQ(hi[1], 5.5);
  EXPECT_DOUBLE_EQ(lo[0], 0.0);
  EXPECT_DOUBLE_EQ(hi[2], 3.0);  // the depth axis as it was
  // Switched off: the ranges pass unchanged.
  ASPECT_RATIO(lo, hi, {0, 0, -3}, {10, 1, 3}, 1, 2, w, h, 400, 400, 1000, 0);
  EXPECT_DOUBLE_EQ(lo[1], 0.0);
  EXPECT_DOUBLE_EQ(hi[1], 1.0);
  // A tall area widens the horizontal axis of a tall range.
  ASPECT_RATIO(lo, hi, {0, 0, 0}, {1, 10, 0}, 1, 2, w, h, 200, 400, 1000, 1);
  EXPECT_DOUBLE_EQ(lo[0], 0.5 - 2.5);
  EXPECT_DOUBLE_EQ(hi[0], 0.5 + 2.5);
  // An area below 10 pixels is taken as 0.7 of the screen height, square.
  ASPECT_RATIO(lo, hi, {0, 0, 0}, {1, 1, 1}, 1, 2, w, h, 5, 400, 1000, 1);
  EXPECT_EQ(w, 700);
  EXPECT_EQ(h, 700);
}

TEST(ColourNumbers, OutsideTheTableIsBlackAndTheGreyRamp) {
  RgbColourTable t = default_rgb_colour_table();
  EXPECT_EQ(MY_RGB(t, 0), gui::colour::black);
  EXPECT_EQ(MY_RGB(t, 51), gui::colour::black);
  EXPECT_EQ(MY_RGB(t, 8), (gui::Rgb{255, 75, 25}));
  t.rgb[49] = {300, -5, 7};
  EXPECT_EQ(MY_RGB(t, 50), (gui::Rgb{255, 0, 7}));
}

TEST(ColourRotations, RecycleNumbersAndCodesStayInsideTheRotation) {
  RayColours c;
  SET_COLOURS(c);
  c.electrode[0] = 5;
  const int expected[] = {1, 2, 3, 4, 5, 1, 2};
  for (int code = 1; code <= 7; ++code) EXPECT_EQ(electrode_colour(c, code), expected[code - 1]) << code;
  // Codes below 1 wrap into the rotation; recycle numbers outside 1..16
  // are limited to it.
  EXPECT_EQ(electrode_colour(c, 0), 5);
  EXPECT_EQ(electrode_colour(c, -1), 4);
  c.electrode[0] = 40;
  EXPECT_EQ(electrode_colour(c, 17), 1);
  c.electrode[0] = -3;
  EXPECT_EQ(electrode_colour(c, 7), 1);

  // A palette file whose recycle numbers are 0: all electrodes in A(1) = 1,
  // all rays in B(1) = 2; one above 16 is limited to 16.
  PaletteSettings p;
  COPY_FROM_PALETTE(c, p);
  p.entry(41) = 0;
  p.entry(42) = 0;
  COPY_TO_PALETTE(p, c);
  EXPECT_EQ(electrode_colour(c, 9), 1);
  EXPECT_EQ(ray_colour(c, 9), 2);
  p.entry(41) = 99;
  COPY_TO_PALETTE(p, c);
  EXPECT_EQ(c.electrode[0], 16);
  // The defaults as the palette file holds them.
  SET_COLOURS(c);
  COPY_FROM_PALETTE(c, p);
  EXPECT_EQ(p.entry(16), 16);
  EXPECT_EQ(p.entry(17), 1);
  EXPECT_EQ(p.entry(33), 4);
  EXPECT_EQ(p.entry(40), 11);
  EXPECT_EQ(p.entry(41), 16);
  EXPECT_EQ(p.entry(42), 16);
}

}  // namespace
}  // namespace tyx::plots3d
