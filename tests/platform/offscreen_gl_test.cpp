#include "platform/offscreen_gl.hpp"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include "platform/gui.hpp"

namespace tyx::gui {
namespace {

// Clears to dark blue and fills a red triangle over the middle of the view.
void draw_scene() {
  glViewport(0, 0, 64, 48);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(-1, 1, -1, 1, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glClearColor(0.0f, 0.0f, 0.5f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glColor3f(1.0f, 0.0f, 0.0f);
  glBegin(GL_TRIANGLES);
  glVertex2f(-0.5f, -0.5f);
  glVertex2f(0.5f, -0.5f);
  glVertex2f(0.0f, 0.8f);
  glEnd();
  glFlush();
}

TEST(OffscreenGl, SceneHasTheExpectedPixelColours) {
  OffscreenGl gl(64, 48);
  gl.make_current();
  draw_scene();
  const Image img = gl.read();
  ASSERT_EQ(img.width, 64);
  ASSERT_EQ(img.height, 48);
  EXPECT_EQ(img.pixel(32, 24), colour::red);           // inside the triangle
  EXPECT_EQ(img.pixel(1, 1), (Rgb{0, 0, 128}));        // top-left corner: clear colour
  EXPECT_EQ(img.pixel(62, 46), (Rgb{0, 0, 128}));
  // The apex points up: row 6 (near the top) is clear, the base rows are red.
  EXPECT_EQ(img.pixel(32, 3), (Rgb{0, 0, 128}));
  EXPECT_EQ(img.pixel(20, 35), colour::red);
}

TEST(OffscreenGl, HeadlessRegionRunsItsCallBackWithItsContext) {
  Gui gui(BackendKind::headless);
  std::vector<GlReason> reasons;
  Description d;
  d.caption("3D-Display").opengl_region(1, 64, 48, {.on_draw = [&](GlReason r) {
    reasons.push_back(r);
    if (r == GlReason::dirty) draw_scene();
    return 2;
  }});
  gui.open(std::move(d));
  ASSERT_TRUE(gui.has_gl_region(1));
  EXPECT_EQ(gui.gl_size(1), (Point{64, 48}));
  gui.gl_redraw(1);
  gui.gl_redraw(1);
  EXPECT_EQ(reasons, (std::vector<GlReason>{GlReason::resize, GlReason::dirty, GlReason::dirty}));
  const Image img = gui.gl_read(1);
  EXPECT_EQ(img.pixel(32, 24), colour::red);
  // Drawing from outside the call-back, as the view commands do.
  gui.gl_make_current(1);
  glClearColor(0, 1, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  gui.gl_swap(1);
  EXPECT_EQ(gui.gl_read(1).pixel(32, 24), colour::green);
  EXPECT_THROW(gui.gl_make_current(7), std::invalid_argument);
}

}  // namespace
}  // namespace tyx::gui
