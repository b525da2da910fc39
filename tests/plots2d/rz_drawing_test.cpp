#include <gtest/gtest.h>

#include "frame2d/plots/rz_drawing.hpp"
#include "tests/plots2d/plots2d_fixtures.hpp"

namespace tyx::plots2d {
namespace {

using test::Primitive;
using test::put_segment;
using test::RecordingPainter;

struct DrawingFixture {
  DrawingFixture() : d(g, painter) {
    g.width_px = 400;
    g.height_px = 200;
  }
  GraphicsWindow g;
  RecordingPainter painter;
  RzDrawing d;
};

TEST(RzDrawing, PixelsTruncateAndRowsCountFromTheTop) {
  DrawingFixture f;
  f.d.DEFINE_WINDOW(0.0, 0.0, 10.0, 5.0, 0.0, 0.0, 1.0, 1.0, 0);
  f.d.DRAW_LINE(0.0, 0.0, 9.99, 4.99, 7);
  ASSERT_EQ(f.painter.items.size(), 1u);
  const Primitive& p = f.painter.items[0];
  EXPECT_EQ(p.x1, 0);
  EXPECT_EQ(p.y1, 200);  // the lower edge lies just below the area
  EXPECT_EQ(p.x2, 399);  // trunc(399.6)
  EXPECT_EQ(p.y2, 200 - 199);
  EXPECT_EQ(p.colour, 7);
  // Clipped to the world rectangle; a line wholly outside draws nothing.
  f.d.DRAW_LINE(-5.0, 2.5, 15.0, 2.5, 1);
  EXPECT_EQ(f.painter.items.back().x1, 0);
  EXPECT_EQ(f.painter.items.back().x2, 400);
  f.d.DRAW_LINE(11.0, 1.0, 12.0, 2.0, 1);
  EXPECT_EQ(f.painter.items.size(), 2u);
  // A filled rectangle reaches one row further toward the top.
  f.d.DRAW_RECTANGLE(0.0, 0.0, 5.0, 2.5, 33, 1);
  EXPECT_EQ(f.painter.items.back().kind, 'f');
  EXPECT_EQ(f.painter.items.back().y2, 99);
  // Dots are 2 pixels, colour 0, whatever the radius; far ones are dropped.
  f.d.CIRCLE(5.0, 2.5, 3.0, 1);
  EXPECT_EQ(f.painter.items.back().kind, 'E');
  EXPECT_EQ(f.painter.items.back().x2, 2);
  EXPECT_EQ(f.painter.items.back().colour, 0);
  const std::size_t before = f.painter.items.size();
  f.d.CIRCLE(1.0e6, 2.5, 1.0, 0);
  EXPECT_EQ(f.painter.items.size(), before);
}

TEST(RzDrawing, BothMirrorsDrawASegmentFourTimes) {
  DrawingFixture f;
  f.d.DEFINE_WINDOW(-20.0, -20.0, 20.0, 20.0, 0.0, 0.0, 1.0, 1.0, 0);
  OutlineSet o{};
  o[0] = {1.1, 1.0, 2.0, 3.0, 4.0, 0.0, 0.0, 2.0, 3.0};  // z1, r1, z2, r2 = 1, 2, 3, 4
  EXPECT_EQ(UNPACK(o, {1, 1}), 4);
  EXPECT_EQ((std::array<double, 4>{o[1][1], o[1][2], o[1][3], o[1][4]}), (std::array<double, 4>{-1, 2, -3, 4}));
  EXPECT_EQ((std::array<double, 4>{o[2][1], o[2][2], o[2][3], o[2][4]}), (std::array<double, 4>{1, -2, 3, -4}));
  EXPECT_EQ((std::array<double, 4>{o[3][1], o[3][2], o[3][3], o[3][4]}), (std::array<double, 4>{-1, -2, -3, -4}));
  OutlineSet one{};
  one[0] = o[0];
  EXPECT_EQ(UNPACK(one, {0, 1}), 2);

  // SEGPLOT takes the symmetry r axis first and draws 4 lines per segment.
  geometry2d::SegmentTable t;
  put_segment(t, 1, 2.0, 1.0, 4.0, 3.0);
  SEGPLOT(f.d, t, 1, 1, {1, 1}, 5, 0);
  EXPECT_EQ(f.painter.count('l'), 4);
  SEGPLOT(f.d, t, 1, 0, {1, 1}, 5, 0);
  EXPECT_EQ(f.painter.count('l'), 4);
}

TEST(RzDrawing, GapsShortenTheSegmentEnds) {
  DrawingFixture f;
  f.g.width_px = 1000;
  f.d.DEFINE_WINDOW(0.0, 0.0, 10.0, 10.0, 0.0, 0.0, 1.0, 1.0, 0);
  OutlineSet o{};
  o[0] = {1.1, 0.0, 5.0, 10.0, 5.0, 0, 0, 5, 5};
  PLOT_ELECTRODE(f.d, o, {0, 0}, 2, 1);
  ASSERT_EQ(f.painter.items.size(), 1u);
  EXPECT_EQ(f.painter.items[0].x1, 100);  // z = 1.0
  EXPECT_EQ(f.painter.items[0].x2, 910);  // z = 9.1
}

TEST(RzDrawing, LimitsTakeEveryCoordinatePairWithMargins) {
  geometry2d::SegmentTable t;
  // One straight segment at r = 5 from z = 100 to 200: its centre entry (0, 0)
  // brings r = 0 and z = 0 into the extent.
  put_segment(t, 1, 5.0, 100.0, 5.0, 200.0);
  double r_lo, r_hi, z_lo, z_hi;
  LIMITS(t, 1, {0, 0}, r_lo, r_hi, z_lo, z_hi);
  EXPECT_DOUBLE_EQ(z_lo, -20.0);
  EXPECT_DOUBLE_EQ(z_hi, 220.0);
  EXPECT_DOUBLE_EQ(r_lo, -0.5);
  EXPECT_DOUBLE_EQ(r_hi, 5.5);
  // Segments on the axis: no r extent, r gets 0.01 of the z margin.
  geometry2d::SegmentTable a;
  put_segment(a, 1, 0.0, 0.0, 0.0, 10.0);
  LIMITS(a, 1, {0, 0}, r_lo, r_hi, z_lo, z_hi);
  EXPECT_DOUBLE_EQ(r_lo, -0.01);
  EXPECT_DOUBLE_EQ(r_hi, 0.01);
  // Mirror in r (second flag) makes r symmetric before the margins.
  LIMITS(t, 1, {0, 1}, r_lo, r_hi, z_lo, z_hi);
  EXPECT_DOUBLE_EQ(r_lo, -6.0);
  EXPECT_DOUBLE_EQ(r_hi, 6.0);
}

TEST(RzDrawing, AspectRatioWidensOneAxis) {
  std::array<double, 2> lo{}, hi{};
  int w = 0, h = 0;
  ASPECT_RATIO(lo, hi, {0.0, 0.0}, {100.0, 10.0}, w, h, 800, 400, 1000, 1);
  EXPECT_DOUBLE_EQ(lo[0], 0.0);
  EXPECT_DOUBLE_EQ(hi[0], 100.0);
  EXPECT_DOUBLE_EQ(lo[1], -20.0);
  EXPECT_DOUBLE_EQ(hi[1], 30.0);
  ASPECT_RATIO(lo, hi, {0.0, 0.0}, {100.0, 10.0}, w, h, 5, 400, 1000, 0);
  EXPECT_EQ(w, 700);
  EXPECT_EQ(h, 700);
  EXPECT_DOUBLE_EQ(hi[1], 10.0);
}

TEST(RzDrawing, SetupViewUsesSegmentEndsOrTheFieldOfView) {
  DrawingFixture f;
  geometry2d::SegmentTable t;
  put_segment(t, 1, 2.0, 1.0, 4.0, 3.0);
  SETUPVIEW(f.d, {1.0e10, 0.0, 0.0, 0.0}, t, 1, {1, 0});
  EXPECT_DOUBLE_EQ(f.g.world_min[0], 1.0);
  EXPECT_DOUBLE_EQ(f.g.world_min[1], -4.0);
  EXPECT_DOUBLE_EQ(f.g.world_max[1], 4.0);
  SETUPVIEW(f.d, {5.0, 6.0, 7.0, 8.0}, t, 1, {1, 0});
  EXPECT_DOUBLE_EQ(f.g.world_min[0], 6.0);
  EXPECT_DOUBLE_EQ(f.g.world_min[1], 5.0);
  EXPECT_DOUBLE_EQ(f.g.world_max[0], 8.0);
  EXPECT_DOUBLE_EQ(f.g.world_max[1], 7.0);
  EXPECT_EQ(f.painter.clears, 2);

  // The run's drawing interface: one window, the tracer's lines in (z, r).
  int total = 1;
  WorkingColours colours;
  RzDrawingWindows windows(f.d, t, total, {0, 0}, colours);
  EXPECT_TRUE(windows.SELECT_WINDOW(1));
  EXPECT_FALSE(windows.SELECT_WINDOW(2));
  windows.SETUP3VIEW({0.0, 0.0, 0.0, 10.0, 0.0, 10.0});
  windows.SEGPLOT(total, 1, 1);
  EXPECT_EQ(f.painter.count('l'), 1);
}

}  // namespace
}  // namespace tyx::plots2d
