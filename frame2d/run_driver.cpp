#include "frame2d/run_driver.hpp"

#include <algorithm>
#include <cstddef>

#include "run2d/field_output_2d.hpp"
#include "run2d/mainpr.hpp"
#include "run2d/run_loop_2d.hpp"

namespace tyx::frame2d {

namespace {

// The rays the view draws: the traced rays with their mirror images; after
// Stop, which ends the pass before the rays are mirrored, the rays the
// tracer stored up to the stopped one.
run2d::MirroredRays2D rays_to_draw(const run2d::RunLoop2D& loop) {
  if (loop.rays.pass.rays_aborted == 0) return loop.mirrored;
  run2d::MirroredRays2D stored;
  stored.ray_count = std::clamp(loop.rays.ray_count, 0, static_cast<int>(loop.rays.ray_plot_end.size()));
  for (int i = 1; i <= stored.ray_count; ++i) {
    stored.ends[static_cast<std::size_t>(i)] = loop.rays.ray_plot_end[static_cast<std::size_t>(i - 1)];
  }
  return stored;
}

// The rays the run traced, with their mirror images, for the Graphics
// window's redraw (and the picture file it writes): the stored points, the
// end index of every ray and the beam section at the first test line; the
// view becomes the field of view of the run's view lines.
void copy_traced_rays(Tyx2dState& s) {
  const Run2DState& r = s.run_records;
  plots2d::RunForPlots2d& plot = s.plots.run;
  plot.ray_points.clear();
  plot.ray_end.clear();
  plot.ray_mirror = {0, 0};
  plot.beam_section_points.clear();
  plot.test_plane_line = {0.0, 0.0, 0.0, 0.0};
  // The time markers of the final-time line and the interpolation count of
  // the step-length line, with which the view draws the rays again.
  plot.time_marker_on = r.rays.trace_rays != 0 ? r.ray_limits.time_markers : 0;
  plot.time_marker_step = r.ray_limits.time_marker_interval;
  plot.display_interpolation = r.rays.interpolation_steps;
  if (r.rays.trace_rays == 0 || !r.run_loop) return;
  const run2d::RunLoop2D& loop = *r.run_loop;
  const run2d::MirroredRays2D m = rays_to_draw(loop);
  if (m.ray_count <= 0) return;
  const int last = std::min(m.ends[static_cast<std::size_t>(m.ray_count)], static_cast<int>(loop.rays.plot_points.size()));
  plot.ray_points.assign(loop.rays.plot_points.begin(), loop.rays.plot_points.begin() + std::max(last, 0));
  for (int i = 1; i <= m.ray_count; ++i) plot.ray_end.push_back(std::min(m.ends[static_cast<std::size_t>(i)], last));
  s.run.ray_count = m.ray_count;
  // The crossings of the first test line and the section line over them,
  // which the view marks.
  const rays2d::BeamSection2D& section = loop.beam_section;
  const std::size_t crossings = std::min(static_cast<std::size_t>(std::max(section.point_count, 0)), section.points.size());
  plot.beam_section_points.assign(section.points.begin(), section.points.begin() + static_cast<std::ptrdiff_t>(crossings));
  plot.test_plane_line = section.line;
  // screen_view: lower r, lower z, upper r, upper z; full_view: lower z,
  // lower r, upper z, upper r.
  const auto& fov = r.output.screen_view;
  s.view.full_view = {fov[1], fov[0], fov[3], fov[2]};
}

// The side of the space-charge cells (mm) that the density plots average
// over at least: with tubes of several sizes the smallest positive size,
// never above the side.
double smallest_space_charge_cell(const run2d::RunLoop2D& loop) {
  double side = loop.mesh.spacing;
  if (loop.flags.space_charge_tubes == 1 && loop.flags.tube_size_option[0] != 0) {
    for (double d : loop.tubes.range_thickness) {
      if (d > 0.0) side = std::min(side, d);
    }
  }
  return side;
}

// The run's switches that the Run command, the completion box, the voltage
// dialog and the plot dialogs read: what a run without rays leaves of them
// is that of a fresh program.
void copy_run_flags(Tyx2dState& s) {
  const Run2DState& r = s.run_records;
  RunValues2D& run = s.run;
  const bool traced = r.rays.trace_rays != 0 && r.run_loop != nullptr;
  run.rays_requested = r.rays.trace_rays;
  run.previous_rays = r.rays.trace_rays != 0 ? r.rays.reuse_rays : 0;
  run.field_output_repeat = r.rays.trace_rays != 0 ? r.fields_after_rays : 0;
  run.space_charge_switch = r.electrodes.charge.space_charge_matrix;
  run.auto_focus_used = traced ? r.focus_run.iteration_switch : 0;
  run.total_energy = traced ? r.particle.energy_potential : 1.0e10;
  run.tracing_stopped = 0;
  run.nonmeridional_flag = 0;
  run.space_charge_used = run.space_charge_tubes = run.pulsed_beam = run.cathode_in_run = 0;
  run.smallest_cell = 1.0;
  if (!traced) return;
  const run2d::RunLoop2D& loop = *r.run_loop;
  run.tracing_stopped = loop.stop_flag;
  // A magnetic field takes every ray out of the meridional plane; a set of
  // non-meridional rays keeps the flag to the end of the run.
  run.nonmeridional_flag = r.magnetic.nonmeridional_flag == 1 || loop.rays.nonmeridional_flag == 1 ? 1 : 0;
  run.space_charge_used = loop.flags.space_charge_on;
  run.space_charge_tubes = loop.flags.space_charge_tubes;
  if (loop.mesh.spacing > 0.0) run.smallest_cell = smallest_space_charge_cell(loop);
  run.pulsed_beam = loop.rays.pass.pulsed_beam;
  run.cathode_in_run = r.cathode_present;
}

// What the Run command, the voltage dialog and the Graphics window read of
// the finished run.
void copy_results(Tyx2dState& s) {
  const Run2DState& r = s.run_records;
  RunValues2D& run = s.run;
  run.ray_count = 0;
  run.segment_total = r.geometry.segment_count;
  run.requested_inaccuracy = r.general.charge_inaccuracy;
  run.ray_printing_level = r.printing_level;
  run.comma_output = r.general.comma_output;
  // Where Stop ended the tracing (the completion box and the plot dialogs).
  const RayPassState* pass = r.rays.trace_rays != 0 && r.run_loop ? &r.run_loop->rays.pass : nullptr;
  run.tracing_stopped = pass != nullptr ? pass->rays_aborted : 0;
  run.stopped_after_ray = run.tracing_stopped != 0 ? pass->stopped_after_ray : 0;
  run.stopped_set_rays = run.tracing_stopped != 0 ? pass->stopped_set_rays : 0;
  run.stopped_in_pass = run.tracing_stopped != 0 ? pass->stopped_in_pass : 0;
  run.stopped_pass_limit = run.tracing_stopped != 0 ? pass->stopped_pass_limit : ray_pass::no_iteration;
  run.ray_output_name = r.file_names.ray_output_name;
  // The picture file that the run's view lines ask for, written at every
  // redraw from now on.
  run.save_picture = r.output.picture_requested;
  run.picture_file = r.output.picture_file_name;
  const int nv = r.geometry.voltage_count;
  run.entered_voltages.assign(static_cast<std::size_t>(nv) + 1, 0.0);
  for (int k = 1; k <= nv; ++k) run.entered_voltages[static_cast<std::size_t>(k)] = r.voltages.entered_voltage(k);
  // The mirror images the view draws, the z = 0 plane first: the rings of
  // a rotational system also lie below the axis; a planar system is
  // mirrored about x = 0 when its voltages are.
  const bool rotational = r.geometry_kind != 'p';
  s.view.view_mirror = {r.geometry.symmetry[1] != 0 ? 1 : 0, rotational || r.geometry.symmetry[0] != 0 ? 1 : 0};
  copy_run_flags(s);
  copy_traced_rays(s);
}

// The end of a run that traces no rays (it ends before the run phase), in
// the information box and appended to the ray output file (which the
// driver has closed).
void report_rays_not_traced(Tyx2dState& s) {
  fio::Units& u = s.session.units;
  u.write(channel::info_box, rays_not_traced_line);
  if (s.run.ray_output_name.empty()) return;
  if (u.open(channel::ray_output, s.run.ray_output_name,
             {.status = fio::OpenStatus::unknown, .position = fio::Position::append}) != fio::IoStat::ok) {
    return;
  }
  u.write(channel::ray_output, rays_not_traced_line);
  u.close(channel::ray_output);
}

}  // namespace

RunDriver2D mainpr_run_driver() {
  return [](Tyx2dState& s, const std::string& run_file, const std::string& data_file) {
    Run2DState& r = s.run_records;
    fio::Units& u = s.session.units;
    s.run.ray_count = 0;
    // The picture file is asked for by the run's view lines, anew each run.
    s.run.save_picture = 0;
    s.run.picture_file.clear();
    // The batch command line's dump, when its file could be opened.
    r.segment_dump =
        s.dump_requested == 1 && s.batch_info.dump_switch == 1 && u.is_open(channel::segment_dump_2d) ? 1 : 0;
    r.builder_holds_data = s.data_file.builder_holds_data ? 1 : 0;
    run2d::MAINPR(s.session, r, run_file, data_file);
    if (r.segment_dump == 1) u.flush(channel::segment_dump_2d);
    copy_results(s);
    if (r.rays.trace_rays == 0) report_rays_not_traced(s);
  };
}

FieldOutput2D run_field_output() {
  return [](Tyx2dState& s, double) {
    Run2DState& r = s.run_records;
    // The after-run form: the section is found again from the top of the
    // file, and the evaluations take the run's space charge through its
    // iteration counter. The inaccuracy compared with is the requested one
    // itself, so the notice of a finer request than the charges' does not
    // appear: a zero charge-evaluation inaccuracy stands for it.
    double compared = 0.0;
    r.repeat_after_run = 1;
    try {
      run2d::OUTPUT_POTSFLDS(s.session, r, compared, r.printing_level);
    } catch (const RunAborted&) {
      r.repeat_after_run = 0;
      throw;
    }
    r.repeat_after_run = 0;
  };
}

}  // namespace tyx::frame2d
