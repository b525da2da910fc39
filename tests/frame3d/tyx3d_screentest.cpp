// tyx3d on an X server of its own, as a user sees it: the information box,
// the Graphics window and the 3D-Display are windows inside the main
// window's frame region, drawn as soon as the program starts and after a
// run. The test starts its own Xvfb (so that no other program's window
// lies on top), captures the root window after start-up and after
// Run > XY view of examples/sphere_in_sphere.dat, and finds in the capture
// the information box's text and the Graphics window's drawing, the outer
// sphere's colours reaching its 20 mm circle and no farther; then keys
// typed into the Editor window reach the editor's text, which Save writes.
// A second test runs examples/two_tube_lens.dat: its test plane on the
// screen and in the picture file, Window > Arrange, and a paused run that
// sleeps until Stop is clicked.
// Skipped when Xvfb cannot be started.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <time.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <cmath>
#include <filesystem>
#include <sstream>
#include <thread>

#include "frame3d/main_window.hpp"
#include "frame3d/run_control.hpp"
#include "platform/bitmap_file.hpp"
#include "plots3d/colour_table.hpp"
#include "frame3d/startup.hpp"
#include "plots3d/drawing_primitives.hpp"
#include "tests/frame3d/frame_test_support.hpp"
#include "tests/support/window_nodes.hpp"

extern char** environ;

namespace tyx::frame3d {
namespace {

using testing::WorkingDirectory;
using tyx::testing::screen_rect;
using tyx::testing::window_node;

// An Xvfb server of the test's own, 1600 x 1000 pixels; DISPLAY names it
// while the object lives.
class OwnXServer {
 public:
  OwnXServer() {
    int fds[2];
    if (::pipe(fds) != 0) return;
    const std::string fd = std::to_string(fds[1]);
    std::vector<std::string> args{"Xvfb", "-displayfd", fd, "-screen", "0", "1600x1000x24", "-nolisten", "tcp",
                                  "-noreset"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const int spawned = posix_spawnp(&pid_, "Xvfb", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (spawned != 0) {
      pid_ = -1;
      ::close(fds[0]);
      return;
    }
    std::string number;
    char c = 0;
    while (::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(fds[0]);
    if (number.empty()) return;
    if (const char* d = std::getenv("DISPLAY")) previous_ = d;
    display_ = ":" + number;
    ::setenv("DISPLAY", display_.c_str(), 1);
  }
  ~OwnXServer() {
    if (!previous_.empty()) ::setenv("DISPLAY", previous_.c_str(), 1);
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      int status = 0;
      ::waitpid(pid_, &status, 0);
    }
  }
  OwnXServer(const OwnXServer&) = delete;
  OwnXServer& operator=(const OwnXServer&) = delete;
  bool running() const { return !display_.empty(); }
  const std::string& display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
  std::string previous_;
};

// The root window's pixels.
gui::Image capture_root(const std::string& display) {
  ::Display* d = XOpenDisplay(display.c_str());
  if (!d) return {};
  const ::Window root = DefaultRootWindow(d);
  XWindowAttributes a;
  XGetWindowAttributes(d, root, &a);
  XImage* x = XGetImage(d, root, 0, 0, static_cast<unsigned>(a.width), static_cast<unsigned>(a.height), AllPlanes,
                        ZPixmap);
  gui::Image image(a.width, a.height);
  if (x) {
    for (int yy = 0; yy < a.height; ++yy) {
      for (int xx = 0; xx < a.width; ++xx) {
        const unsigned long p = XGetPixel(x, xx, yy);
        image.set_pixel(xx, yy, {static_cast<std::uint8_t>((p & x->red_mask) >> 16),
                                 static_cast<std::uint8_t>((p & x->green_mask) >> 8),
                                 static_cast<std::uint8_t>(p & x->blue_mask)});
      }
    }
    XDestroyImage(x);
  }
  XCloseDisplay(d);
  return image;
}

gui::Image crop(const gui::Image& image, const gui::Rect& r) {
  gui::Image out(r.width, r.height);
  for (int y = 0; y < r.height; ++y) {
    for (int x = 0; x < r.width; ++x) out.set_pixel(x, y, image.pixel(r.x + x, r.y + y));
  }
  return out;
}

// Dark pixels (text) in an image.
long long dark_pixels(const gui::Image& image) {
  long long n = 0;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const gui::Rgb p = image.pixel(x, y);
      n += p.r + p.g + p.b < 200 ? 1 : 0;
    }
  }
  return n;
}

// Real key and mouse events through the X server's test extension (loaded
// when the test runs; no header of it is needed for these three calls).
class FakeInput {
 public:
  FakeInput() {
    library_ = ::dlopen("libXtst.so.6", RTLD_NOW);
    display_ = XOpenDisplay(nullptr);
    if (library_ && display_) {
      key_ = reinterpret_cast<KeyFn>(::dlsym(library_, "XTestFakeKeyEvent"));
      button_ = reinterpret_cast<ButtonFn>(::dlsym(library_, "XTestFakeButtonEvent"));
      motion_ = reinterpret_cast<MotionFn>(::dlsym(library_, "XTestFakeMotionEvent"));
    }
  }
  ~FakeInput() {
    if (display_) XCloseDisplay(display_);
    if (library_) ::dlclose(library_);
  }
  FakeInput(const FakeInput&) = delete;
  FakeInput& operator=(const FakeInput&) = delete;
  bool ready() const { return key_ && button_ && motion_; }
  void click(int x, int y) {
    motion_(display_, -1, x, y, 0);
    button_(display_, 1, True, 0);
    button_(display_, 1, False, 0);
    XFlush(display_);
  }
  void type(const std::string& keys) {
    for (char c : keys) {
      const KeyCode code = XKeysymToKeycode(display_, static_cast<KeySym>(c));
      key_(display_, code, True, 0);
      key_(display_, code, False, 0);
    }
    XFlush(display_);
  }

 private:
  using KeyFn = int (*)(Display*, unsigned int, int, unsigned long);
  using ButtonFn = int (*)(Display*, unsigned int, int, unsigned long);
  using MotionFn = int (*)(Display*, int, int, int, unsigned long);
  void* library_ = nullptr;
  Display* display_ = nullptr;
  KeyFn key_ = nullptr;
  ButtonFn button_ = nullptr;
  MotionFn motion_ = nullptr;
};

void settle(Tyx3dState& s) {
  for (int k = 0; k < 10; ++k) {
    s.gui.yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
  }
}

struct ScreenCheck {
  gui::Rect text;
  gui::Rect region;
  gui::Image capture;
};

// The capture and where the information box's text window and the
// Graphics window's drawing area are on the screen.
ScreenCheck look(Tyx3dState& s, const OwnXServer& x) {
  settle(s);
  ScreenCheck c;
  const gui::Node shown = s.gui.native_snapshot();
  const gui::Node* info = window_node(shown, info_caption);
  const gui::Node* graphics = window_node(shown, graphics_caption);
  const gui::Node* display = window_node(shown, display3d_caption);
  EXPECT_NE(info, nullptr);
  EXPECT_NE(graphics, nullptr);
  EXPECT_NE(display, nullptr);
  if (!info || !graphics || !display) return c;
  for (const gui::Node* w : {info, graphics, display}) EXPECT_EQ(w->get("inside_frame"), "1") << w->label;
  c.text = screen_rect(*info->find("", "text_window"));
  c.region = screen_rect(*graphics->find("", "graphics_region"));
  c.capture = capture_root(x.display());
  return c;
}

TEST(Tyx3dScreen, ChildWindowsAreInViewAfterStartUpAndAfterARun) {
  OwnXServer x;
  if (!x.running()) GTEST_SKIP() << "Xvfb cannot be started";
  WorkingDirectory dir;
  // No welcome boxes: they would wait for a user. Manual editing on, for
  // the Editor at the end.
  tyx::testing::make_file("splash.ini", "-50\n0\n");
  tyx::testing::make_file("manual.dat", "2024 3 15\n");
  tyx::testing::make_file("splash2.ini", "-1\n");  // no tips box at start-up
  std::filesystem::copy_file(std::filesystem::path(TYX_SOURCE_DIR) / "examples" / "sphere_in_sphere.dat",
                             "sphere_in_sphere.dat");
  Tyx3dState s(gui::BackendKind::fltk, StartupEnvironment{"", testing::test_day});
  ASSERT_EQ(s.gui.backend_kind(), gui::BackendKind::fltk);
  ASSERT_TRUE(start_program(s));
  // No completion box after a run either.
  tyx::testing::make_file("splash3.ini", "1 1\n");
  s.session.units.write(channel::info_box, "Information box: the first line written");

  // After start-up: the text window and the drawing area are on the screen
  // as the toolkit draws them.
  ScreenCheck start = look(s, x);
  ASSERT_FALSE(start.capture.empty());
  const gui::Image text = crop(start.capture, start.text);
  EXPECT_GT(dark_pixels(text), 100);
  const gui::Image info_picture = s.gui.screenshot(s.windows.info_box);
  const gui::Node screen_tree = s.gui.native_snapshot();
  const gui::Node* info = window_node(screen_tree, info_caption);
  ASSERT_NE(info, nullptr);
  const gui::Rect info_window = screen_rect(*info);
  const gui::Rect inside{start.text.x - info_window.x, start.text.y - info_window.y, start.text.width, start.text.height};
  EXPECT_EQ(text, crop(info_picture, inside));
  EXPECT_EQ(crop(start.capture, start.region), s.gui.canvas(graphics_region_id).image());

  // File > Open for running and databuilding, then Run > XY view.
  // A name inside the working directory: the scratch directory's own name
  // holds "test", which would open the description box of a benchmark file.
  ::setenv("TYX_PATHPICK_REPLY", "sphere_in_sphere.dat", 1);
  ASSERT_TRUE(s.gui.choose_menu(s.windows.main_window, {"&File", "Open for running and databuilding"}));
  ::unsetenv("TYX_PATHPICK_REPLY");
  ASSERT_TRUE(s.data_file.builder_holds_data);
  ASSERT_TRUE(s.gui.choose_menu(s.windows.main_window, {"&Run", "X&Y view"}));
  ASSERT_GT(s.run.values.number_of_segments, 0);

  ScreenCheck after = look(s, x);
  const gui::Image drawing = crop(after.capture, after.region);
  const gui::Image canvas = s.gui.canvas(graphics_region_id).image();
  EXPECT_EQ(drawing, canvas);
  EXPECT_GT(dark_pixels(crop(after.capture, after.text)), 300);

  // The outer sphere (electrodes 3 and 4, blue and yellow) reaches its
  // 20 mm circle in pixels and goes no farther than its segments' corners,
  // which the inscribing correction of the data file sets a little outside
  // the sphere (at most 5 percent for this coarse division).
  double corner_max = 0.0;
  for (int i = 1; i <= s.run.values.number_of_segments; ++i) {
    for (int k = 0; k < 3; ++k) {
      const Vec3 c = s.run.segments[i].vec(seg::corner1 + 3 * k);
      corner_max = std::max(corner_max, std::hypot(c.x, c.y));
    }
  }
  ASSERT_GE(corner_max, 20.0);
  ASSERT_LT(corner_max, 21.0);
  plots3d::Drawing d = s.plots.drawing();
  const double cx = static_cast<int>(d.SCALEX(0.0));
  const double cy = canvas.height - static_cast<int>(d.SCALEY(0.0));
  const double per_mm = (d.SCALEX(20.0) - d.SCALEX(0.0)) / 20.0;
  double farthest = 0.0;
  long long outer = 0;
  for (int yy = 0; yy < drawing.height; ++yy) {
    for (int xx = 0; xx < drawing.width; ++xx) {
      const gui::Rgb p = drawing.pixel(xx, yy);
      if (p != gui::Rgb{0, 0, 255} && p != gui::Rgb{255, 255, 0}) continue;
      ++outer;
      farthest = std::max(farthest, std::hypot(xx - cx, yy - cy));
    }
  }
  EXPECT_GT(outer, 1000);
  EXPECT_GT(farthest, 20.0 * per_mm);
  EXPECT_GT(farthest, corner_max * per_mm - 1.5);
  EXPECT_LE(farthest, corner_max * per_mm + 1.0);
  // The window's own picture shows the same drawing.
  const gui::Image picture = s.gui.screenshot(s.windows.graphics);
  EXPECT_GT(picture.count_not(gui::colour::white), canvas.count_not(gui::colour::white) / 2);

  // Window > Arrange: the Graphics window in view, drawn again.
  ASSERT_TRUE(s.gui.choose_menu(s.windows.main_window, {"&Window", "&Arrange"}));
  ScreenCheck arranged = look(s, x);
  const gui::Image area = s.gui.canvas(graphics_region_id).image();
  const gui::Rect seen{arranged.region.x, arranged.region.y, std::min(arranged.region.width, 1600 - arranged.region.x),
                       std::min(arranged.region.height, 1000 - arranged.region.y)};
  gui::Image visible = crop(arranged.capture, seen);
  EXPECT_GT(visible.count_not(gui::colour::white), 1000);

  // The Editor: keys typed into its box as a user types them reach the
  // editor's text, which Save writes.
  ASSERT_TRUE(s.gui.choose_menu(s.windows.main_window, {"&File", "Close &data builder"}));
  tyx::testing::make_file("lens.dat", "first line\nsecond voltage line\n");
  ::setenv("TYX_PATHPICK_REPLY", "lens.dat", 1);
  ASSERT_TRUE(s.gui.choose_menu(s.windows.main_window, {"&File", "Ope&n for manual editing"}));
  ::unsetenv("TYX_PATHPICK_REPLY");
  ASSERT_EQ(s.frame.manual_editor_open, 1);
  settle(s);
  {
    const gui::Node windows = s.gui.native_snapshot();
    ASSERT_NE(window_node(windows, "Editor"), nullptr);
  }
  FakeInput input;
  if (input.ready()) {
    const gui::Node shown = s.gui.native_snapshot();
    const gui::Rect box = screen_rect(*window_node(shown, "Editor")->find("Editor", "edit_box"));
    input.click(box.x + box.width - 30, box.y + box.height - 30);  // below the text: the caret goes to its end
    settle(s);
    EXPECT_EQ(s.editor.text.caret, s.editor.text.text.size());
    input.type("ok");
    settle(s);
    EXPECT_EQ(s.editor.text.text, "first line\nsecond voltage line\nok");
    EXPECT_EQ(s.editor.text.changed, 1);
    const gui::Node after_typing = s.gui.native_snapshot();
    EXPECT_EQ(window_node(after_typing, "Editor")->find("Editor", "edit_box")->get("value"), s.editor.text.text);
    ASSERT_TRUE(s.gui.choose_menu(s.windows.main_window, {"&File", "&Save"}));
    EXPECT_EQ(tyx::testing::file_text("lens.dat"), "first line\nsecond voltage line\nok");
  }

  ASSERT_TRUE(s.gui.choose_menu(s.windows.main_window, {"&File", "E&xit"}));
  s.gui.yield();
  EXPECT_TRUE(s.gui.windows().empty());
}

// Pixels of colour `c` within `radius` pixels of column x, rows y1..y2.
long long pixels_near_column(const gui::Image& image, int x, int y1, int y2, int radius, gui::Rgb c) {
  long long n = 0;
  for (int yy = std::max(0, std::min(y1, y2)); yy <= std::min(image.height - 1, std::max(y1, y2)); ++yy) {
    for (int xx = std::max(0, x - radius); xx <= std::min(image.width - 1, x + radius); ++xx) {
      n += image.pixel(xx, yy) == c ? 1 : 0;
    }
  }
  return n;
}

// The first test plane of examples/two_tube_lens.dat (z = 74 mm) in the
// final ZX view: the line of the test-plane colour across the beam through
// its crossing points, and a black marker on each crossing, on the screen
// and in the picture file. Then Window > Arrange shows the whole Graphics
// window and the information box; then a run paused at its first step
// sleeps (processor time over 3 s of pause), and Stop, clicked as a user
// clicks it, ends it with the stopped line in the information box and the
// ray output file.
//
// Each test of this program starts an X server of its own, and the
// toolkit's connection ends with it: ctest runs every test in a process of
// its own; by hand, run one test at a time (--gtest_filter).
TEST(Tyx3dScreen, TestPlaneDrawnChildrenArrangedAndAPauseThatSleeps) {
  XInitThreads();  // a second thread clicks Stop on a connection of its own
  OwnXServer x;
  if (!x.running()) GTEST_SKIP() << "Xvfb cannot be started";
  WorkingDirectory dir;
  tyx::testing::make_file("splash.ini", "-50\n0\n");
  tyx::testing::make_file("splash2.ini", "-1\n");
  std::filesystem::copy_file(std::filesystem::path(TYX_SOURCE_DIR) / "examples" / "two_tube_lens.dat",
                             "two_tube_lens.dat");
  Tyx3dState s(gui::BackendKind::fltk, StartupEnvironment{"", testing::test_day});
  ASSERT_EQ(s.gui.backend_kind(), gui::BackendKind::fltk);
  ASSERT_TRUE(start_program(s));
  tyx::testing::make_file("splash3.ini", "1 1\n");
  ::setenv("TYX_PATHPICK_REPLY", "two_tube_lens.dat", 1);
  ASSERT_TRUE(s.gui.choose_menu(s.windows.main_window, {"&File", "Open for running and databuilding"}));
  ::unsetenv("TYX_PATHPICK_REPLY");
  ASSERT_TRUE(s.gui.choose_menu(s.windows.main_window, {"&Run", "Z&X view"}));
  ASSERT_EQ(s.menu.check_zx, 1);

  // ---- the test plane
  const TestPlaneCrossings& plane = s.run.test_plane_crossings;
  ASSERT_EQ(plane.crossing_count(), 7);
  for (const auto& corner : plane.corners) EXPECT_NEAR(corner[2], 74.0, 1e-9);
  ScreenCheck run = look(s, x);
  const gui::Image drawing = crop(run.capture, run.region);
  ASSERT_EQ(drawing, s.gui.canvas(graphics_region_id).image());
  plots3d::Drawing d = s.plots.drawing();
  const gui::Rgb plane_colour = plots3d::MY_RGB(s.plot.rgb_colours, s.run.ray_colours.test_plane);
  const int h = drawing.height;
  const int column = static_cast<int>(d.SCALEX(74.0));
  double low = 1e10, high = -1e10;
  for (const auto& corner : plane.corners) {
    low = std::min(low, corner[0]);
    high = std::max(high, corner[0]);
  }
  const int row_low = h - static_cast<int>(d.SCALEY(low));
  const int row_high = h - static_cast<int>(d.SCALEY(high));
  // The beam section's square seen edge on: 1.1 times the widest crossing
  // (0.36 mm) either side of the centre, some pixels in the equal scales of
  // the 101 mm long view.
  ASSERT_GE(row_low - row_high, 3);
  auto plane_seen = [&](const gui::Image& picture, const char* where) {
    // The line: test-plane pixels along its length at z = 74 mm.
    EXPECT_GE(pixels_near_column(picture, column, row_high, row_low, 1, plane_colour), row_low - row_high) << where;
    // A black marker on every crossing.
    for (int p = 1; p <= plane.crossing_count(); ++p) {
      const int row = h - static_cast<int>(d.SCALEY(plane.value(p, ray_point::x)));
      EXPECT_GT(pixels_near_column(picture, column, row - 2, row + 2, 2, gui::colour::black), 0) << where << " " << p;
    }
  };
  plane_seen(drawing, "on the screen");
  const std::optional<gui::Image> file = gui::read_bmp("lens.bmp");
  ASSERT_TRUE(file.has_value());
  plane_seen(*file, "in lens.bmp");

  // ---- Window > Arrange: every child whole inside the frame region, the
  // information box beside the graphics windows, the drawing shown again.
  ASSERT_TRUE(s.gui.choose_menu(s.windows.main_window, {"&Window", "&Arrange"}));
  ScreenCheck arranged = look(s, x);
  const gui::Node shown = s.gui.native_snapshot();
  const gui::Rect frame = screen_rect(*window_node(shown, main_caption)->find("", "frame_region"));
  const gui::Rect info = screen_rect(*window_node(shown, info_caption));
  const gui::Rect graphics = screen_rect(*window_node(shown, graphics_caption));
  for (const gui::Rect& r : {info, graphics, arranged.region}) {
    EXPECT_GE(r.x, frame.x);
    EXPECT_GE(r.y, frame.y);
    EXPECT_LE(r.x + r.width, frame.x + frame.width);
    EXPECT_LE(r.y + r.height, frame.y + frame.height);
  }
  EXPECT_LE(info.x + info.width, graphics.x) << "the information box is not under the Graphics window";
  EXPECT_EQ(arranged.region.width, arranged.region.height);
  EXPECT_EQ(crop(arranged.capture, arranged.region), s.gui.canvas(graphics_region_id).image());
  EXPECT_GT(dark_pixels(crop(arranged.capture, arranged.text)), 300);
  EXPECT_GT(s.gui.canvas(graphics_region_id).image().count_not(gui::colour::white), 1000);

  // ---- a paused run sleeps; Stop clicked while paused ends it at once
  FakeInput input;
  if (!input.ready()) return;
  std::atomic<bool> paused{false};
  std::atomic<double> share{-1.0};
  gui::Rect stop_button;
  std::function<void()> press_pause = [&] {
    const gui::WindowId w = s.gui.find_window(ray_tracing_caption);
    if (!w) {
      s.gui.post(press_pause);
      return;
    }
    ASSERT_TRUE(s.gui.press(w, "&Pause"));
    const gui::Node tree = s.gui.native_snapshot();
    const gui::Node* window = window_node(tree, ray_tracing_caption);
    ASSERT_NE(window, nullptr) << gui::print(tree);
    const gui::Node* stop = window->find("St&op", "button");
    ASSERT_NE(stop, nullptr) << gui::print(*window);
    stop_button = screen_rect(*stop);
    paused = true;
  };
  s.gui.post(press_pause);
  std::thread user([&] {
    while (!paused) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    auto cpu = [] {
      timespec t{};
      clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
      return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
    };
    const double c0 = cpu();
    const auto t0 = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(3));
    share = (cpu() - c0) / std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    FakeInput clicker;
    clicker.click(stop_button.x + stop_button.width / 2, stop_button.y + stop_button.height / 2);
  });
  const auto started = std::chrono::steady_clock::now();
  ASSERT_TRUE(s.gui.choose_menu(s.windows.main_window, {"&Run", "Z&X view"}));
  user.join();
  const double run_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  ASSERT_TRUE(paused);
  EXPECT_GE(share, 0.0);
  EXPECT_LT(share, 0.05) << "processor share of one core while paused";
  RecordProperty("paused_processor_share_percent", std::to_string(100.0 * share));
  EXPECT_LT(run_seconds, 30.0);
  EXPECT_EQ(s.run_results.tracing_stopped, 1);
  const std::string line = "Ray tracing stopped by the user after ray 1 of 7.";
  EXPECT_NE(s.gui.text_of(channel::info_box).find(line), std::string::npos);
  EXPECT_NE(tyx::testing::file_text("lens.ray").find(line), std::string::npos);

  ASSERT_TRUE(s.gui.choose_menu(s.windows.main_window, {"&File", "E&xit"}));
  s.gui.yield();
}

}  // namespace
}  // namespace tyx::frame3d
