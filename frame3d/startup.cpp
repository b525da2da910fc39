#include "frame3d/startup.hpp"

#include <fstream>
#include <iostream>
#include <sstream>
#include <vector>

#include "common/fortran_format.hpp"
#include "frame3d/batch_mode.hpp"
#include "frame3d/builder_items.hpp"
#include "frame3d/file_commands.hpp"
#include "frame3d/information_boxes.hpp"
#include "frame3d/main_window.hpp"
#include "frame3d/plot_commands.hpp"
#include "frame3d/tyx3d_state.hpp"
#include "view3d/opengl_colours.hpp"

namespace tyx::frame3d {

namespace {

constexpr int welcome_reset_count = 100;
constexpr int welcome_suppressed = -100;
constexpr int tip_count = 222;

// Lines 3 and 4 of splash.ini: two integers in fields of six characters.
bool two_integers(const std::vector<std::string>& lines, std::size_t k, int& a, int& b) {
  if (k > lines.size()) return false;
  return fio::read_list(lines[k - 1], a, b) == fio::IoStat::ok;
}

std::string two_fields(int a, int b) {
  static const fio::Format two_i6("(2I6)");
  return fio::write(two_i6, a, b);
}

}  // namespace

void welcome_step(Tyx3dState& s) {
  const bool batch = s.session.flags.batch_mode != 0;
  const std::vector<std::string> splash = read_text_lines("splash.ini");
  int count = integer_on_line(splash, 1, 0);
  if (count >= welcome_reset_count) count = 0;
  if (!batch && count >= 0) {
    if (show_startup_boxes(s) == 1) count = welcome_suppressed;
  }
  count += 1;

  int tip = integer_on_line(read_text_lines("splash2.ini"), 1, 1);
  if (!batch) {
    if (tip > tip_count) tip = 1;
    if (tip >= 1) tip = HINT(s, tip);
  }
  tip += 1;
  write_text_lines("splash2.ini", {free_form_integer(tip)});

  // Line 2 is the countdown of the cathode message, kept as it stands, so
  // that "Do not show this screen in next 10 runs" lasts over restarts.
  const int countdown = integer_on_line(splash, 2, 0);
  std::vector<std::string> rewritten{free_form_integer(count), free_form_integer(countdown)};
  int a = 0;
  int b = 0;
  if (two_integers(splash, 3, a, b)) {
    rewritten.push_back(two_fields(a, b));
  } else {
    rewritten.push_back(two_fields(s.environment.today.year, s.environment.today.month));
  }
  if (two_integers(splash, 4, a, b)) rewritten.push_back(two_fields(a, b));
  write_text_lines("splash.ini", rewritten);
}

void reset_completion_flags() { write_text_lines("splash3.ini", {free_form_integer(0) + free_form_integer(0)}); }

void close_main_and_ray_windows(Tyx3dState& s) {
  s.frame.main_window_open = 0;
  s.gui.update(s.frame.main_window_open);
  s.ray_tracing_window_open = 0;
  s.gui.update(s.ray_tracing_window_open);
}

void end_program(Tyx3dState& s, int exit_code) {
  s.exit_code = exit_code;
  s.ui.end_requested = false;
  close_main_and_ray_windows(s);
  for (const gui::WindowId id : s.gui.windows()) s.gui.close(id);
}

int CLOSE_ALL_DOWN(Tyx3dState& s) {
  // Not under a run in progress: the run's files and windows stay until it
  // has ended, and the close is done then.
  if (s.frame.run_in_progress != 0) {
    s.deferred_commands.push_back([&s] { s.gui.request_close(s.windows.main_window); });
    return 1;
  }
  CLOSE_CALLBACK(s);
  if (s.frame.close_permitted == 0) return 1;
  close_tool_window(s);
  return 0;
}

void WINDOWS_SETUP(Tyx3dState& s) {
  FrameFlags& f = s.frame;
  f.external_selector = 1;
  f.close_permitted = 1;
  f.run_in_progress = 0;

  const MaxLines limits = read_maxlines(s);
  f.text_window_lines = limits.text_window_lines;
  f.ray_line_limit = limits.ray_line_limit;
  s.builder_settings.word[4] = limits.text_window_lines;
  s.gui.set_text_window_line_limit(limits.text_window_lines);

  s.run.ray_colours.electrode.fill(0);
  s.run.ray_colours.ray.fill(0);
  view3d::READ_OPENGL_COLOURS(s.plot.rgb_colours, s.view3d.base_colours);
  s.builder_settings.word[1] = 1;  // dielectric electrodes may be entered
  s.builder_settings.word[2] = 0;  // the Neumann run flag, 0 at start-up
  DISABLE_CONTOURS(s);
  DISABLE_DW_CALLBACK(s);

  const gui::ScreenSize screen = s.gui.screen_size();
  s.windows.width = static_cast<int>(0.65 * screen.width);
  s.windows.height = s.windows.width;

  f.manual_editing = read_manual_editing(s);
  s.menu = MenuStates{};
  s.menu.open_manual = f.manual_editing;
  s.data_file.open_builder = 1;
  s.data_file.close_builder = s.data_file.save_builder = s.data_file.save_as_builder = 0;
  s.data_file.databuilder_menu = 0;

  s.builder_settings.word[builder3d::view_only_run_word] = 0;
  s.session.flags.view_only_run = 0;
  s.menu.display_mode = 0;
  s.session.flags.batch_mode = 0;

  if (s.environment.arguments) {
    // The program's own arguments: any data file name is a batch run.
    const BatchCommand command = parse_batch_arguments(*s.environment.arguments);
    READ_BATCH_INFO(s, command);
    s.data_file.run_file_name = command.command_line;
  } else {
    std::string command_line = s.environment.command_line.substr(0, name_field_length);
    while (!command_line.empty() && command_line.back() == ' ') command_line.pop_back();
    if (command_line.size() >= 2) READ_BATCH_INFO(s, command_line);
    s.data_file.run_file_name = command_line;
  }

  s.gui.set_refresh_limit(screen_refreshes_per_second);
  s.windows.main_window = s.gui.open(describe_main_window(s));
  s.windows.info_box = s.gui.open(describe_info_box(s));
  attach_information_box(s);
  CREATE_GRAPHICS_WINDOW(s);
  s.gui.focus(s.windows.main_window);
  set_status_line(s, 1, "");
  set_status_line(s, 2, "");

  welcome_step(s);
  if (s.session.flags.batch_mode != 0) s.exit_code = batch_run(s);
  reset_completion_flags();
  OPENGLSETUP(s);
}

bool start_program(Tyx3dState& s) {
  // The space-charge carry-over value starts at 0.0 with the run records.
  int electrodes = 3000;
  // A failed allocation of the data builder's lists is reported on standard
  // error in a batch run, which has no windows.
  s.session.flags.batch_mode = names_a_batch_run(s.environment, 2) ? 1 : 0;
  builder3d::HOST_INIT(s.builder, electrodes);
  if (s.ui.end_requested) {
    s.exit_code = s.ui.end_code;
    return false;
  }
  WINDOWS_SETUP(s);
  return true;
}

int MAIN(Tyx3dState& s) {
  if (start_program(s) && s.session.flags.batch_mode == 0) s.gui.run();
  return s.exit_code;
}

}  // namespace tyx::frame3d
