/*
 * Runs the dialogs behind the plot menus: field maps, grid listings, the beam radius, the layer
 * switches and printing. A menu item passes a code for quantity and form; contours_item sends map
 * codes to GET_CONTOUR_PARAMS and the others to GET_GRID_PARAMS, and either may set its code to 0
 * when the user cancels. Entries live in the shared run values and dialog state, so the next
 * dialog starts from them. Inaccuracy and times are settled before a field is evaluated, and
 * abort_run decides whether contours_item goes on to change the plot kind.
 */
#include "frame2d/plots/plot_dialogs2d.hpp"

#include <algorithm>
#include <cmath>

#include "common/fortran_format.hpp"
#include "common/message_lines.hpp"
#include "platform/print_job.hpp"

namespace tyx::plots2d {

namespace {

constexpr int dialog_ray_unit = 7;
constexpr int coords_unit = 30;
constexpr double cm_per_inch = 2.54;
// In pixels of the printed page, taken off its shorter side.
constexpr int print_margin = 100;
const gui::Rgb red{255, 0, 0};
const gui::Rgb blue{0, 0, 255};

// Channel 7 on the ray output file for appending while a dialog is open.
struct RayOutputAppend {
  // Each dialog makes this a local object, so the channel is closed on early returns and
  // exceptions too. With no file name nothing is opened, and the destructor still issues the
  // close.
  RayOutputAppend(Session& s, const std::string& name) : session(s) {
    if (!name.empty()) s.units.open(dialog_ray_unit, name, {fio::OpenStatus::unknown, fio::Position::append});
  }
  ~RayOutputAppend() { session.units.close(dialog_ray_unit); }
  Session& session;
};

Session& session_of(PlotsContext2d& ctx) { return ctx.zoom.view.session; }

// The menu items below fix the codes: 1 to 3 potentials, 4 to 7 electric fields, 8 to 10
// space-charge densities, 11 the segment listing and 12 to 15 magnetic fields.
bool electric_or_potential(int code) { return code >= 1 && code <= 7; }
bool density_code(int code) { return code == 8 || code == 9 || code == 10; }

// Asks for one time at most. With both flags set the voltage time wins, and take_times follows the
// same precedence.
void time_line(gui::Description& d, PlotRunValues2d& v) {
  if (v.time_dependent != 0) {
    d.text("Time in ms (for time-dependent voltages or pulsed beam):").real_field(v.voltage_time, {.width = 12, .label = "Time"}).new_line();
  } else if (v.pulsed_beam != 0) {
    d.text("Time (needed for the pulsed beam option): ").real_field(v.pulse_time, {.width = 12, .label = "Time"}).new_line();
  }
}

void aborted_run_note(gui::Description& d, const PlotRunValues2d& v) {
  if (v.space_charge_used != 0 && v.tracing_stopped != 0) {
    d.new_line().text("Note that this run has been aborted", blue).new_line();
    d.text("and so the space-charges have not been reset.").new_line();
  }
}

void inaccuracy_lines(gui::Description& d, double& percent) {
  d.new_line().text("Inaccuracy, percent (for direct method): ").real_field(percent, {.width = 12, .min = 1.0e-5, .max = 1.0, .label = "Inaccuracy"});
  d.new_line().text("(excluding contribution due to limited number of segments)       ").new_line();
}

// The averaging radius of tubes (mm) is taken as typed up to 1000 times the
// tubes' smallest thickness: a radius below the thickness is not raised to
// it (the window layer would set it to the limit without a word, and the
// densities of that other radius would be listed), but reaches the density
// routine, whose error box names the thickness.
void radius_lines(gui::Description& d, PlotRunValues2d& v) {
  if (v.space_charge_tubes != 0) {
    d.new_line().text("Average over radius: ")
        .real_field(v.averaging_radius, {.width = 12, .max = 1000.0 * v.smallest_cell, .label = "Average over radius"})
        .new_line();
  } else {
    d.text("(You are using cubic space-charge cells of side   " + fio::write("(1P,E12.4)", v.smallest_cell) + " mm.)").new_line();
  }
}

// The warning needs all three conditions: space charge in the run, non-meridional rays, and rays
// plotted as r*cos(phi).
void nonmeridional_warning(gui::Description& d, const PlotRunValues2d& v, int rcosphi_rays) {
  if (v.space_charge_used == 0 || v.nonmeridional_flag == 0 || rcosphi_rays == 0) return;
  d.new_line().text("Space-charge is being used in combination with non-meridional rays.", red).new_line();
  for (const char* line : {"Therefore the option to plot r*cos(phi) and z instead of the usual r and z",
                           "should be switched off, because in axial symmetry the charge carried by a ray",
                           "depends on r not on r*cos(phi)."})
    d.text(line).new_line();
  d.text("Please use /databuilder/setting up rays/sources of rays/edit/", red).new_line();
  d.text("to switch the option off, and then run again.").new_line();
}

// Callers take a run_modal result of 1 as OK and any other as a refusal.
void ok_cancel(gui::Description& d) {
  d.centre().button("&OK", {}, {.width = 9, .is_default = true}).button("C&ancel", {}, {.width = 9});
}

// R from the entered percentage, then the thresholds.
void take_inaccuracy(PlotRunValues2d& v, double percent) {
  // The floor acts before the factor. With a smallest inaccuracy of 0.001 and a factor of 2, an
  // entry of 0.5 percent gives 0.005 * 2 = 0.01, while 0.01 percent is raised to 0.001 and gives
  // 0.002. The dialogs divide by the factor again, so the second case is shown as 0.1 percent at
  // the next opening.
  v.inaccuracy = std::max(percent / 100.0, v.smallest_inaccuracy) * v.inaccuracy_factor;
  // Must follow the line above, as the thresholds belong to the new inaccuracy.
  if (v.eval_thresholds) v.eval_thresholds();
}

// Spreads the entered time to the other time values, so that the tubes and the pulse refer to the
// same instant as the voltages. With neither flag set the times stay as they were.
void take_times(PlotRunValues2d& v) {
  if (v.time_dependent != 0) {
    v.pulse_time = v.tube_time = v.voltage_time;
  } else if (v.pulsed_beam != 0) {
    v.tube_time = v.pulse_time;
  }
}

// The segment charges for the entered time of time-dependent voltages;
// false when the user routine failed (its box has been shown and abort_run
// stays set, so the Contours item leaves the picture as it was).
bool charges_ready(PlotRunValues2d& v, bool grid_listing) {
  // With constant voltages, or without the hook, the present charges serve as they are.
  if (v.time_dependent == 0 || !v.charges_at_time) return true;
  try {
    return v.charges_at_time(v.voltage_time, grid_listing);
  } catch (const RunAborted&) {
    return false;
  }
}

void one_box(PlotsContext2d& ctx, const std::string& caption, const std::string& text) {
  gui::Description d;
  d.caption(caption).escape_closes();
  d.centre().text(text).new_line().new_line();
  d.centre().button("&OK", {}, {.width = 9, .is_default = true});
  ctx.gui.run_modal(std::move(d));
}

}  // namespace

// Asks for the map's settings, narrows the view to the chosen limits, then evaluates the grid or
// reuses the last one, and lastly asks for contour levels or a vector limit. `code` is both input
// and result: 0 on return means that there is no map to draw.
void GET_CONTOUR_PARAMS(PlotsContext2d& ctx, int& code) {
  PlotRunValues2d& v = ctx.values;
  PlotDialogs2d& s = ctx.dialogs;
  RzViewContext& vc = ctx.zoom.view;
  FieldMap& map = vc.map;
  RzView& view = vc.view;
  Session& session = session_of(ctx);
  if (v.pulsed_beam != 0) v.tube_time = v.pulse_time;
  // A zoom armed earlier is dropped before the view limits are edited here.
  ctx.zoom.mouse.zoom_armed = 0;
  RayOutputAppend ray_output(session, v.ray_output_file);
  // Both choices start afresh at each opening, so the faster method has to be ticked every time.
  s.near_field_accuracy = 1;
  s.fast_fields = 0;
  map.contour_cancel = 0;
  // The inverse of take_inaccuracy, so an unchanged entry leads back to the same inaccuracy.
  double percent = v.inaccuracy / v.inaccuracy_factor * 100.0;
  // Copies, because the view itself is overwritten after the dialog. Index 0 is z and index 1 is
  // r, and these bounds also limit the fields, so the dialog can narrow the view but not widen it.
  const std::array<double, 2> lo = view.view_min, hi = view.view_max;
  std::array<double, 4> limits{lo[0], hi[0], lo[1], hi[1]};

  gui::Description d;
  d.caption("Contouring parameters");
  d.text("Option for contours or field directions", blue).new_line();
  d.text("(If you have just edited voltages then \"save\" file first.)").new_line().new_line();
  d.text("Number of grid points").tab().int_field(map.grid_points, {.width = 6, .min = 5, .max = 500, .step = 5}).new_line();
  d.text("(In horizonal and vertical directions.)").new_line();
  time_line(d, v);
  aborted_run_note(d, v);
  if (code == 1 || code == 2) {
    d.text("If accurate contours are required on and very near an electrode then", red).new_line();
    d.text("  (1) the number of grid points should be large,", blue).new_line();
    d.text("  (2) some of them should lie on the electrode,", red).new_line();
    d.text("  (3) the number of segments in the electrode should be large,", blue).new_line();
    d.text("  (4) the requested inaccuracy of the calculation should be small,", red).new_line();
    d.text("  (5) and perhaps the zoom option should be used.", blue).new_line().new_line();
  }
  if (code == 8 || code == 9) {
    d.text("For information, search for \"space charge density\" in Help", red).new_line();
    d.text("The density is given in Coulomb per metre cubed").new_line();
    if (v.cathode_in_run != 0) d.text("The calculation does not include the space charge in the cathode region.").new_line();
  }
  if (electric_or_potential(code)) inaccuracy_lines(d, percent);
  if (code == 8 || code == 9) radius_lines(d, v);
  if (electric_or_potential(code)) d.check_box("Faster computation but less accurate near electrodes", s.fast_fields);
  d.new_line().text("Advanced option to limit field of view of contours:");
  d.new_line().text("Horizontally from ").real_field(limits[0], {.width = 12, .min = lo[0], .max = hi[0], .label = "z from"});
  d.text(" to ").real_field(limits[1], {.width = 12, .min = lo[0], .max = hi[0], .label = "z to"});
  d.new_line().text("Vertically   from ").real_field(limits[2], {.width = 12, .min = lo[1], .max = hi[1], .label = "r from"});
  d.text(" to ").real_field(limits[3], {.width = 12, .min = lo[1], .max = hi[1], .label = "r to"}).new_line();
  nonmeridional_warning(d, v, vc.rcosphi_rays);
  ok_cancel(d);
  if (ctx.gui.run_modal(std::move(d)) != 1) {
    code = 0;
    return;
  }
  // The grid size is held within 5 and max_grid_points whatever the field let through.
  map.grid_points = std::clamp(map.grid_points, 5, max_grid_points);
  if (electric_or_potential(code)) take_inaccuracy(v, percent);
  take_times(v);
  // A hundred-thousandth of the larger span: a view of 200 by 50 gives 0.002, so a limit moved by
  // 0.001 does not count as a limited view. The same tolerance is used to compare cache keys.
  const double tol = 1.0e-5 * std::max(hi[0] - lo[0], hi[1] - lo[1]);
  const std::array<double, 4> before{lo[0], hi[0], lo[1], hi[1]};
  map.limited_view = 0;
  for (std::size_t k = 0; k < 4; ++k) map.limited_view |= std::fabs(limits[k] - before[k]) > tol ? 1 : 0;
  // Limits entered in reverse are put in order, so the minimum never exceeds the maximum.
  view.view_min = {std::min(limits[0], limits[1]), std::min(limits[2], limits[3])};
  view.view_max = {std::max(limits[0], limits[1]), std::max(limits[2], limits[3])};
  // The densities skip both steps, as the near-field choice and the segment charges are prepared
  // for the other quantities.
  if (!density_code(code)) {
    s.near_field_accuracy = (s.fast_fields == 1 || v.import_active != 0) ? 0 : 1;
    // The code is left unchanged here; contours_item sees abort_run still set and returns before
    // it touches the plot kind.
    if (!charges_ready(v, false)) return;
  }

  // The progress window with its Cancel button.
  double fraction = 0.0;
  int keep_open = 1;
  gui::Description pd;
  pd.style(gui::Style::thin_3d).caption("Setting up contours").keep_open(keep_open);
  pd.new_line().new_line().progress_bar(fraction, 20, blue).new_line();
  pd.centre().button("&Cancel", [&map] { return CANCEL_CONTOUR_CALLBACK(map); });
  const gui::WindowId progress = ctx.gui.open(std::move(pd));

  // The key describes all that the grid values depend on, so that reopening the dialog with the
  // same settings need not calculate again.
  maps3d::MapCacheKey key;
  key.limits = {view.view_min[0], view.view_max[0], view.view_min[1], view.view_max[1]};
  key.quantity = static_cast<char>('0' + quantity_group(code));
  key.imported = v.import_active != 0 ? 1 : 0;
  key.time = v.time_dependent != 0 ? v.voltage_time : v.pulse_time;
  // The `matters` flags mark which settings bear on this quantity. For the magnetic map of code 12
  // both inaccuracy_matters and radius_matters are false.
  key.time_matters = v.time_dependent != 0 || v.pulsed_beam != 0;
  key.inaccuracy = v.inaccuracy;
  key.inaccuracy_matters = electric_or_potential(code);
  key.averaging_radius = v.averaging_radius;
  key.radius_matters = density_code(code) && v.space_charge_tubes != 0;
  key.n = map.grid_points;
  key.faster = s.fast_fields;
  // Evaluation is needed when the grid was marked stale, when no finished grid is held, or when
  // the settings differ from those of the held grid.
  const bool evaluate = map.contour_grid_stale == 1 || !s.cached || maps3d::keys_differ(s.cache, key, tol);
  bool failed = false;
  if (evaluate) {
    // Cleared before the work starts, so a cancelled or aborted evaluation is not taken for a
    // finished grid next time.
    s.cached = false;
    try {
      const GridEvaluation outcome = CALCULATE_CALLBACK(
          map, view, ctx.zoom.view.run.view_mirror, ctx.field, code,
          [&](double fr) {
            // The yield comes before the test so that the Cancel button's call-back can set
            // contour_cancel while the calculation runs. Returning true asks the evaluation to
            // stop.
            fraction = fr;
            ctx.gui.update(fraction);
            ctx.gui.yield();
            return map.contour_cancel != 0;
          },
          ctx.threads);
      if (outcome == GridEvaluation::complete) {
        // Read again because the view was handed to the evaluation; the stored key then describes
        // the view as it stands afterwards.
        key.limits = {view.view_min[0], view.view_max[0], view.view_min[1], view.view_max[1]};
        s.cache = key;
        s.cached = true;
        map.contour_grid_stale = 0;
        ++s.evaluations;
      }
    } catch (const RunAborted&) {
      failed = true;
    }
  }
  if (ctx.gui.is_open(progress)) ctx.gui.close(progress);
  if (failed) {
    // Unlike a failure in charges_ready, this clears the flag, so contours_item goes on with code
    // 0 and redraws.
    session.flags.abort_run = 0;
    code = 0;
    return;
  }
  // Tested even when the evaluation has ended, so a late Cancel still gives up the map.
  if (map.contour_cancel != 0) {
    code = 0;
    return;
  }
  // Densities in Coulomb per cubic metre are small numbers and need a finer threshold: a range of
  // 1e-15 passes for a density but is refused for a potential.
  const double smallest = density_code(code) ? 1.0e-20 : 1.0e-12;
  // The line-contour codes. The colour maps (1, 4, 8 and 12) use the range as it stands, without
  // this box.
  if (code == 2 || code == 5 || code == 9 || code == 13) {
    gui::Description c;
    c.caption("Contour parameters");
    c.text("Minimum value").tab().real_field(map.grid_min, {.width = 14}).new_line();
    c.text("Maximum value").tab().real_field(map.grid_max, {.width = 14}).new_line();
    c.text("Number of contours").tab().int_field(map.contour_count, {.width = 6, .min = 5, .max = 50, .step = 1}).new_line().new_line();
    c.centre().button("&OK", {}, {.width = 9, .is_default = true});
    ctx.gui.run_modal(std::move(c));
  }
  // Comes after the box above, so it also catches a minimum and maximum typed equal. The vector
  // codes are exempt, as they draw no levels between the two.
  if (code != 6 && code != 14 && std::fabs(map.grid_max - map.grid_min) < smallest) {
    one_box(ctx, "Warning", "Insufficient range to permit contouring");
    code = 0;
  }
  if (code == 6 || code == 14) {
    // Edited in a local copy and stored however the box is closed, as its result is not tested.
    double limit = map.vector_limit;
    gui::Description vd;
    vd.style(gui::Style::thin_3d).caption("Limit vectors to be plotted");
    vd.text("Maximum magnitude of field vector to be plotted:").new_line().text("     ").tab().real_field(limit, {.width = 14}).new_line();
    vd.text("-can be useful if high fields exist near point").new_line();
    vd.text("dipoles or thin wires of hoops.").new_line().new_line();
    vd.centre().button("&OK", {}, {.width = 9, .is_default = true});
    ctx.gui.run_modal(std::move(vd));
    map.vector_limit = limit;
  }
}

// Lists values as numbers instead of drawing them, either on a regular grid through
// WRITE_GRID_DATA or at the points of coords.dat. `code` becomes 0 on Cancel; an abort leaves it
// unchanged and is left to abort_run.
void GET_GRID_PARAMS(PlotsContext2d& ctx, int& code) {
  PlotRunValues2d& v = ctx.values;
  PlotDialogs2d& s = ctx.dialogs;
  GridListing& g = s.listing;
  Session& session = session_of(ctx);
  if (v.pulsed_beam != 0) v.tube_time = v.pulse_time;
  RayOutputAppend ray_output(session, v.ray_output_file);
  s.near_field_accuracy = 1;
  s.fast_fields = 0;
  // Local, so each opening starts with the grid and not with the file.
  int use_coords = 0;
  double percent = v.inaccuracy / v.inaccuracy_factor * 100.0;

  gui::Description d;
  d.caption("Output grid of values");
  d.text("You can output potentials, fields or densities in any of the ways given below.").new_line();
  d.begin_box("Information on a grid or line");
  switch (code) {
    case 3: d.text("Potentials on a grid or line of points", blue).new_line(); break;
    case 7: d.text("Electric field components (V/mm) on a grid or line of points", blue).new_line(); break;
    case 15: d.text("Magnetic field components (tesla) on a grid or line of points", blue).new_line(); break;
    case 11:
      d.text("Coordinates of centres of segments", blue).new_line();
      d.text("and their calculated potentials").new_line();
      break;
    default: d.text("Space charge density (Coul/m^3) on a grid or line of points", blue).new_line(); break;
  }
  d.text("-data are put in the information box and the ray output file.").new_line();
  if (code == 10 && v.cathode_in_run != 0) d.text("The calculation does not include the space charge in the cathode region.").new_line();
  if (code == 3 || code == 7 || code == 11) d.text("(If you have just edited voltages then    \"save\" file first.)").new_line();
  if (code == 15) d.text("(If you have just edited magnetic field   s then \"save\" file first.)").new_line();
  // The segment listing takes its points from the segments, so it offers extra columns in place of
  // grid limits.
  if (code != 11) {
    d.text("Parameters of the grid:").new_line();
    d.text("Minimum and maximum r").tab().real_field(g.r_lo, {.width = 12, .label = "r minimum"}).real_field(g.r_hi, {.width = 12, .label = "r maximum"}).new_line();
    d.text("Number of points in r direction").tab().int_field(g.nr, {.width = 4, .min = 1, .max = 9999, .step = 1, .label = "r points"}).new_line();
    d.text("Minimum and maximum z").tab().real_field(g.z_lo, {.width = 12, .label = "z minimum"}).real_field(g.z_hi, {.width = 12, .label = "z maximum"}).new_line();
    d.text("Number of points in z direction").tab().int_field(g.nz, {.width = 4, .min = 1, .max = 9999, .step = 1, .label = "z points"}).new_line().new_line();
  } else {
    d.check_box("Add charges on segments", g.add_charges).new_line();
    d.check_box("Add coordinates of ends of segments", g.add_ends).new_line();
  }
  time_line(d, v);
  aborted_run_note(d, v);
  d.end_box();
  d.begin_box("Use user-supplied points");
  d.check_box("Use set of coordinates in file coords.dat", use_coords).new_line();
  d.text("The lines in this file must start with the values of r and z.").new_line();
  d.text("Reading will stop when an invalid line is reached, such as at the end of the file.").new_line();
  d.new_line().text("The results for potentials, fields or densities at these points").new_line();
  d.text("will be put in the ray output file.").new_line();
  d.end_box();
  if (code == 3) {
    d.new_line().text("If accurate contours are required on and very near an electrode then", red).new_line();
    d.text("  (1) the number of segments in the electrode should be large, and", red).new_line();
    d.text("  (2) the requested inaccuracy of the calculation should be small.", red).new_line();
  }
  if (code == 10) d.text("For information, search for \"space charge density\" in Help", red).new_line().new_line();
  if (code != 10 && code != 15) inaccuracy_lines(d, percent);
  if (code == 10) radius_lines(d, v);
  if (code <= 7) d.check_box("Faster computation but less accurate near electrodes", s.fast_fields).new_line();
  nonmeridional_warning(d, v, ctx.zoom.view.rcosphi_rays);
  ok_cancel(d);
  if (ctx.gui.run_modal(std::move(d)) != 1) {
    code = 0;
    return;
  }
  // The same condition as for showing the field, so an inaccuracy that was not offered is not
  // applied.
  if (code != 10 && code != 15) take_inaccuracy(v, percent);
  take_times(v);
  s.near_field_accuracy = (s.fast_fields == 1 || v.import_active != 0) ? 0 : 1;
  if (!charges_ready(v, true)) return;

  double fraction = 0.0;
  int keep_open = 1;
  gui::Description pd;
  pd.caption("Calculating grid data").keep_open(keep_open).new_line().new_line().progress_bar(fraction, 20, blue);
  const gui::WindowId progress = ctx.gui.open(std::move(pd));
  // Moves the bar without a yield or a stop request, as this window has no Cancel button.
  const auto move_bar = [&](double fr) {
    fraction = fr;
    ctx.gui.update(fraction);
  };
  // Copied after take_inaccuracy and take_times, so the listing sees the values just entered.
  g.inaccuracy = v.inaccuracy;
  g.output_headers = v.output_headers;
  g.comma_output = v.comma_output;
  g.pulsed_beam = v.pulsed_beam;
  g.tube_time = v.tube_time;
  try {
    if (use_coords == 0) {
      WRITE_GRID_DATA(session, g, ctx.zoom.view.run, v.segment_charges, ctx.field, code, move_bar);
    } else {
      fio::Units& u = session.units;
      double first = 0.0;
      bool readable = u.open(coords_unit, "coords.dat", {fio::OpenStatus::old}) == fio::IoStat::ok;
      std::string line;
      // A trial read: the first record must begin with a number. The chain stops at the first
      // failure, so nothing is read from a file that did not open.
      readable = readable && u.read_record(coords_unit, line) == fio::IoStat::ok &&
                 fio::read_list(line, first) == fio::IoStat::ok;
      u.close(coords_unit);
      if (!readable) {
        MessageLines m;
        CLEAR_S(m);
        write_message_everywhere(session, m,
                                 fio::write("(/,\"Stopped because the file coords.dat does not exist\",\" or cannot be read.\")"));
        try {
          // The error box is raised through the stop routine, whose RunAborted is caught and the
          // flag cleared, so a bad coords.dat ends this listing but not the program.
          STOP_MESSAGE2(session, m);
        } catch (const RunAborted&) {
          session.flags.abort_run = 0;
        }
      } else {
        // Opened a second time so that reading starts again at the first record, which the trial
        // has used up.
        u.open(coords_unit, "coords.dat", {fio::OpenStatus::old});
        if (v.output_headers != 0) {
          u.write(dialog_ray_unit, "Outputting potentials, fields or densities at user-supplied coordinates.");
        }
        const RzViewContext& vc = ctx.zoom.view;
        // The first line without two leading numbers ends the listing. With the lines "1 2", "3
        // 4", "end" and "5 6", two points are evaluated and the last is not reached.
        while (u.read_record(coords_unit, line) == fio::IoStat::ok) {
          double r = 0.0, z = 0.0;
          if (fio::read_list(line, r, z) != fio::IoStat::ok) break;
          // Densities are written here, while potentials and fields are left to the potfld hook,
          // which receives the code.
          if (code == 10) {
            const double D = ctx.field.space_charge_density(r, z);
            u.write(dialog_ray_unit, v.comma_output != 0 ? fio::write("(1P,E13.5,\",\",E13.5,\",\",E11.3)", r, z, D)
                                                         : fio::write("(1P,2E13.5,E11.3)", r, z, D));
          } else if (code != 11 && v.potfld) {
            v.potfld(r, z, code);
          }
          (void)vc;
        }
        u.close(coords_unit);
      }
    }
  } catch (const RunAborted&) {
    // The field routine has shown its box; what was written stays.
  }
  // Reached after an abort as well, since the exception ends in the handler above, so the progress
  // window does not stay behind.
  if (ctx.gui.is_open(progress)) ctx.gui.close(progress);
}

// Lists the beam radius at a series of z values, as a mean-square or a maximum radius. It has no
// code to pass back: Cancel simply returns.
void GET_BEAM_RADIUS(PlotsContext2d& ctx) {
  PlotRunValues2d& v = ctx.values;
  PlotDialogs2d& s = ctx.dialogs;
  GridListing& g = s.listing;  // the r range and count serve as the z range and count
  Session& session = session_of(ctx);
  RayOutputAppend ray_output(session, v.ray_output_file);
  // An abort left over from earlier work is forgotten before the listing starts.
  session.flags.abort_run = 0;
  gui::Description d;
  d.caption("Output beam radius");
  d.text("Option to output beam radius at a series of z values.").new_line().new_line();
  d.radio("Use mean-square, see below, or ", s.mean_square, 1, {.group = "radius"});
  d.radio("use maximum radius", s.maximum_radius, 1, {.group = "radius"});
  d.new_line().text("Minimum and maximum z:").tab().real_field(g.r_lo, {.width = 12, .label = "z minimum"}).real_field(g.r_hi, {.width = 12, .label = "z maximum"}).new_line();
  d.text("Number of points:").tab().tab().int_field(g.nr, {.width = 4, .min = 1, .max = 9999, .step = 1, .label = "points"}).new_line().new_line();
  for (const char* line : {"The beam is assumed to be centred on the z axis", "and to have axial (cylindrical) symmetry."})
    d.text(line).new_line();
  d.text("If you use the mean square option then the outer radius of the beam").new_line();
  d.text("is defined as sqrt(2*mean_square_radius),").new_line();
  d.text("which is exact for a uniformly populated circle.").new_line();
  d.text("Otherwise the radius of the outer ray is used.").new_line();
  d.new_line().text("The results are put in the information box ");
  ok_cancel(d);
  if (ctx.gui.run_modal(std::move(d)) != 1) return;
  // Makes the two choices exclusive, with the maximum radius winning. If both are 1, mean_square
  // becomes 0; if neither is 1, maximum_radius becomes 1.
  if (s.maximum_radius == 1) s.mean_square = 0;
  if (s.mean_square != 1) s.maximum_radius = 1;
  double fraction = 0.0;
  int keep_open = 1;
  gui::Description pd;
  pd.style(gui::Style::thin_3d).caption("Calculating beam radius").keep_open(keep_open).new_line().new_line().progress_bar(fraction, 20, blue);
  const gui::WindowId progress = ctx.gui.open(std::move(pd));
  list_beam_radius(session, ctx.zoom.view.run, g.r_lo, g.r_hi, g.nr, s.mean_square == 1 ? 1 : 0, v.output_headers,
                   v.comma_output);
  fraction = 1.0;
  if (ctx.gui.is_open(progress)) ctx.gui.close(progress);
}

// The shared path of all map and listing items. The dialog works on k, a copy of the code, which
// comes back as 0 after a Cancel.
int contours_item(PlotsContext2d& ctx, int code) {
  Session& session = session_of(ctx);
  FieldMap& map = ctx.zoom.view.map;
  int k = code;
  if (map_kind(code)) {
    GET_CONTOUR_PARAMS(ctx, k);
    // After an abort the former plot kind and the picture are both kept.
    if (session.flags.abort_run != 0) return 1;
    map.plot_kind = k;
    PLOT2D_SUB(ctx.zoom.view, 0);
  } else {
    GET_GRID_PARAMS(ctx, k);
    if (session.flags.abort_run != 0) return 1;
    // A listing records its code too but does not redraw, so the picture on the screen stays until
    // the next drawing.
    map.plot_kind = k;
  }
  return 1;
}

int POTCOL_CALL(PlotsContext2d& ctx) { return contours_item(ctx, 1); }
int POTCONT_CALL(PlotsContext2d& ctx) { return contours_item(ctx, 2); }
int POTGRID_CALL(PlotsContext2d& ctx) { return contours_item(ctx, 3); }
int POTSEGS_CALL(PlotsContext2d& ctx) { return contours_item(ctx, 11); }
int ELECTCOL_CALL(PlotsContext2d& ctx) { return contours_item(ctx, 4); }
int ELECCONT_CALL(PlotsContext2d& ctx) { return contours_item(ctx, 5); }
int ELECVECT_CALL(PlotsContext2d& ctx) { return contours_item(ctx, 6); }
int ELECGRID_CALL(PlotsContext2d& ctx) { return contours_item(ctx, 7); }
int MAGCOL_CALL(PlotsContext2d& ctx) { return contours_item(ctx, 12); }
int MAGCONT_CALL(PlotsContext2d& ctx) { return contours_item(ctx, 13); }
int MAGVECT_CALL(PlotsContext2d& ctx) { return contours_item(ctx, 14); }
int MAGGRID_CALL(PlotsContext2d& ctx) { return contours_item(ctx, 15); }
int SPCHRGCOL_CALL(PlotsContext2d& ctx) { return contours_item(ctx, 8); }
int SPCHRGCONT_CALL(PlotsContext2d& ctx) { return contours_item(ctx, 9); }
int SPCHRGGRID_CALL(PlotsContext2d& ctx) { return contours_item(ctx, 10); }
int BEAM_RADIUS_CALLBACK(PlotsContext2d& ctx) {
  GET_BEAM_RADIUS(ctx);
  return 1;
}

namespace {
// Any non-zero word counts as on and becomes 0. The redraw follows the change, so the new state
// shows at once.
int toggle(PlotsContext2d& ctx, int& word) {
  word = word == 0 ? 1 : 0;
  PLOT2D_SUB(ctx.zoom.view, 0);
  return 1;
}
}  // namespace

int TRAJ_CALLBACK(PlotsContext2d& ctx) { return toggle(ctx, ctx.zoom.view.view.show_rays); }
int SEG_CALLBACK(PlotsContext2d& ctx) {
  int& w = ctx.zoom.view.view.show_segments;
  // Here 1 alone counts as on: a word of 2 becomes 1, where toggle would make it 0.
  w = w == 1 ? 0 : 1;
  PLOT2D_SUB(ctx.zoom.view, 0);
  return 1;
}
int SPECIAL_CALLBACK(PlotsContext2d& ctx) { return toggle(ctx, ctx.zoom.view.view.show_test_plane); }
int GAPS_CALLBACK(PlotsContext2d& ctx) { return toggle(ctx, ctx.zoom.view.view.show_gaps); }
int PLOT_RCOS_CALLBACK(PlotsContext2d& ctx) {
  int& w = ctx.zoom.view.view.plot_rcosphi;
  w = w == 0 ? 1 : 0;
  // The flag is kept as the opposite of plot_rcosphi and must be set before the redraw; a null
  // pointer means that there is no such flag to keep in step.
  if (ctx.meridional_flag != nullptr) *ctx.meridional_flag = w == 1 ? 0 : 1;
  PLOT2D_SUB(ctx.zoom.view, 0);
  return 1;
}
int TIME_MARKER_CALLBACK(PlotsContext2d& ctx) { return toggle(ctx, ctx.zoom.view.view.show_time_markers); }

int CONTOUR_SCALE_CALLBACK(gui::Gui& gui, const gui::RegionEvent& e, const GraphicsWindow& g) {
  // The right button copies the colour scale to the clipboard; other events, or a missing region,
  // do nothing.
  if (e.kind == gui::RegionEvent::Kind::mouse && e.buttons == 2 && gui.has_region(colour_scale_region)) {
    gui.copy_region_to_clipboard(colour_scale_region, 0, 0, g.width_px / 2, g.height_px + 20);
  }
  return 1;
}

// Prints by lending the drawing another size and painter, running the normal plot routine, and
// putting everything back. The kept values are taken before the first dialog, so the restoring
// lines at the end suit each way out.
int PRINT_CALLBACK(PlotsContext2d& ctx) {
  RzViewContext& vc = ctx.zoom.view;
  GraphicsWindow& g = vc.drawing.graphics();
  const int kept_width = g.width_px, kept_height = g.height_px;
  Painter& kept_painter = vc.drawing.painter();
  auto kept_picture = vc.picture;
  const std::optional<std::string> file = ctx.gui.printer_dialog(ctx.print_file);
  if (file) {
    const int dpi = 600;
    const gui::Point page = gui::page_pixels(dpi);
    // Both offered dimensions start from the shorter side, so the area fits in either page
    // orientation. A side of 4800 pixels at 600 dpi is offered as 4800 / 600 * 2.54 = 20.32 cm.
    const int side = std::min(page.x, page.y);
    double horizontal = side / static_cast<double>(dpi) * cm_per_inch;
    double vertical = side / static_cast<double>(dpi) * cm_per_inch;
    gui::Description d;
    d.style(gui::Style::thin_3d).caption("Print setup");
    d.text("Page dimensions (in cm)").new_line();
    d.text("Horizontal").tab().real_field(horizontal, {.width = 10}).new_line();
    d.text("Vertical").tab().real_field(vertical, {.width = 10}).new_line();
    ok_cancel(d);
    if (ctx.gui.run_modal(std::move(d)) == 1) {
      // Centimetres become pixels and are held between 1 and the side less the margin. With a side
      // of 4800, an entry of 10 cm gives 2362 pixels and one of 20.32 cm is cut to 4700; zero or a
      // negative entry gives 1.
      g.width_px = std::max(1, std::min(side - print_margin, static_cast<int>(horizontal / cm_per_inch * dpi)));
      g.height_px = std::max(1, std::min(side - print_margin, static_cast<int>(vertical / cm_per_inch * dpi)));
      gui::PrintJob job(*file, dpi);
      if (job.ok()) {
        gui::Canvas area(g.width_px, g.height_px);
        CanvasPainter painter(area);
        // The painter and its canvas live only in this block, so the drawing must get its own
        // painter back before the block ends.
        vc.drawing.set_painter(painter);
        // Emptied while the page is drawn, so that the plot routine does not use the screen's
        // picture hook.
        vc.picture = {};
        PLOT2D_SUB(vc, 1);
        vc.drawing.set_painter(kept_painter);
        vc.picture = kept_picture;
        job.page().draw_image(area.image(), 0, 0);
        job.finish();
      }
    }
  }
  g.width_px = kept_width;
  g.height_px = kept_height;
  vc.drawing.set_painter(kept_painter);
  vc.picture = kept_picture;
  // Redraws at the restored window size, also when the printer dialog was cancelled.
  PLOT2D_SUB(vc, 0);
  return 1;
}

}  // namespace tyx::plots2d
