// The 2D dialog "Potentials and Fields": the requests for potentials and
// fields along lines, arcs, grids and user points, on the shared list
// buttons, with the check of the request shown.
#include <cmath>
#include <string>

#include "builder2d/editors/builder2d_editors.hpp"
#include "builder3d/editors/dialog_support.hpp"
#include "builder3d/editors/list_page.hpp"

namespace tyx::builder2d {

using builder3d::flag;
using builder3d::ListPage;
namespace colour = gui::colour;

namespace {

double distance(const std::array<double, 2>& p, const std::array<double, 2>& q) {
  return std::hypot(p[0] - q[0], p[1] - q[1]);
}

// The caller passes the address of a request-type flag as `enabled`, so both coordinates can be
// edited only while that type is chosen. The control reads the flag through the pointer, which
// therefore has to stay valid as long as the window is open.
void pair_fields(gui::Description& d, const std::string& label, std::array<double, 2>& p, int* enabled) {
  d.text(label + "  r");
  d.real_field(p[0], {.width = 12, .enabled = enabled, .label = label + " r"});
  d.text("z");
  d.real_field(p[1], {.width = 12, .enabled = enabled, .label = label + " z"});
}

}  // namespace

int check(const alongline& a, double consistency_error, BuilderUi& ui) {
  std::string messages;
  // An arc takes its number of points from the same field as a line. A grid counts the product of
  // its two numbers, widened before multiplying so that large values do not wrap: 1 by 2 gives 2
  // and passes, 1 by 1 is refused. User points have no count here, so the fixed 2 lets them
  // through.
  const long long subdivisions = a.line != 0 || a.arc != 0 ? static_cast<long long>(a.points)
                                 : a.grid != 0            ? static_cast<long long>(a.grid_r) * a.grid_z
                                                          : 2;
  if (subdivisions < 2) messages += "Number of subdivisions is less than 2\n";
  if (a.arc != 0) {
    const double d1 = distance(a.first, a.centre);
    const double d2 = distance(a.second, a.centre);
    // The tolerance is relative to the sum of both radii, so it does not depend on the size of the
    // arc. With radii 10 and 10.1 and an error of 0.001, the difference 0.1 exceeds 0.0201 and the
    // arc is refused; with 0.01 the limit is 0.201 and it passes.
    if (std::fabs(d2 - d1) > (d1 + d2) * consistency_error) {
      messages += "Coordinates are not consistent with a circular arc.\n";
    }
  }
  if (messages.empty()) return 1;
  ui.warning(messages);
  return 0;
}

int edit_alongline(Builder2dEditors& editors) {
  DataBuilder2d& b = editors.builder;
  alongline_class& ac = b.alongline;
  database<alongline>& list = ac.list;
  alongline& shown = ac.shown;
  const bool time_dependent = b.voltages.form != TimeDependence::constant;
  // The copy is taken before a first request is put into an empty list, so that Cancel also undoes
  // that addition.
  list.backup();
  list.beginning();
  if (list.number() > 0) list.current(shown);
  // The window layer's fields are int.
  int points = 0;
  int grid_r = 0;
  int grid_z = 0;
  std::string position_text;
  int not_empty = 0;
  int requested = 0;
  double percent_at_show = 0.0;
  // Brings the locals bound to the controls into line with the working record. It has to run
  // whenever another request becomes the shown one, because the point counts, the position text
  // and the enabling flags are copies that do not follow the record by themselves.
  const auto show = [&] {
    position_text = std::to_string(list.number() > 0 ? list.position() + 1 : 0) + " of " +
                    std::to_string(list.number());
    not_empty = list.number() > 0 ? 1 : 0;
    if (shown.grid != 0 || shown.user_points != 0) shown.arc = 0;
    // The record holds a fraction and the field shows a percentage: 0.00001 appears as 0.001. The
    // value shown is remembered so that `accept` can tell an edit from a mere conversion.
    shown.percent = shown.inaccuracy * 100.0;
    percent_at_show = shown.percent;
    requested = shown.potentials != 0 || shown.fields != 0 ? 1 : 0;
    points = static_cast<int>(shown.points);
    grid_r = static_cast<int>(shown.grid_r);
    grid_z = static_cast<int>(shown.grid_z);
    editors.gui.refresh();
  };
  ListPage<alongline> page(list, shown, b, show);
  page.clear_when_emptied = false;
  page.accept = [&](alongline& a) {
    // Negative entries become 0 before the conversion to unsigned. Otherwise -1 would turn into a
    // huge count and pass the minimum of 2, whereas 0 is refused by `check` for a line, arc or
    // grid.
    a.points = static_cast<unsigned>(std::max(0, points));
    a.grid_r = static_cast<unsigned>(std::max(0, grid_r));
    a.grid_z = static_cast<unsigned>(std::max(0, grid_z));
    // An unchanged percentage keeps the inaccuracy exactly as it was.
    if (a.percent != percent_at_show) a.inaccuracy = a.percent / 100.0;
    return check(a, b.header.consistency_error, b.ui) != 0;
  };
  // The editor starts with one request.
  if (list.number() == 0) {
    shown.clear_entry();
    page.add(false, [](alongline&) { return true; });
  }
  show();

  gui::Description d;
  d.caption("Potentials and Fields");
  d.status_text(position_text, 12);
  d.new_line();
  d.text("The potentials and fields can be along a line or an arc of a circle or on a grid ", colour::black, true)
      .new_line();
  d.text("or can be on a user-defined set of points.  ", colour::black, true).new_line();
  // The switch of the ray information that repeats this output after the
  // rays have been traced (a in column 3 of the trace-rays line).
  int repeat_after = flag(b.ray_settings.repeat_field_output);
  if (b.space_charge_on) {
    d.text("You are using space-charge and so can ");
    d.text("repeat this output after ray tracing:", colour::black, true);
    d.check_box("", repeat_after);
    d.new_line();
    d.text("(There is another opportunity after tracing, in the contour menu.)").new_line();
  }
  // An arc request carries the line flag as well, because it uses the line's start, end and number
  // of points, whose fields are enabled by that flag. The arc must be tested first: a test of the
  // line flag before it would clear the arc just chosen.
  const auto type_callback = [&shown] {
    if (shown.arc != 0) {
      shown.line = 1;
      shown.grid = shown.user_points = 0;
    } else if (shown.line != 0) {
      shown.arc = shown.grid = shown.user_points = 0;
    } else if (shown.grid != 0) {
      shown.line = shown.arc = shown.user_points = 0;
    } else if (shown.user_points != 0) {
      shown.line = shown.arc = shown.grid = 0;
    }
    return 1;
  };
  const gui::RadioOptions kind{.group = "kind of request", .action = type_callback};
  d.begin_box("Information along a straight line or arc of a circle");
  d.radio("Along a line", shown.line, 1, kind).new_line();
  pair_fields(d, "Start", shown.first, &shown.line);
  d.text("Points");
  d.int_field(points, {.width = 5, .enabled = &shown.line, .label = "Points"});
  d.new_line();
  pair_fields(d, "End", shown.second, &shown.line);
  d.new_line();
  d.radio("Along a circle", shown.arc, 1, kind);
  pair_fields(d, "Centre", shown.centre, &shown.arc);
  d.end_box();
  d.new_line();
  d.begin_box("Grid parameters");
  d.radio("On a 2D grid", shown.grid, 1, kind).new_line();
  d.text("Number of points r");
  d.int_field(grid_r, {.width = 5, .enabled = &shown.grid, .label = "Number of points r"});
  d.text("z");
  d.int_field(grid_z, {.width = 5, .enabled = &shown.grid, .label = "Number of points z"});
  d.new_line();
  // A grid has no coordinates of its own: its spacing is kept in `first` and its origin in
  // `second`, the members that hold the start and end of a line. Editing one pair therefore
  // changes the other.
  pair_fields(d, "Spacing", shown.first, &shown.grid);
  pair_fields(d, "   grid origin", shown.second, &shown.grid);
  d.end_box();
  d.new_line();
  d.begin_box("User-supplied coordinates");
  d.radio("Read from a user-supplied file that has the coordinates of the points", shown.user_points, 1, kind)
      .new_line();
  d.text("Name of the file:  ");
  // The limit grows with the name held when the window is built, so a name of 200 characters gets
  // a limit of 200 rather than 128.
  d.text_field(shown.file_name, {.width = 20,
                                 .max_length = std::max(128, static_cast<int>(shown.file_name.size())),
                                 .label = "Name of the file:  "});
  d.end_box();
  d.new_line();
  // A change of any quantity box sets the percentage back to 0.001, an inaccuracy of 0.00001, so a
  // percentage typed earlier is replaced.
  const auto quantity_callback = [&] {
    shown.percent = 0.001;
    if (shown.magnetic != 0 && (shown.potentials != 0 || shown.fields != 0)) {
      b.ui.warning("Magnetic fields cannot be called with electric potentials or fields");
    }
    editors.gui.refresh();
    return 1;
  };
  d.begin_box("Type");
  d.check_box("&Potentials", shown.potentials, {.action = quantity_callback});
  d.check_box("&Fields", shown.fields, {.action = quantity_callback});
  d.check_box("&Axial derivatives", shown.axial_derivatives, {.action = quantity_callback});
  d.check_box("Magnetic field", shown.magnetic, {.action = quantity_callback});
  d.end_box();
  d.new_line();
  d.text("Inaccuracy, percent");
  // These limits allow stored inaccuracies from 0.0000001 to 0.1.
  d.real_field(shown.percent, {.width = 10, .min = 0.00001, .max = 10, .enabled = &requested,
                               .label = "Inaccuracy, percent"});
  d.text(" (excluding contribution due to limited number of segments)").new_line();
  d.check_box("Faster computation but less accurate near electrodes", shown.faster).new_line();
  if (time_dependent) {
    d.text("Need time if voltages are time-dependent: ");
    d.real_field(shown.time, {.width = 10, .min = -1, .max = 1, .label = "Need time if voltages are time-dependent: "});
    d.new_line();
  }
  d.button("&Next", [&page] { return page.next(); }, {.enabled = &not_empty});
  d.button("&Previous", [&page] { return page.previous(); }, {.enabled = &not_empty});
  d.button("&Delete", [&page] { return page.remove(); }, {.enabled = &not_empty});
  d.button("&Insert", [&page] { return page.add(true); });
  d.button("&Add", [&page] { return page.add(false); });
  d.new_line();
  // Run on OK: 0 lets the window close, 1 keeps it open. The faults are tried in the order shape,
  // quantity, time dependence, and just the first is reported. The arc has to be named explicitly,
  // since its line flag is set too. A fault returns before `store`.
  const auto check = [&] {
    if (shown.axial_derivatives != 0) {
      const char* fault = shown.grid != 0 || shown.user_points != 0 || shown.arc != 0
                              ? "Axial derivatives option needs potentials along a straight line.  Please correct.\n"
                          : shown.fields != 0 || shown.magnetic != 0
                              ? "Axial derivatives option needs potentials, not fields.  Please correct.\n"
                          : time_dependent ? "Axial derivatives option needs time-independent potentials.  Please correct.\n"
                                           : nullptr;
      if (fault != nullptr) {
        b.ui.warning(fault);
        return 1;
      }
    }
    return page.store() ? 0 : 1;
  };
  // The call-backs refer to locals of this function, which works because the call returns only
  // after the window has closed.
  if (!builder3d::run_dialog(editors, std::move(d), "preliminary potential and field information",
                             {.check = check, .access_keys = true})) {
    page.cancel();
  } else {
    // The switch belongs to the ray information and not to the list, so it is edited in a local
    // and copied back on OK alone. Without space charge no box is shown and the value returns
    // unchanged.
    b.ray_settings.repeat_field_output = repeat_after != 0;
  }
  return 1;
}

}  // namespace tyx::builder2d
