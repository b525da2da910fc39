#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <sstream>

#include "common/fortran_format.hpp"
#include "frame2d/boxes.hpp"
#include "frame2d/commands.hpp"
#include "frame2d/plot_calls.hpp"
#include "frame2d/tyx2d_state.hpp"
#include "plots3d/colour_scale_place.hpp"

namespace tyx::frame2d {

namespace {

// run_busy is 1 from the start of RUN to every way out of it.
class RunBusy {
 public:
  explicit RunBusy(Tyx2dState& s) : s_(s) { s_.run_busy = 1; }
  ~RunBusy() { s_.run_busy = 0; }
  RunBusy(const RunBusy&) = delete;
  RunBusy& operator=(const RunBusy&) = delete;

 private:
  Tyx2dState& s_;
};

// The completion box's flag of splash3.ini; a file that holds no readable
// integer counts as 0 (the box is shown).
int read_splash3() {
  std::ifstream in(splash3_file);
  std::ostringstream all;
  all << in.rdbuf();
  int flag = 0;
  const std::string text = all.str();  // the records read from it keep a view of it
  fio::StringRecords records(text);
  if (fio::read_list(records, flag) != fio::IoStat::ok) return 0;
  return flag;
}

void write_splash3(int flag) {
  static const fio::Format i12("(I12)");
  std::ofstream out(splash3_file, std::ios::trunc);
  out << fio::write(i12, flag) << '\n';
}

// The error boxes shown so far by the user interface of the boxes (the
// frame's, or one put in its place that counts them too).
int error_boxes_shown(const Tyx2dState& s) {
  const auto* ui = dynamic_cast<const frame3d::FrameUserInterface*>(s.session.ui);
  return ui != nullptr ? ui->error_boxes_shown : s.ui.error_boxes_shown;
}

void start_pass(Tyx2dState& s) {
  fio::Units& u = s.session.units;
  if (s.session.flags.quickview_rerun == 1 && u.is_open(channel::input_data)) u.close(channel::input_data);
  s.view.keep_aspect = 1;
  frame3d::set_status_line(s, 1, frame3d::upper_case(s.data_file_name));
  frame3d::set_status_line(s, 2, "");
  DISABLE_DW_CALLBACK(s);
  if (s.gui.has_region(graphics_region_id_2d)) s.gui.canvas(graphics_region_id_2d).clear();
  s.gui.update(s.windows.graphics_open);
  s.ray_table.blank();
  s.session.flags.charge_cancel = 0;
  s.session.flags.run_control = -1;
}

// One call of the run driver; false when the run ended with an error.
bool run_pass(Tyx2dState& s, int& exit_code) {
  fio::Units& u = s.session.units;
  const bool scratch = s.data_file.builder_holds_data ||
                       (s.frame.manual_editor_open != 0 && s.frame.editor_window_open != 0);
  bool completed = true;
  // An error box shown outside a run (a plot dialog's) has set abort_run;
  // the run starts clear of it, or it would unwind at its first test.
  s.session.flags.abort_run = 0;
  try {
    if (scratch) {
      // A run of an older scratch.tmp would solve other data than those shown.
      if (!SAVE_AS_TEMPORARY_FILE(s)) {
        s.session.flags.quickview_rerun = 0;
        MessageLines lines;
        lines.set(1, "The data could not be written to the working file scratch.tmp,");
        lines.set(2, "so the run cannot start. Is the working directory full or write-protected?");
        STOP_MESSAGE2(s.session, lines);
      }
      s.gui.focus(s.windows.main_window);
      stop_run_when_memory_runs_out(s.session, [&] { s.run_driver(s, scratch_file, s.data_file_name); });
    } else {
      s.gui.focus(s.windows.main_window);
      if (s.gui.has_region(graphics_region_id_2d)) s.gui.canvas(graphics_region_id_2d).clear();
      frame3d::set_status_line(s, 1, frame3d::upper_case(s.data_file_name));
      frame3d::set_status_line(s, 2, "");
      stop_run_when_memory_runs_out(s.session, [&] { s.run_driver(s, s.data_file_name, s.data_file_name); });
    }
  } catch (const RunAborted& e) {
    s.session.flags.abort_run = 1;
    exit_code = e.exit_code;
    completed = false;
  }
  u.close(channel::ray_output);
  if (scratch) {
    u.close(channel::input_data);
    u.close(channel::processed_data);
  }
  return completed && s.session.flags.abort_run == 0;
}

// The potentials and fields that the data ask for, written again after the
// space-charge calculation: channel 4 on the file that was run (closed
// again on the scratch.tmp path, as after the run), channel 7 appended to.
// An error of the output has shown its box; the picture of the run still
// follows, and a batch run ends with exit code 1.
void repeat_field_output(Tyx2dState& s) {
  fio::Units& u = s.session.units;
  const bool scratch = !u.is_open(channel::input_data);
  if (scratch) u.open(channel::input_data, scratch_file, {.status = fio::OpenStatus::unknown});
  if (!s.run.ray_output_name.empty()) {
    u.open(channel::ray_output, s.run.ray_output_name,
           {.status = fio::OpenStatus::unknown, .position = fio::Position::append});
  }
  try {
    s.field_output(s, s.run.requested_inaccuracy);
  } catch (const RunAborted& e) {
    s.session.flags.abort_run = 0;
    if (s.session.flags.batch_mode != 0) s.exit_code = e.exit_code != 0 ? e.exit_code : 1;
  }
  u.close(channel::ray_output);
  if (scratch) u.close(channel::input_data);
}

void menus_after_run(Tyx2dState& s) {
  MenuStates2D& m = s.menu_states;
  m.voltages_enabled = m.contours_enabled = m.view_enabled = m.zoom_enabled = m.nonzoom_enabled = 1;
  if ((s.run.previous_rays == 1 && (s.run.space_charge_switch == 1 || s.run.auto_focus_used == 1)) ||
      s.data_file.close_builder == 1) {
    m.voltages_enabled = 0;
  }
  m.print_graphics_enabled = m.copy_graphics_enabled = 1;
  m.show_segments = m.show_rays = m.show_test_plane = m.show_time_markers = 1;
  m.show_gaps = 0;
  s.session.flags.run_control = 0;
  s.gui.update(s.session.flags.run_control);
}

// The full view of a run with rays: square about its centre, with the
// larger of its two extents (lower z, lower r, upper z, upper r).
void make_square(std::array<double, 4>& view) {
  const double cz = 0.5 * (view[0] + view[2]), cr = 0.5 * (view[1] + view[3]);
  const double half = 0.5 * std::max(std::fabs(view[2] - view[0]), std::fabs(view[3] - view[1]));
  view = {cz - half, cr - half, cz + half, cr + half};
}

void draw_view(Tyx2dState& s) {
  View2D& v = s.view;
  if (s.run.ray_count > 0) {
    make_square(v.full_view);
    v.fixed_view = 1;
    NONZOOM_CALLBACK(s);
    v.fixed_view = 0;
  } else {
    v.keep_aspect = 0;
    LIMITS(s, s.run.segment_total, v.view_mirror, v.view_min.r, v.view_max.r, v.view_min.z, v.view_max.z);
    v.keep_aspect = 1;
    v.full_view = {v.view_min.z, v.view_min.r, v.view_max.z, v.view_max.r};
    NONZOOM_CALLBACK(s);
  }
  s.gui.update(s.windows.graphics_open);
  s.gui.focus(s.windows.main_window);
  v.base_view_min = v.view_min;
  v.base_view_max = v.view_max;
  ENABLE_DW_CALLBACK(s);
}

void tidy_menus(Tyx2dState& s) {
  MenuStates2D& m = s.menu_states;
  frame3d::CurrentDataFile& f = s.data_file;
  if (m.manual_close_enabled == 1 && f.close_builder == 1) f.close_builder = f.save_builder = f.save_as_builder = 0;
  if (m.close_enabled == 1) {
    m.manual_close_enabled = m.manual_save_enabled = 0;
    f.close_builder = f.save_builder = f.save_as_builder = 0;
  }
  if (f.close_builder == 1) {
    m.open_for_running_enabled = m.open_manual_enabled = m.manual_save_enabled = 0;
    f.save_builder = 1;
  }
  s.gui.refresh();
}

}  // namespace

int RUN(Tyx2dState& s) {
  // A Run chosen while the ray tracer lets the window handle menu commands.
  if (s.run_busy == 1) return 1;
  RunBusy busy(s);
  plots3d::close_colour_scale(s.gui, s.view.scale_window_open);
  s.run.previous_rays = s.run.auto_focus_used = s.run.nonmeridional_flag = 0;
  s.run.meridional_flag = 1;
  s.view.contour_grid_stale = 1;
  s.view.fixed_view = 0;
  s.run_records.electrodes.auto_subdivision.changes.clear_current();

  while (true) {
    start_pass(s);
    int exit_code = 0;
    const int error_boxes_before = error_boxes_shown(s);
    if (run_pass(s, exit_code)) break;
    s.session.flags.abort_run = 0;
    // A restart choice repeats the run; a pass that an error box ended is
    // not repeated, or the same box would come back on every pass.
    if (error_boxes_shown(s) != error_boxes_before) s.session.flags.quickview_rerun = 0;
    if (s.session.flags.quickview_rerun == 1) continue;
    // A batch run that an error ended ends the program with exit code 1.
    if (s.session.flags.batch_mode != 0) s.exit_code = exit_code != 0 ? exit_code : 1;
    return 1;
  }

  menus_after_run(s);
  if (s.session.flags.batch_mode == 0) {
    const int shown = read_splash3();
    if (shown == 0) {
      int flag = 0;
      TRACING_FINISHED(s, flag);
      if (flag != shown) write_splash3(flag);
    }
  }
  if (s.run.space_charge_switch == 1 && s.run.ray_count >= 0 && s.run.field_output_repeat == 1 &&
      s.run.tracing_stopped == 0 && s.field_output) {
    repeat_field_output(s);
  }
  draw_view(s);
  tidy_menus(s);
  return 1;
}

}  // namespace tyx::frame2d
