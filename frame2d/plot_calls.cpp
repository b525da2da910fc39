#include "frame2d/plot_calls.hpp"

#include <algorithm>
#include <functional>
#include <map>
#include <span>
#include <optional>
#include <string_view>
#include <thread>

#include "fields2d/accuracy_thresholds.hpp"
#include "frame2d/commands.hpp"
#include "frame2d/run_point_field.hpp"
#include "run2d/field_output_2d.hpp"
#include "run2d/run_loop_2d.hpp"
#include "run2d/time_dependent_charges_2d.hpp"
#include "frame2d/tyx2d_state.hpp"
#include "frame3d/frame_core_records.hpp"
#include "plots3d/colour_scale_place.hpp"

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

// The progress window "Drawing rays" of a redraw: a centred text line and
// a blue bar, opened at the first ray (minimised in a batch run) and closed
// when the rays are drawn, or when the redraw ends.
class RayProgressWindow2D {
 public:
  RayProgressWindow2D(gui::Gui& gui, bool batch, int& shown) : gui_(gui), batch_(batch), shown_(shown) {}
  ~RayProgressWindow2D() { close(); }
  RayProgressWindow2D(const RayProgressWindow2D&) = delete;
  RayProgressWindow2D& operator=(const RayProgressWindow2D&) = delete;

  void show(const std::string& text, double fraction) {
    text_ = text;
    fraction_ = fraction;
    if (control_ == 0) {
      gui::Description d;
      d.caption(ray_progress_caption);
      if (batch_) d.style(gui::Style::minimise);
      d.centre().status_text(text_, 50).new_line().new_line();
      d.progress_bar(fraction_, 20, gui::colour::blue);
      d.keep_open(control_);
      gui_.open(std::move(d));
      ++shown_;
    }
    gui_.update(text_);
    gui_.update(fraction_);
  }
  void close() {
    if (control_ == 0) return;
    control_ = 0;
    gui_.update(control_);
  }

 private:
  gui::Gui& gui_;
  bool batch_;
  int& shown_;
  std::string text_;
  double fraction_ = 0.0;
  int control_ = 0;
};

// The colour scale's painter: the redraw that reaches the scale opens the
// colour-scale window at its first stroke (closing the one it had, whose
// size may no longer fit), beside the Graphics window.
class ColourScaleWindow2D final : public plots2d::Painter {
 public:
  explicit ColourScaleWindow2D(Tyx2dState& s) : s_(s) {}
  void line(int x1, int y1, int x2, int y2, int colour) override { painter().line(x1, y1, x2, y2, colour); }
  void rectangle(int x1, int y1, int x2, int y2, int colour) override { painter().rectangle(x1, y1, x2, y2, colour); }
  void fill_rectangle(int x1, int y1, int x2, int y2, int colour) override {
    painter().fill_rectangle(x1, y1, x2, y2, colour);
  }
  void ellipse(int x, int y, int rx, int ry, int colour, bool fill) override {
    painter().ellipse(x, y, rx, ry, colour, fill);
  }
  void text(std::string_view t, int x, int y, int colour) override { painter().text(t, x, y, colour); }
  void clear() override { painter().clear(); }
  void set_write_mode(gui::WriteMode mode) override { painter().set_write_mode(mode); }
  bool opened() const { return painter_.has_value(); }

 private:
  plots2d::CanvasPainter& painter() {
    if (!painter_) open();
    return *painter_;
  }
  void open() {
    Tyx2dState& s = s_;
    plots3d::close_colour_scale(s.gui, s.view.scale_window_open);
    const plots2d::GraphicsWindow& g = s.plots.window;
    const int w = g.width_px / 2 + colour_scale_beyond_2d.x;
    const int h = g.height_px + colour_scale_beyond_2d.y;
    gui::Description d;
    d.style(gui::Style::no_border | gui::Style::no_maxbox).caption(colour_scale_caption_2d).style(gui::Style::thin_3d);
    if (s.gui.is_open(s.windows.graphics)) {
      // With its frame, taken as the Graphics window's.
      const gui::Point frame_of = s.gui.decoration_size(s.windows.graphics);
      const gui::Point at = plots3d::colour_scale_place(s.gui, s.windows.graphics, s.windows.main_window, g.width_px,
                                                        {w + frame_of.x, h + frame_of.y}, colour_scale_offset_2d);
      d.attach_to(s.windows.main_window).position(at.x, at.y);
    } else {
      d.position(g.width_px + colour_scale_offset_2d.x, 25);
    }
    s.view.scale_window_open = -1;
    d.keep_open(s.view.scale_window_open)
        .graphics_region(plots2d::colour_scale_region, w, h, {.on_event = [&s](const gui::RegionEvent& e) {
                           return plots2d::CONTOUR_SCALE_CALLBACK(s.gui, e, s.plots.window);
                         }});
    s.gui.open(std::move(d));
    canvas_.emplace(w, h);  // a stand-in when the window layer made no region
    painter_.emplace(s.gui.has_region(plots2d::colour_scale_region) ? s.gui.canvas(plots2d::colour_scale_region)
                                                                      : *canvas_);
  }

  Tyx2dState& s_;
  std::optional<gui::Canvas> canvas_;
  std::optional<plots2d::CanvasPainter> painter_;
};

// Runs `call` with the view and zoom contexts over the canvas the picture
// goes to: the Graphics window's, or the off-screen one of the same size.
void with_plots(Tyx2dState& s, const std::function<void(plots2d::ZoomContext&)>& call) {
  struct InProgress {
    int& calls;
    explicit InProgress(int& c) : calls(c) { ++calls; }
    ~InProgress() { --calls; }
  } in_progress(s.plots.calls_in_progress);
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
  RayProgressWindow2D ray_progress(s.gui, s.session.flags.batch_mode != 0, s.view.ray_progress_windows);
  vc.ray_progress = [&ray_progress](const std::string& text, double fraction) { ray_progress.show(text, fraction); };
  vc.ray_progress_end = [&ray_progress] { ray_progress.close(); };
  ColourScaleWindow2D scale(s);
  vc.scale = &scale;
  vc.scale_window_open = s.view.scale_window_open;
  const std::string file = s.data_file.builder_holds_data ? s.builder_file_name : s.data_file_name;
  plots2d::ZoomContext zc{vc, p.mouse, s.session.flags.run_control, s.status_lines, file, {}, {}, {}};
  zc.message_box = [&s](const std::string& text, const std::string& caption) {
    frame3d::show_ok_box(s, caption.c_str(), {text});
  };
  zc.set_graphics_selection = [&s](int on) {
    if (s.gui.has_region(graphics_region_id_2d)) s.gui.set_selection_mode(graphics_region_id_2d, on != 0);
  };
  zc.refresh_status = [&s] {
    s.gui.update(s.status_lines[0]);
    s.gui.update(s.status_lines[1]);
  };
  const int pictures = p.view.pictures;
  call(zc);
  // Every redraw leaves the window in selection mode (the rubber band of
  // a dragged box), as the zoom wants it.
  if (p.view.pictures != pictures) zc.set_graphics_selection(1);
  // A redraw closes the colour-scale window (and a colour map opens it
  // again, painted).
  if (vc.scale_window_open == 0) plots3d::close_colour_scale(s.gui, s.view.scale_window_open);
  if (scale.opened() && s.gui.has_region(plots2d::colour_scale_region)) s.gui.show_region(plots2d::colour_scale_region);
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
  const RunValues2D& run = s.run;
  plots2d::PlotRunValues2d v;
  v.inaccuracy = r.general.potential_inaccuracy;
  v.inaccuracy_factor = r.general.inaccuracy_factor;
  v.smallest_inaccuracy = r.general.smallest_inaccuracy;
  const char letter = r.voltages.time_dependence_letter;
  v.time_dependent = letter == 's' || letter == 't' ? 1 : 0;
  v.voltage_time = run.voltage_time;
  v.pulsed_beam = run.pulsed_beam;
  v.pulse_time = run.pulse_time;
  v.tube_time = run.tube_time;
  v.space_charge_used = run.space_charge_used;
  v.space_charge_tubes = run.space_charge_tubes;
  v.smallest_cell = run.smallest_cell;
  v.averaging_radius = r.run_loop ? r.run_loop->tubes.density_averaging_radius : 0.0;
  v.cathode_in_run = run.cathode_in_run;
  v.tracing_stopped = run.tracing_stopped;
  v.import_active = r.electrodes.import.import_potentials;
  v.nonmeridional_flag = run.nonmeridional_flag;
  v.output_headers = r.general.output_headers;
  v.comma_output = r.general.comma_output;
  // The plots' own copy of the charges, the virtual cathode segments after
  // the ordinary ones: the run's stay as solved. The listing takes segment
  // k's charge at k - 1; the run keeps it at k.
  v.segment_charges.assign(r.segment_charges.begin() + 1, r.segment_charges.end());
  v.ray_output_file = r.file_names.ray_output_name;
  return v;
}

// What the dialogs changed that outlives them: the times and the averaging
// radius of the density plots.
void keep_dialog_values(Tyx2dState& s, const plots2d::PlotRunValues2d& v) {
  s.run.voltage_time = v.voltage_time;
  s.run.pulse_time = v.pulse_time;
  s.run.tube_time = v.tube_time;
  if (s.run_records.run_loop) s.run_records.run_loop->tubes.density_averaging_radius = v.averaging_radius;
}

// The charges of time-dependent voltages at the dialog's time, into the
// plots' copy. The applied voltages become those of the voltage dialog
// (a run with time-dependent voltages has no zero-total-charge offset), so
// that the potentials' near-electrode correction, which takes them at the
// same time, agrees with the charges.
bool plots_charges_at_time(Tyx2dState& s, plots2d::PlotRunValues2d& v, RunPointField2d& field, double time,
                           bool grid_listing) {
  Run2DState& r = s.run_records;
  AppliedVoltages& a = r.voltages;
  const int nv = std::min(a.voltage_count, static_cast<int>(s.run.entered_voltages.size()) - 1);
  for (int k = 1; k <= nv; ++k) a.voltage(k) = s.run.entered_voltages[static_cast<std::size_t>(k)];
  field.set_time(time);
  const std::size_t n = std::min(static_cast<std::size_t>(std::max(r.geometry.segment_count, 0)), v.segment_charges.size());
  run2d::charges_at_time(s.session, r, time, std::span<double>(v.segment_charges).first(n),
                         grid_listing ? "Stopped due to an error in User-supplied" : run2d::user_voltages_failure);
  return true;
}

// The values at one point of coords.dat: potentials (3), fields (7) or
// magnetic fields (15), written by the run's POTFLD in its user-point form,
// over the plots' field.
class PlotPointValues2D : public FieldPointValues {
 public:
  explicit PlotPointValues2D(const plots2d::PointField2d& field) : field_(field) {}
  double potential(const Vec3& p) override { return field_.potential(p.x, p.z); }
  Vec3 electric_field(const Vec3& p) override {
    const std::array<double, 2> e = field_.electric_field(p.x, p.z);
    return {e[0], 0.0, e[1]};
  }
  Vec3 magnetic_field(const Vec3& p) override {
    const std::array<double, 2> b = field_.magnetic_field(p.x, p.z);
    return {b[0], 0.0, b[1]};
  }

 private:
  const plots2d::PointField2d& field_;
};

void plots_potfld(Tyx2dState& s, const plots2d::PointField2d& field, double r, double z, int code) {
  run2d::LineRequest2d request;
  request.N = 1;
  request.A = request.B = {r, 0.0, z};
  request.potential = code == 3 ? 'y' : 'n';
  request.field = code == 7 ? 'y' : 'n';
  request.magnetic = code == 15 ? 'y' : 'n';
  request.request = 'u';
  request.printing_level = 1;
  request.headings = 1;
  PlotPointValues2D values(field);
  run2d::POTFLD(s.session, s.run_records, values, request);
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
  RunPointField2d field(s.session, s.run_records, s.plots.dialogs.near_field_accuracy, values.segment_charges,
                        values.averaging_radius, values.tube_time);
  values.charges_at_time = [&s, &values, &field](double time, bool grid_listing) {
    return plots_charges_at_time(s, values, field, time, grid_listing);
  };
  values.potfld = [&s, &field](double pr, double pz, int code) { plots_potfld(s, field, pr, pz, code); };
  int result = 1;
  with_plots(s, [&](plots2d::ZoomContext& zc) {
    plots2d::PlotsContext2d pc{s.gui, zc, s.plots.dialogs, values, field};
    pc.threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    pc.meridional_flag = &s.run.meridional_flag;
    pc.palette = &s.plots.palette;
    pc.zoom_enabled = &s.menu_states.zoom_enabled;
    result = call(pc);
  });
  keep_dialog_values(s, values);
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
  // Not inside a call of the plots (events come in while a dialog is up or
  // a map is evaluated): that call's view would be overwritten.
  if (p.calls_in_progress > 0) return 1;
  plots2d::MouseInput in;
  if (event.kind == gui::RegionEvent::Kind::resize) {
    in.resizing = 1;
    in.area_width = event.width;
    in.area_height = event.height;
  }
  in.x = event.x;
  in.y = event.y;
  in.buttons = event.buttons;
  // The rubber band of the window layer's selection mode: from the press
  // of the left button to the cursor.
  if (const std::optional<gui::Selection> band = s.gui.selected_area(graphics_region_id_2d)) {
    in.selected_area = {band->x1, band->y1, band->x2, band->y2};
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
