/*
 * Checks the contour palette and the conversion from hue, saturation and value to RGB against
 * fixed numbers. The palette tests look straight into the colour table, where colour n stands at
 * index n - 1, and also at the entries beside the ramp, to see that nothing else was written.
 */
#include "view3d/colour_ramps.hpp"

#include <gtest/gtest.h>

#include <array>

namespace tyx::view3d {
namespace {

using Rgb3 = std::array<int, 3>;

TEST(ContourRamp, OneAndFourColoursFromColour32) {
  plots3d::RgbColourTable t;
  SET_CONTOUR_PALETTE(t, 1, 0, 31);
  EXPECT_EQ(t.rgb[31], (Rgb3{255, 7, 0}));
  // The entry after the single colour is still black, so a ramp of one writes one entry.
  EXPECT_EQ(t.rgb[32], (Rgb3{0, 0, 0}));
  SET_CONTOUR_PALETTE(t, 4, 0, 31);
  EXPECT_EQ(t.rgb[31], (Rgb3{99, 0, 216}));
  EXPECT_EQ(t.rgb[32], (Rgb3{229, 0, 157}));
  EXPECT_EQ(t.rgb[33], (Rgb3{242, 41, 0}));
  EXPECT_EQ(t.rgb[34], (Rgb3{247, 255, 0}));
}

TEST(ContourRamp, ColoursBeyondFiftyAreDroppedAndNoneForNoContours) {
  plots3d::RgbColourTable t;
  // This marks the entry just below the ramp, so a write one place too low would show.
  t.rgb[30] = {1, 2, 3};
  SET_CONTOUR_PALETTE(t, 0, 0, 31);
  EXPECT_EQ(t.rgb[31], (Rgb3{0, 0, 0}));
  // 25 colours from 32 on would reach 56.
  SET_CONTOUR_PALETTE(t, 25, 0, 31);  // colours 32..50 only: 19 of the 25
  EXPECT_EQ(t.rgb[30], (Rgb3{1, 2, 3}));
  for (int k = 32; k <= 50; ++k) EXPECT_NE(t.rgb[static_cast<std::size_t>(k - 1)], (Rgb3{0, 0, 0})) << k;
}

TEST(Hsvrgb, SectorsByHand) {
  struct Case {
    double h;
    std::array<double, 3> rgb;
  };
  // s = 1, v = 1: p = 0, q = 1 - f, t = f.
  const Case cases[] = {{0.0, {1, 0, 0}},          {1.5 / 6, {0.5, 1, 0}}, {2.5 / 6, {0, 1, 0.5}},
                        {3.5 / 6, {0, 0.5, 1}},    {4.5 / 6, {0.5, 0, 1}}, {5.5 / 6, {1, 0, 0.5}},
                        {0.5 / 6, {1, 0.5, 0}}};
  for (const Case& c : cases) {
    double r = 0, g = 0, b = 0;
    HSVRGB(c.h, 1.0, 1.0, r, g, b);
    EXPECT_NEAR(r, c.rgb[0], 1e-12) << c.h;
    EXPECT_NEAR(g, c.rgb[1], 1e-12) << c.h;
    EXPECT_NEAR(b, c.rgb[2], 1e-12) << c.h;
  }
  double r1, g1, b1, r2, g2, b2;
  // Hue is a circle: 1.05 must give the same colour as 0.05.
  HSVRGB(1.05, 1.0, 0.9, r1, g1, b1);
  HSVRGB(0.05, 1.0, 0.9, r2, g2, b2);
  EXPECT_NEAR(r1, r2, 1e-12);
  EXPECT_NEAR(g1, g2, 1e-12);
  EXPECT_NEAR(b1, b2, 1e-12);
  HSVRGB(0.3, 0.0, 0.4, r1, g1, b1);  // no saturation: grey
  EXPECT_DOUBLE_EQ(r1, 0.4);
  EXPECT_DOUBLE_EQ(g1, 0.4);
  EXPECT_DOUBLE_EQ(b1, 0.4);
}

}  // namespace
}  // namespace tyx::view3d
