// The 3D view of tyx3d in real windows (CI: xvfb-run): after a run of the
// concentric spheres the 3D item shows the outer sphere, seen from above,
// in its colour in the 3D-Display. Skipped when there is no display.
#include <gtest/gtest.h>

#include <filesystem>

#include "frame3d/run_command.hpp"
#include "frame3d/run_driver.hpp"
#include "frame3d/startup.hpp"
#include "tests/frame3d/frame_test_support.hpp"

namespace tyx::frame3d {
namespace {

using testing::WorkingDirectory;

// Colour 3 (blue) lit by the light's green ambient part keeps no red.
bool bluish(gui::Rgb p) { return p.b > 60 && p.r < 20 && p.b > p.g + 30; }

TEST(View3DWindows, ThreeDItemAfterARunShowsTheSphereInItsColour) {
  if (gui::choose_backend(false) != gui::BackendKind::fltk) GTEST_SKIP() << "no X display";
  WorkingDirectory dir;
  // No welcome or tips boxes: they would wait for a user.
  testing::spheres_without_start_up_boxes();
  Tyx3dState s(gui::BackendKind::fltk, StartupEnvironment{"", testing::test_day});
  ASSERT_TRUE(start_program(s));
  // No completion box after the run either.
  tyx::testing::make_file("splash3.ini", "1 1\n");
  s.run_driver = mainpr_run_driver();
  s.data_file.run_file_name = "spheres.dat";
  ::testing::internal::CaptureStdout();
  RUN(s);
  ::testing::internal::GetCapturedStdout();
  ASSERT_EQ(s.session.flags.abort_run, 0);
  for (int k = 0; k < 3; ++k) s.gui.yield();
  ASSERT_TRUE(s.gui.choose_menu(s.windows.main_window, {"&3D"}));
  for (int k = 0; k < 5; ++k) s.gui.yield();

  const gui::Image shot = s.gui.screenshot(s.windows.display3d);
  ASSERT_FALSE(shot.empty());
  long long blue = 0;
  for (int y = 0; y < shot.height; ++y) {
    for (int x = 0; x < shot.width; ++x) blue += bluish(shot.pixel(x, y)) ? 1 : 0;
  }
  // The outer sphere's disk: more than a tenth of the window.
  EXPECT_GT(blue, static_cast<long long>(shot.width) * shot.height / 10);
  EXPECT_TRUE(bluish(shot.pixel(shot.width / 2, shot.height / 2)));
  EXPECT_FALSE(bluish(shot.pixel(shot.width - 3, shot.height - 3)));

  ASSERT_TRUE(s.gui.choose_menu(s.windows.main_window, {"&File", "E&xit"}));
  s.gui.yield();
  EXPECT_TRUE(s.gui.windows().empty());
}

}  // namespace
}  // namespace tyx::frame3d
