/*
 * Tests the numerical helpers behind the maps: level search, contour tracing, grid interpolation,
 * number formatting and splines. The inputs are mostly functions that the method reproduces
 * exactly, such as a bilinear function for POT_INTERP and cubics for INTERP and the clamped
 * spline, so the tolerances only have to cover rounding. SPLINE must run before SPLINT, which
 * needs its second derivatives and the point lists as SPLINE leaves them.
 */
#include "maps3d/map_helpers.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

namespace tyx::maps3d {
namespace {

TEST(Bsearch, FindsTheLevelsAroundAValue) {
  const std::vector<double> table{1.0, 2.0, 3.0, 4.0, 5.0};
  struct Case {
    double x;
    int below, above, exact;
  };
  // Positions count from 1, with 0 for below the table and 6 for above it. On an exact hit the two
  // neighbours skip the matching entry: 3.0 is entry 3 and gives 2 and 4, while 2.5 gives 2 and 3.
  const Case cases[] = {
      {0.5, 0, 1, 0}, {1.0, 0, 2, 1}, {1.5, 1, 2, 0}, {2.5, 2, 3, 0}, {3.0, 2, 4, 1},
      {4.99, 4, 5, 0}, {5.0, 4, 6, 1}, {7.0, 5, 6, 0},
  };
  for (const Case& c : cases) {
    const LevelSearch r = BSEARCH(c.x, table);
    EXPECT_EQ(r.below, c.below) << c.x;
    EXPECT_EQ(r.above, c.above) << c.x;
    EXPECT_EQ(r.exact, c.exact) << c.x;
  }
  const std::vector<double> one{2.0};
  EXPECT_EQ(BSEARCH(1.0, one).below, 0);
  EXPECT_EQ(BSEARCH(1.0, one).above, 1);
  EXPECT_EQ(BSEARCH(2.0, one).above, 2);
  EXPECT_EQ(BSEARCH(2.0, one).exact, 1);
  EXPECT_EQ(BSEARCH(3.0, one).below, 1);
}

struct Segment {
  double x1, y1, x2, y2;
  int colour;
};

std::vector<Segment> contour(const std::vector<double>& v, int nx, int ny, const std::vector<double>& levels,
                             const WorldRect& w = {0.0, 1.0, 0.0, 1.0}) {
  std::vector<Segment> out;
  std::vector<int> colours;
  // Colours start at 10, so a segment's colour minus 10 is the index of its level.
  for (std::size_t k = 0; k < levels.size(); ++k) colours.push_back(static_cast<int>(k) + 10);
  CONTOUR(v, nx, ny, levels, colours, w, [&](double a, double b, double c, double d, int col) {
    out.push_back({a, b, c, d, col});
  });
  return out;
}

TEST(Contour, SaddleCellsJoinEdgesOneTwoAndThreeFour) {
  // One cell, corners A = (2,2), B = (2,1), C = (1,1), D = (1,2) on the unit square.
  // A and C high, B and D low: the level 0.5 crosses all four edges.
  std::vector<double> v(4);
  // The horizontal index runs fastest in the store, so B comes before D.
  v[0] = 1.0;  // (1,1) C
  v[1] = 0.0;  // (2,1) B
  v[2] = 0.0;  // (1,2) D
  v[3] = 1.0;  // (2,2) A
  const auto s = contour(v, 2, 2, {0.5});
  ASSERT_EQ(s.size(), 2u);
  // Edge 1 (A to B) at x = 1, y = 0.5; edge 2 (B to C) at y = 0, x = 0.5.
  EXPECT_DOUBLE_EQ(s[0].x1, 1.0);
  EXPECT_DOUBLE_EQ(s[0].y1, 0.5);
  EXPECT_DOUBLE_EQ(s[0].x2, 0.5);
  EXPECT_DOUBLE_EQ(s[0].y2, 0.0);
  // Edge 3 (C to D) at x = 0, y = 0.5; edge 4 (D to A) at y = 1, x = 0.5.
  EXPECT_DOUBLE_EQ(s[1].x1, 0.0);
  EXPECT_DOUBLE_EQ(s[1].y1, 0.5);
  EXPECT_DOUBLE_EQ(s[1].x2, 0.5);
  EXPECT_DOUBLE_EQ(s[1].y2, 1.0);
  EXPECT_EQ(s[0].colour, 10);
}

TEST(Contour, LevelEqualToACornerOrBetweenLevelsIsNotDrawn) {
  const std::vector<double> v{0.0, 1.0, 1.0, 2.0};
  EXPECT_TRUE(contour(v, 2, 2, {0.0}).empty());
  EXPECT_TRUE(contour(v, 2, 2, {2.0}).empty());
  // The level 0.5 separates the corner holding 0 from its two neighbours holding 1. It crosses two
  // edges, which makes one segment.
  EXPECT_EQ(contour(v, 2, 2, {0.5}).size(), 1u);
  // All cells between two adjacent levels: nothing.
  EXPECT_TRUE(contour(v, 2, 2, {-1.0, 3.0}).empty());
}

TEST(Contour, LinearPotentialGivesStraightEvenlySpacedLines) {
  const int n = 11;
  std::vector<double> v(static_cast<std::size_t>(n * n));
  for (int j = 1; j <= n; ++j)
    for (int i = 1; i <= n; ++i) v[static_cast<std::size_t>((j - 1) * n + i - 1)] = 3.0 * (i - 1) + 0.1;
  // With a grid step of 1 the potential is 3 x + 0.1, so these levels lie at x = 1.633, 3.633 and
  // 5.633.
  const std::vector<double> levels{5.0, 11.0, 17.0};
  const auto s = contour(v, n, n, levels, {0.0, 10.0, -5.0, 5.0});
  // Each of the three lines crosses the ten rows of cells once, giving 30 segments.
  ASSERT_EQ(s.size(), 3u * (n - 1));
  for (const Segment& g : s) {
    const double expected = (levels[static_cast<std::size_t>(g.colour - 10)] - 0.1) / 3.0;
    EXPECT_NEAR(g.x1, expected, 1e-12);
    EXPECT_NEAR(g.x2, expected, 1e-12);
  }
}

TEST(PotInterp, ExactForABilinearFunctionAlsoOnTheLastLine) {
  const int n = 5;
  const double du = 0.5;
  const double dv = 0.25;
  const Vec3 origin{-1.0, 2.0, 7.0};  // XY view: x horizontal, y vertical
  // The x y term makes the function bilinear and not just linear, so the interpolation has to use
  // all four corners of a cell correctly.
  const auto f = [](double x, double y) { return 3.0 + 2.0 * x - y + 0.5 * x * y; };
  std::vector<double> values(map_points, 0.0);
  std::vector<double> vectors(3 * map_points, 0.0);
  for (int j = 1; j <= n; ++j)
    for (int i = 1; i <= n; ++i) {
      const double x = origin.x + (i - 1) * du;
      const double y = origin.y + (j - 1) * dv;
      values[static_cast<std::size_t>((j - 1) * n + i - 1)] = f(x, y);
      // Only the third component block is filled, and with the opposite sign. Reading the
      // potential or another component by mistake gives a wrong value.
      vectors[2 * map_points + static_cast<std::size_t>((j - 1) * n + i - 1)] = -f(x, y);
    }
  // The last entries of both lists lie on the final grid line: -1 + 4 * 0.5 = 1 and 2 + 4 * 0.25 =
  // 3. No cell begins there, so the last cell before it has to serve.
  const double xs[] = {-1.0, -0.3, 0.77, 1.0};
  const double ys[] = {2.0, 2.13, 2.9, 3.0};
  for (double x : xs)
    for (double y : ys) {
      EXPECT_NEAR(POT_INTERP({x, y, 7.0}, origin, values, vectors, n, du, dv, 2, 0, 1), f(x, y), 1e-12);
      EXPECT_NEAR(POT_INTERP({x, y, 7.0}, origin, values, vectors, n, du, dv, 2, 1, 3), -f(x, y), 1e-12);
    }
  // A grid filling the whole store: the far corner reads no slot past it.
  std::vector<double> full(map_points, 1.5);
  EXPECT_DOUBLE_EQ(POT_INTERP({0.0, 199.0, 199.0}, {0.0, 0.0, 0.0}, full, {}, 200, 1.0, 1.0, 1, 0, 1), 1.5);
}

TEST(Interp, CubicThroughFourSamplesIsExactForACubic) {
  const auto f = [](double t) { return 1.0 - 2.0 * t + 0.5 * t * t + 0.25 * t * t * t; };
  // The samples sit at t = -1, 0, 1 and 2, and four points fix a cubic. The checks therefore hold
  // in the outer intervals as well as between 0 and 1.
  const std::array<double, 4> y{f(-1.0), f(0.0), f(1.0), f(2.0)};
  for (double t : {-1.0, -0.4, 0.0, 0.3, 1.0, 1.7, 2.0}) EXPECT_NEAR(INTERP(y, t), f(t), 1e-12);
}

TEST(RealToString, FixedFormInTheMiddleRangeExponentFormOutside) {
  EXPECT_EQ(REAL_TO_STRING(12.5), "    12.50000");
  EXPECT_EQ(REAL_TO_STRING(0.5), " 5.00000E-01");
  EXPECT_EQ(REAL_TO_STRING(123456.0), " 1.23456E+05");
  // The magnitude chooses the form, so a negative number in the middle range stays fixed.
  EXPECT_EQ(REAL_TO_STRING(-3.0), "    -3.00000");
  EXPECT_EQ(REAL_TO_STRING(12.5).size(), 12u);
}

TEST(Spline, ClampedSplineReproducesACubicAndNaturalOneALine) {
  const auto f = [](double x) { return x * x * x - 2.0 * x + 1.0; };
  const auto df = [](double x) { return 3.0 * x * x - 2.0; };
  std::vector<double> x{0.0, 0.3, 0.9, 1.4, 2.0, 3.1};
  std::vector<double> y;
  for (double v : x) y.push_back(f(v));
  std::vector<double> y2;
  // The true end slopes, -2 and 26.83, are what make the spline equal to the cubic. The return
  // value is the number of points kept.
  EXPECT_EQ(SPLINE(x, y, df(0.0), df(3.1), y2), 6);
  for (double x0 : {0.0, 0.1, 0.5, 1.0, 1.77, 2.5, 3.1}) EXPECT_NEAR(SPLINT(x, y, y2, x0), f(x0), 1e-10);

  // A natural spline through points of a line is the line; a repeated
  // abscissa drops its first point and a repeated last one is dropped.
  std::vector<double> lx{0.0, 1.0, 1.0, 2.0, 4.0, 4.0};
  std::vector<double> ly{1.0, 99.0, 3.0, 5.0, 9.0, 9.0};
  // The slopes of 1e30 ask for natural ends. SPLINE shortens the lists in place: the point with 99
  // goes, and the four left lie on 1 + 2 x.
  EXPECT_EQ(SPLINE(lx, ly, 1e30, 1e30, y2), 4);
  EXPECT_EQ(lx, (std::vector<double>{0.0, 1.0, 2.0, 4.0}));
  for (double x0 : {0.0, 0.5, 1.5, 3.0, 4.0}) EXPECT_NEAR(SPLINT(lx, ly, y2, x0), 1.0 + 2.0 * x0, 1e-12);
}

TEST(Spline, SineWithClampedEndsIsCloseToTheFunction) {
  std::vector<double> x;
  std::vector<double> y;
  for (int k = 0; k <= 20; ++k) {
    x.push_back(k * 0.1 * M_PI);
    y.push_back(std::sin(x.back()));
  }
  std::vector<double> y2;
  // The slope of the sine is cos 0 = cos 2 pi = 1 at both ends.
  SPLINE(x, y, 1.0, 1.0, y2);
  for (double x0 = 0.0; x0 <= 2.0 * M_PI; x0 += 0.137) EXPECT_NEAR(SPLINT(x, y, y2, x0), std::sin(x0), 5e-5);
}

}  // namespace
}  // namespace tyx::maps3d
