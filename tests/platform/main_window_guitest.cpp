// The FLTK backend against a real X server (CI: xvfb-run): a main window
// with its menus, an attached text window, a drawing window and an OpenGL
// view appear as real windows.
// Skipped when there is no display.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <time.h>

#include <chrono>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/bitmap_file.hpp"
#include "platform/gui.hpp"
#include "tests/platform/sample_windows.hpp"

namespace tyx::gui {
namespace {

using testing::SampleState;

// Clears to blue and draws a red triangle over the middle of the region.
int draw_scene(GlReason) {
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(-1, 1, -1, 1, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glColor3f(1.0f, 0.0f, 0.0f);
  glBegin(GL_TRIANGLES);
  glVertex2f(-0.6f, -0.6f);
  glVertex2f(0.6f, -0.6f);
  glVertex2f(0.0f, 0.7f);
  glEnd();
  glFlush();
  return 2;
}

// The most frequent colour of a picture and how many pixels differ from it.
long long pixels_off_background(const Image& img) {
  std::map<std::uint32_t, long long> counts;
  for (std::size_t i = 0; i + 2 < img.rgb.size(); i += 3) {
    ++counts[(std::uint32_t{img.rgb[i]} << 16) | (std::uint32_t{img.rgb[i + 1]} << 8) | img.rgb[i + 2]];
  }
  long long most = 0;
  long long total = 0;
  for (const auto& [c, n] : counts) {
    most = std::max(most, n);
    total += n;
  }
  return total - most;
}

// Menus as the toolkit shows them must match the described tree.
void expect_same_menus(const Node& described, const Node& shown) {
  ASSERT_EQ(described.children.size(), shown.children.size()) << described.label;
  for (std::size_t k = 0; k < described.children.size(); ++k) {
    const Node& d = described.children[k];
    const Node& s = shown.children[k];
    EXPECT_EQ(d.kind, s.kind) << d.label;
    EXPECT_EQ(d.label, s.label);
    if (d.state.count("enabled")) {
      EXPECT_EQ(d.get("enabled"), s.get("enabled")) << d.label;
    }
    if (d.state.count("checked")) {
      EXPECT_EQ(d.get("checked"), s.get("checked")) << d.label;
    }
    expect_same_menus(d, s);
  }
}

const Node* window_node(const Node& all, const std::string& caption) {
  for (const Node& w : all.children) {
    if (w.label == caption) return &w;
  }
  return nullptr;
}

TEST(FltkMainWindow, AppearsWithItsMenuBarTextWindowDrawingAndOpenGlView) {
  if (choose_backend(false) != BackendKind::fltk) GTEST_SKIP() << "no X display";
  Gui gui(BackendKind::fltk);
  SampleState s;
  testing::open_sample_windows(gui, s, draw_scene);
  const ScreenSize screen = gui.screen_size();
  ASSERT_GT(screen.width, 0);

  // A drawing in the Graphics window and lines in the information box.
  Canvas& c = gui.canvas(testing::drawing_region_id);
  c.clear();
  c.fill_rectangle(20, 20, 120, 80, colour::red);
  c.line(0, 0, c.width() - 1, c.height() - 1, colour::blue);
  c.ellipse(200, 150, 60, 40, colour::black);
  auto sink = gui.text_sink(testing::text_channel);
  gui.set_text_window_line_limit(25);
  for (int k = 1; k <= 30; ++k) sink(" line " + std::to_string(k) + " of the run log");
  gui.gl_redraw(testing::opengl_region_id);
  for (int k = 0; k < 5; ++k) gui.yield();

  // Captions, as the toolkit and the X server know them.
  const Node shown = gui.native_snapshot();
  const Node described = gui.snapshot();
  for (const std::string caption :
       {testing::main_caption, testing::text_caption, testing::opengl_caption, testing::drawing_caption}) {
    const Node* w = window_node(shown, caption);
    ASSERT_NE(w, nullptr) << caption;
    EXPECT_EQ(w->get("shown"), "1") << caption;
    EXPECT_EQ(w->get("x11_title"), caption);
  }

  // The information box holds the last 25 lines, also after more arrive.
  const Node* info = window_node(shown, testing::text_caption)->find("", "text_window");
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->get("lines"), "25");
  EXPECT_EQ(info->get("first"), " line 6 of the run log");
  EXPECT_EQ(info->get("last"), " line 30 of the run log");
  for (int k = 31; k <= 100; ++k) sink(" line " + std::to_string(k) + " of the run log");
  gui.yield();
  const Node shown_after = gui.native_snapshot();
  const Node* info_after =
      window_node(shown_after, testing::text_caption)->find("", "text_window");
  ASSERT_NE(info_after, nullptr);
  EXPECT_EQ(info_after->get("lines"), "25");
  EXPECT_EQ(info_after->get("first"), " line 76 of the run log");
  EXPECT_EQ(info_after->get("last"), " line 100 of the run log");

  // The menu bar shows the described menus with their states.
  const Node* main_shown = window_node(shown, testing::main_caption);
  const Node* bar_shown = main_shown->find("", "menu_bar");
  const Node* bar_described = window_node(described, testing::main_caption)->find("", "menu_bar");
  ASSERT_NE(bar_shown, nullptr);
  ASSERT_NE(bar_described, nullptr);
  expect_same_menus(*bar_described, *bar_shown);

  // A state set by a command reaches the toolkit's menu at the refresh.
  s.run = 1;
  s.cut_away = {0, 1, 0};
  gui.refresh();
  const Node after = gui.native_snapshot();
  const Node* run = window_node(after, testing::main_caption)->find("&Run", "menu");
  ASSERT_NE(run, nullptr);
  EXPECT_EQ(run->get("enabled"), "1");
  EXPECT_EQ(window_node(after, testing::main_caption)->find("N&one")->get("checked"), "0");
  EXPECT_EQ(window_node(after, testing::main_caption)->find("Positive &X")->get("checked"), "1");

  // Screenshots: the main window shows its menu bar, the Graphics window its drawing.
  const Image main_picture = gui.screenshot(s.main_window);
  ASSERT_FALSE(main_picture.empty());
  Image menu_strip(main_picture.width, 24);
  for (int y = 0; y < 24; ++y) {
    for (int x = 0; x < main_picture.width; ++x) menu_strip.set_pixel(x, y, main_picture.pixel(x, y));
  }
  EXPECT_GT(pixels_off_background(menu_strip), 200);  // the menu labels
  write_bmp("/tmp/shot_main.bmp", main_picture);
  const Image graphics_picture = gui.screenshot(s.drawing);
  write_bmp("/tmp/shot_graphics.bmp", graphics_picture);
  write_bmp("/tmp/shot_info.bmp", gui.screenshot(s.text_window));
  ASSERT_FALSE(graphics_picture.empty());
  long long red = 0;
  for (int y = 0; y < graphics_picture.height; ++y) {
    for (int x = 0; x < graphics_picture.width; ++x) red += graphics_picture.pixel(x, y) == colour::red;
  }
  EXPECT_GE(red, 101 * 61 / 2);  // most of the filled rectangle is on the screen
  EXPECT_GT(pixels_off_background(gui.screenshot(s.text_window)), 100);

  // The OpenGL view: clear colour at the corner, the triangle in the middle.
  const Image scene = gui.gl_read(testing::opengl_region_id);
  ASSERT_FALSE(scene.empty());
  EXPECT_EQ(scene.pixel(2, 2), colour::blue);
  EXPECT_EQ(scene.pixel(scene.width / 2, scene.height / 2), colour::red);
  const Image display_picture = gui.screenshot(s.opengl_window);
  write_bmp("/tmp/shot_3d.bmp", display_picture);
  EXPECT_GT(pixels_off_background(display_picture), 100);

  // Copies to the clipboard go through the toolkit and are kept.
  gui.copy_region_to_clipboard(testing::drawing_region_id, 0, 0, 100, 100);
  EXPECT_EQ(gui.clipboard().image.width, 101);
  EXPECT_EQ(gui.clipboard().image.pixel(60, 30), colour::red);
  gui.copy_text_window(testing::text_channel);
  EXPECT_EQ(gui.clipboard().text.substr(0, 23), " line 76 of the run log");
  EXPECT_EQ(gui.clipboard().copies, 2);

  // The user's close of the Graphics window is refused; the main window
  // takes the attached windows along when it closes.
  EXPECT_FALSE(gui.request_close(s.drawing));
  s.main_window_open = 0;
  gui.update(s.main_window_open);
  EXPECT_TRUE(gui.windows().empty());
  gui.yield();
}

// "x,y wxh" of a node's "screen" state.
Rect screen_of(const Node& n) {
  Rect r;
  char sep = 0;
  std::istringstream in(n.get("screen"));
  in >> r.x >> sep >> r.y >> r.width >> sep >> r.height;
  return r;
}

// The windows attached to a window with a frame region are subwindows of
// it: placed in its pixels, moved by the program, and moving with the main
// window.
TEST(FltkMainWindow, AttachedWindowsLiveInsideTheFrameRegion) {
  if (choose_backend(false) != BackendKind::fltk) GTEST_SKIP() << "no X display";
  Gui gui(BackendKind::fltk);
  SampleState s;
  testing::open_sample_windows(gui, s, draw_scene);
  gui.move(s.drawing, 40, 30);
  gui.move(s.text_window, 600, 10);
  for (int k = 0; k < 3; ++k) gui.yield();
  const Node shown = gui.native_snapshot();
  const Node* main = window_node(shown, testing::main_caption);
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(main->get("inside_frame"), "0");
  const Node* frame = main->find("", "frame_region");
  ASSERT_NE(frame, nullptr);
  const Rect f = screen_of(*frame);
  for (const std::string caption : {testing::text_caption, testing::opengl_caption, testing::drawing_caption}) {
    const Node* w = window_node(shown, caption);
    ASSERT_NE(w, nullptr) << caption;
    EXPECT_EQ(w->get("inside_frame"), "1") << caption;
    const Rect r = screen_of(*w);
    EXPECT_GE(r.x, f.x) << caption;
    EXPECT_GE(r.y, f.y) << caption;
  }
  const Rect drawing = screen_of(*window_node(shown, testing::drawing_caption));
  EXPECT_EQ(drawing.x, f.x + 40);
  EXPECT_EQ(drawing.y, f.y + 30);
  EXPECT_EQ(gui.geometry(s.drawing).x, 40);
  EXPECT_EQ(screen_of(*window_node(shown, testing::text_caption)).x, f.x + 600);
  // The drawing area is shown on the screen inside the window.
  const Rect region = screen_of(*window_node(shown, testing::drawing_caption)->find("", "graphics_region"));
  EXPECT_GT(region.y, drawing.y);  // below the title strip
  s.main_window_open = 0;
  gui.update(s.main_window_open);
  EXPECT_TRUE(gui.windows().empty());
  gui.yield();
}

// The window layer's wait: a loop that waits for the user (the pause of a
// run) sleeps in it, using next to no processor time over 5 s, and a
// posted event ends a wait at once.
TEST(FltkMainWindow, WaitingForAnEventUsesNoProcessor) {
  if (choose_backend(false) != BackendKind::fltk) GTEST_SKIP() << "no X display";
  Gui gui(BackendKind::fltk);
  SampleState s;
  testing::open_sample_windows(gui, s, draw_scene);
  for (int k = 0; k < 3; ++k) gui.yield();
  auto cpu_seconds = [] {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
  };
  using clock = std::chrono::steady_clock;
  const double cpu_before = cpu_seconds();
  const clock::time_point start = clock::now();
  int waits = 0;
  while (clock::now() - start < std::chrono::seconds(5)) {
    gui.wait(0.05);
    ++waits;
  }
  const double wall = std::chrono::duration<double>(clock::now() - start).count();
  const double share = (cpu_seconds() - cpu_before) / wall;
  // Each wait lasts its timeout when nothing happens (a loop that spins
  // would make hundreds of thousands of calls).
  EXPECT_LT(waits, 200);
  // A generous bound: a loop that spins takes a whole core.
  EXPECT_LT(share, 0.2) << "processor share while waiting";
  RecordProperty("processor_share_percent", std::to_string(100.0 * share));

  bool ran = false;
  gui.post([&ran] { ran = true; });
  const clock::time_point posted = clock::now();
  gui.wait(5.0);
  EXPECT_TRUE(ran);
  EXPECT_LT(std::chrono::duration<double>(clock::now() - posted).count(), 1.0);
  s.main_window_open = 0;
  gui.update(s.main_window_open);
  gui.yield();
}

TEST(FltkMainWindow, ModalBoxAnswersAndFieldLimits) {
  if (choose_backend(false) != BackendKind::fltk) GTEST_SKIP() << "no X display";
  Gui gui(BackendKind::fltk);
  int points = 16;
  int ticked = 0;
  Description d;
  d.caption("Warning").escape_closes();
  d.text("File 100% %tc[red] & more").new_line();
  d.text("Number of points:").int_field(points, {.width = 4, .min = 5, .max = 200, .step = 5}).new_line();
  d.check_box("Do not show this screen again", ticked).new_line();
  d.centre().button("&Yes", {}, {.width = 6, .is_default = true}).button("&No", {}, {.width = 6});
  // The "user" types a number and presses No while the box is up.
  gui.post([&] {
    const WindowId w = gui.find_window("Warning");
    gui.type(w, "Number of points:", "500");
    gui.tick(w, "Do not show this screen again");
    gui.press(w, "&No");
  });
  EXPECT_EQ(gui.run_modal(std::move(d)), 2);
  EXPECT_EQ(points, 200);
  EXPECT_EQ(ticked, 1);
  EXPECT_TRUE(gui.windows().empty());
  ASSERT_EQ(gui.modal_log().size(), 1u);
  EXPECT_NE(gui.modal_log()[0].window.find("File 100% %tc[red] & more"), nullptr);
}

TEST(FltkMainWindow, ParameterListAndEditBoxInRealWindows) {
  if (choose_backend(false) != BackendKind::fltk) GTEST_SKIP() << "no X display";
  Gui gui(BackendKind::fltk);
  std::vector<double> values{1000.0, -250.0, 0.5, 7.0, 8.0, 9.0};
  std::vector<ParameterEntry> entries;
  for (std::size_t k = 0; k < values.size(); ++k) {
    entries.push_back({"Voltage   " + std::to_string(k + 1) + "  ", &values[k]});
  }
  Description d;
  d.caption("Edit voltage facility").style(Style::shadow | Style::thin_3d);
  d.text("Double click on a voltage to change it.").new_line();
  d.parameter_list(std::move(entries), {.width = 30, .rows = 5});
  d.new_line().centre().button("&OK", {}, {.width = 7, .is_default = true}).button("&Cancel", {}, {.width = 7});
  gui.post([&] {
    const WindowId w = gui.find_window("Edit voltage facility");
    gui.type(w, "Voltage   6  ", "2");
    gui.press(w, "&OK");
  });
  EXPECT_EQ(gui.run_modal(std::move(d)), 1);
  EXPECT_EQ(values[5], 2.0);
  EXPECT_EQ(values[0], 1000.0);

  EditBuffer text;
  text.text = "first line\nsecond line\n";
  Description e;
  e.caption("Editor").edit_box(text, {.label = "Editor"});
  const WindowId editor = gui.open(std::move(e));
  for (int k = 0; k < 3; ++k) gui.yield();
  ASSERT_TRUE(find_edit_string(text, "second", false, false, true));
  gui.refresh();
  const Node shown = gui.native_snapshot();
  const Node* w = window_node(shown, "Editor");
  ASSERT_NE(w, nullptr);
  const Node* box = w->find("Editor", "edit_box");
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->get("value"), text.text);
  EXPECT_EQ(box->get("selection"), "second");
  EXPECT_EQ(box->get("caret"), "11");
  gui.close(editor);
}

}  // namespace
}  // namespace tyx::gui
