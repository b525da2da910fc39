// A small main window with an attached text window, drawing window and
// OpenGL window, described through the window layer the way a program's
// frame describes its windows: menus with grey and check states (labels with
// leading blanks, a sub-menu, an item appended to a menu), a frame region, a
// status box and a keep-open control. The tests open it in both backends.
// (The real windows of tyx3d are described by its frame, frame3d/.)
#pragma once

#include <array>
#include <string>
#include <vector>

#include "platform/gui.hpp"

namespace tyx::gui::testing {

inline constexpr const char* main_caption = "Sample main window";
inline constexpr const char* text_caption = "Sample text window";
inline constexpr const char* opengl_caption = "Sample OpenGL view";
inline constexpr const char* drawing_caption = "Sample drawing";

// The state words the menus and windows are bound to, with their start values.
struct SampleState {
  int open_file = 1;
  int close_file = 0;
  int tools_menu = 0;
  int run = 0;
  int view = 0;
  int two_d = 0;
  int rays = 0;
  int illumination = 1;
  std::array<int, 3> cut_away{1, 0, 0};

  int main_window_open = 0;
  int opengl_open = 0;
  int drawing_open = 0;
  int cursor = 1;
  std::array<std::string, 2> status_lines{std::string(80, ' '), std::string(80, ' ')};
  std::vector<std::string> calls;  // names of the call-backs run, in order

  gui::WindowId main_window;
  gui::WindowId text_window;
  gui::WindowId opengl_window;
  gui::WindowId drawing;
};

inline constexpr int drawing_region_id = 122;
inline constexpr int opengl_region_id = 1;
inline constexpr int text_channel = 2;

// A call-back that records its name and keeps its window open.
inline gui::Action recorder(SampleState& s, std::string name) {
  return [&s, name] {
    s.calls.push_back(name);
    return 1;
  };
}

inline gui::Description describe_sample_main_window(SampleState& s, gui::ScreenSize screen) {
  using gui::menu_item;
  using gui::menu_separator;
  using gui::submenu;
  auto cb = [&s](const char* name) { return recorder(s, name); };

  gui::Description d;
  d.style(gui::Style::no_border | gui::Style::maximise);
  d.caption(main_caption);
  d.menu(submenu("&File", {
                              menu_item("&Open", cb("OPEN")).grey(s.open_file),
                              menu_item("&Close", cb("CLOSE")).grey(s.close_file),
                              menu_separator(),
                              menu_item("E&xit", cb("EXIT")),
                          }));
  d.menu(submenu("&Tools", {menu_item("&First tool", cb("FIRST_TOOL"))}).grey(s.tools_menu));
  d.append_to_menu("&Tools", menu_item("&Second tool", cb("SECOND_TOOL")));
  d.menu(submenu("&Run", {menu_item("&ZY view", cb("ZY")), menu_item(std::string(21, ' ') + "&All 3 views", cb("ALL3"))})
             .grey(s.run));
  auto cut = [&s](int k) {
    return [&s, k] {
      s.cut_away.fill(0);
      s.cut_away[static_cast<std::size_t>(k)] = 1;
      s.calls.push_back("CUT" + std::to_string(k + 1));
      return 1;
    };
  };
  auto toggle = [&s](int& state, const char* name) {
    return [&s, &state, name] {
      state = state ? 0 : 1;
      s.calls.push_back(name);
      return 1;
    };
  };
  d.menu(submenu("&View", {
                              menu_item("&Rays", toggle(s.rays, "RAYS")).check(s.rays),
                              menu_item("&Illumination", toggle(s.illumination, "ILLUMINATION"))
                                  .grey(s.two_d)
                                  .check(s.illumination),
                              submenu("&Cut away", {
                                                       menu_item("N&one", cut(0)).check(s.cut_away[0]),
                                                       menu_item("Positive &X", cut(1)).check(s.cut_away[1]),
                                                       menu_item("Positive &Y", cut(2)).check(s.cut_away[2]),
                                                   }),
                          })
             .grey(s.view));
  d.menu(menu_item("&2D", cb("TWO_D")).grey(s.two_d));
  d.menu(submenu(std::string(35, ' ') + "&Help", {menu_item("About", cb("ABOUT"))}));

  d.grow().frame_region(static_cast<int>(0.9 * screen.width), static_cast<int>(0.75 * screen.height));
  d.begin_status_box().status_text(s.status_lines[0], 80).new_line().status_text(s.status_lines[1], 80).end_box();
  d.keep_open(s.main_window_open).on_close(cb("CLOSE_ALL"));
  s.cursor = 1;
  d.cursor(s.cursor);
  return d;
}

// The refusing closure call-back of the windows attached to the main window.
inline gui::Action refuse_close(SampleState& s) {
  return [&s] {
    s.calls.push_back("REFUSE_CLOSE");
    return 1;
  };
}

inline gui::Description describe_sample_text_window(SampleState& s) {
  gui::Description d;
  d.style(gui::Style::no_border | gui::Style::no_maxbox);
  d.caption(text_caption);
  d.attach_to(s.main_window).on_close(refuse_close(s));
  d.grow().text_window(text_channel, 53, 10, true, true);
  d.copy_on_ctrl_c();
  return d;
}

inline int sample_side(gui::ScreenSize screen) { return static_cast<int>(static_cast<int>(0.65 * screen.width) * 0.7); }

inline gui::Description describe_sample_opengl_window(SampleState& s, gui::ScreenSize screen, gui::GlAction draw) {
  gui::Description d;
  d.caption(opengl_caption).attach_to(s.main_window).on_close(refuse_close(s));
  d.style(gui::Style::no_border);
  d.grow().opengl_region(opengl_region_id, sample_side(screen), sample_side(screen),
                         {.double_buffer = true, .depth_bits = 16, .on_draw = std::move(draw)});
  d.keep_open(s.opengl_open);
  return d;
}

inline gui::Description describe_sample_drawing(SampleState& s, gui::ScreenSize screen, gui::RegionAction mouse) {
  gui::Description d;
  d.style(gui::Style::no_maxbox);
  d.caption(drawing_caption).attach_to(s.main_window).on_close(refuse_close(s));
  d.cursor(s.cursor);
  d.grow().graphics_region(drawing_region_id, sample_side(screen), sample_side(screen),
                           {.full_mouse_input = true, .user_resize = true, .on_event = std::move(mouse)});
  d.keep_open(s.drawing_open);
  return d;
}

// Opens the four windows: the main window first, then the attached ones.
inline void open_sample_windows(gui::Gui& gui, SampleState& s, gui::GlAction draw = {}, gui::RegionAction mouse = {}) {
  const gui::ScreenSize screen = gui.screen_size();
  s.main_window = gui.open(describe_sample_main_window(s, screen));
  s.text_window = gui.open(describe_sample_text_window(s));
  s.opengl_window = gui.open(describe_sample_opengl_window(s, screen, std::move(draw)));
  s.drawing = gui.open(describe_sample_drawing(s, screen, std::move(mouse)));
  gui.focus(s.main_window);
}

}  // namespace tyx::gui::testing
