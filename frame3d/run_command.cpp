#include "frame3d/run_command.hpp"

#include <algorithm>
#include <string>

#include "frame3d/file_commands.hpp"
#include "frame3d/information_boxes.hpp"
#include "frame3d/manual_editor.hpp"
#include "frame3d/plot_commands.hpp"
#include "frame3d/space_charge_map_values.hpp"
#include "frame3d/tyx3d_state.hpp"
#include "plots3d/colour_scale_place.hpp"

namespace tyx::frame3d {

namespace {

// Keeps run_in_progress at 1 for the life of the object.
class RunInProgress {
 public:
  explicit RunInProgress(Tyx3dState& s) : s_(s) { s_.frame.run_in_progress = 1; }
  ~RunInProgress() { s_.frame.run_in_progress = 0; }
  RunInProgress(const RunInProgress&) = delete;
  RunInProgress& operator=(const RunInProgress&) = delete;

 private:
  Tyx3dState& s_;
};

// The potentials and fields that the data ask for after the rays, written
// again to the ray output file once the space-charge calculation is done.
void repeat_field_output(Tyx3dState& s, const std::string& run_name, int printing_level) {
  fio::Units& units = s.session.units;
  units.close(channel::input_data);
  const fio::IoStat input = units.open(channel::input_data, run_name, {.status = fio::OpenStatus::unknown});
  units.close(channel::ray_output);
  const fio::IoStat output =
      s.run_results.ray_output_name.empty()
          ? fio::IoStat::bad_value
          : units.open(channel::ray_output, s.run_results.ray_output_name,
                       {.status = fio::OpenStatus::unknown, .position = fio::Position::append});
  if (input == fio::IoStat::ok && output == fio::IoStat::ok) {
    // An error of the field output has shown its box; the picture of the
    // run still follows.
    try {
      s.field_output(s, printing_level);
    } catch (const RunAborted& e) {
      if (e.exit_code != 0) throw;
      s.session.flags.abort_run = 0;
    }
  }
  units.close(channel::input_data);
  units.close(channel::ray_output);
}

// The view box: the extent of the electrodes widened to the field of view
// of the rays; the first picture after a run with rays shows the field of
// view itself.
void set_view_box(Tyx3dState& s) {
  std::array<double, 6> box{};
  LIMITS(s, box);
  const int rays = s.run_results.ray_count;
  const Box3& fov = s.run_results.field_of_view;
  if (rays > 0) {
    for (int k = 0; k < 6; k += 2) {
      box[k] = std::min(box[k], fov.limits[k]);
      box[k + 1] = std::max(box[k + 1], fov.limits[k + 1]);
    }
  }
  s.view.current.limits = box;
  s.view.saved.limits = box;
  s.view.saved_full.limits = box;
  if (rays > 0) s.view.current = fov;
}

void set_projection(Tyx3dState& s) {
  MenuStates& m = s.menu;
  const auto& p = s.view.view_projection;
  if (p[0] == 1 || p[3] == 1) {
    s.view.view_axes = {3, 2, 1, 1};
  } else if (p[1] == 1) {
    s.view.view_axes = {1, 2, 3, 2};
  } else {
    s.view.view_axes = {3, 1, 2, 3};
  }
  m.check_zy = s.view.view_axes[3] == 1;
  m.check_xy = s.view.view_axes[3] == 2;
  m.check_zx = s.view.view_axes[3] == 3;
}

void set_menu_states_after_run(Tyx3dState& s) {
  MenuStates& m = s.menu;
  CurrentDataFile& f = s.data_file;
  const RunResults& r = s.run_results;
  m.run = 1;
  if (m.manual_save == 0) m.voltages = 1;
  if ((r.space_charge_matrix == 1 || r.focus_optimisation == 1) && r.reuse_previous_rays == 1) m.voltages = 0;
  if (f.builder_holds_data) m.voltages = 0;
  m.print_graphics = 1;
  m.copy_graphics = 1;
  m.two_d = 0;
  m.three_d = 1;
  m.view = 1;
  m.zoom = m.nonzoom = m.contour = 1;
  m.display_mode = 2;
  s.gui.update(s.windows.graphics_open);
  ENABLE_DW_CALLBACK(s);
  if (m.manual_close == 1 && f.close_builder == 1) f.close_builder = f.save_builder = f.save_as_builder = 0;
  if (m.close_running == 1) {
    m.manual_close = 0;
    f.close_builder = f.save_builder = f.save_as_builder = 0;
  }
  if (f.builder_holds_data) {
    m.open_running = 0;
    m.open_manual = 0;
    f.save_builder = 1;
  }
}

// The working colours are loaded at the first plot after the program
// starts: until then both recycle numbers are 0.
bool colours_unloaded(const Tyx3dState& s) {
  return s.run.ray_colours.electrode[0] == 0 && s.run.ray_colours.ray[0] == 0;
}

// One call of the run driver. Returns normally after a run that ended
// without an error, and after an error (abort_run then 1); in batch mode an
// error unwinds further.
void call_run_driver(Tyx3dState& s, const std::string& run_name, const std::string& shown_name) {
  try {
    stop_run_when_memory_runs_out(s.session, [&] { s.run_driver(s, run_name, shown_name); });
  } catch (const RunAborted& e) {
    s.map_records.space_charge = held_space_charge_values(s.session, s.run);
    if (e.exit_code != 0) throw;
    s.session.flags.abort_run = 1;
    return;
  }
  s.map_records.space_charge = held_space_charge_values(s.session, s.run);
}

// A run from the data builder's data: scratch.tmp first, then the run
// driver on it, showing the data file's name.
void run_builder_data(Tyx3dState& s) {
  const std::string kept_data_file = s.data_file.data_file_name;
  if (!SAVE_AS_TEMPORARY_FILE(s)) {
    MessageLines lines;
    CLEAR_S(lines);
    lines.set(1, "The data could not be written to the working file scratch.tmp,");
    lines.set(2, "so the run cannot start. Is the working directory full or write-protected?");
    try {
      STOP_MESSAGE2(s.session, lines);
    } catch (const RunAborted& e) {
      if (e.exit_code != 0) throw;
    }
    return;
  }
  if (s.windows.main_window) s.gui.focus(s.windows.main_window);
  set_status_line(s, 1, shown_file_name(s));
  set_status_line(s, 2, "");
  call_run_driver(s, builder3d::scratch_file, s.data_file.run_file_name);
  s.data_file.data_file_name = kept_data_file;
  s.session.units.close(channel::input_data);
  s.session.units.close(channel::processed_data);
}

}  // namespace

bool SAVE_AS_TEMPORARY_FILE(Tyx3dState& s) {
  if (!s.data_file.builder_holds_data) return write_editor_scratch(s);
  return builder3d::HOST_TEMP_FILE(s.builder, s.builder_settings) == 1;
}

int RUN(Tyx3dState& s) {
  if (s.frame.run_in_progress == 1) return 1;
  const RunInProgress guard(s);
  RunFlags& flags = s.session.flags;
  MenuStates& m = s.menu;

  flags.charge_cancel = 0;
  plots3d::close_colour_scale(s.gui, s.plot.colour_scale_open);
  s.plot.recompute_range = 1;
  s.plot.colour_levels = 16;
  if (m.two_d == 1 || m.three_d == 1) RESET_VIEW(s);
  s.run.electrode_records.subdivision_memory.changes.clear_current();

  std::string run_name;
  for (int repetition = 0;; ++repetition) {
    if (flags.quickview_rerun != 0) s.session.units.close(channel::input_data);
    view3d::reset_for_run(s.view3d);
    DISABLE_DW_CALLBACK(s);
    if (s.gui.has_region(graphics_region_id)) {
      gui::Canvas& canvas = s.gui.canvas(graphics_region_id);
      canvas.set_write_mode(gui::WriteMode::normal);
      canvas.clear();
    }
    s.gui.update(s.windows.graphics_open);
    if (colours_unloaded(s)) LOAD_PALETTE(s);
    s.ray_table.blank();
    // The first map after a run is evaluated afresh.
    s.contour.force = 1;
    s.contour.contour_count = 16;
    s.map_records.grid = {};

    const int error_boxes_before = s.ui.error_boxes_shown;
    if (s.data_file.builder_holds_data || (s.frame.manual_editor_open != 0 && s.frame.editor_window_open != 0)) {
      run_name = builder3d::scratch_file;
      run_builder_data(s);
    } else {
      s.plot.plot_code = "  ";
      s.plot.map_ready = 0;
      if (s.gui.has_region(graphics_region_id)) s.gui.canvas(graphics_region_id).clear();
      set_status_line(s, 1, s.data_file.run_file_name);
      set_status_line(s, 2, "");
      run_name = s.data_file.run_file_name;
      call_run_driver(s, run_name, s.data_file.run_file_name);
    }
    s.gui.refresh();

    if (flags.abort_run != 1) break;
    flags.abort_run = 0;
    // A restart choice repeats the run. A repeated run that failed with an
    // error box of its own is not repeated again: the restart flag would
    // otherwise stay set and repeat it for ever.
    if (s.ui.error_boxes_shown != error_boxes_before) flags.quickview_rerun = 0;
    if (flags.quickview_rerun == 0 || repetition + 1 >= max_run_repetitions) {
      flags.quickview_rerun = 0;
      return 1;
    }
  }

  if (flags.batch_mode == 0) completion_step(s);
  m.view_axes = 1;
  s.status_lines[0] = std::string(status_line_length, ' ');

  const RunResults& r = s.run_results;
  if (r.space_charge_matrix == 1 && r.ray_count >= 0 && r.fields_after_rays == 1 && r.tracing_stopped == 0) {
    repeat_field_output(s, run_name, m.print_graphics);
  }
  set_view_box(s);
  set_projection(s);
  m.segments = 1;
  m.rays = 1;
  m.test_plane = 1;
  m.axes = 0;
  m.time_markers = 1;
  m.solid = 0;
  m.illumination = 1;
  s.plot.map_ready = 0;
  s.windows.cursor = arrow_cursor;
  if (colours_unloaded(s)) LOAD_PALETTE(s);
  plot_options_after_run(s);
  PLOT2D_SUB(s);
  set_menu_states_after_run(s);
  s.plot.rebuild_lists = 1;
  return 1;
}

}  // namespace tyx::frame3d
