// The dialog "Tracing and screen options" of the ray-information section
// and its checks: the method of tracing and the requested inaccuracies, the
// limits of the rays, the field of view and the saved view, and the
// advanced options whose parameter dialogs are in ray_option_dialogs.cpp.
#include <algorithm>
#include <cmath>
#include <string>

#include "builder3d/editors/builder_editors.hpp"
#include "builder3d/editors/dialog_support.hpp"
#include "builder3d/editors/shared_dialogs.hpp"
#include "builder3d/text_lines.hpp"

namespace tyx::builder3d {

namespace {

// The limits of the requested inaccuracies, fractional. The percentage is
// divided by 100 in floating point, so the ends are compared with a margin
// of a few units in the last place ("0.00001" percent is the lower end).
constexpr double min_ray_inaccuracy = 1e-7;
// As a fraction, so 10 percent; the lower end of 1e-7 is 0.00001 percent.
constexpr double max_ray_inaccuracy = 0.1;
// Relative: the limits are multiplied by 1 minus or plus this.
constexpr double limit_margin = 1e-12;
// Absolute, unlike the margin above: two lengths that differ by 1e-10 or less count as the same.
constexpr double change_tolerance = 1e-10;
// The least room given to the file name; a longer stored name raises the limit.
constexpr int view_file_length = 128;

// Takes a fraction, not a percentage. A value that is not a number fails both comparisons and so
// counts as outside.
bool inside_limits(double fraction) {
  return fraction >= min_ray_inaccuracy * (1 - limit_margin) && fraction <= max_ray_inaccuracy * (1 + limit_margin);
}

bool changed(double a, double b) { return std::fabs(a - b) > change_tolerance; }

// The fraction for a percentage shown in the dialog: an untouched
// percentage keeps the fraction exactly as it was.
double fraction_of(double percent, double percent_shown, double fraction_before) {
  // The exact comparison is intended. Multiplying by 100 and dividing again need not give the same
  // double, so a fraction of 0.001 shown as 0.1 percent comes back as the stored 0.001 unless the
  // user changed the field.
  return percent == percent_shown ? fraction_before : percent / 100.0;
}

}  // namespace

// Takes percentages and returns 0 when both are within the limits. Otherwise it shows one box for
// either value and returns 1, which the caller passes on as its refusal.
int ray_inaccuracies_ok(EditorContext& editors, double ray_percent, double field_percent) {
  if (inside_limits(ray_percent / 100.0) && inside_limits(field_percent / 100.0)) return 0;
  gui::Description d;
  d.caption("Checking ray information");
  d.text(c_format("One of the ray inaccuracies lies outside permitted range %g to %g percent ", 1e-05, 10.0));
  d.new_line();
  run_dialog(editors, std::move(d), "ray information, general", {.cancel = false});
  return 1;
}

// The field is bound to `points`, which has to outlive the dialog. The label of the field is also
// the text that the ray dialog prints just before calling this.
void add_interpolation_points(gui::Description& d, int& points, int width) {
  d.int_field(points,
              {.width = width, .min = 0, .max = 10, .label = "Number of interpolation points for displaying steps,"});
  d.new_line();
  d.text("-a non-zero number increases plotting times unless graphics and information boxes are minimized.");
}

// `box` is const but its members refer to the caller's variables, so the fields can still write to
// them. The box itself may be a temporary, as in the ray dialog; the variables behind it must last
// until the dialog closes.
void add_requested_inaccuracies(gui::Description& d, const RequestedInaccuracies& box,
                                const RequestedInaccuraciesForm& form) {
  const auto field = [&](double& percent, const char* text) {
    d.text(text);
    // With `limited` the field carries the same range in percent as `ray_inaccuracies_ok` tests,
    // 1e-5 to 10; without it the field has neither a range nor a label.
    if (form.limited) {
      d.real_field(percent, {.width = form.width, .min = 1e-5, .max = 10, .label = text});
    } else {
      d.real_field(percent, {.width = form.width});
    }
    d.new_line();
  };
  d.begin_box("Requested inaccuracies");
  field(box.ray_percent, "Inaccuracy for ray tracing, percent (usually 0.1 or 0.01)");
  field(box.field_percent, form.field_text);
  d.text("(excluding contribution due to limited number of segments)").new_line();
  d.check_box(form.faster_text, box.faster);
  d.end_box();
}

// The check behind OK. It returns 1 to refuse inaccuracies outside the limits and 0 otherwise; the
// distance test further down only warns. `opened` is the record as the dialog first showed it, and
// tells edited values from untouched ones.
int edit_ray_check(BuilderEditors& editors, const ray_info& opened) {
  ray_info& r = editors.builder.rays;
  if (ray_inaccuracies_ok(editors, r.ray_inaccuracy_percent, r.field_inaccuracy_percent) != 0) return 1;
  // Converted only after the range check has passed, so a refused OK leaves the stored fractions
  // alone.
  r.ray_inaccuracy = fraction_of(r.ray_inaccuracy_percent, opened.ray_inaccuracy_percent, opened.ray_inaccuracy);
  r.field_inaccuracy =
      fraction_of(r.field_inaccuracy_percent, opened.field_inaccuracy_percent, opened.field_inaccuracy);

  const RayInfoSettings& s = editors.builder.ray_settings;
  // Without a distance limit, or with neither origin nor axis chosen, there is no distance to
  // compare. These settings are read while the dialog is still open, before `store_settings` has
  // run.
  if (!s.limit_distance || !(s.from_origin || s.from_axis)) return 0;
  // Limits the user did not touch are not questioned again, so old data can be opened and accepted
  // without the warning.
  bool limits_changed = changed(r.maximum_distance, opened.maximum_distance);
  for (std::size_t k = 0; k < 3; ++k) {
    limits_changed = limits_changed || changed(r.ray_minimum[k], opened.ray_minimum[k]) ||
                     changed(r.ray_maximum[k], opened.ray_maximum[k]);
  }
  if (!limits_changed) return 0;
  // The distance from the origin uses x, y and z; the distance from the z axis only x and y.
  const std::size_t axes = s.from_origin ? 3 : 2;
  double sum = 0;
  for (std::size_t k = 0; k < axes; ++k) {
    // Takes the farther of the two limits on each axis, so the root of the sum is the distance to
    // the farthest corner of the limits. With x from -3 to 2 and y from -4 to 4 about the axis,
    // the extents are 3 and 4 and the distance is 5: a maximum of 4.5 brings the warning, 5 does
    // not.
    const double extent = std::max(std::fabs(r.ray_minimum[k]), std::fabs(r.ray_maximum[k]));
    sum += extent * extent;
  }
  if (r.maximum_distance < std::sqrt(sum)) {
    if (s.from_origin) {
      editors.builder.ui.warning(
          "The value you have entered, in the Ray limits sheet,  for the maximum distance from the centre\n"
          "is less than the value obtained from the minimum and maximum values of x, y and z.\n\n"
          "This is only a warning.  You do not have to increase the maximum distance.\n");
    } else {
      editors.builder.ui.warning(
          "The value you have entered, in the Ray limits sheet, for the maximum distance from the z axis\n"
          "is less than the value obtained from the minimum and maximum values of x and y.\n\n"
          "This is only a warning.  You do not have to increase the maximum distance.\n");
    }
  }
  // Returns 0 even after a warning, since a shorter maximum distance is allowed.
  return 0;
}

// Picks the user interface and the rays out of the builder for the shared version of this check.
int edit_ray_info_cancel(BuilderEditors& editors, const ray_info& copy) {
  return edit_ray_info_cancel(editors.builder.ui, editors.builder.rays, copy);
}

// Runs the dialog in four stages: values and flags are copied into locals, the pages are built on
// those locals and on the record, the dialog runs, and the results are stored and tidied. Numeric
// fields edit the record directly, which is why `copy` is needed to undo them. The pages hold
// references to locals, so the dialog has to finish inside this function. It returns 1 however the
// dialog closed.
int EDIT_RAY_INFO(BuilderEditors& editors) {
  DataBuilder& b = editors.builder;
  ray_info& r = b.rays;
  RayInfoSettings& s = b.ray_settings;
  TestLineOptions& planes = b.tests.options;
  // Taken at opening and put back at the end, so a change to `editors.settings` while the dialog
  // is open does not last.
  const BuilderSettings settings = editors.settings;

  // The percentages are worked out before the record is copied, so `copy` holds exactly what the
  // fields first show. `fraction_of` relies on this to recognise an untouched percentage.
  r.ray_inaccuracy_percent = r.ray_inaccuracy * 100.0;
  r.field_inaccuracy_percent = r.field_inaccuracy * 100.0;
  const ray_info copy = r;

  // The flags of the record on the dialog's controls; `store` puts them
  // back, before the checks of OK and Cancel compare the record.
  int method = r.mesh_method ? 2 : 1;
  int mesh_enabled = flag(r.mesh_method);
  int step_kind = r.limit_step_times ? 2 : 1;
  int faster = flag(r.faster_near_electrodes);
  int stop = flag(r.stop_if_crossed);
  int time_kind = r.negative_time ? 2 : 1;
  int save_view = flag(r.save_view);
  // The radio value is 1 for zy, 2 for xy and 3 for zx; when no view flag is set, zy is
  // preselected.
  int view = r.view_xy ? 2 : r.view_zx ? 3 : 1;
  const auto store_record = [&] {
    // One radio value drives both flags of a pair, so exactly one of them is true after storing;
    // the step kind and the direction of time work the same way.
    r.mesh_method = method == 2;
    r.direct_method = method == 1;
    r.limit_step_lengths = step_kind == 1;
    r.limit_step_times = step_kind == 2;
    r.faster_near_electrodes = faster != 0;
    r.stop_if_crossed = stop != 0;
    r.positive_time = time_kind == 1;
    r.negative_time = time_kind == 2;
    r.save_view = save_view != 0;
    // With the box unticked the view flags are left alone here, so that the checks do not see them
    // as changed; they are cleared after the dialog has closed.
    if (save_view != 0) {
      r.view_zy = view == 1;
      r.view_xy = view == 2;
      r.view_zx = view == 3;
    }
  };
  // The settings beside the record keep their edits on Cancel too.
  int stop_at_plane = flag(planes.stop_at_plane);
  int advanced = flag(s.advanced_step);
  // A button starts enabled only if its option is on and its own flag allows it; once the box is
  // clicked, the button simply follows the box.
  int advanced_enabled = flag(s.advanced_step && s.advanced_step_enabled);
  int restrict_active = flag(s.restrict_active);
  int restrict_enabled = flag(s.restrict_active && s.restrict_enabled);
  int limit_distance = flag(s.limit_distance);
  int distance_button = flag(s.limit_distance);
  int markers = flag(s.time_markers);
  int constant_step = flag(s.force_constant_step);
  int helical = flag(s.helical);
  int helical_enabled = flag(s.helical && s.helical_enabled);
  const auto store_settings = [&] {
    planes.stop_at_plane = stop_at_plane != 0;
    s.advanced_step = advanced != 0;
    s.advanced_step_enabled = advanced_enabled != 0;
    s.restrict_active = restrict_active != 0;
    s.restrict_enabled = restrict_enabled != 0;
    s.limit_distance = limit_distance != 0;
    s.time_markers = markers != 0;
    s.force_constant_step = constant_step != 0;
    s.helical = helical != 0;
    s.helical_enabled = helical_enabled != 0;
  };
  // Decides both whether the field for the number of points is offered and how the limit is
  // treated after closing.
  const int plane_count = b.tests.list.number();
  // Kept to see whether the user typed a new limit.
  const int point_limit_before = planes.point_limit;

  gui::Description d;
  d.caption("Tracing and screen options");
  d.begin_sheet();

  d.page("Method of tracing, and accuracy");
  d.text("Choose the method of tracing and the parameter that affect the accuracy.", colour::black, true).new_line();
  d.begin_box("Method of tracing");
  // The three spacing fields watch `mesh_enabled`, so both radio buttons need this action to grey
  // or release them. As with the other actions here, returning 1 keeps the dialog open.
  const auto spacing_callback = [&] {
    mesh_enabled = flag(method == 2);
    return 1;
  };
  d.radio("Direct", method, 1, {.group = "method", .action = spacing_callback});
  d.radio("Mesh", method, 2, {.group = "method", .action = spacing_callback}).new_line();
  d.text("   -the mesh method is usually faster, but is sometimes slightly less accurate.").new_line();
  d.text("Mesh spacings in x,y and z directions (usually the same)");
  d.real_field(r.mesh_spacing[0], {.enabled = &mesh_enabled, .label = "mesh spacing x"});
  d.real_field(r.mesh_spacing[1], {.enabled = &mesh_enabled, .label = "mesh spacing y"});
  d.real_field(r.mesh_spacing[2], {.enabled = &mesh_enabled, .label = "mesh spacing z"});
  d.end_box();
  d.new_line();
  d.begin_box("Step lengths for tracing");
  d.text("The program adjusts the step lengths, but the user can set maximum values here.").new_line();
  d.radio("Limit step lengths (mm)   ", step_kind, 1, {.group = "step kind"});
  d.radio("or limit step times (ms)", step_kind, 2, {.group = "step kind"}).new_line();
  d.text("   Maximum step length or time");
  d.real_field(r.max_step, {.label = "   Maximum step length or time"});
  d.new_line();
  d.text("  -Do not make too short.", colour::red, true);
  d.text(" The program will automatically subdivide the steps, up to 32 times,").new_line();
  d.text("or decrease the step length, to meet the inaccuracy given below.").new_line();
  d.text(" (To force a constant step length, see advanced options.)").new_line();
  d.text("Number of interpolation points for displaying steps,").new_line();
  d.text(" -use 0 to 3 unless rays bend significantly inside a step ", colour::red);
  add_interpolation_points(d, r.interpolation_points, 4);
  d.end_box();
  d.new_line();
  // The percentages belong to the record and `faster` is a local flag, so the first two are edited
  // in place and the third reaches the record through `store_record`. The empty braces take the
  // default form.
  add_requested_inaccuracies(d, {r.ray_inaccuracy_percent, r.field_inaccuracy_percent, faster}, {});

  d.page("Ray limits");
  d.text("Choose the spatial and time limits etc of the rays.", colour::black, true).new_line();
  int crossings_enabled = stop;
  // Clicking the box either way switches the secondaries off at once in the settings, which are
  // not part of the record that Cancel restores.
  const auto crossed_callback = [&] {
    s.secondaries.on = false;
    crossings_enabled = stop;
    return 1;
  };
  d.check_box("Stop if electrode crossed", stop, {.action = crossed_callback});
  d.text("    Number of crossings at which stopped");
  d.int_field(r.crossings, {.width = 6, .enabled = &crossings_enabled, .label = "    Number of crossings at which stopped"});
  d.new_line();
  int plane_enabled = stop_at_plane;
  d.check_box("Stop at a selected test plane", stop_at_plane, {.action = [&] {
                plane_enabled = stop_at_plane;
                return 1;
              }});
  d.text("    Number of the test plane");
  d.int_field(planes.stop_plane, {.width = 6, .enabled = &plane_enabled, .label = "    Number of the test plane"});
  d.new_line();
  const char* axis_names[3] = {"x", "y", "z"};
  d.begin_box("Spatial limits");
  for (std::size_t k = 0; k < 3; ++k) {
    d.text(std::string("Minimum and maximum ") + axis_names[k]);
    d.real_field(r.ray_minimum[k], {.width = 12, .label = std::string("ray minimum ") + axis_names[k]});
    d.real_field(r.ray_maximum[k], {.width = 12, .label = std::string("ray maximum ") + axis_names[k]});
    d.new_line();
  }
  d.end_box();
  d.new_line();
  d.begin_box("Velocity limits");
  d.text("Limits are usually -1E10 and +1E10  -enter zeros to obtain these.").new_line();
  for (std::size_t k = 0; k < 3; ++k) {
    d.text(std::string("Minimum and maximum v") + axis_names[k]);
    d.real_field(r.velocity_minimum[k], {.width = 12, .label = std::string("minimum v") + axis_names[k]});
    d.real_field(r.velocity_maximum[k], {.width = 12, .label = std::string("maximum v") + axis_names[k]});
    d.new_line();
  }
  d.end_box();
  d.new_line();
  d.begin_box("Direction of time");
  d.radio("Positive time", time_kind, 1, {.group = "time"});
  d.radio("Negative time", time_kind, 2, {.group = "time"}).new_line();
  d.text("Final time permitted for rays (ms)");
  d.real_field(r.final_time, {.width = 12, .label = "Final time permitted for rays (ms)"});
  d.end_box();

  d.page("Field of view");
  d.text("Choose the field of view of the electrodes and rays.", colour::black, true).new_line();
  d.begin_box("Maximum field of view");
  d.text("(These limits apply to the initial screen plots)").new_line();
  for (std::size_t k = 0; k < 3; ++k) {
    d.text(std::string("Minimum and maximum ") + axis_names[k]);
    d.real_field(r.view_minimum[k], {.width = 12, .label = std::string("view minimum ") + axis_names[k]});
    d.real_field(r.view_maximum[k], {.width = 12, .label = std::string("view maximum ") + axis_names[k]});
    d.new_line();
  }
  d.end_box();
  d.new_line();
  if (plane_count > 0) {
    d.text("Maximum number of beam section points to be displayed");
    // The upper end is the builder's own display maximum; the same bound is applied again after
    // closing.
    d.int_field(planes.point_limit, {.width = 8, .min = 0, .max = static_cast<double>(b.max_display_points)});
    d.new_line();
  }
  int view_enabled = save_view;
  d.check_box("Save a view at the end of the run (only available when rays are traced)", save_view,
              {.action = [&] {
                view_enabled = save_view;
                return 1;
              }});
  d.new_line();
  d.begin_box("View to be saved");
  d.radio("&zy", view, 1, {.group = "view", .enabled = &view_enabled});
  d.radio("&xy", view, 2, {.group = "view", .enabled = &view_enabled});
  d.radio("zx", view, 3, {.group = "view", .enabled = &view_enabled});
  d.end_box();
  d.new_line();
  d.text("Filename for saving the last view (ending in .bmp)");
  d.text_field(r.view_file, {.width = 40,
                             .max_length = std::max(view_file_length, static_cast<int>(r.view_file.size())),
                             .enabled = &view_enabled,
                             .label = "Filename for saving the last view (ending in .bmp)"});

  d.page("Advanced options");
  d.text("Miscellaneous advanced options.", colour::black, true).new_line();
  // Unticking drops the step regions straight away: the count goes to 0 and the kind to a blank.
  // Both are in the record, so Cancel brings them back with the rest of it.
  d.check_box("Advanced option for step lengths", advanced, {.action = [&] {
                advanced_enabled = advanced;
                if (advanced == 0) {
                  r.step_region_count = 0;
                  r.region_kind = ' ';
                }
                return 1;
              }});
  // The choice between lengths and times otherwise reaches the record only at OK or Cancel, so it
  // is stored here first and the record is up to date when the parameter dialog opens.
  d.button("Parameters", [&] {
    r.limit_step_lengths = step_kind == 1;
    r.limit_step_times = step_kind == 2;
    return get_change_zte(editors);
  }, {.enabled = &advanced_enabled});
  d.new_line();
  d.check_box("Restrict range of active segments for stopping test    ", restrict_active, {.action = [&] {
                restrict_enabled = restrict_active;
                return 1;
              }});
  d.button("Limits of range of active segments", [&editors] { return get_hitting_range(editors); },
           {.enabled = &restrict_enabled});
  d.new_line();
  // Unlike the other boxes, this one writes to the settings at once, because `edit_ray_check`
  // reads `limit_distance` there before `store_settings` runs. Unticking also clears the choice of
  // origin or axis, so ticking again starts with neither chosen and the distance check is skipped
  // until one is set.
  d.check_box("Limit distance from origin or axis", limit_distance, {.action = [&] {
                distance_button = limit_distance;
                s.limit_distance = limit_distance != 0;
                if (limit_distance != 0) {
                  s.do_not_limit = false;
                } else {
                  s.do_not_limit = true;
                  s.from_origin = false;
                  s.from_axis = false;
                  s.distance_enabled = false;
                }
                return 1;
              }});
  d.button("Parameters", [&editors] { return get_limit_rhorad(editors); }, {.enabled = &distance_button});
  d.new_line();
  int marker_enabled = markers;
  d.check_box("&Add time markers", markers, {.action = [&] {
                marker_enabled = markers;
                return 1;
              }});
  d.text("at time interval (ms)");
  d.real_field(s.marker_interval, {.width = 12, .enabled = &marker_enabled, .label = "at time interval (ms)"});
  d.new_line();
  d.check_box("Force constant step length or duration", constant_step).new_line();
  d.text("-intended essentially for step durations, rather than lengths").new_line();
  d.text("-the value specified elsewhere as the maximum step duration will be used for all steps,").new_line();
  d.text("so make sure that it is small enough that the ray tracing routine does not ").new_line();
  d.text("have to reduce it to retain accuracy.").new_line();
  d.check_box("Use option for nearly helical motion in a strong magnetic field", helical, {.action = [&] {
                helical_enabled = helical;
                return 1;
              }});
  d.button("Parameters", [&editors] { return get_helical_parameters(editors); }, {.enabled = &helical_enabled});
  d.new_line();
  d.text("-only available when there is a nearly uniform magnetic field,").new_line();
  d.text(" see footnotes of xmpl3d91.dat and xmpl3d92.dat.");
  d.end_sheet();
  d.new_line();

  // The flags must be in the record before the check, which works on the record and not on the
  // locals.
  const auto check = [&] {
    store_record();
    return edit_ray_check(editors, copy);
  };
  // The record is stored on Cancel too, so that the comparison with `copy` also sees changes made
  // with boxes and radio buttons.
  const auto cancel = [&] {
    store_record();
    return edit_ray_info_cancel(editors, copy);
  };
  const bool accepted =
      run_dialog(editors, std::move(d), "tracing rays, databuilder", {.check = check, .cancel_check = cancel});
  // Runs for OK and Cancel alike, and only now, so until this line most of the settings still hold
  // their values from opening.
  store_settings();
  if (!accepted) {
    // Closed by Cancel (after its check) or by the window's close box: the
    // record as it was when the dialog opened.
    r = copy;
  }

  if (plane_count > 0) {
    // A limit the user typed is written with the plane section; one below
    // 1 means as many as can be shown.
    if (accepted && planes.point_limit != point_limit_before) planes.point_limit_given = true;
    // A limit that was never given is left alone. A given one is brought into range: with a
    // maximum of 1000, both 0 and 5000 become 1000, while 200 stays.
    if (planes.point_limit_given) {
      if (planes.point_limit < 1 || planes.point_limit > b.max_display_points) planes.point_limit = b.max_display_points;
    }
  } else {
    // Without test planes the field was not offered, so the limit goes back to its value at
    // opening.
    planes.point_limit = point_limit_before;
  }
  // Keeps the rule that a view is marked only while saving is on. It comes after the record may
  // have been restored, so it holds after Cancel as well.
  if (!r.save_view) {
    r.view_zy = false;
    r.view_xy = false;
    r.view_zx = false;
  }
  // With a dielectric present this option is forced on, whatever the box says and also after
  // Cancel. The word is read from the copy taken at opening.
  if (settings.word[dielectric_present_word] == 1) r.faster_near_electrodes = true;
  editors.settings = settings;
  return 1;
}

}  // namespace tyx::builder3d
