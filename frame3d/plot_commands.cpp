/*
 * Connects the program's state to the plotting code in plots3d and view3d. bind_plots_to_run gives
 * the plots pointers to the run's live records, while plot_options_after_run copies the options
 * that belong to a finished run. Most other functions pass the matching part of the state on to
 * the routine of the same name, and the projection items select a view and start a run.
 */
#include "frame3d/plot_commands.hpp"

#include "frame3d/run_command.hpp"
#include "frame3d/tyx3d_state.hpp"
#include "plots3d/drawing_primitives.hpp"
#include "plots3d/final_view.hpp"
#include "plots3d/view_menus.hpp"
#include "view3d/opengl_view.hpp"
#include "view3d/palette_dialog.hpp"
#include "view3d/palette_file.hpp"
#include "view3d/view_controls.hpp"

namespace tyx::frame3d {

void bind_plots_to_run(Tyx3dState& s) {
  plots3d::RunForPlots& p = s.plot.run;
  Run3DState& r = s.run;
  // These are addresses inside s, so later changes to the run show up in the plots without another
  // call. If s were copied or moved, the pointers would still refer to the old object, and the
  // binding would have to be made again.
  p.segments = &r.segments;
  p.segment_count = &r.values.number_of_segments;
  p.symmetry = &r.values.reflection_symmetry;
  p.colouring_mode = &r.builder_settings.word[builder3d::colouring_mode_word];
  p.voltage_count = &r.voltages.voltage_count;
  p.neumann_present = &r.switches.neumann_present;
  p.rays = &r.ray_start_data;
  p.test_plane = &r.test_plane_crossings;
  p.previous_test_plane = &r.previous_test_plane;
}

void plot_options_after_run(Tyx3dState& s) {
  plots3d::RunForPlots& p = s.plot.run;
  const Run3DState& r = s.run;
  // Unlike the pointers set by bind_plots_to_run, these are copies: they keep the values of the
  // finished run until this function is called again, even if the run's settings change meanwhile.
  p.previously_calculated_rays = r.switches.reuse_previous_rays;
  p.ray_reflection = r.ray_limits.ray_reflection;
  p.magnetic_letter = r.magnetic_scale.magnetic_field_present;
  // The interpolation points per step and the time markers of the
  // ray-tracing option lines; the compounding letter of the magnetic
  // section's ray-reflection line.
  p.interpolation_points = r.ray_limits.interpolation_points;
  p.time_marker_switch = r.ray_limits.time_marker_on;
  p.time_marker_interval = r.ray_limits.time_marker_interval;
  p.ray_symmetry_letter = r.magnetic_scale.ray_compounding;
  p.save_picture = s.run_results.save_picture;
  p.picture_file = s.run_results.picture_file;
  // The picture never takes the place of a file of the run: the side files
  // hold the solution and the rays that a later run reuses.
  p.run_files = {s.data_file.data_file_name,       s.data_file.run_file_name,
                 r.file_names.processed_name,      r.file_names.ray_output_name,
                 r.file_names.binary_name,         r.file_names.ray_coordinates_name,
                 r.file_names.inverse_matrix_name};
}

std::string shown_file_name(const Tyx3dState& s) {
  return s.data_file.builder_holds_data ? s.data_file.data_file_name : s.data_file.run_file_name;
}

void redraw_3d_view(Tyx3dState& s, plots3d::Redraw3D kind) { view3d::redraw_3d(s.view3d_context, kind); }

void RESET_VIEW(Tyx3dState& s) { view3d::RESET_VIEW(s.view3d_context); }

void CLEAR(Tyx3dState& s) {
  // Without the region there is no context to make current. The order below matters too, because
  // OpenGL calls act on whichever context is current.
  if (!s.gui.has_gl_region(opengl_region_id)) return;
  s.gui.gl_make_current(opengl_region_id);
  view3d::CLEAR(s.view3d_context);
}

void OPENGLSETUP(Tyx3dState& s) {
  view3d::mymod::OPENGLSETUP(s.view3d.gl);
  // Marks the display lists as out of date, so that they are built afresh for the newly set up
  // context.
  s.plot.rebuild_lists = 1;
  s.view3d.perspective.flag = 1;
  s.view3d.perspective.angle = 54.0;
}

int CUT_CALLBACK(Tyx3dState& s, int k) { return view3d::CUT_CALLBACK(s.view3d_context, k); }
int TWO_D(Tyx3dState& s) { return view3d::TWO_D(s.view3d_context); }
int THREE_D(Tyx3dState& s) { return view3d::THREE_D(s.view3d_context); }
int SET_PALETTE(Tyx3dState& s) { return view3d::SET_PALETTE(s.view3d_context); }
void close_tool_window(Tyx3dState& s) { view3d::close_panel(s.view3d_context); }

void DISABLE_CONTOURS(Tyx3dState& s) { plots3d::DISABLE_CONTOURS(s.plot); }
void DISABLE_DW_CALLBACK(Tyx3dState& s) { plots3d::DISABLE_DW_CALLBACK(s.plot.graphics); }
void ENABLE_DW_CALLBACK(Tyx3dState& s) { plots3d::ENABLE_DW_CALLBACK(s.plot.graphics); }
void LOAD_PALETTE(Tyx3dState& s) { view3d::LOAD_PALETTE(s.session, s.run.palette, s.run.ray_colours); }

void LIMITS(Tyx3dState& s, std::array<double, 6>& box) {
  // Only the first four symmetry entries are passed on. The six limits are written straight into
  // the caller's array, as minimum and maximum pairs for x, y and z.
  const SymmetryArray& symmetry = s.run.values.reflection_symmetry;
  plots3d::LIMITS(s.run.values.number_of_segments, s.run.segments, {symmetry[0], symmetry[1], symmetry[2], symmetry[3]},
                  box[0], box[1], box[2], box[3], box[4], box[5]);
}

void PLOT2D_SUB(Tyx3dState& s) { plots3d::PLOT2D_SUB(s.plots); }

namespace {

int choose_projection(Tyx3dState& s, int k) {
  // Clearing all four flags first leaves exactly one set: k = 2 gives {0, 0, 1, 0}. The index is
  // not checked, so k must lie between 0 and 3.
  s.view.view_projection = {0, 0, 0, 0};
  s.view.view_projection[static_cast<std::size_t>(k)] = 1;
  s.menu.run = 1;
  s.menu.three_d = 0;
  // The flags must be set before this call, since RUN receives the choice only through s; its
  // result becomes the menu item's.
  return RUN(s);
}

}  // namespace

int ZYVIEW_CALLBACK(Tyx3dState& s) { return choose_projection(s, projection::zy); }
int XYVIEW_CALLBACK(Tyx3dState& s) { return choose_projection(s, projection::xy); }
int ZXVIEW_CALLBACK(Tyx3dState& s) { return choose_projection(s, projection::zx); }
int ALL3VIEW_CALLBACK(Tyx3dState& s) { return choose_projection(s, projection::all_three); }

}  // namespace tyx::frame3d
