// The dialog "Potentials and Fields": the requests for potentials and
// fields written before rays are traced, and the check of the request shown.
#include <algorithm>
#include <cmath>
#include <string>

#include "builder3d/editors/builder_editors.hpp"
#include "builder3d/editors/dialog_support.hpp"
#include "builder3d/editors/list_page.hpp"

namespace tyx::builder3d {

namespace {

// Builds and runs the dialog for a list of requests, each asking for potentials or fields along a
// line, along an arc, on a grid or at points from a file. The widgets edit the builder's shown
// record in place, while ListPage handles the exchange between that record and the list. Its
// accept hook turns the percentage into a fraction and calls check, which warns and refuses a bad
// request. The list, the record and the repeat setting are saved before the first change, and
// Cancel restores them.
constexpr double smallest_spacing = 1e-10;      // mm
constexpr double smallest_inaccuracy = 1e-10;   // fractional

double distance(const std::array<double, 3>& p, const std::array<double, 3>& q) {
  double s = 0.0;
  for (std::size_t i = 0; i < 3; ++i) s += (p[i] - q[i]) * (p[i] - q[i]);
  return std::sqrt(s);
}

// The fields write straight into p, so p and the enabling flag must outlive the dialog. The three
// share one flag and are switched together.
void point_fields(gui::Description& d, const std::string& label, std::array<double, 3>& p, int* enabled) {
  d.text(label);
  d.real_field(p[0], {.width = 10, .enabled = enabled, .label = label + " x"});
  d.real_field(p[1], {.width = 10, .enabled = enabled, .label = label + " y"});
  d.real_field(p[2], {.width = 10, .enabled = enabled, .label = label + " z"});
}

}  // namespace

// Returns 1 for a usable request and 0 after a warning that holds all the messages gathered. This
// is the reverse of the check given to run_dialog, where 0 lets the dialog close.
int check(const alongline& a, double consistency_error, BuilderUi& ui) {
  std::string messages;
  const auto add = [&messages](const char* text) { messages += std::string(text) + "\n"; };
  const bool grid_or_points = a.grid2d != 0 || a.grid3d != 0 || a.user_points != 0;
  // A 2D grid is tested first, then a 3D grid, then a line or arc, and the chain reports just the
  // first bad count. User points alone have no count to test.
  if (a.grid2d != 0) {
    if (a.nx < 1) {
      add("Number of x subdivisions is less than 1");
    } else if (a.nz < 1) {
      add("Number of z subdivisions is less than 1");
    }
  } else if (a.grid3d != 0) {
    if (a.nx < 1) {
      add("Number of x subdivisions is less than 1");
    } else if (a.ny < 1) {
      add("Number of y subdivisions is less than 1");
    } else if (a.nz < 1) {
      add("Number of z subdivisions is less than 1");
    }
  } else if ((a.line != 0 || a.circle != 0) && a.points < 1) {
    add("Number of subdivisions is less than 1");
  }
  // The sum counts the quantities only while each flag is 0 or 1. Potentials and fields together
  // give 2, which is accepted along a line but refused for a grid or user points.
  const int quantities = a.potentials + a.fields + a.magnetic_field + a.vector_potential;
  if (grid_or_points && quantities > 1) add("Only one of Potential, Electric field or Magnetic field may be set.");
  // The size is tested without the sign, so a spacing of -0.5 passes and 0 fails.
  const auto small = [](double v) { return std::fabs(v) < smallest_spacing; };
  if ((a.grid2d != 0 && (small(a.spacing_xyz[0]) || small(a.spacing_xyz[2]))) ||
      (a.grid3d != 0 && (small(a.spacing_xyz[0]) || small(a.spacing_xyz[1]) || small(a.spacing_xyz[2])))) {
    add("Spacing is too small.");
  }
  if (quantities == 0) add("Please set at least one of Potential, Electric or Magnetic field.");
  if ((a.potentials != 0 || a.fields != 0) && a.inaccuracy < smallest_inaccuracy) add("Inaccuracy level is too small.");
  // Start and end must lie at the same distance from the centre. With radii of 5.0 and 5.2 the
  // difference is 0.2, which is refused if consistency_error is 0.1.
  if (a.circle != 0 && std::fabs(distance(a.start, a.centre) - distance(a.end, a.centre)) > consistency_error) {
    add("Coordinates are not circular.");
  }
  if (messages.empty()) return 1;
  ui.warning(messages);
  return 0;
}

int EDIT_ALONGLINE_CALLBACK(BuilderEditors& editors) {
  DataBuilder& b = editors.builder;
  database<alongline>& list = b.alongline.list;
  alongline& shown = b.alongline.shown;
  // Taken before list.current overwrites the shown record, so Cancel brings back what was there
  // before the dialog opened.
  const alongline shown_copy = shown;
  const bool repeat_copy = b.ray_settings.output_fields_after;
  list.backup();
  list.beginning();
  if (list.number() > 0) list.current(shown);
  shown.inaccuracy_percent = shown.inaccuracy * 100.0;

  std::string position_text;
  std::string count_text;
  int not_empty = 0;
  int repeat_after = b.ray_settings.output_fields_after ? 1 : 0;
  const bool time_dependent = b.voltages.mode != TimeDependence::constant;
  // Refreshes the texts and the flag that the widgets refer to. Positions count from 0, so the
  // first of three requests reads 1 of 3, and an empty list reads 0 of 0.
  const auto show = [&] {
    position_text = std::to_string(list.number() > 0 ? list.position() + 1 : 0);
    count_text = std::to_string(list.number());
    not_empty = list.number() > 0 ? 1 : 0;
    shown.inaccuracy_percent = shown.inaccuracy * 100.0;
  };
  show();
  double percent_at_show = shown.inaccuracy_percent;
  // The shown request with the inaccuracy entered, when it passes the check
  // (an empty list has nothing to check or store). An unchanged percentage
  // keeps the inaccuracy as it was.
  ListPage<alongline> page(list, shown, b, [&] {
    show();
    // Has to follow each refresh: with the previous request's percentage left here, an untouched
    // request would look edited and have its inaccuracy recomputed.
    percent_at_show = shown.inaccuracy_percent;
  });
  page.clear_when_emptied = false;
  page.accept = [&](alongline& edited) {
    // Multiplying by 100 and dividing again can change the last digits, hence the comparison with
    // the percentage as displayed. Entering 0.1 stores 0.001. The conversion comes before check,
    // which tests the fraction.
    if (shown.inaccuracy_percent != percent_at_show) edited.inaccuracy = shown.inaccuracy_percent / 100.0;
    return check(edited, b.header.consistency_error, b.ui) != 0;
  };

  gui::Description d;
  d.caption("Potentials and Fields");
  d.text("With this option you can output potentials and fields before ray tracing.", colour::black, true).new_line();
  d.status_text(position_text, 5);
  d.text("of", colour::red);
  d.status_text(count_text, 5);
  d.new_line();
  d.text("The potentials and fields can be along a line or an arc of a circle or on a grid", colour::black, true)
      .new_line();
  d.text("or can be on a user-defined set of points.", colour::black, true).new_line();
  if (b.segment_extras.space_charge) {
    d.text("You are using space-charge and so can").text("repeat this output after ray tracing:", colour::black, true);
    d.check_box("Repeat after ray tracing", repeat_after).new_line();
  }
  d.text("(There is another opportunity after ray tracing, using the contour drop-down menu.)").new_line();

  const gui::RadioOptions kind{.group = "kind of request"};
  d.begin_box("Information along a straight line or arc of a circle");
  d.radio("Along a line", shown.line, 1, kind).new_line();
  point_fields(d, "Start", shown.start, &shown.line);
  d.text("Points");
  d.int_field(shown.points, {.width = 6, .enabled = &shown.line, .label = "Points"});
  d.new_line();
  point_fields(d, "End", shown.end, &shown.line);
  d.new_line();
  // Start, Points and End are enabled by line, so the arc has to set line as well for them to be
  // usable. check looks at circle to recognise an arc.
  const auto alongline_type_callback = [&shown] {
    if (shown.circle != 0) shown.line = 1;  // an arc is a line with a centre
    return 1;
  };
  d.radio("Along a circle", shown.circle, 1, {.group = "kind of request", .action = alongline_type_callback});
  point_fields(d, "Centre", shown.centre, &shown.circle);
  d.end_box();
  d.new_line();
  d.begin_box("Grid parameters");
  d.radio("On a 2D grid", shown.grid2d, 1, kind).new_line();
  d.text("Number of points x");
  // The counts, the spacing and start are shared by the 2D and 3D parts, and start also by the
  // line, so a value typed for one kind is there when another is chosen.
  d.int_field(shown.nx, {.width = 6, .enabled = &shown.grid2d, .label = "2D number of points x"});
  d.text("z");
  d.int_field(shown.nz, {.width = 6, .enabled = &shown.grid2d, .label = "2D number of points z"});
  d.text("Spacing x");
  d.real_field(shown.spacing_xyz[0], {.width = 10, .enabled = &shown.grid2d, .label = "2D spacing x"});
  d.text("z");
  d.real_field(shown.spacing_xyz[2], {.width = 10, .enabled = &shown.grid2d, .label = "2D spacing z"});
  d.text("grid origin z");
  d.real_field(shown.start[2], {.width = 10, .enabled = &shown.grid2d, .label = "2D grid origin z"});
  d.text("(origin x = 0)").new_line();
  d.radio("On a 3D grid", shown.grid3d, 1, kind).new_line();
  d.text("Number of points x");
  d.int_field(shown.nx, {.width = 6, .enabled = &shown.grid3d, .label = "3D number of points x"});
  d.text("y");
  d.int_field(shown.ny, {.width = 6, .enabled = &shown.grid3d, .label = "3D number of points y"});
  d.text("z");
  d.int_field(shown.nz, {.width = 6, .enabled = &shown.grid3d, .label = "3D number of points z"});
  d.new_line();
  point_fields(d, "Spacing", shown.spacing_xyz, &shown.grid3d);
  point_fields(d, "grid origin", shown.start, &shown.grid3d);
  d.end_box();
  d.new_line();
  d.begin_box("User-supplied coordinates");
  d.radio("Read from a user-supplied file that has the coordinates of the points", shown.user_points, 1, kind)
      .new_line();
  d.text("Name of the file:");
  // A stored name longer than 128 characters raises the limit to its own length, so the dialog can
  // hold it whole.
  d.text_field(shown.points_file, {.width = 20,
                                   .max_length = std::max(128, static_cast<int>(shown.points_file.size())),
                                   .enabled = &shown.user_points,
                                   .label = "Name of the file:"});
  d.end_box();
  d.new_line();
  // Runs for each of the four check boxes: the inaccuracy field is enabled for potentials or
  // fields only, and the percentage goes back to 0.001, a fraction of 1e-5.
  const auto alongline_callback = [&shown] {
    shown.inaccuracy_enabled = shown.potentials != 0 || shown.fields != 0 ? 1 : 0;
    shown.inaccuracy_percent = 0.001;
    return 1;
  };
  d.begin_box("Type");
  d.check_box("Electrostatic &Potentials", shown.potentials, {.action = alongline_callback});
  d.check_box("Electrostatic Fields", shown.fields, {.action = alongline_callback});
  d.check_box("Magnetic field", shown.magnetic_field, {.action = alongline_callback});
  d.check_box("Magnetic vector potential", shown.vector_potential, {.action = alongline_callback});
  d.end_box();
  d.new_line();
  d.text("Inaccuracy of potentials or fields, percent");
  d.real_field(shown.inaccuracy_percent, {.width = 10,
                                          .min = 1e-5,
                                          .max = 10,
                                          .enabled = &shown.inaccuracy_enabled,
                                          .label = "Inaccuracy of potentials or fields, percent"});
  d.text("(excluding contribution due to limited number of segments)").new_line();
  d.check_box("Faster computation but less accurate near electrodes", shown.faster).new_line();
  if (time_dependent) {
    d.text("Need time if voltages are time-dependent:");
    d.real_field(shown.time, {.width = 10, .min = -1, .max = 1, .label = "Need time if voltages are time-dependent:"});
    d.new_line();
  }
  add_list_buttons(d, page.buttons(), &not_empty);
  d.new_line();
  if (list.number() == 0) d.text("Click Insert when top line reads 0 of 0").new_line();
  // Accepting the dialog also stores the request on show; a refused one gives 1 and keeps the
  // dialog open.
  const auto check = [&page] { return page.store() ? 0 : 1; };
  const bool accepted = run_dialog(editors, std::move(d), "preliminary potential and field information", {.check = check});

  if (!accepted) {
    list.cancel();
    shown = shown_copy;
    b.ray_settings.output_fields_after = repeat_copy;
  } else {
    // Without space charge the check box is not made, and repeat_after carries the old setting
    // back unchanged.
    b.ray_settings.output_fields_after = repeat_after != 0;
  }
  // Comes after the restore, so that faster is set in the shown request whichever way the dialog
  // was closed.
  if (b.settings.word[dielectric_present_word] == 1 || editors.settings.word[dielectric_present_word] == 1) {
    shown.faster = 1;
  }
  return 1;
}

}  // namespace tyx::builder3d
