// tyx3d's windows as real windows of an X server (CI: xvfb-run): the start-up
// shows the main window, the information box, the Graphics window and the
// 3D-Display under their captions, and the program's own close path closes
// them all. Skipped when there is no display.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>

#include "frame3d/main_window.hpp"
#include "frame3d/startup.hpp"
#include "tests/frame3d/frame_test_support.hpp"

namespace tyx::frame3d {
namespace {

using testing::WorkingDirectory;

const gui::Node* window_node(const gui::Node& all, const std::string& caption) {
  for (const gui::Node& w : all.children) {
    if (w.label == caption) return &w;
  }
  return nullptr;
}

TEST(Tyx3dWindows, StartUpShowsTheFourWindowsAndExitClosesThem) {
  if (gui::choose_backend(false) != gui::BackendKind::fltk) GTEST_SKIP() << "no X display";
  WorkingDirectory dir;
  tyx::testing::make_file("splash2.ini", "-1\n");  // no tips box at start-up
  Tyx3dState s(gui::BackendKind::fltk, StartupEnvironment{"", testing::test_day});
  ASSERT_TRUE(start_program(s));
  for (int k = 0; k < 5; ++k) s.gui.yield();

  const gui::Node shown = s.gui.native_snapshot();
  for (const std::string caption : {"TYX3D", "Information (copy in ray file) -ctrl+c to copy", "Graphics", "3D-Display"}) {
    const gui::Node* w = window_node(shown, caption);
    ASSERT_NE(w, nullptr) << caption;
    EXPECT_EQ(w->get("shown"), "1") << caption;
    EXPECT_EQ(w->get("x11_title"), caption);
  }
  // The menu bar as the toolkit shows it.
  const gui::Node* bar = window_node(shown, "TYX3D")->find("", "menu_bar");
  ASSERT_NE(bar, nullptr);
  ASSERT_FALSE(bar->children.empty());
  EXPECT_EQ(bar->children.front().label, "&File");

  // File > Exit goes through the closure call-back and takes every window along.
  ASSERT_TRUE(s.gui.choose_menu(s.windows.main_window, {"&File", "E&xit"}));
  s.gui.yield();
  EXPECT_TRUE(s.gui.windows().empty());
  EXPECT_EQ(s.frame.main_window_open, 0);
}

// File > Open for running and databuilding through the stand-in selector
// pathpick (its non-interactive mode), then Run > ZY view: the run driver
// receives the working file of the data builder and the chosen file.
TEST(Tyx3dWindows, OpenThroughPathpickAndRun) {
  if (gui::choose_backend(false) != gui::BackendKind::fltk) GTEST_SKIP() << "no X display";
  WorkingDirectory dir;
  tyx::testing::make_file("splash2.ini", "-1\n");  // no tips box at start-up
  std::filesystem::copy_file(testing::fixture("sphere.dat"), "My Sphere.dat");
  ::setenv("TYX_PATHPICK_REPLY", (dir.path() / "My Sphere.dat").c_str(), 1);
  Tyx3dState s(gui::BackendKind::fltk, StartupEnvironment{"", testing::test_day});
  testing::RecordingDriver driver;
  s.run_driver = driver.driver();
  ASSERT_TRUE(start_program(s));
  s.gui.yield();
  ASSERT_TRUE(s.gui.choose_menu(s.windows.main_window, {"&File", "&Open for running and databuilding"}));
  ::unsetenv("TYX_PATHPICK_REPLY");
  EXPECT_EQ(s.data_file.data_file_name, (dir.path() / "My Sphere.dat").string());
  ASSERT_TRUE(s.data_file.builder_holds_data);
  ASSERT_TRUE(s.gui.choose_menu(s.windows.main_window, {"&Run", "&ZY view"}));
  ASSERT_EQ(driver.calls.size(), 1u);
  EXPECT_EQ(driver.calls[0].run_name, "scratch.tmp");
  EXPECT_EQ(driver.calls[0].shown_name, (dir.path() / "My Sphere.dat").string());
  EXPECT_EQ(s.menu.view, 1);
  s.gui.yield();
  ASSERT_TRUE(s.gui.choose_menu(s.windows.main_window, {"&File", "E&xit"}));
  s.gui.yield();
  EXPECT_TRUE(s.gui.windows().empty());
}

}  // namespace
}  // namespace tyx::frame3d
