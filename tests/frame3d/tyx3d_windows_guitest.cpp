// tyx3d's windows as real windows of an X server (CI: xvfb-run): the start-up
// shows the main window, the information box, the Graphics window and the
// 3D-Display under their captions, and the program's own close path closes
// them all. Skipped when there is no display.
#include <gtest/gtest.h>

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
  Tyx3dState s(gui::BackendKind::fltk, StartupEnvironment{"", testing::test_day});
  WINDOWS_SETUP(s);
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

}  // namespace
}  // namespace tyx::frame3d
