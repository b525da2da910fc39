#include "frame2d/plot_calls.hpp"

#include <algorithm>
#include <functional>
#include <map>
#include <thread>

#include "fields2d/accuracy_thresholds.hpp"
#include "frame2d/commands.hpp"
#include "frame2d/run_point_field.hpp"
#include "frame2d/tyx2d_state.hpp"
#include "frame3d/frame_core_records.hpp"

namespace tyx::frame2d {

namespace {

constexpr int wait_cursor = 2;

// The frame's view and View toggles into the plots' view, and the run's
// results the view draws.
void view_to_plots(Tyx2dState& s) {
  const View2D& v = s.view;
  const MenuStates2D& m = s.menu_states;
  plots2d::RzView& p = s.plots.view;
  p.view_min = {v.view_min.z, v.view_min.r};
  p.view_max = {v.view_max.z, v.view_max.r};
  p.base_view_min = {v.base_view_min.z, v.base_view_min.r};
  p.base_view_max = {v.base_view_max.z, v.base_view_max.r};
  p.full_view = v.full_view;
  p.keep_aspect = v.keep_aspect;
  p.fixed_view = v.fixed_view;
  p.show_rays = m.show_rays;
  p.show_segments = m.show_segments;
  p.show_test_plane = m.show_test_plane;
  p.show_gaps = m.show_gaps;
  p.plot_rcosphi = m.plot_rcosphi;
  p.show_time_markers = m.show_time_markers;
  p.screen_height = s.gui.screen_size().height;
  s.plots.map.contour_grid_stale = v.contour_grid_stale;
  s.plots.mouse.mouse_disabled = v.mouse_disabled;

  plots2d::RunForPlots2d& r = s.plots.run;
  const Run2DState& records = s.run_records;
  r.segments = &records.electrodes.segments;
  r.segment_total = s.run.segment_total;
  r.view_mirror = v.view_mirror;
  r.ray_count = s.run.ray_count;
  r.previous_rays = s.run.previous_rays;
  r.save_picture = s.run.save_picture;
  r.picture_file = s.run.picture_file;
  // The picture never takes the place of a file of the run: the side files
  // hold the solution and the rays that a later run reuses.
  r.protected_files = {s.data_file_name,
                       s.builder_file_name,
                       records.file_names.processed_name,
                       records.file_names.ray_output_name,
                       records.file_names.binary_name,
                       records.file_names.ray_coordinates_name,
                       records.file_names.inverse_matrix_name,
                       scratch_file};
  r.data_file_name = s.data_file_name;
  r.geometry_kind = records.geometry_kind;
}

void view_from_plots(Tyx2dState& s) {
  View2D& v = s.view;
  const plots2d::RzView& p = s.plots.view;
  v.view_min = {p.view_min[1], p.view_min[0]};
  v.view_max = {p.view_max[1], p.view_max[0]};
  v.base_view_min = {p.base_view_min[1], p.base_view_min[0]};
  v.base_view_max = {p.base_view_max[1], p.base_view_max[0]};
  v.full_view = p.full_view;
  v.keep_aspect = p.keep_aspect;
  v.fixed_view = p.fixed_view;
  v.contour_grid_stale = s.plots.map.contour_grid_stale;
  v.plot_kind = s.plots.map.plot_kind;
}

// Runs `call` with the view and zoom contexts over the canvas the picture
// goes to: the Graphics window's, or the off-screen one of the same size.
void with_plots(Tyx2dState& s, const std::function<void(plots2d::ZoomContext&)>& call) {
  view_to_plots(s);
  const bool shown = s.gui.has_region(graphics_region_id_2d);
  gui::Canvas& canvas = shown ? s.gui.canvas(graphics_region_id_2d) : s.plots.offscreen;
  plots2d::GraphicsWindow& g = s.plots.window;
  if (canvas.width() > 0 && canvas.height() > 0) {
    g.width_px = canvas.width();
    g.height_px = canvas.height();
  }
  plots2d::CanvasPainter painter(canvas);
  plots2d::RzDrawing drawing(g, painter);
  FramePlots2D& p = s.plots;
  plots2d::RzViewContext vc{s.session, drawing, p.view, p.map, p.run, p.colours, p.redraw};
  vc.picture = [&canvas] { return canvas.image(); };
  vc.status_line_1 = [&s](const std::string& text) { frame3d::set_status_line(s, 1, text); };
  vc.warning = [&s](const std::string& text) { frame3d::show_ok_box(s, "Warning", {text}); };
  vc.scale_window_open = s.view.scale_window_open;
  const std::string file = s.data_file.builder_holds_data ? s.builder_file_name : s.data_file_name;
  plots2d::ZoomContext zc{vc, p.mouse, s.session.flags.run_control, s.status_lines, file, {}, {}, {}};
  zc.message_box = [&s](const std::string& text, const std::string& caption) {
    frame3d::show_ok_box(s, caption.c_str(), {text});
  };
  zc.refresh_status = [&s] {
    s.gui.update(s.status_lines[0]);
    s.gui.update(s.status_lines[1]);
  };
  call(zc);
  s.view.scale_window_open = vc.scale_window_open;
  view_from_plots(s);
  if (shown) s.gui.show_region(graphics_region_id_2d);
}

// A call that draws the picture (with the wait cursor), counted.
void draw_with(Tyx2dState& s, const std::function<void(plots2d::ZoomContext&)>& call) {
  CURSORWAIT(s);
  with_plots(s, call);
  ++s.view.redraws;
  CURSORNORMAL(s);
}

// The run's values the dialogs show or change.
plots2d::PlotRunValues2d dialog_values(Tyx2dState& s) {
  Run2DState& r = s.run_records;
  plots2d::PlotRunValues2d v;
  v.inaccuracy = r.general.potential_inaccuracy;
  v.inaccuracy_factor = r.general.inaccuracy_factor;
  v.smallest_inaccuracy = r.general.smallest_inaccuracy;
  const char letter = r.voltages.time_dependence_letter;
  v.time_dependent = letter == 's' || letter == 't' ? 1 : 0;
  v.tracing_stopped = s.run.tracing_stopped;
  v.import_active = r.electrodes.import.import_potentials;
  v.nonmeridional_flag = s.run.nonmeridional_flag;
  v.output_headers = r.general.output_headers;
  v.comma_output = r.general.comma_output;
  // The listing takes segment k's charge at k - 1; the run keeps it at k.
  const std::ptrdiff_t n = std::clamp<std::ptrdiff_t>(r.geometry.segment_count, 0,
                                                      static_cast<std::ptrdiff_t>(r.segment_charges.size()) - 1);
  v.segment_charges.assign(r.segment_charges.begin() + 1, r.segment_charges.begin() + 1 + n);
  v.ray_output_file = r.file_names.ray_output_name;
  return v;
}

// Runs a call of the plot dialogs over the run's field.
int with_dialogs(Tyx2dState& s, const std::function<int(plots2d::PlotsContext2d&)>& call) {
  plots2d::PlotRunValues2d values = dialog_values(s);
  // A changed inaccuracy R is the potentials' and fields' from now on.
  Run2DState& r = s.run_records;
  values.eval_thresholds = [&r, &values] {
    r.general.potential_inaccuracy = values.inaccuracy;
    fields2d::EVAL_THRESHOLDS(r.general, r.thresholds);
  };
  const RunPointField2d field(s.session, s.run_records, s.plots.dialogs.near_field_accuracy);
  int result = 1;
  with_plots(s, [&](plots2d::ZoomContext& zc) {
    plots2d::PlotsContext2d pc{s.gui, zc, s.plots.dialogs, values, field};
    pc.threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    pc.meridional_flag = &s.run.meridional_flag;
    pc.palette = &s.plots.palette;
    pc.zoom_enabled = &s.menu_states.zoom_enabled;
    result = call(pc);
  });
  return result;
}

}  // namespace

int PLOT_MENU_ITEM(Tyx2dState& s, const std::string& name) {
  using Call = int (*)(plots2d::PlotsContext2d&);
  static const std::map<std::string, Call> calls{
      {"POTCOL_CALL", plots2d::POTCOL_CALL},         {"POTCONT_CALL", plots2d::POTCONT_CALL},
      {"POTGRID_CALL", plots2d::POTGRID_CALL},       {"POTSEGS_CALL", plots2d::POTSEGS_CALL},
      {"ELECTCOL_CALL", plots2d::ELECTCOL_CALL},     {"ELECCONT_CALL", plots2d::ELECCONT_CALL},
      {"ELECVECT_CALL", plots2d::ELECVECT_CALL},     {"ELECGRID_CALL", plots2d::ELECGRID_CALL},
      {"MAGCOL_CALL", plots2d::MAGCOL_CALL},         {"MAGCONT_CALL", plots2d::MAGCONT_CALL},
      {"MAGVECT_CALL", plots2d::MAGVECT_CALL},       {"MAGGRID_CALL", plots2d::MAGGRID_CALL},
      {"SPCHRGCOL_CALL", plots2d::SPCHRGCOL_CALL},   {"SPCHRGCONT_CALL", plots2d::SPCHRGCONT_CALL},
      {"SPCHRGGRID_CALL", plots2d::SPCHRGGRID_CALL}, {"BEAM_RADIUS_CALLBACK", plots2d::BEAM_RADIUS_CALLBACK},
      {"SET_PALETTE", plots2d::SET_PALETTE}};
  if (name == "ZOOMA_CALLBACK") return ZOOMA_CALLBACK(s);
  if (name == "ZOOMN_CALLBACK") return ZOOMN_CALLBACK(s);
  const auto found = calls.find(name);
  if (found == calls.end()) return 1;
  return with_dialogs(s, found->second);
}

int PRINT_CALLBACK(Tyx2dState& s) { return with_dialogs(s, plots2d::PRINT_CALLBACK); }

void LOAD_PALETTE(Tyx2dState& s) { plots2d::LOAD_PALETTE(s.session, s.plots.palette, s.plots.colours); }

void PLOT2D_SUB(Tyx2dState& s) {
  draw_with(s, [](plots2d::ZoomContext& zc) { plots2d::PLOT2D_SUB(zc.view, 0); });
}

int DW_CALLBACK(Tyx2dState& s, const gui::RegionEvent& event) {
  FramePlots2D& p = s.plots;
  plots2d::MouseInput in;
  if (event.kind == gui::RegionEvent::Kind::resize) {
    in.resizing = 1;
    in.area_width = event.width;
    in.area_height = event.height;
  }
  in.x = event.x;
  in.y = event.y;
  in.buttons = event.buttons;
  // The rubber band runs from the press of the left button to the cursor.
  if (event.buttons == 1 && p.dragging == 0) {
    p.dragging = 1;
    p.drag_start = {event.x, event.y};
  }
  if (event.kind == gui::RegionEvent::Kind::mouse) {
    in.selected_area = {p.drag_start[0], p.drag_start[1], event.x, event.y};
    if (event.buttons != 1) p.dragging = 0;
  }
  int result = 1;
  with_plots(s, [&](plots2d::ZoomContext& zc) { result = plots2d::DW_CALLBACK(zc, in); });
  return result;
}

int ZOOMA_CALLBACK(Tyx2dState& s) {
  int result = 1;
  with_plots(s, [&](plots2d::ZoomContext& zc) { result = plots2d::ZOOMA_CALLBACK(zc); });
  return result;
}

int ZOOMN_CALLBACK(Tyx2dState& s) {
  int result = 1;
  with_plots(s, [&](plots2d::ZoomContext& zc) { result = plots2d::ZOOMN_CALLBACK(zc); });
  return result;
}

int NONZOOM_CALLBACK(Tyx2dState& s) {
  int result = 1;
  draw_with(s, [&](plots2d::ZoomContext& zc) { result = plots2d::NONZOOM_CALLBACK(zc); });
  return result;
}

void LIMITS(Tyx2dState& s, int segment_count, const std::array<int, 2>& mirror, double& r_min, double& r_max,
            double& z_min, double& z_max) {
  plots2d::LIMITS(s.run_records.electrodes.segments, segment_count, mirror, r_min, r_max, z_min, z_max);
}

void DISABLE_DW_CALLBACK(Tyx2dState& s) {
  s.view.mouse_disabled = 1;
  plots2d::DISABLE_DW_CALLBACK(s.plots.mouse);
}

void ENABLE_DW_CALLBACK(Tyx2dState& s) {
  s.view.mouse_disabled = 0;
  plots2d::ENABLE_DW_CALLBACK(s.plots.mouse);
}

void CURSORWAIT(Tyx2dState& s) {
  s.windows.cursor = wait_cursor;
  s.gui.update(s.windows.cursor);
}

void CURSORNORMAL(Tyx2dState& s) {
  s.windows.cursor = frame3d::arrow_cursor;
  s.gui.update(s.windows.cursor);
}

}  // namespace tyx::frame2d
