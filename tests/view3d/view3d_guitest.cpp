// The 3D view in real windows (FLTK under an X server): the 3D item draws
// the scene into the 3D-Display, whose picture as the toolkit shows it
// holds the electrode's colour in its region.
#include <gtest/gtest.h>

#include "tests/view3d/view3d_harness.hpp"
#include "view3d/view_controls.hpp"

namespace tyx::view3d {
namespace {

TEST(View3DOnScreen, TheDisplayShowsTheSquareInItsColour) {
  if (gui::choose_backend(false) != gui::BackendKind::fltk) GTEST_SKIP() << "no X display";
  testing::View3DHarness h(200, 200, gui::BackendKind::fltk);
  h.add_square(5.0);
  h.show({-6, 6, -6, 6, -6, 6});
  THREE_D(h.v);
  for (int k = 0; k < 5; ++k) h.gui.yield();
  DO_TRANSLATION(h.v, 0);
  for (int k = 0; k < 5; ++k) h.gui.yield();
  ASSERT_TRUE(h.gui.is_open(h.state.panel.window));

  const gui::Image scene = h.gui.gl_read(testing::region);
  ASSERT_EQ(scene.width, 200);
  EXPECT_TRUE(testing::reddish(scene.pixel(100, 100)));
  EXPECT_EQ(scene.pixel(2, 2), gui::colour::white);

  // The window as the toolkit draws it: the square's red around the middle
  // of the drawing area, white at its corners.
  const gui::Image shot = h.gui.screenshot(h.display);
  ASSERT_FALSE(shot.empty());
  long long red = 0;
  for (int y = 0; y < shot.height; ++y) {
    for (int x = 0; x < shot.width; ++x) red += testing::reddish(shot.pixel(x, y)) ? 1 : 0;
  }
  // The square spans about 150 x 150 pixels of the 200 x 200 area.
  EXPECT_GT(red, 140 * 140);
  EXPECT_LT(red, 160 * 160);
}

}  // namespace
}  // namespace tyx::view3d
