// tyx2d in real windows of an X server (CI: xvfb-run, 1600 x 1000) after a
// run of the two-tube lens (tests/data/frame2d/lens_rays.dat): the live
// drawing, whose screen refresh is bounded, ends on the picture of the same
// run without a window; Stop in the ray-tracing window is reported where it
// stopped; the zoom shows its rubber band; Window > Arrange leaves the
// information box in view and room for a colour map's scale; a colour map's
// scale stays on the screen, Arrange keeps the map and Close takes the scale
// with the picture. After a run of the space-charge-limited planar diode the Contours menu's potentials are
// the run's (tests/frame2d/diode_potentials.hpp). Skipped when there is no
// display.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "frame2d/commands.hpp"
#include "frame2d/main_window.hpp"
#include "frame2d/plot_calls.hpp"
#include "tests/frame2d/diode_potentials.hpp"
#include "tests/frame2d/frame2d_test_support.hpp"
#include "tests/support/posted_steps.hpp"
#include "tests/support/window_nodes.hpp"

namespace tyx::frame2d {
namespace {

using testing::WorkingDirectory2D;
using tyx::testing::screen_rect;
using tyx::testing::window_node;

bool inside(const gui::Rect& r, const gui::Rect& frame) {
  return r.x >= frame.x && r.y >= frame.y && r.x + r.width <= frame.x + frame.width &&
         r.y + r.height <= frame.y + frame.height;
}

// Presses `button` of the window `caption` as soon as it is open (the
// posted events run while a modal window or a run waits for the user).
void press_when_open(Tyx2dState& s, std::string caption, std::string button) {
  tyx::testing::post_until_done(s.gui, [&s, caption, button] {
    const gui::WindowId w = s.gui.find_window(caption);
    if (!w) return true;
    s.gui.press(w, button);
    return false;
  });
}

// Types into the fields of the window `caption` as soon as it is open, then
// runs `seen` (if given) on it and presses `button`.
void answer_when_open(Tyx2dState& s, std::string caption, std::vector<std::pair<std::string, std::string>> fields,
                      std::string button, std::function<void(gui::WindowId)> seen = {}) {
  tyx::testing::post_until_done(s.gui, [&s, caption, fields, button, seen] {
    const gui::WindowId w = s.gui.find_window(caption);
    if (!w) return true;
    for (const auto& [field, text] : fields) EXPECT_TRUE(s.gui.type(w, field, text)) << caption << ": " << field;
    if (seen) seen(w);
    s.gui.press(w, button);
    return false;
  });
}

// The program on the X server with a data file opened through pathpick:
// the lens, or the text given.
struct Desktop {
  explicit Desktop(const std::string& data = {}) {
    tyx::testing::make_file("splash.ini", "-50\n0\n");
    tyx::testing::make_file("splash2.ini", "-1\n");
    if (data.empty()) {
      testing::copy_fixture_2d("lens_rays.dat", "rays.dat");
    } else {
      tyx::testing::make_file("rays.dat", data);
    }
    s = std::make_unique<Tyx2dState>(gui::BackendKind::fltk,
                                     StartupEnvironment{"", testing::test_day_2d, std::nullopt});
    WINDOWS_SETUP(*s);
    tyx::testing::make_file("splash3.ini", "1\n");  // no completion box
    ::setenv("TYX_PATHPICK_REPLY", "rays.dat", 1);
    opened = s->gui.choose_menu(s->windows.main_window, {"&File", "&Open for running and databuilding"});
    ::unsetenv("TYX_PATHPICK_REPLY");
  }
  ~Desktop() {
    s->gui.choose_menu(s->windows.main_window, {"&File", "E&xit"});
    s->gui.yield();
  }
  void settle() {
    for (int k = 0; k < 5; ++k) s->gui.wait(0.02);
  }
  WorkingDirectory2D dir;
  std::unique_ptr<Tyx2dState> s;
  bool opened = false;
};

TEST(Tyx2dDesktop, LiveDrawingEndsOnThePictureOfTheRunWithoutAWindow) {
  if (gui::choose_backend(false) != gui::BackendKind::fltk) GTEST_SKIP() << "no X display";
  gui::Image desktop;
  {
    Desktop d;
    ASSERT_TRUE(d.opened);
    ASSERT_TRUE(d.s->gui.choose_menu(d.s->windows.main_window, {"&Run"}));
    ASSERT_EQ(d.s->run.ray_count, 3);
    d.settle();
    desktop = d.s->gui.canvas(graphics_region_id_2d).image();
    // The window shows its drawing area's picture.
    const gui::Image shot = d.s->gui.screenshot(d.s->windows.graphics);
    const gui::Node shown = d.s->gui.native_snapshot();
    const gui::Node* graphics = window_node(shown, graphics_caption_2d);
    ASSERT_NE(graphics, nullptr);
    const gui::Node* region = graphics->find("", "graphics_region");
    ASSERT_NE(region, nullptr);
    const gui::Rect at = screen_rect(*region);
    const gui::Rect window = screen_rect(*graphics);
    for (int y = 0; y < desktop.height; y += 7) {
      for (int x = 0; x < desktop.width; x += 7) {
        ASSERT_EQ(shot.pixel(at.x - window.x + x, at.y - window.y + y), desktop.pixel(x, y)) << x << " " << y;
      }
    }
  }
  // The same run on the headless window layer, with a drawing area of the
  // same size.
  WorkingDirectory2D dir;
  testing::copy_fixture_2d("lens_rays.dat", "rays.dat");
  testing::Frame2D f;
  f.start();
  f.selector.replies = {"rays.dat"};
  FILE_OPEN(f.s());
  RUN(f.s());
  const gui::Image headless = f.s().gui.canvas(graphics_region_id_2d).image();
  ASSERT_EQ(headless.width, desktop.width);
  ASSERT_EQ(headless.height, desktop.height);
  EXPECT_EQ(headless, desktop);
}

TEST(Tyx2dDesktop, StopInTheRayTracingWindowIsReportedWhereItStopped) {
  if (gui::choose_backend(false) != gui::BackendKind::fltk) GTEST_SKIP() << "no X display";
  Desktop d;
  ASSERT_TRUE(d.opened);
  Tyx2dState& s = *d.s;
  // Pause at the first drawn step, then Stop.
  auto paused = std::make_shared<bool>(false);
  tyx::testing::post_until_done(s.gui, [&s, paused] {
    const gui::WindowId w = s.gui.find_window(frame3d::ray_tracing_caption);
    if (!w) return true;
    if (!*paused) {
      s.gui.press(w, "&Pause");
      *paused = true;
      return true;
    }
    s.gui.press(w, "St&op");
    return false;
  });
  ASSERT_TRUE(s.gui.choose_menu(s.windows.main_window, {"&Run"}));
  EXPECT_EQ(s.run.tracing_stopped, 1);
  const std::string line = "Ray tracing stopped by the user after ray 1 of 3.";
  EXPECT_NE(s.gui.text_of(channel::info_box).find(line), std::string::npos);
  EXPECT_NE(tyx::testing::file_text("rays.ray").find(line), std::string::npos);
  EXPECT_NE(tyx::testing::file_text("rays.ray").find("not finished: stopped by the user"), std::string::npos);
  EXPECT_EQ(s.run.ray_count, 1);
}

TEST(Tyx2dDesktop, ZoomShowsItsRubberBandAndTakesTheBox) {
  if (gui::choose_backend(false) != gui::BackendKind::fltk) GTEST_SKIP() << "no X display";
  Desktop d;
  ASSERT_TRUE(d.opened);
  Tyx2dState& s = *d.s;
  ASSERT_TRUE(s.gui.choose_menu(s.windows.main_window, {"&Run"}));
  ASSERT_TRUE(s.gui.choose_menu(s.windows.main_window, {"&Zoom", "W&ith selected aspect ratio"}));
  plots2d::CanvasPainter painter(s.gui.canvas(graphics_region_id_2d));
  const plots2d::RzDrawing map(s.plots.window, painter);
  const int x1 = map.column(20.0), y1 = map.row(4.0), x2 = map.column(60.0), y2 = map.row(-2.0);
  using Kind = gui::RegionEvent::Kind;
  s.gui.region_event(graphics_region_id_2d, gui::RegionEvent{Kind::mouse, x1, y1, 1, 0, 0});
  s.gui.region_event(graphics_region_id_2d, gui::RegionEvent{Kind::mouse, x2, y2, 1, 0, 0});
  // The band while the button is held: dark pixels along its top edge,
  // where the picture has none. (No wait for events here: a move of the
  // server's own pointer would end the drag.)
  const gui::Image shot = s.gui.screenshot(s.windows.graphics);
  const gui::Image picture = s.gui.canvas(graphics_region_id_2d).image();
  const gui::Node shown = s.gui.native_snapshot();
  const gui::Rect at = screen_rect(*window_node(shown, graphics_caption_2d)->find("", "graphics_region"));
  const gui::Rect window = screen_rect(*window_node(shown, graphics_caption_2d));
  int band = 0;
  for (int x = x1 + 1; x < x2; ++x) {
    const gui::Rgb p = shot.pixel(at.x - window.x + x, at.y - window.y + y1);
    if (p.r + p.g + p.b < 200 && picture.pixel(x, y1) != p) ++band;
  }
  EXPECT_GT(band, (x2 - x1) / 4);
  s.gui.region_event(graphics_region_id_2d, gui::RegionEvent{Kind::mouse, x2, y2, 0, 0, 0});
  EXPECT_NEAR(s.view.view_min.z, 20.0, 0.5);
  EXPECT_NEAR(s.view.view_max.z, 60.0, 0.5);
  EXPECT_NEAR(s.view.view_min.r, -2.0, 0.5);
  EXPECT_NEAR(s.view.view_max.r, 4.0, 0.5);
}

TEST(Tyx2dDesktop, ArrangeKeepsTheInformationBoxInViewAndTheColourScaleWhole) {
  if (gui::choose_backend(false) != gui::BackendKind::fltk) GTEST_SKIP() << "no X display";
  Desktop d;
  ASSERT_TRUE(d.opened);
  Tyx2dState& s = *d.s;
  ASSERT_TRUE(s.gui.choose_menu(s.windows.main_window, {"&Run"}));
  ASSERT_TRUE(s.gui.choose_menu(s.windows.main_window, {"&Window", "&Arrange windows"}));
  d.settle();
  press_when_open(s, "Contouring parameters", "&OK");
  ASSERT_TRUE(s.gui.choose_menu(s.windows.main_window, {"&Contours", "&Potentials", "&Colour"}));
  d.settle();
  ASSERT_EQ(s.view.plot_kind, 1);
  const gui::Node shown = s.gui.native_snapshot();
  const gui::Rect frame = screen_rect(*window_node(shown, main_caption_2d)->find("", "frame_region"));
  const gui::Rect info = screen_rect(*window_node(shown, info_caption_2d));
  const gui::Rect graphics = screen_rect(*window_node(shown, graphics_caption_2d));
  const gui::Node* scale_node = window_node(shown, colour_scale_caption_2d);
  ASSERT_NE(scale_node, nullptr);
  const gui::Rect scale = screen_rect(*scale_node);
  for (const gui::Rect& r : {info, graphics, scale}) EXPECT_TRUE(inside(r, frame)) << r.x << "," << r.y << " " << r.width << "x" << r.height;
  EXPECT_LE(info.x + info.width, graphics.x) << "the information box is not under the Graphics window";
  EXPECT_GE(scale.x, graphics.x + graphics.width) << "the scale is not over the Graphics window";
  const gui::Rect area = screen_rect(*window_node(shown, graphics_caption_2d)->find("", "graphics_region"));
  EXPECT_EQ(area.width, area.height);
  EXPECT_EQ(area.width, s.windows.width);
  // The information box keeps its 250 x 250 and shows its lines.
  EXPECT_EQ(info.width, 250);
  EXPECT_EQ(info.height, 250);
}

// A colour map at the start-up places: its scale window stands whole on the
// screen, inside the frame region (where it cannot stand beside the Graphics
// window, over that window's edge). Window > Arrange keeps the map and opens
// the scale beside the window's new place; File > Close clears the picture
// and closes the scale with it.
TEST(Tyx2dDesktop, ColourMapAndItsScaleThroughArrangeAndClose) {
  if (gui::choose_backend(false) != gui::BackendKind::fltk) GTEST_SKIP() << "no X display";
  Desktop d;
  ASSERT_TRUE(d.opened);
  Tyx2dState& s = *d.s;
  const gui::WindowId main = s.windows.main_window;
  ASSERT_TRUE(s.gui.choose_menu(main, {"&Run"}));
  answer_when_open(s, "Contouring parameters", {{"Number of grid points", "20"}}, "&OK");
  ASSERT_TRUE(s.gui.choose_menu(main, {"&Contours", "&Potentials", "&Colour"}));
  d.settle();
  ASSERT_EQ(s.view.plot_kind, 1);
  // The map's cells in the picture: the colours of its 14 bands.
  const auto map_cells = [&s] {
    const gui::Image picture = s.gui.canvas(graphics_region_id_2d).image();
    long long cells = 0;
    for (int band = 32; band <= 45; ++band) {
      const gui::Rgb c = plots2d::vga_rgb(band);
      cells += static_cast<long long>(picture.width) * picture.height - picture.count_not(c);
    }
    return cells;
  };
  const auto scale_on_screen = [&s](const char* when) {
    const gui::Node shown = s.gui.native_snapshot();
    const gui::Rect frame = screen_rect(*window_node(shown, main_caption_2d)->find("", "frame_region"));
    const gui::Node* scale = window_node(shown, colour_scale_caption_2d);
    ASSERT_NE(scale, nullptr) << when;
    const gui::Rect r = screen_rect(*scale);
    EXPECT_TRUE(inside(r, frame)) << when << ": " << r.x << "," << r.y << " " << r.width << "x" << r.height
                                  << " in " << frame.x << "," << frame.y << " " << frame.width << "x" << frame.height;
    const gui::ScreenSize screen = s.gui.screen_size();
    EXPECT_LE(r.x + r.width, screen.width) << when;
    EXPECT_LE(r.y + r.height, screen.height) << when;
  };
  const long long cells = map_cells();
  EXPECT_GT(cells, s.windows.width * s.windows.height / 2);
  scale_on_screen("at the start-up places");

  ASSERT_TRUE(s.gui.choose_menu(main, {"&Window", "&Arrange windows"}));
  d.settle();
  EXPECT_EQ(s.view.plot_kind, 1);
  EXPECT_EQ(s.view.scale_window_open, -1);
  EXPECT_GT(map_cells(), s.windows.width * s.windows.height / 2);
  scale_on_screen("after Arrange");
  {
    const gui::Node shown = s.gui.native_snapshot();
    const gui::Rect graphics = screen_rect(*window_node(shown, graphics_caption_2d));
    const gui::Node* scale = window_node(shown, colour_scale_caption_2d);
    EXPECT_NE(scale, nullptr);
    if (scale != nullptr) {
      EXPECT_GE(screen_rect(*scale).x, graphics.x + graphics.width) << "the scale is not beside the Graphics window";
    }
  }

  // The map chosen again (its grid is kept), then File > Close.
  answer_when_open(s, "Contouring parameters", {{"Number of grid points", "20"}}, "&OK");
  ASSERT_TRUE(s.gui.choose_menu(main, {"&Contours", "&Potentials", "&Colour"}));
  d.settle();
  ASSERT_TRUE(s.gui.find_window(colour_scale_caption_2d));
  ASSERT_TRUE(s.gui.choose_menu(main, {"&File", "Close"}));
  d.settle();
  EXPECT_FALSE(s.data_file.builder_holds_data);
  const gui::Node closed = s.gui.native_snapshot();
  EXPECT_EQ(window_node(closed, colour_scale_caption_2d), nullptr);
  EXPECT_EQ(s.view.scale_window_open, 0);
  EXPECT_EQ(s.gui.canvas(graphics_region_id_2d).image().count_not(gui::colour::white), 0);
}

// The diode, run in the window, then the Contours menu as a user chooses it:
// Potentials > Grid lists the run's potential along its rays (the energies
// in the ray output file) and between them, Potentials > Contour offers a
// range within the plates' voltages, and Potentials > Colour over the gap
// shows the plates' voltages, the rays' potential and Child's law.
TEST(Tyx2dDesktop, DiodePotentialsAfterTheRunAreTheRunsAlongItsRays) {
  if (gui::choose_backend(false) != gui::BackendKind::fltk) GTEST_SKIP() << "no X display";
  const std::string diode = testing::diode_with_test_planes();
  ASSERT_FALSE(diode.empty());
  Desktop d(diode);
  ASSERT_TRUE(d.opened);
  Tyx2dState& s = *d.s;
  const gui::WindowId main = s.windows.main_window;
  ASSERT_TRUE(s.gui.choose_menu(main, {"&Run"}));
  ASSERT_EQ(s.run.space_charge_used, 1);
  const auto rays = testing::last_tracing_rays(tyx::testing::file_text("diode.ray"));
  ASSERT_EQ(rays.size(), 16u);
  for (int k = 1; k <= 9; ++k) ASSERT_EQ(rays.at(k).crossings.size(), 4u) << "ray " << k;

  {
    SCOPED_TRACE("Contours > Potentials > Grid");
    const auto& g = testing::diode_listing_grid;
    answer_when_open(s, "Output grid of values",
                     {{"r minimum", g[0]}, {"r maximum", g[1]}, {"r points", g[2]},
                      {"z minimum", g[3]}, {"z maximum", g[4]}, {"z points", g[5]}},
                     "&OK");
    const std::size_t before = s.gui.text_of(channel::info_box).size();
    ASSERT_TRUE(s.gui.choose_menu(main, {"&Contours", "&Potentials", "&Grid"}));
    testing::expect_diode_listing(testing::listed_potentials(s.gui.text_of(channel::info_box).substr(before)), rays);
  }
  {
    SCOPED_TRACE("Contours > Potentials > Contour, the whole view");
    answer_when_open(s, "Contouring parameters", {{"Number of grid points", "25"}}, "&OK");
    auto shown = std::make_shared<std::array<std::string, 2>>();
    answer_when_open(s, "Contour parameters", {}, "&OK", [&s, shown](gui::WindowId w) {
      const gui::Node dialog = s.gui.snapshot(w);
      const gui::Node* lowest = dialog.find("Minimum value", "real_field");
      const gui::Node* highest = dialog.find("Maximum value", "real_field");
      if (lowest != nullptr && highest != nullptr) *shown = {lowest->get("value"), highest->get("value")};
    });
    ASSERT_TRUE(s.gui.choose_menu(main, {"&Contours", "&Potentials", "C&ontour"}));
    ASSERT_FALSE((*shown)[0].empty()) << "no range shown";
    testing::expect_within_the_plates(std::stod((*shown)[0]), std::stod((*shown)[1]));
  }
  {
    SCOPED_TRACE("Contours > Potentials > Colour, limited to the rays' part of the gap");
    const auto& l = testing::diode_map_limits;
    answer_when_open(s, "Contouring parameters",
                     {{"Number of grid points", std::to_string(testing::diode_map_points)},
                      {"z from", std::to_string(l[0])},
                      {"z to", std::to_string(l[1])},
                      {"r from", std::to_string(l[2])},
                      {"r to", std::to_string(l[3])}},
                     "&OK");
    ASSERT_TRUE(s.gui.choose_menu(main, {"&Contours", "&Potentials", "&Colour"}));
    d.settle();
    ASSERT_EQ(s.view.plot_kind, 1);
    testing::expect_diode_map(s.plots.map, rays);
  }
}

}  // namespace
}  // namespace tyx::frame2d
