// tyx2d's windows as real windows of an X server (CI: xvfb-run): the
// start-up shows the main window, the information box and the Graphics
// window; a file opened through pathpick runs from the menu bar's Run; Exit
// closes every window; the electrode editor's quick view leaves the editor
// in front of the main window (the X server's stacking order). Skipped when
// there is no display.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <stdlib.h>

#include <filesystem>

#include "frame2d/commands.hpp"
#include "frame2d/main_window.hpp"
#include "frame2d/run_driver.hpp"
#include "frame3d/message_boxes.hpp"
#include "tests/frame2d/frame2d_test_support.hpp"
#include "tests/support/posted_steps.hpp"

namespace tyx::frame2d {
namespace {

using testing::WorkingDirectory2D;

const gui::Node* window_of(const gui::Node& all, const std::string& caption) {
  for (const gui::Node& w : all.children) {
    if (w.label == caption) return &w;
  }
  return nullptr;
}

// Whether the X window `w` or one below it is named `title`.
bool holds_title(::Display* d, ::Window w, const std::string& title) {
  char* name = nullptr;
  bool found = XFetchName(d, w, &name) != 0 && name != nullptr && title == name;
  if (name != nullptr) XFree(name);
  ::Window root = 0, parent = 0;
  ::Window* children = nullptr;
  unsigned int n = 0;
  if (!found && XQueryTree(d, w, &root, &parent, &children, &n) != 0) {
    for (unsigned int k = 0; k < n && !found; ++k) found = holds_title(d, children[k], title);
  }
  if (children != nullptr) XFree(children);
  return found;
}

// Xlib's default error handler ends the process. A window that the program
// closes while the tree is walked (a progress or ray-tracing window going
// away) answers BadWindow: such a window is not shown, so the error is
// passed over.
int pass_over_x_error(::Display*, ::XErrorEvent*) { return 0; }

// The place of the top-level window `title` in the X server's stacking
// order, 0 the lowest (a window manager's frame around it counts as the
// window); -1 when no such window is shown.
int stacking_place(const std::string& title) {
  ::Display* d = XOpenDisplay(nullptr);
  if (d == nullptr) return -1;
  struct ErrorHandler {
    XErrorHandler previous = XSetErrorHandler(pass_over_x_error);
    ~ErrorHandler() { XSetErrorHandler(previous); }
  } handler;
  ::Window root = 0, parent = 0;
  ::Window* children = nullptr;
  unsigned int n = 0;
  int place = -1;
  if (XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &n) != 0) {
    for (unsigned int k = 0; k < n && place < 0; ++k) {
      XWindowAttributes a;
      if (XGetWindowAttributes(d, children[k], &a) != 0 && a.map_state == IsViewable &&
          holds_title(d, children[k], title)) {
        place = static_cast<int>(k);
      }
    }
  }
  if (children != nullptr) XFree(children);
  XCloseDisplay(d);
  return place;
}

TEST(Tyx2dWindows, StartUpOpenThroughPathpickRunAndExit) {
  if (gui::choose_backend(false) != gui::BackendKind::fltk) GTEST_SKIP() << "no X display";
  WorkingDirectory2D dir;
  // No welcome boxes, no tip and no completion box: they would wait for a user.
  tyx::testing::make_file("splash.ini", "-50\n0\n");
  tyx::testing::make_file("splash2.ini", "-1\n");
  testing::copy_fixture_2d("Lens2D.dat", "My Lens.dat");
  Tyx2dState s(gui::BackendKind::fltk, StartupEnvironment{"", testing::test_day_2d, std::nullopt});
  WINDOWS_SETUP(s);
  tyx::testing::make_file("splash3.ini", "1\n");
  for (int k = 0; k < 5; ++k) s.gui.yield();
  const gui::Node shown = s.gui.native_snapshot();
  for (const std::string caption : {main_caption_2d, info_caption_2d, graphics_caption_2d}) {
    const gui::Node* w = window_of(shown, caption);
    ASSERT_NE(w, nullptr) << caption;
    EXPECT_EQ(w->get("shown"), "1") << caption;
  }

  ::setenv("TYX_PATHPICK_REPLY", "My Lens.dat", 1);
  ASSERT_TRUE(s.gui.choose_menu(s.windows.main_window, {"&File", "&Open for running and databuilding"}));
  ::unsetenv("TYX_PATHPICK_REPLY");
  EXPECT_EQ(s.data_file_name, "My Lens.dat");
  ASSERT_TRUE(s.gui.choose_menu(s.windows.main_window, {"&Run"}));
  EXPECT_EQ(s.run.segment_total, 24);
  EXPECT_EQ(s.menu_states.view_enabled, 1);
  EXPECT_NE(s.gui.text_of(channel::info_box).find(rays_not_traced_line), std::string::npos);

  ASSERT_TRUE(s.gui.choose_menu(s.windows.main_window, {"&File", "E&xit"}));
  s.gui.yield();
  EXPECT_TRUE(s.gui.windows().empty());
}

TEST(Tyx2dWindows, DataBuilderCloseQuestionWithCancelInRealWindows) {
  if (gui::choose_backend(false) != gui::BackendKind::fltk) GTEST_SKIP() << "no X display";
  WorkingDirectory2D dir;
  tyx::testing::make_file("splash.ini", "-50\n0\n");
  tyx::testing::make_file("splash2.ini", "-1\n");
  std::filesystem::copy_file(std::string(TYX_TEST_DATA_DIR) + "/builder2d/planar_waves.dat", "plates.dat");
  const std::string original = tyx::testing::file_text("plates.dat");
  Tyx2dState s(gui::BackendKind::fltk, StartupEnvironment{"", testing::test_day_2d, std::nullopt});
  WINDOWS_SETUP(s);
  ::setenv("TYX_PATHPICK_REPLY", "plates.dat", 1);
  ASSERT_TRUE(s.gui.choose_menu(s.windows.main_window, {"&File", "&Open for running and databuilding"}));
  ::unsetenv("TYX_PATHPICK_REPLY");
  ASSERT_TRUE(s.data_file.builder_holds_data);
  dynamic_cast<Builder2dBridge&>(*s.bridge).builder.header.data_title += " changed";

  // Cancel keeps the builder with its changes; Yes saves them and closes.
  for (const char* button : {"&Cancel", "&Yes"}) {
    bool shown = false;
    s.gui.post([&] {
      for (int k = 0; k < 5; ++k) s.gui.yield();
      const gui::WindowId box = s.gui.find_window("Warning");
      shown = s.gui.is_open(box);
      s.gui.press(box, button);
    });
    DATA_BUILDER_CLOSE(s);
    EXPECT_TRUE(shown) << button;
    const bool cancelled = std::string(button) == "&Cancel";
    EXPECT_EQ(s.data_file.builder_holds_data, cancelled) << button;
    EXPECT_EQ(tyx::testing::file_text("plates.dat") == original, cancelled) << button;
  }
  ASSERT_TRUE(s.gui.choose_menu(s.windows.main_window, {"&File", "E&xit"}));
  s.gui.yield();
  EXPECT_TRUE(s.gui.windows().empty());
}

// The electrode editor's Quick view runs the electrodes in the frame, whose
// run ends with the main window in front: the editor, where the user pressed
// the button, is in front of it again.
TEST(Tyx2dWindows, QuickViewLeavesTheElectrodeEditorInFront) {
  if (gui::choose_backend(false) != gui::BackendKind::fltk) GTEST_SKIP() << "no X display";
  WorkingDirectory2D dir;
  tyx::testing::make_file("splash.ini", "-50\n0\n");
  tyx::testing::make_file("splash2.ini", "-1\n");
  std::filesystem::copy_file(std::string(TYX_TEST_DATA_DIR) + "/builder2d/planar_waves.dat", "plates.dat");
  Tyx2dState s(gui::BackendKind::fltk, StartupEnvironment{"", testing::test_day_2d, std::nullopt});
  WINDOWS_SETUP(s);
  tyx::testing::make_file("splash3.ini", "1\n");
  ::setenv("TYX_PATHPICK_REPLY", "plates.dat", 1);
  ASSERT_TRUE(s.gui.choose_menu(s.windows.main_window, {"&File", "&Open for running and databuilding"}));
  ::unsetenv("TYX_PATHPICK_REPLY");
  ASSERT_TRUE(s.gui.choose_menu(s.windows.main_window, {"&Databuilder", "&Electrodes"}));
  const gui::WindowId editor = s.gui.find_window("Edit electrodes");
  ASSERT_TRUE(editor);
  const auto settle = [&s] {
    for (int k = 0; k < 5; ++k) s.gui.wait(0.02);
  };
  settle();
  ASSERT_GT(stacking_place("Edit electrodes"), stacking_place(main_caption_2d));
  // The view's run says that the overlap checks are off for it.
  tyx::testing::post_until_done(s.gui, [&s] {
    const gui::WindowId box = s.gui.find_window(frame3d::pause_caption);
    if (!box) return true;
    s.gui.press(box, "OK");
    return false;
  });
  ASSERT_TRUE(s.gui.press(editor, "Quick view"));
  settle();
  EXPECT_GT(s.run.segment_total, 0);
  EXPECT_GE(stacking_place(main_caption_2d), 0);
  EXPECT_GT(stacking_place("Edit electrodes"), stacking_place(main_caption_2d));
  ASSERT_TRUE(s.gui.press(editor, "OK"));
  ASSERT_TRUE(s.gui.choose_menu(s.windows.main_window, {"&File", "E&xit"}));
  s.gui.yield();
}

// A run that traces rays draws them in the real Graphics window while they
// are traced (the window as the tracing left it, before the Run command
// draws the view again), and the window shows the picture after the run.
TEST(Tyx2dWindows, GraphicsWindowShowsTheRaysDuringAndAfterARun) {
  if (gui::choose_backend(false) != gui::BackendKind::fltk) GTEST_SKIP() << "no X display";
  WorkingDirectory2D dir;
  tyx::testing::make_file("splash.ini", "-50\n0\n");
  tyx::testing::make_file("splash2.ini", "-1\n");
  testing::copy_fixture_2d("lens_rays.dat", "rays.dat");
  Tyx2dState s(gui::BackendKind::fltk, StartupEnvironment{"", testing::test_day_2d, std::nullopt});
  WINDOWS_SETUP(s);
  tyx::testing::make_file("splash3.ini", "1\n");
  gui::Image during;
  s.run_driver = [&during](Tyx2dState& st, const std::string& run_file, const std::string& data_file) {
    mainpr_run_driver()(st, run_file, data_file);
    for (int k = 0; k < 5; ++k) st.gui.yield();
    during = st.gui.screenshot(st.windows.graphics);
  };
  ::setenv("TYX_PATHPICK_REPLY", "rays.dat", 1);
  ASSERT_TRUE(s.gui.choose_menu(s.windows.main_window, {"&File", "&Open for running and databuilding"}));
  ::unsetenv("TYX_PATHPICK_REPLY");
  ASSERT_TRUE(s.gui.choose_menu(s.windows.main_window, {"&Run"}));
  ASSERT_EQ(s.run.ray_count, 3);
  for (int k = 0; k < 5; ++k) s.gui.yield();
  const gui::Image after = s.gui.screenshot(s.windows.graphics);
  // The shots hold the window's frame too: count the drawing's colours.
  const auto pixels_of = [](const gui::Image& shot, gui::Rgb c) {
    return static_cast<long long>(shot.width) * shot.height - shot.count_not(c);
  };
  const gui::Rgb electrodes = plots2d::vga_rgb(s.plots.colours.electrode_colour);
  ASSERT_FALSE(during.empty());
  ASSERT_FALSE(after.empty());
  // The tubes' walls, and the first ray in its colour 0 (black).
  EXPECT_GT(pixels_of(during, electrodes), 500);
  EXPECT_GT(pixels_of(during, gui::colour::black), 100);
  EXPECT_GT(pixels_of(after, electrodes), 500);
  ASSERT_TRUE(s.gui.choose_menu(s.windows.main_window, {"&File", "E&xit"}));
  s.gui.yield();
}

}  // namespace
}  // namespace tyx::frame2d
