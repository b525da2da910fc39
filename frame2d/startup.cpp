#include "frame2d/startup.hpp"

#include <fstream>
#include <iostream>
#include <vector>

#include "common/fortran_format.hpp"
#include "frame2d/boxes.hpp"
#include "frame2d/commands.hpp"
#include "frame2d/main_window.hpp"
#include "frame2d/plot_calls.hpp"
#include "frame2d/tyx2d_state.hpp"

namespace tyx::frame2d {

namespace {

constexpr int welcome_restart = 100;
constexpr int welcome_suppressed = -100;
constexpr int last_tip_shown = 209;

}  // namespace

frame3d::BatchProgram batch_program_2d() { return {"tyx2d", {"colour2d.def"}}; }

void welcome_step(Tyx2dState& s) {
  const bool batch = s.session.flags.batch_mode != 0;
  const std::vector<std::string> splash = frame3d::read_text_lines("splash.ini");
  int count = frame3d::integer_on_line(splash, 1, 0);
  if (count >= welcome_restart) count = 0;
  if (!batch && count >= 0) {
    int flag = 0;
    ABOUT_BOX(s, flag, 0);
    if (flag == 1) count = welcome_suppressed;
    frame3d::SECOND_BOX(s);
    frame3d::ADVICE_BOX(s);
    frame3d::CITATION_BOX(s);
  }
  s.welcome_count = count + 1;

  int tip = frame3d::integer_on_line(frame3d::read_text_lines("splash2.ini"), 1, 1);
  if (!batch) {
    if (tip > last_tip_shown) tip = 1;
    if (tip >= 1) tip = s.bridge->HINT(tip);
  }
  s.hint_number = tip + 1;
  frame3d::write_text_lines("splash2.ini", {frame3d::free_form_integer(s.hint_number)});
  // Line 2 belongs to the other program's frame; this one writes 0 there.
  frame3d::write_text_lines("splash.ini", {frame3d::free_form_integer(s.welcome_count), frame3d::free_form_integer(0)});
}

void READ_BATCH_INFO(Tyx2dState& s, const frame3d::BatchCommand& c) {
  s.session.flags.batch_mode = c.batch_mode;
  s.batch_info = c.info;
  // The run file is word 1 alone: the rest of a command line without a
  // dump request is no part of the name.
  s.data_file_name = c.info.data_file_name;
  s.dump_requested = c.info.dump_file_name.empty() ? 0 : 1;
  if (s.dump_requested == 1 &&
      s.session.units.open(channel::segment_dump_2d, c.info.dump_file_name, {.status = fio::OpenStatus::unknown}) !=
          fio::IoStat::ok) {
    s.dump_requested = 0;
    std::cerr << "tyx2d: the segment dump file " << c.info.dump_file_name
              << " cannot be opened; the run goes on without a dump.\n";
  }
}

void end_program(Tyx2dState& s, int code) {
  s.exit_code = code;
  s.ui.end_requested = false;
  s.frame.main_window_open = 0;
  s.gui.update(s.frame.main_window_open);
  for (const gui::WindowId id : s.gui.windows()) s.gui.close(id);
}

int batch_run(Tyx2dState& s) {
  // The data builder reads the file first; data it refused or read only in
  // part are not run. A stop raised after the run's own error handling (the
  // picture file of the redraw) unwinds to here and ends the batch run with
  // its exit code, as every stop of the run does.
  int code = 0;
  try {
    code = batch_builder_open(s);
    if (code == 0) {
      RUN(s);
      code = s.exit_code;
    }
  } catch (const RunAborted& e) {
    s.session.flags.abort_run = 0;
    code = e.exit_code != 0 ? e.exit_code : 1;
  }
  if (s.ui.end_requested) code = s.ui.end_code != 0 ? s.ui.end_code : 1;
  s.frame.main_window_open = 0;
  s.gui.update(s.frame.main_window_open);
  return code;
}

void WINDOWS_SETUP(Tyx2dState& s) {
  frame3d::FrameFlags& f = s.frame;
  // 1. Start values.
  s.batch_info = {};
  s.dump_requested = 0;
  s.menu_states = MenuStates2D{};
  s.editor.find_text.assign(frame3d::find_text_length, ' ');
  s.editor.match_case = 1;
  s.editor.search_backwards = 1;
  f.manual_editor_open = 0;
  f.external_selector = 1;
  f.close_permitted = 1;
  s.run_busy = 0;
  // 2. maxlines.dat.
  const frame3d::MaxLines limits = frame3d::read_maxlines(s);
  f.text_window_lines = limits.text_window_lines;
  f.ray_line_limit = limits.ray_line_limit;
  s.gui.set_text_window_line_limit(limits.text_window_lines);
  // 3. The view options, the graphics size, the automatic subdivision.
  s.menu_states.show_gaps = 0;
  s.menu_states.plot_rcosphi = 0;
  s.menu_states.show_time_markers = 1;
  s.view.fixed_view = 0;
  s.view.plot_kind = 0;
  const gui::ScreenSize screen = s.gui.screen_size();
  s.windows.width = s.windows.height = static_cast<int>(0.7 * screen.height);
  s.session.flags.quickview_rerun = 0;
  // 4. to 7.
  LOAD_PALETTE(s);
  frame3d::set_status_line(s, 1, "");
  frame3d::set_status_line(s, 2, "");
  f.manual_editing = frame3d::read_manual_editing(s);
  DISABLE_DW_CALLBACK(s);
  // 8. Menu states.
  s.menu_states.open_manual_enabled = f.manual_editing;
  s.data_file.open_builder = 1;
  s.data_file.close_builder = s.data_file.save_builder = s.data_file.save_as_builder = 0;
  s.data_file.databuilder_menu = 0;
  s.data_file.builder_holds_data = false;
  // 9.
  s.session.flags.run_control = -1;
  ZEROISE_IFIRST_PARAXIAL(s);
  // 10. The command line: the program's arguments one by one when given.
  s.session.flags.batch_mode = 0;
  frame3d::BatchCommand command;
  if (s.environment.arguments) {
    command = frame3d::parse_batch_arguments(*s.environment.arguments);
  } else {
    std::string line = s.environment.command_line.substr(0, frame3d::name_field_length);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    if (!line.empty()) command = frame3d::parse_batch_command(line);
    if (!line.empty()) command.batch_mode = 1;
    if (command.command_line.empty()) command.command_line = line;
  }
  if (command.batch_mode != 0) {
    READ_BATCH_INFO(s, command);
  } else {
    s.data_file_name.clear();
  }
  // 11. The windows.
  open_windows(s);
  frame3d::attach_information_box(s);
  // 12. to 14.
  welcome_step(s);
  // 15. The batch run.
  if (s.session.flags.batch_mode != 0) s.exit_code = batch_run(s);
  // 16.
  frame3d::write_text_lines(splash3_file, {frame3d::free_form_integer(0)});
}

int MAIN(Tyx2dState& s) {
  // The stored paraxial improvement is not valid at start.
  s.run.paraxial_reuse = 0;
  // The data builder's lists were allocated with the frame; without them
  // the program ends before its windows open (saying so on standard error
  // in a batch run, which has no windows).
  s.session.flags.batch_mode = frame3d::names_a_batch_run(s.environment, 1) ? 1 : 0;
  if (!s.bridge->lists_allocated()) {
    s.exit_code = s.ui.end_requested && s.ui.end_code != 0 ? s.ui.end_code : 1;
    return s.exit_code;
  }
  WINDOWS_SETUP(s);
  if (s.session.flags.batch_mode == 0) s.gui.run();
  return s.exit_code;
}

}  // namespace tyx::frame2d
