// The 2D "Tracing and screen options" window and its sub-dialogs: the
// near-axis range, the step regions and the range of active segments (the
// last two are the shared dialogs on the 2D record).
//
// The two inaccuracies are edited in percent; the percent fields are set
// from the fractions before the copy for Cancel is taken, and a percentage
// left as shown keeps its fraction exactly, so an untouched window changes
// nothing.
#include <algorithm>
#include <string>

#include "builder2d/editors/builder2d_editors.hpp"
#include "builder3d/editors/dialog_support.hpp"
#include "builder3d/editors/shared_dialogs.hpp"

namespace tyx::builder2d {

using builder3d::flag;
namespace colour = gui::colour;

namespace {

// Builds and runs the window for the ray tracing options, with the smaller dialogs that its
// buttons open, all editing the one ray_info held by the builder. EDIT_RAY_INFO binds its fields
// largely straight to that record and keeps a backup of it for Cancel, while switches stored
// outside the record pass through local ints and are written back however the window closes. The
// step-region flags are derived from the region letter and count, so get_change_zte and the
// step-length switch call sync_regions_2d after those may have changed. edit_near_axis gets the
// window's backup by reference and replaces it.
constexpr int view_file_length = 128;

// The 2D texts of the step-region dialogs: no note on smoothing, and "step
// time" in the note on negative values when the steps are times.
constexpr builder3d::StepRegionTexts region_texts_2d{.smoothing_note = false, .negative_step_time = true};

// Gathers what the shared step-region dialogs work on. The last item tells them whether the steps
// are times, as limit_times stands at the moment of the call, so the target is built anew for each
// dialog.
builder3d::StepRegionsTarget regions_2d(ray_info& r) {
  return {r.region_count, r.region_letter, r.step_regions, r.limit_times != 0};
}

// The region flags of the 2D record follow its letter and number.
void sync_regions_2d(ray_info& r) {
  // A letter other than z, t or n, such as the blank set when the regions are switched off, leaves
  // all three flags at 0.
  r.region_by_z = flag(r.region_letter == 'z');
  r.region_by_time = flag(r.region_letter == 't');
  r.region_by_energy = flag(r.region_letter == 'n');
  // The count decides which region rows are enabled, so they are brought into line together with
  // the flags.
  change_ndlmax_callback(r);
}

// The exact comparison works because both percentages start as the same double: an untouched field
// compares equal and gets its old fraction back, without the rounding that multiplying by 100 and
// dividing again can bring. A new entry is converted, so 0.05 percent gives 0.0005.
double fraction_of_percent(double percent, double percent_shown, double fraction_before) {
  return percent == percent_shown ? fraction_before : percent / 100.0;
}

}  // namespace

// Enables the first region_count rows and disables the rest up to max_step_regions: a count of 3
// enables rows 0, 1 and 2, a count of 0 none, and a count above the maximum enables them all.
int change_ndlmax_callback(ray_info& r) {
  for (int k = 0; k < max_step_regions; ++k) {
    r.region_enabled[static_cast<std::size_t>(k)] = flag(k < r.region_count);
  }
  return 1;
}

int get_change_zte(Builder2dEditors& editors) {
  ray_info& r = editors.builder.rays;
  builder3d::get_change_zte(editors, regions_2d(r), region_texts_2d);
  // Runs whichever way the shared dialog closed, because the flags and the enabled rows are
  // derived from the letter and count found in the record afterwards.
  sync_regions_2d(r);
  return 1;
}

// Hands back the shared dialog's own result and leaves the region flags and enabled rows as they
// are; get_change_zte is the one that derives them again.
int get_change_dlmax(Builder2dEditors& editors) {
  ray_info& r = editors.builder.rays;
  return builder3d::get_change_dlmax(editors, regions_2d(r), region_texts_2d);
}

int get_hitting_range(Builder2dEditors& editors) {
  ray_info& r = editors.builder.rays;
  // Both segment limits belong to the ray record, so the backup of the options window covers them.
  return builder3d::get_hitting_range(editors, r.first_active_segment, r.last_active_segment);
}

int edit_near_axis(Builder2dEditors& editors, ray_info& backup) {
  ray_info& r = editors.builder.rays;
  // Two copies of the same moment with different uses: backup belongs to the options window, whose
  // Cancel will now return to this point and so keep what was edited there earlier, while copy
  // undoes this dialog alone.
  backup = r;
  const ray_info copy = r;
  gui::Description d;
  d.caption("Edit near-axis distances");
  d.text("In this option the radial field components are improved").new_line();
  d.text("for selected mesh points near the axis.").new_line();
  d.text("The radial field is smoothed by a least-squares method.").new_line();
  d.text("This takes extra computing time, but gives enhanced").new_line();
  d.text("accuracy for near-axis ray tracing.").new_line();
  d.text("The mesh points that are improved are those that lie").new_line();
  d.text("within the ranges of z and r specified below.").new_line();
  d.text("Initial z");
  d.real_field(r.near_axis_range[0], {.width = 10, .label = "Initial z"});
  d.text("final z");
  d.real_field(r.near_axis_range[1], {.width = 10, .label = "final z"});
  d.text("maximum r");
  d.real_field(r.near_axis_range[2], {.width = 10, .label = "maximum r"});
  d.new_line();
  const auto check = [&editors] { return check_ray_data(editors); };
  // If the dialog is not accepted the whole record is put back, not just the three range values.
  if (!builder3d::run_dialog(editors, std::move(d), "near-axis field, improving, 2D", {.check = check})) r = copy;
  return 1;
}

int EDIT_RAY_INFO(Builder2dEditors& editors) {
  DataBuilder2d& b = editors.builder;
  ray_info& r = b.rays;
  RayInfoSettings& s = b.ray_settings;
  TestLineOptions& planes = b.tests.options;
  const bool cylindrical = b.header.cylindrical;
  // The first coordinate is r in cylindrical symmetry and x otherwise. Only the labels differ:
  // index 0 of the limits and spacings holds it in both cases.
  const char* radial = cylindrical ? "r" : "x";

  // The percentages are recomputed from the fractions at each opening, so old percent values in
  // the record do not matter: a fraction of 0.001 is shown as 0.1.
  r.ray_inaccuracy_percent = r.ray_inaccuracy * 100.0;
  r.field_inaccuracy_percent = r.field_inaccuracy * 100.0;
  // The percentages as shown and the fractions behind them are remembered for fraction_of_percent,
  // which needs them once the window has closed.
  const double ray_percent_shown = r.ray_inaccuracy_percent;
  const double field_percent_shown = r.field_inaccuracy_percent;
  const double ray_fraction_before = r.ray_inaccuracy;
  const double field_fraction_before = r.field_inaccuracy;
  // The copy for Cancel; the near-axis dialog takes it afresh.
  ray_info backup = r;

  // The settings beside the record keep their edits on Cancel.
  int stop_at_plane = flag(planes.stop_at_plane);
  // The controls work on ints while these settings are bools, so each gets a local int. The
  // controls refer to these locals, which must therefore live until run_dialog returns.
  int step_regions = flag(s.step_regions_on);
  int restrict_active = flag(s.restrict_active);
  int markers = flag(s.time_markers);
  int constant_step = flag(s.force_constant_step);
  int section_points = planes.beam_section_points;

  gui::Description d;
  d.caption("Tracing and screen options");
  d.begin_sheet();

  d.page("Method of tracing, accuracy");
  d.text("Choose the method of tracing and the parameter that affect the accuracy.", colour::black, true).new_line();
  // enable_spacing_callback: the window re-evaluates its greyed controls.
  const auto enable_spacing_callback = [] { return 1; };
  d.begin_box("Method of tracing");
  // Direct and Mesh are two separate flags of the record joined by the group name, not two values
  // of one variable. The spacing fields, and later the near-axis box, are greyed through the mesh
  // flag itself.
  d.radio("Direct", r.direct, 1, {.group = "method", .action = enable_spacing_callback});
  d.radio("Mesh", r.mesh, 1, {.group = "method", .action = enable_spacing_callback}).new_line();
  d.text("The mesh method is usually faster, but is sometimes slightly less accurate.").new_line();
  const std::string spacing_label = std::string("Mesh spacings in ") + radial + " and z directions (usually both the same)";
  d.text(spacing_label);
  d.real_field(r.mesh_spacing[0], {.width = 10, .enabled = &r.mesh, .label = std::string("mesh spacing ") + radial});
  d.real_field(r.mesh_spacing[1], {.width = 10, .enabled = &r.mesh, .label = "mesh spacing z"});
  d.end_box();
  d.new_line();
  d.begin_box("Step lengths for tracing");
  d.text("The program adjusts the step lengths, but the user can set maximum values here.").new_line();
  // This choice also reaches the step-region dialogs, because regions_2d passes limit_times on to
  // them.
  d.radio("Limit step lengths (mm)", r.limit_lengths, 1, {.group = "step kind"});
  d.radio("or limit step times (ms)", r.limit_times, 1, {.group = "step kind"}).new_line();
  d.text("Maximum step length or time");
  d.real_field(r.max_step, {.width = 12, .label = "Maximum step length or time"});
  d.new_line();
  d.text("-Do not make too short.", colour::red, true);
  d.text("The program will automatically subdivide the steps, up to 32 times,", colour::red).new_line();
  d.text("or decrease the step length, to meet the inaccuracy given below.", colour::red).new_line();
  d.text("(To force a constant step length, see advanced options.)").new_line();
  d.text("Number of interpolation points for displaying steps,");
  d.text("-use 0 to 3 unless rays bend significantly inside a step", colour::red);
  builder3d::add_interpolation_points(d, r.interpolation_points, 8);
  d.end_box();
  d.new_line();
  builder3d::add_requested_inaccuracies(
      d, {r.ray_inaccuracy_percent, r.field_inaccuracy_percent, r.faster_near_electrodes},
      {.field_text = "Inaccuracy for potentials and fields used in ray tracing, percent (usually 0.1 or 0.01)",
       .faster_text = "Faster computation but less accurate near electrodes",
       .width = 10,
       .limited = true});

  d.page("Ray limits");
  d.text("Choose the spatial and time limits etc of the rays.", colour::black, true).new_line();
  // electrode_crossed_callback: a ray stopped at a crossing makes no
  // secondaries.
  d.check_box("Stop if electrode crossed", r.stop_on_crossing, {.action = [&s] {
                // Runs on each change of the box, to on or to off. The secondaries switch lies in
                // ray_settings, outside the record, so Cancel in this window does not bring it
                // back.
                s.secondaries.on = false;
                return 1;
              }});
  d.text("Number of crossings at which stopped");
  d.int_field(r.crossings, {.width = 6, .enabled = &r.stop_on_crossing, .label = "Number of crossings at which stopped"});
  d.new_line();
  d.text("-do not use with secondary electrons").new_line();
  d.check_box("Stop at a selected test plane", stop_at_plane);
  d.text("Number of the test plane");
  // Bound straight to the test-plane options, so an edited number stays after Cancel.
  d.int_field(planes.stop_plane_number, {.width = 6, .enabled = &stop_at_plane, .label = "Number of the test plane"});
  d.new_line();
  // The limits' fields start at the dialog's one tab stop.
  d.tab_stops({22});
  d.begin_box("Spatial limits");
  d.text(std::string("Minimum and maximum ") + radial).tab();
  d.real_field(r.ray_minimum[0], {.width = 10, .label = std::string("ray minimum ") + radial});
  d.real_field(r.ray_maximum[0], {.width = 10, .label = std::string("ray maximum ") + radial});
  d.new_line();
  d.text("Minimum and maximum z").tab();
  d.real_field(r.ray_minimum[1], {.width = 10, .label = "ray minimum z"});
  d.real_field(r.ray_maximum[1], {.width = 10, .label = "ray maximum z"});
  d.end_box();
  d.new_line();
  d.begin_box("Velocity limits");
  d.text("Limits are usually -1E10 and +1E10  -enter zeros to obtain these.").new_line();
  d.text(std::string("Minimum and maximum v") + radial);
  d.real_field(r.velocity_minimum[0], {.width = 10, .label = std::string("minimum v") + radial});
  d.real_field(r.velocity_maximum[0], {.width = 10, .label = std::string("maximum v") + radial});
  d.new_line();
  d.text("Minimum and maximum vz");
  d.real_field(r.velocity_minimum[1], {.width = 10, .label = "minimum vz"});
  d.real_field(r.velocity_maximum[1], {.width = 10, .label = "maximum vz"});
  d.end_box();
  d.new_line();
  d.begin_box("Direction of time");
  d.radio("Positive time", r.time_positive, 1, {.group = "time"});
  d.radio("Negative time", r.time_negative, 1, {.group = "time"});
  d.end_box();
  d.new_line();
  d.text("Final time permitted for rays (ms)");
  d.real_field(r.final_time, {.width = 12, .label = "Final time permitted for rays (ms)"});

  d.page("Field of view");
  d.text("Choose the field of view of the electrodes and rays.", colour::black, true).new_line();
  d.begin_box("Maximum field of view");
  d.text("(These limits apply to the initial screen plots)").new_line();
  d.text(std::string("Minimum and maximum ") + radial);
  d.real_field(r.screen_minimum[0], {.width = 10, .label = std::string("view minimum ") + radial});
  d.real_field(r.screen_maximum[0], {.width = 10, .label = std::string("view maximum ") + radial});
  d.new_line();
  d.text("Minimum and maximum z");
  d.real_field(r.screen_minimum[1], {.width = 10, .label = "view minimum z"});
  d.real_field(r.screen_maximum[1], {.width = 10, .label = "view maximum z"});
  d.end_box();
  d.new_line();
  // With no test planes in the list the field is left out; section_points then goes back unedited,
  // though still through the range test at the end.
  if (b.tests.list.number() > 0) {
    d.text("Maximum number of beam section points to be displayed");
    d.int_field(section_points, {.width = 5, .label = "Maximum number of beam section points to be displayed"});
    d.new_line();
  }
  // screen_dump: the window re-evaluates the greyed file name.
  d.check_box("Save the last view", r.save_view, {.action = [] { return 1; }});
  d.new_line();
  d.text("Filename for saved view (ending in .bmp)");
  // The limit is 128 characters or the present length of the name, whichever is greater, so a
  // longer name already in the data still fits: 150 characters give a limit of 150.
  d.text_field(r.view_file, {.width = 20,
                             .max_length = std::max(view_file_length, static_cast<int>(r.view_file.size())),
                             .enabled = &r.save_view,
                             .label = "Filename for saved view (ending in .bmp)"});

  d.page("Advanced options");
  d.text("Miscellaneous advanced options.", colour::black, true).new_line();
  d.check_box("Improve near-axis mesh points", r.near_axis, {.action = enable_spacing_callback, .enabled = &r.mesh});
  d.text("(Only available with mesh method.)").new_line();
  // backup goes by reference because edit_near_axis overwrites it. This button is greyed by
  // near_axis, the check box above it by mesh.
  d.button("Edit near-axis distances", [&editors, &backup] { return edit_near_axis(editors, backup); },
           {.enabled = &r.near_axis});
  d.new_line();
  // change_zte_callback: off clears the regions.
  d.check_box("Advanced option for step lengths", step_regions, {.action = [&] {
                // Only switching off acts on the record: no regions, a blank letter and, through
                // sync_regions_2d, all flags and rows off. Switching on just frees the Parameters
                // button. The count and letter are in the record, so Cancel takes them from the
                // backup.
                if (step_regions == 0) {
                  r.region_count = 0;
                  r.region_letter = ' ';
                  sync_regions_2d(r);
                }
                return 1;
              }});
  d.button("Parameters", [&editors] { return get_change_zte(editors); }, {.width = 24, .enabled = &step_regions});
  d.new_line();
  // restrict_hitting_callback: the range button follows the switch.
  d.check_box("Restrict range of active segments for stopping test", restrict_active);
  d.button("Limits of range of active segments", [&editors] { return get_hitting_range(editors); },
           {.width = 24, .enabled = &restrict_active});
  d.new_line();
  // enable_time_marker: the window re-evaluates the greyed interval.
  d.check_box("Add time markers", markers, {.action = [] { return 1; }});
  d.text("at time interval (ms)");
  // The interval is edited in place in ray_settings, so it too stays after Cancel.
  d.real_field(s.marker_interval, {.width = 12, .enabled = &markers, .label = "at time interval (ms)"});
  d.new_line();
  d.check_box("Force constant step length or duration", constant_step).new_line();
  d.text("-intended essentially for step durations, rather than lengths").new_line();
  d.text("-the value specified elsewhere as the maximum step duration will be used for all steps,").new_line();
  d.text("so make sure that it is small enough that the ray tracing routine does not").new_line();
  d.text("have to reduce it to retain accuracy.").new_line();
  d.end_sheet();
  d.new_line();

  const auto check = [&] {
    // Tests the percentages as typed, since the fractions are not updated until the window has
    // been accepted.
    return builder3d::ray_inaccuracies_ok(editors, r.ray_inaccuracy_percent, r.field_inaccuracy_percent);
  };
  // Holds backup by reference, so it sees the later copy if the near-axis dialog has taken one.
  const auto cancel = [&] { return builder3d::edit_ray_info_cancel(b.ui, r, backup); };
  const bool accepted = builder3d::run_dialog(editors, std::move(d), nullptr, {.check = check, .cancel_check = cancel});

  // Written back before accepted is looked at, which is what makes these settings survive Cancel.
  planes.stop_at_plane = stop_at_plane != 0;
  s.step_regions_on = step_regions != 0;
  s.restrict_active = restrict_active != 0;
  s.time_markers = markers != 0;
  s.force_constant_step = constant_step != 0;
  planes.beam_section_points = section_points;
  // A count out of range goes to the default, not to the nearest limit: 0, -5 and one more than
  // the default all end as the default, which is also the largest value kept.
  if (planes.beam_section_points < 1 || planes.beam_section_points > default_beam_section_points) {
    planes.beam_section_points = default_beam_section_points;
  }
  if (!accepted) {
    // Closed by Cancel or by the close box: the record as it was (after the
    // near-axis dialog, as that dialog left it).
    r = backup;
  } else {
    // Done only on acceptance: after Cancel the backup holds the old fractions, which no field of
    // this window edits directly.
    r.ray_inaccuracy = fraction_of_percent(r.ray_inaccuracy_percent, ray_percent_shown, ray_fraction_before);
    r.field_inaccuracy = fraction_of_percent(r.field_inaccuracy_percent, field_percent_shown, field_fraction_before);
  }
  return 1;
}

}  // namespace tyx::builder2d
