// tyx3d's windows as real windows of an X server (CI: xvfb-run): the start-up
// shows the main window, the information box, the Graphics window and the
// 3D-Display under their captions, and the program's own close path closes
// them all; a colour map's scale window stays on the screen and goes with
// File > Close. Skipped when there is no display.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <memory>

#include "frame3d/main_window.hpp"
#include "frame3d/startup.hpp"
#include "tests/frame3d/frame_test_support.hpp"
#include "tests/support/posted_steps.hpp"
#include "tests/support/window_nodes.hpp"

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
  // No welcome boxes: they would wait for a user.
  tyx::testing::make_file("splash.ini", "-50\n0\n");
  tyx::testing::make_file("splash2.ini", "-1\n");  // no tips box at start-up
  Tyx3dState s(gui::BackendKind::fltk, StartupEnvironment{"", testing::test_day});
  ASSERT_TRUE(start_program(s));
  // No completion box after a run either.
  tyx::testing::make_file("splash3.ini", "1 1\n");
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
  // No welcome boxes: they would wait for a user.
  tyx::testing::make_file("splash.ini", "-50\n0\n");
  tyx::testing::make_file("splash2.ini", "-1\n");  // no tips box at start-up
  std::filesystem::copy_file(testing::fixture("sphere.dat"), "My Sphere.dat");
  // A name inside the working directory: the scratch directory's own name
  // holds "test", which would open the description box of a benchmark file.
  ::setenv("TYX_PATHPICK_REPLY", "My Sphere.dat", 1);
  Tyx3dState s(gui::BackendKind::fltk, StartupEnvironment{"", testing::test_day});
  testing::RecordingDriver driver;
  s.run_driver = driver.driver();
  ASSERT_TRUE(start_program(s));
  // No completion box after a run either.
  tyx::testing::make_file("splash3.ini", "1 1\n");
  s.gui.yield();
  ASSERT_TRUE(s.gui.choose_menu(s.windows.main_window, {"&File", "&Open for running and databuilding"}));
  ::unsetenv("TYX_PATHPICK_REPLY");
  EXPECT_EQ(s.data_file.data_file_name, "My Sphere.dat");
  ASSERT_TRUE(s.data_file.builder_holds_data);
  ASSERT_TRUE(s.gui.choose_menu(s.windows.main_window, {"&Run", "&ZY view"}));
  ASSERT_EQ(driver.calls.size(), 1u);
  EXPECT_EQ(driver.calls[0].run_name, "scratch.tmp");
  EXPECT_EQ(driver.calls[0].shown_name, "My Sphere.dat");
  EXPECT_EQ(s.menu.view, 1);
  s.gui.yield();
  ASSERT_TRUE(s.gui.choose_menu(s.windows.main_window, {"&File", "E&xit"}));
  s.gui.yield();
  EXPECT_TRUE(s.gui.windows().empty());
}

// The Editor window as a real window: the file's text in the toolkit's
// buffer, typing at the caret, Find selecting its match there, Save writing
// the file, and Exit without a question once the text is saved.
TEST(Tyx3dWindows, EditorWindowTypingFindAndSave) {
  if (gui::choose_backend(false) != gui::BackendKind::fltk) GTEST_SKIP() << "no X display";
  WorkingDirectory dir;
  // No welcome boxes: they would wait for a user.
  tyx::testing::make_file("splash.ini", "-50\n0\n");
  tyx::testing::make_file("splash2.ini", "-1\n");  // no tips box at start-up
  tyx::testing::make_file("manual.dat", "2024 3 15\n");
  tyx::testing::make_file("lens.dat", "first line\nsecond voltage line\n");
  ::setenv("TYX_PATHPICK_REPLY", "lens.dat", 1);
  Tyx3dState s(gui::BackendKind::fltk, StartupEnvironment{"", testing::test_day});
  ASSERT_TRUE(start_program(s));
  s.gui.yield();
  ASSERT_TRUE(s.gui.choose_menu(s.windows.main_window, {"&File", "Ope&n for manual editing"}));
  ::unsetenv("TYX_PATHPICK_REPLY");
  for (int k = 0; k < 5; ++k) s.gui.yield();

  auto shown_box = [&s]() -> gui::Node {
    const gui::Node shown = s.gui.native_snapshot();
    const gui::Node* editor = window_node(shown, "Editor");
    if (editor == nullptr) return {};
    const gui::Node* box = editor->find("Editor", "edit_box");
    return box ? *box : gui::Node{};
  };
  const gui::Node shown = s.gui.native_snapshot();
  const gui::Node* editor = window_node(shown, "Editor");
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->get("shown"), "1");
  EXPECT_EQ(editor->get("x11_title"), "Editor");
  EXPECT_EQ(shown_box().get("value"), "first line\nsecond voltage line\n");

  s.editor.text.set_caret(0);
  ASSERT_TRUE(s.gui.edit_type(s.editor.window, "new "));
  s.gui.yield();
  EXPECT_EQ(shown_box().get("value"), "new first line\nsecond voltage line\n");
  EXPECT_EQ(shown_box().get("caret"), "4");
  EXPECT_EQ(s.editor.text.changed, 1);

  // Find, as the user presses its buttons while the dialog is up.
  s.gui.post([&s] {
    const gui::WindowId w = s.gui.find_window("Find");
    s.gui.type(w, "Text", "voltage");
    s.gui.press(w, "&Find");
    s.gui.press(w, "&Close");
  });
  ASSERT_TRUE(s.gui.choose_menu(s.windows.main_window, {"&Edit", "&Find"}));
  s.gui.yield();
  EXPECT_EQ(s.editor.text.caret, 22u);
  EXPECT_EQ(shown_box().get("selection"), "voltage");
  EXPECT_EQ(shown_box().get("caret"), "22");

  ASSERT_TRUE(s.gui.choose_menu(s.windows.main_window, {"&File", "&Save"}));
  EXPECT_EQ(tyx::testing::file_text("lens.dat"), "new first line\nsecond voltage line\n");
  EXPECT_EQ(s.editor.text.changed, 0);

  ASSERT_TRUE(s.gui.choose_menu(s.windows.main_window, {"&File", "E&xit"}));
  s.gui.yield();
  EXPECT_TRUE(s.gui.windows().empty());
}

// The concentric spheres run in the window, then a colour map of their
// potential at the start-up places: its scale window stands whole inside the
// frame region, so on the screen (over the Graphics window's edge, where it
// cannot stand beside it); File > Close clears the picture and closes it.
TEST(Tyx3dWindows, ColourScaleStaysOnTheScreenAndGoesWithClose) {
  if (gui::choose_backend(false) != gui::BackendKind::fltk) GTEST_SKIP() << "no X display";
  WorkingDirectory dir;
  testing::spheres_without_start_up_boxes();
  ::setenv("TYX_PATHPICK_REPLY", "spheres.dat", 1);
  Tyx3dState s(gui::BackendKind::fltk, StartupEnvironment{"", testing::test_day});
  ASSERT_TRUE(start_program(s));
  tyx::testing::make_file("splash3.ini", "1 1\n");
  const gui::WindowId main = s.windows.main_window;
  ASSERT_TRUE(s.gui.choose_menu(main, {"&File", "&Open for running and databuilding"}));
  ::unsetenv("TYX_PATHPICK_REPLY");
  ASSERT_TRUE(s.gui.choose_menu(main, {"&Run", "&ZY view"}));
  ASSERT_EQ(s.session.flags.abort_run, 0);
  // The map's dialogs as the user answers them: 20 grid points, then OK.
  auto answered = std::make_shared<int>(0);
  tyx::testing::post_until_done(s.gui, [&s, answered] {
    for (const gui::WindowId w : s.gui.windows()) {
      const gui::Node n = s.gui.snapshot(w);
      if (*answered == 0 && n.find("grid points", "int_field") != nullptr) {
        s.gui.type(w, "grid points", "20");
        s.gui.press(w, "OK");
        *answered = 1;
        return true;
      }
      if (*answered == 1 && n.label == "Contour parameters") {
        s.gui.press(w, "OK");
        return false;
      }
    }
    return true;
  });
  ASSERT_TRUE(s.gui.choose_menu(main, {"&Contour", "&Potential", "&Colour"}));
  for (int k = 0; k < 5; ++k) s.gui.wait(0.02);
  ASSERT_EQ(s.plot.map_ready, 1);
  const char* const scale_caption = "Color scale (right-click below to copy)";
  {
    const gui::Node shown = s.gui.native_snapshot();
    const gui::Rect frame = tyx::testing::screen_rect(*window_node(shown, main_caption)->find("", "frame_region"));
    const gui::Node* scale = window_node(shown, scale_caption);
    ASSERT_NE(scale, nullptr);
    const gui::Rect r = tyx::testing::screen_rect(*scale);
    EXPECT_GE(r.x, frame.x);
    EXPECT_LE(r.x + r.width, frame.x + frame.width) << r.x << " " << r.width;
    EXPECT_LE(r.y + r.height, frame.y + frame.height);
    EXPECT_LE(r.x + r.width, s.gui.screen_size().width);
  }
  ASSERT_TRUE(s.gui.choose_menu(main, {"&File", "&Close"}));
  for (int k = 0; k < 5; ++k) s.gui.wait(0.02);
  EXPECT_FALSE(s.data_file.builder_holds_data);
  const gui::Node closed = s.gui.native_snapshot();
  EXPECT_EQ(window_node(closed, scale_caption), nullptr);
  EXPECT_EQ(s.plot.colour_scale_open, 0);
  ASSERT_TRUE(s.gui.choose_menu(main, {"&File", "E&xit"}));
  s.gui.yield();
}

}  // namespace
}  // namespace tyx::frame3d
