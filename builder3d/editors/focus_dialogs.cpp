// The focusing method and its dialogs: stepping through a voltage, and the
// automatic focus optimisation with its centre, measure, constraints and
// tolerances; and the checks of their OK buttons.
#include <algorithm>
#include <cmath>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "builder3d/editors/builder_editors.hpp"
#include "builder3d/editors/dialog_support.hpp"
#include "builder3d/editors/shared_dialogs.hpp"
#include "builder3d/text_lines.hpp"

namespace tyx::builder3d {

namespace {

// The most voltage constraints a run of the focus optimisation takes.
constexpr int max_run_voltage_constraints = 7;

// Decides which test plane the centre of focus is checked against: for these five kinds
// focus_on_first_test_plane takes the second plane, when there is one. A source kind not listed
// here is checked against the first plane.
bool cathode_source(SourceKind kind) {
  return kind == SourceKind::thermionic || kind == SourceKind::field_emission || kind == SourceKind::schottky ||
         kind == SourceKind::user_type1 || kind == SourceKind::user_type2;
}

}  // namespace

// Tests whether the point satisfies the plane equation, coefficients times coordinates minus a
// constant equal to zero, within a rounding allowance. Returns 0 when it does, and 1 after a
// warning. The coefficients array must hold count + 1 values, the constant being the last, while
// the point holds count values.
int focus_on_plane(BuilderUi& ui, const FocusPlaneTest& t) {
  // A null pointer is how callers say that there is no plane at all. This test has to come before
  // the loop, which reads through the pointer.
  if (t.coefficients == nullptr) {
    ui.warning("No test planes have been defined.\nAt least one is needed when defining a focus");
    return 1;
  }
  double value = 0;
  double coefficient_sizes = 0;
  double point_sizes = 0;
  for (int k = 0; k < t.count; ++k) {
    value += t.coefficients[k] * t.point[k];
    coefficient_sizes += std::fabs(t.coefficients[k]);
    point_sizes += std::fabs(t.point[k]);
  }
  // The constant sits just after the coefficients, at index count. With coefficients 0, 0, 1,
  // constant 5 and the point (0, 0, 5.001), the sum is 5.001 and value becomes 0.001.
  value -= t.coefficients[t.count];
  // The allowance grows with the sizes of the coefficients and coordinates, because rounding
  // errors do too; the constant is not counted in it. For coefficients 0, 0, 1 and the point (0,
  // 0, 5.001) it is 1e-5 * (1 + 5.001), about 6e-5, so a value of 0.001 is refused.
  const double reference = 1e-5 * (coefficient_sizes + point_sizes);
  // Equality has to pass: when the coefficients and coordinates are all zero the allowance is zero
  // as well, and a value of exactly zero is still accepted. A value that is not a number fails
  // this comparison and ends in the warning.
  if (std::fabs(value) <= reference) return 0;
  std::string text = "The specified centre of focus does not lie on\n";
  text += t.cathode ? "the second test plane, for a cathode.\n" : "the first test plane.\n";
  text += c_format("The value of %s is %.8lg, which is non-zero,\n", t.value_text, value);
  text += c_format("where %s =", t.names_text);
  // Runs to count inclusive, so that the constant is printed after the coefficients, as the list
  // of names in the text expects.
  for (int k = 0; k <= t.count; ++k) text += c_format(k == 0 ? " %.8lg" : "  %.8lg", t.coefficients[k]);
  text += "\n(more exactly, the absolute value is greater than\n";
  text += c_format("the reference value used by the program, %.4lg)\n", reference);
  ui.warning(text);
  return 1;
}

// Chooses the plane that matters for the present source and hands it to focus_on_plane, whose
// result it returns: 0 when the point lies on the plane, 1 after a warning.
int focus_on_first_test_plane(BuilderEditors& editors, double x, double y, double z) {
  const DataBuilder& b = editors.builder;
  const database<test>& planes = b.tests.list;
  // The no_planes setting outranks the list: planes still stored there count as none while it is
  // set.
  const int count = b.tests.no_planes ? 0 : planes.number();
  // The empty record carries no coefficients, which makes focus_on_plane give its warning about
  // missing test planes and return 1. This also keeps the indexing below away from an empty list.
  if (count == 0) return focus_on_plane(b.ui, {});
  const bool cathode = cathode_source(b.sources.settings.kind);
  // Index 1 is used only for a cathode source with at least two planes. With a single plane the
  // index stays 0 for any source, so the access is within the list.
  const test& p = planes[cathode && count > 1 ? 1 : 0];
  // The test record passed below refers to these local arrays by pointer, so they have to stay
  // alive until focus_on_plane has returned.
  const double coefficients[4] = {p.a, p.b, p.c, p.d};
  const double point[3] = {x, y, z};
  return focus_on_plane(b.ui, {coefficients, point, 3, cathode, "a*x+b*y+c*z-d", "a,b,c,d"});
}

int check_ray_data(const focus_data& f, int point_count, BuilderUi& ui) {
  return check_ray_ranges(f, point_count, max_focus_entries, ui);
}

// Returns 1 at the first constraint marked neither lower nor upper, after one warning, and 0 when
// there is none. With no constraints the loop does not run and the check passes.
int check_lower_upper(const focus_data& f, BuilderUi& ui) {
  // The count comes from the data and may be larger than the array, hence the second limit.
  // Entries past the count are not looked at, so leftovers from a longer list do no harm.
  for (int k = 0; k < f.voltage_constraints && k < max_focus_entries; ++k) {
    const FocusConstraint& c = f.constraints[static_cast<std::size_t>(k)];
    if (!c.lower && !c.upper) {
      ui.warning("Please set constraint to be either lower or upper?");
      return 1;
    }
  }
  return 0;
}

// Takes plain yes or no answers, so that it does not depend on how the caller stores its choices.
// The centre is tested first; when both choices are missing the user sees just the warning about
// the centre.
int check_focus_choices(BuilderUi& ui, bool centre_chosen, bool measure_chosen) {
  if (!centre_chosen) {
    ui.warning("Please set one of the options 'specify', 'free',\n'multiple' or 'free multiple'\n");
    return 1;
  }
  if (!measure_chosen) {
    ui.warning(
        "Please set one of the options 'maximum', 'mean', 'root-mean-square' or 'maximise current'in the property "
        "sheet 'Focus size and position'");
    return 1;
  }
  return 0;
}

// The order matters: the choices are checked before any geometry, so a missing choice is reported
// ahead of a point off the plane. Returns 0 when the data can be accepted, otherwise 1 with a
// warning already shown.
int check_focus_data(BuilderEditors& editors) {
  const focus_data& f = editors.builder.focus;
  BuilderUi& ui = editors.builder.ui;
  // Maximising the current counts as a measure here, since it takes the place of the three
  // distance measures in the dialog.
  if (check_focus_choices(ui, f.centre_specified || f.centre_free || f.centre_multiple || f.centre_free_multiple,
                          f.use_maximum || f.use_mean || f.use_rms || f.maximise_current) != 0) {
    return 1;
  }
  // A specified centre is a single point, so its plane test settles the result. The two free
  // choices reach the final return without a plane test, because their points are not entered by
  // the user.
  if (f.centre_specified) return focus_on_first_test_plane(editors, f.centre[0], f.centre[1], f.centre[2]);
  if (f.centre_multiple) {
    for (int k = 0; k < f.focus_points && k < max_focus_entries; ++k) {
      const FocusPoint& p = f.points[static_cast<std::size_t>(k)];
      // Stops at the first point off the plane, so that a list with several wrong points brings up
      // one warning and not one for each.
      if (focus_on_first_test_plane(editors, p.x, p.y, p.z) != 0) return 1;
    }
  }
  return 0;
}

// ---- the dialogs both programs show ------------------------------------------------

namespace {

void value_field(gui::Description& d, const char* label, double& value, int width) {
  d.text(label);
  d.real_field(value, {.width = width, .label = label});
}

}  // namespace

// Edits the caller's variables in place: the target's members refer to them, which is why they can
// be written through a const target. Returns true on OK; on cancel the four values are put back
// and the result is false.
bool edit_step_data(EditorContext& editors, const StepThroughTarget& t, const StepThroughForm& form) {
  // These four copies must be taken before the dialog runs, because its fields write straight into
  // the target.
  const int voltage = t.voltage;
  const int steps = t.steps;
  const double initial_value = t.initial_value;
  const double step = t.step;
  gui::Description d;
  d.caption("Step through voltages");
  d.text("Number of voltage to be stepped");
  d.int_field(t.voltage, {.width = form.number_width, .min = 1, .max = form.largest_number,
                          .label = "Number of voltage to be stepped"});
  d.new_line();
  d.text("Number of steps");
  d.int_field(t.steps, {.width = form.number_width, .min = form.fewest_steps, .max = form.largest_number,
                        .label = "Number of steps"});
  d.new_line();
  value_field(d, "Initial value", t.initial_value, form.value_width);
  d.new_line();
  value_field(d, "Step", t.step, form.value_width);
  d.new_line();
  if (run_dialog(editors, std::move(d), "stepping through a voltage")) return true;
  t.voltage = voltage;
  t.steps = steps;
  t.initial_value = initial_value;
  t.step = step;
  return false;
}

// Works on rows it knows only through the row function, which returns a record referring to the
// caller's own voltage number and step. Both programs can thus use it with different storage.
// Returns true on OK, false after restoring the rows.
bool edit_focus_voltages(EditorContext& editors, int rows, const std::function<VoltageStepRow(int)>& row,
                         VariedScale scale, int applied_voltages, const VoltageStepsForm& form) {
  // Holds plain values. Keeping the row records instead would save nothing, as they refer to the
  // data being edited.
  std::vector<std::pair<int, double>> copy;
  for (int k = 0; k < rows; ++k) {
    const VoltageStepRow r = row(k);
    copy.emplace_back(r.voltage, r.step);
  }
  gui::Description d;
  d.caption("Voltage step");
  d.text("The specified voltages are initially varied by the minimisation routine by the amounts 'Step'.").new_line();
  d.text("These step sizes will be modified by the program as the minimisation proceeds.").new_line();
  d.text("If the step size is too small or too large the routine may fail.").new_line();
  for (int k = 0; k < rows; ++k) {
    const VoltageStepRow r = row(k);
    const std::string number = std::to_string(k + 1);
    d.text(form.number_text);
    d.int_field(r.voltage, {.width = form.number_width, .label = std::string(form.number_text) + " " + number});
    d.text("Step");
    d.real_field(r.step, {.width = form.step_width, .label = "Step " + number});
    d.new_line();
  }
  // The scale factors are numbered on from the applied voltages. With 5 applied voltages, the
  // total scale factor is voltage number 6, and the four separate factors are numbers 6 to 9.
  const int n = applied_voltages;
  if (scale == VariedScale::total) {
    d.text("To vary scale factor of magnetic field then in last entry use voltage nr = " + std::to_string(n + 1))
        .new_line();
  } else if (scale == VariedScale::components) {
    d.text("To vary the 4 scale factors of magnetic field then ").new_line();
    d.text("use voltage numbers " + std::to_string(n + 1) + " to " + std::to_string(n + 4) + " at the end of the list.")
        .new_line();
  }
  if (run_dialog(editors, std::move(d), "focus iteration")) return true;
  for (int k = 0; k < rows; ++k) {
    const VoltageStepRow r = row(k);
    // The tie assigns through the references in the row record, so the saved pair lands in the
    // caller's data although the record itself is a local constant.
    std::tie(r.voltage, r.step) = copy[static_cast<std::size_t>(k)];
  }
  return false;
}

// Shared by fixed and free multiple points; the row function gives access to the caller's ray
// numbers and coordinates. The check is handed to the dialog for its OK button. Returns true on
// OK, false after restoring all values.
bool edit_focus_points(EditorContext& editors, bool free_points, int rows,
                       const std::function<FocusPointRow(int)>& row, const FocusPointsForm& form,
                       const gui::Action& check) {
  const std::size_t axes = form.axes.size();
  std::vector<std::array<double, 5>> copy;
  for (int k = 0; k < rows; ++k) {
    const FocusPointRow r = row(k);
    // Two slots for the ray numbers and three for coordinates, so the form may name at most three
    // axes. Keeping the ray numbers as doubles loses nothing, since a double holds any 32-bit
    // integer exactly.
    std::array<double, 5> values{static_cast<double>(r.first_ray), static_cast<double>(r.last_ray)};
    for (std::size_t a = 0; a < axes; ++a) values[a + 2] = *r.coordinates[a];
    copy.push_back(values);
  }
  gui::Description d;
  d.caption(free_points ? "Edit free multiple focus points" : "Edit multiple focus points");
  for (const char* line : free_points ? form.free_example : form.example) d.text(line).new_line();
  for (int k = 0; k < rows; ++k) {
    const FocusPointRow r = row(k);
    // Added to the labels to tell the rows apart: the fields of the second row are labelled "1st
    // ray 2" and "Last ray 2", while the visible text stays the same in all rows.
    const std::string number = std::string(" ").append(std::to_string(k + 1));
    d.text("1st ray");
    d.int_field(r.first_ray, {.width = form.ray_width, .label = "1st ray" + number});
    d.text("Last ray");
    d.int_field(r.last_ray, {.width = form.ray_width, .label = "Last ray" + number});
    // Free points get no coordinate fields, as the run is to find their positions. Their
    // coordinates are still copied and restored, which leaves them unchanged.
    for (std::size_t a = 0; a < axes && !free_points; ++a) {
      const std::string name = (a == 0 ? "Focus point " : "") + std::string(form.axes[a]);
      d.text(name);
      d.real_field(*r.coordinates[a], {.width = form.coordinate_width, .label = name + number});
    }
    d.new_line();
  }
  if (run_dialog(editors, std::move(d), "focus iteration", {.check = check})) return true;
  for (int k = 0; k < rows; ++k) {
    const FocusPointRow r = row(k);
    const std::array<double, 5>& values = copy[static_cast<std::size_t>(k)];
    r.first_ray = static_cast<int>(values[0]);
    r.last_ray = static_cast<int>(values[1]);
    for (std::size_t a = 0; a < axes; ++a) *r.coordinates[a] = values[a + 2];
  }
  return false;
}

// The limits are edited in the caller's data, but the choice of lower or upper goes into kinds: 1
// for lower, 2 for upper, 0 for not yet chosen. Kinds must have at least as many entries as there
// are rows.
bool edit_v_limits(EditorContext& editors, int rows, const std::function<VoltageLimitRow(int)>& row,
                   std::span<int> kinds, const VoltageLimitsForm& form) {
  std::vector<std::array<double, 3>> copy;
  for (int k = 0; k < rows; ++k) {
    const VoltageLimitRow r = row(k);
    copy.push_back({static_cast<double>(r.voltage), r.limit, r.penalty});
  }
  // Sized in full before the loop, so that the strings do not move while the dialog is being built
  // and shown. The maximum with 0 keeps a negative row count from turning into a huge size.
  std::vector<std::string> numbers(static_cast<std::size_t>(std::max(rows, 0)));
  gui::Description d;
  d.caption("Edit voltage limits");
  for (int k = 0; k < rows; ++k) {
    const auto i = static_cast<std::size_t>(k);
    const VoltageLimitRow r = row(k);
    numbers[i] = std::to_string(k + 1);
    d.text("Constraint");
    if (form.number_shown) {
      d.status_text(numbers[i], 2);
    } else {
      d.text(numbers[i]);
    }
    // The row number in the group name keeps the pairs apart: "kind 1" and "kind 2" are separate
    // choices, so setting row 2 to upper leaves row 1 as it was.
    d.radio("Lower", kinds[i], 1, {.group = "kind " + numbers[i]});
    d.radio("Upper", kinds[i], 2, {.group = "kind " + numbers[i]});
    d.text("Voltage nr");
    d.int_field(r.voltage, {.width = form.number_width, .min = 1, .max = 110, .label = "Voltage nr " + numbers[i]});
    d.text("Limit");
    d.real_field(r.limit, {.width = 10, .label = "Limit " + numbers[i]});
    d.text("Penalty");
    d.real_field(r.penalty, {.width = 10, .label = "Penalty " + numbers[i]});
    d.new_line();
  }
  BuilderUi& ui = editors.ui;
  // Tests kinds and not the caller's constraints, because the caller takes over the choices only
  // after the dialog has been accepted.
  const auto lower_or_upper = [&] {
    for (int k = 0; k < rows; ++k) {
      if (kinds[static_cast<std::size_t>(k)] == 0) {
        ui.warning("Please set constraint to be either lower or upper?");
        return 1;
      }
    }
    return 0;
  };
  if (run_dialog(editors, std::move(d), "focus iteration", {.check = lower_or_upper})) return true;
  // Puts back voltage, limit and penalty. Kinds keeps whatever was last clicked, so a caller must
  // ignore it when the result is false.
  for (int k = 0; k < rows; ++k) {
    const VoltageLimitRow r = row(k);
    const std::array<double, 3>& values = copy[static_cast<std::size_t>(k)];
    r.voltage = static_cast<int>(values[0]);
    r.limit = values[1];
    r.penalty = values[2];
  }
  return false;
}

// Builds the page on the caller's variables and pointers, which therefore have to outlive the
// dialog. The centre choice is one number, 1 specified, 2 free, 3 multiple, 4 free multiple, and
// the caller has to read it back by the same numbers.
void add_focus_data_page(gui::Description& d, const FocusDataPage& p, const FocusDataForm& form) {
  d.page("Focus data");
  d.text("Number of rays to consider");
  d.int_field(p.rays, {.width = form.rays_width, .min = form.fewest_rays, .max = form.most_rays,
                       .label = "Number of rays to consider"});
  d.new_line();
  d.begin_box("Voltage information");
  d.text("Number of voltages to vary");
  d.int_field(p.voltages_to_vary, {.width = form.voltages_width, .min = 1, .max = max_focus_entries,
                                   .label = "Number of voltages to vary"});
  d.button("Edit the voltages", p.edit_voltages);
  d.end_box();
  d.new_line();
  d.begin_box("Centre of focus");
  // Shared by all four buttons, which makes them one group although two of them are added by the
  // helper below, and gives them the same action.
  const gui::RadioOptions centre{.group = "centre", .action = p.centre_changed};
  d.radio("Specify centre", p.centre, 1, centre);
  for (std::size_t a = 0; a < form.axes.size(); ++a) {
    d.text(form.axes[a]);
    d.real_field(*p.centre_coordinates[a],
                 {.width = form.coordinate_width, .enabled = p.specify_enabled, .label = form.axis_labels[a]});
  }
  d.new_line();
  d.radio(form.free_focus, p.centre, 2, centre).new_line();
  // Adds one row for the two kinds of multiple points. Both rows edit the same number of points,
  // so a number typed in one holds for the other; the enabled flags let the caller open just the
  // row that is chosen.
  const auto points = [&](const char* radio, int value, int* enabled, const char* label, const gui::Action& edit) {
    d.radio(radio, p.centre, value, centre);
    d.text("Number of focus points");
    d.int_field(p.focus_points, {.width = form.points_width, .min = form.fewest_points, .max = max_focus_entries,
                                 .enabled = enabled, .label = label});
    d.button("Edit points", edit, {.enabled = enabled});
  };
  points("Multiple focus points", 3, p.multiple_enabled, form.points_label, p.edit_points);
  d.new_line();
  points("F&ree multiple focus points", 4, p.free_multiple_enabled, form.free_points_label, p.edit_free_points);
  d.end_box();
}

// The weighting box is left out when its pointer is null, so a caller for which ray weights mean
// nothing need not supply a variable. The two flags change the layout and not the data.
void add_focus_size_page(gui::Description& d, const FocusSizePage& p, bool measures_in_a_row, bool closing_row) {
  d.page("Focus size and position");
  d.text("Minimise the size of the focus:").new_line();
  d.text("Choose treatment of distances of rays from the centre of the focus").new_line();
  const gui::RadioOptions measure{.group = "measure", .action = p.measure_changed};
  int value = 1;
  // The order of these labels fixes the stored numbers: 1 maximum, 2 mean, 3 root-mean-square.
  // Callers decode them by number, so a new label belongs at the end.
  for (const char* label : {"Use maximum distance", "Mean distance", "Root-mean-square distance"}) {
    d.radio(label, p.measure, value++, measure);
    if (!measures_in_a_row) d.new_line();
  }
  if (measures_in_a_row) d.new_line();
  if (p.weighting != nullptr) {
    d.check_box("Use ray currents as weighting factors", *p.weighting, {.action = p.weighting_changed});
    d.new_line();
  }
  d.check_box("Alternatively, maximise current within a given radius", p.maximise, {.action = p.maximise_changed});
  d.button("Parameters", p.parameters, {.enabled = p.parameters_enabled});
  d.new_line();
  d.text("When minimising, a 'penalty factor' will be applied to all rays that").new_line();
  d.text("go beyond the 'maximum distance' specified below.").new_line();
  d.text("These parameters can be used to help prevent the minimisation").new_line();
  d.text("routine from being misled by such rays.").new_line();
  value_field(d, "Maximum distance", p.maximum_distance, 10);
  value_field(d, "Penalty factor", p.penalty_factor, 10);
  if (closing_row) d.new_line();
}

void add_focus_constraints_page(gui::Description& d, const FocusConstraintsPage& p,
                                const FocusConstraintsForm& form) {
  d.page("Constraints");
  d.text("Two kinds of constraint are available, for voltages and angles").new_line();
  d.text("respectively.").new_line();
  d.text("Enter 2 integers, the number of voltage constraints").new_line();
  d.text("(in the range 0 to 20) and the number of angle constraints (0 or 1).").new_line();
  d.text("Number of voltage constraints");
  // The upper limit comes from the form, while the callback runs when the number changes, so that
  // the caller can switch the edit button beside it.
  d.int_field(p.voltage_constraints, {.width = form.width, .min = 0, .max = form.most_voltage_constraints,
                                      .label = "Number of voltage constraints",
                                      .on_change = p.voltage_constraints_changed});
  d.button("Edit voltage constraints", p.edit_voltage_limits, {.enabled = p.voltage_limits_enabled});
  d.new_line();
  d.text("Number of angle constraints");
  d.int_field(p.angle_constraints, {.width = form.width, .min = 0, .max = 1, .label = "Number of angle constraints",
                                    .on_change = p.angle_constraints_changed});
  d.button("Edit angle constraints", p.edit_angle_limits, {.enabled = p.angle_limits_enabled});
  if (form.closing_row) d.new_line();
}

// The fractional flag changes the wording alone, so it has to agree with how the caller's run
// applies the tolerance. Both values are edited in place; undoing them on cancel is left to the
// dialog that owns the page.
void add_focus_tolerance_page(gui::Description& d, double& tolerance, int& iterations, bool fractional,
                              bool two_rows) {
  d.page("Tolerances");
  d.text("The simplex technique is used for minimisation.").new_line();
  d.text(fractional ? "The tolerance level refers to the fractional change in the"
                    : "The tolerance level refers to the change in the")
      .new_line();
  d.text("quantity being minimised (be careful not to set this too").new_line();
  d.text("high, particularly when there is only 1 adjustable voltage).").new_line();
  d.text("If the routine reaches the maximum number of iterations").new_line();
  d.text("before it reaches the tolerance level, then the previous").new_line();
  d.text("best set of voltages is saved.").new_line();
  d.text("Beware: the simplex technique is efficient at finding", colour::red).new_line();
  d.text("a minimum that is in the region of the initial variables,", colour::red).new_line();
  d.text("but if there is a deeper minimum that is further away", colour::red).new_line();
  d.text("the simplex technique might fail to find it.", colour::red).new_line();
  value_field(d, "Tolerance", tolerance, 10);
  if (two_rows) d.new_line();
  d.text("Maximum number of iterations");
  d.int_field(iterations, {.width = 6, .label = "Maximum number of iterations"});
}

// Edits both radii in place and puts them back on cancel. The result is 1 in either case, so it
// does not tell the caller whether the values were accepted.
int maximise_current_options(EditorContext& editors, double& acceptance_radius, double& second_radius) {
  const double first = acceptance_radius;
  const double second = second_radius;
  gui::Description d;
  d.caption("Parameters for maximising current at a focus");
  d.text("Maximum radius for acceptance of the current of a ray");
  d.real_field(acceptance_radius, {.width = 10, .label = "Maximum radius for acceptance of the current of a ray"});
  d.new_line();
  d.text("The centre of the acceptance circle is the stated centre of the focus.").new_line();
  d.text("The absolute values of the currents of all rays lying within this circle will be used.").new_line();
  d.text("To help with smoother iterations ").text("it is highly recommended", colour::red).text(" that you").new_line();
  d.text("specify a second, larger radius").new_line();
  d.text("so that rays lying between the 2 radii are accepted with a linearly graded weighting.").new_line();
  d.text("Second radius (make zero or make equal to first if grading is not wanted)");
  d.real_field(second_radius,
               {.width = 10, .label = "Second radius (make zero or make equal to first if grading is not wanted)"});
  d.new_line();
  if (!run_dialog(editors, std::move(d), "maximising the current at a focus")) {
    acceptance_radius = first;
    second_radius = second;
  }
  return 1;
}

// ---- tyx3d's focusing dialogs -------------------------------------------------------

int edit_step_data(BuilderEditors& editors) {
  focus_data& f = editors.builder.focus;
  // The braces bind the target to the fields of the focus record, so accepted values are already
  // stored on return. The result can be ignored because the shared dialog has undone a cancelled
  // edit itself.
  edit_step_data(editors, {f.step_voltage, f.steps, f.initial_value, f.step},
                 {.largest_number = static_cast<double>(editors.builder.max_voltages)});
  return 1;
}

int edit_focus_voltages(BuilderEditors& editors) {
  const DataBuilder& b = editors.builder;
  focus_data& f = editors.builder.focus;
  // Without scaling no hint is shown. With it, the hint names either one extra voltage number for
  // the total or four for the components.
  const VariedScale scale =
      !b.magnets.scaling ? VariedScale::none : b.magnets.scale_total ? VariedScale::total : VariedScale::components;
  const auto row = [&f](int k) {
    VariedVoltage& v = f.varied[static_cast<std::size_t>(k)];
    return VoltageStepRow{v.voltage, v.excursion};
  };
  // The clamp keeps the row function inside the array and shows at least one row: a count of 0
  // gives 1 row, and one above max_focus_entries gives that many. The stored count is not changed.
  edit_focus_voltages(editors, std::clamp(f.voltages_to_vary, 1, max_focus_entries), row, scale,
                      b.voltages.header_count, {});
  return 1;
}

int edit_focus_points(BuilderEditors& editors, bool free_points) {
  focus_data& f = editors.builder.focus;
  const int rows = std::clamp(f.focus_points, 1, max_focus_entries);
  const FocusPointsForm form{
      .example = {"For example, if there are 6 rays, the first 3 ",
                  "of which should focus at (x,y,z) = (0,1,0) and the last 3 at",
                  "(0,1.05,0), as in the 'example' file xmpl3d18.dat, then the", "set of lines would be:",
                  "1  3  0.0  1.0  0.0", "4  6  0.0  1.05 0.0 "},
      .free_example = {"For example, if there are 6 rays, the first 3 ",
                       "of which should focus at one point on the first test plane",
                       "and the last 3 at another point, the set of lines would be:", "1  3", "4  6"}};
  const auto row = [&f](int k) {
    FocusPoint& p = f.points[static_cast<std::size_t>(k)];
    return FocusPointRow{p.first_ray, p.last_ray, {&p.x, &p.y, &p.z}};
  };
  BuilderUi& ui = editors.builder.ui;
  // The check is given the clamped row count, so it covers exactly the rows the user can see. It
  // reads the focus record directly, where the fields have already written.
  edit_focus_points(editors, free_points, rows, row, form, [&f, &ui, rows] { return check_ray_data(f, rows, ui); });
  return 1;
}

int edit_v_limits(BuilderEditors& editors) {
  focus_data& f = editors.builder.focus;
  // Unlike the lists of voltages and points, this one may be empty, so the lower limit is 0.
  const int rows = std::clamp(f.voltage_constraints, 0, max_focus_entries);
  // A radio pair needs one number, while a constraint stores two separate flags. This local array
  // holds the numbers during the dialog and is turned back into flags after OK.
  std::array<int, max_focus_entries> kind{};
  for (int k = 0; k < rows; ++k) {
    const FocusConstraint& c = f.constraints[static_cast<std::size_t>(k)];
    // If both flags are set, lower wins. A constraint with neither starts at 0, and the check on
    // OK then insists on a choice.
    kind[static_cast<std::size_t>(k)] = c.lower ? 1 : c.upper ? 2 : 0;
  }
  const auto row = [&f](int k) {
    FocusConstraint& c = f.constraints[static_cast<std::size_t>(k)];
    return VoltageLimitRow{c.voltage, c.limit, c.penalty};
  };
  // On cancel the shared dialog has restored the numbers and the flags were never touched, so
  // leaving here discards the choices in the local array.
  if (!edit_v_limits(editors, rows, row, kind, {})) return 1;
  for (int k = 0; k < rows; ++k) {
    FocusConstraint& c = f.constraints[static_cast<std::size_t>(k)];
    c.lower = kind[static_cast<std::size_t>(k)] == 1;
    c.upper = kind[static_cast<std::size_t>(k)] == 2;
  }
  return 1;
}

int edit_angle_limits(BuilderEditors& editors) {
  focus_data& f = editors.builder.focus;
  // Copies the whole array, so one assignment undoes all five fields. Entries 0 to 2 are the
  // direction, 3 the conversion factor and 4 the angle limit; the dialog shows the limit before
  // the factor.
  const auto copy = f.angle_constraint;
  gui::Description d;
  d.caption("Edit angle limits");
  d.text("Direction cosines of reference direction  x");
  d.real_field(f.angle_constraint[0], {.width = 10, .label = "reference direction x"});
  d.text("y");
  d.real_field(f.angle_constraint[1], {.width = 10, .label = "reference direction y"});
  d.text("z");
  d.real_field(f.angle_constraint[2], {.width = 10, .label = "reference direction z"});
  d.new_line();
  value_field(d, "Angle limit (rad)", f.angle_constraint[4], 10);
  value_field(d, "Conversion factor (mm/rad)", f.angle_constraint[3], 10);
  d.new_line();
  d.text("-Excess angles over the limit are converted to distances when calculating the focus size.").new_line();
  if (!run_dialog(editors, std::move(d), "focus iteration")) f.angle_constraint = copy;
  return 1;
}

int maximise_current_options(BuilderEditors& editors) {
  focus_data& f = editors.builder.focus;
  return maximise_current_options(editors, f.first_radius, f.second_radius);
}

// The pages and the dialogs opened from them write straight into the focus record, so the single
// copy taken here is what makes cancel work. Local numbers stand in for groups of flags that the
// radio buttons cannot edit directly.
int edit_focus_data(BuilderEditors& editors) {
  DataBuilder& b = editors.builder;
  focus_data& f = b.focus;
  // Taken before the correction on the next line, so that cancel brings back the record exactly as
  // it was found, even with a count out of range.
  const focus_data copy = f;
  if (f.voltages_to_vary < 1 || f.voltages_to_vary > max_focus_entries) f.voltages_to_vary = 1;

  // Turns four flags into one radio number. If several are set, the first in the order free,
  // multiple, free multiple, specified wins. With none set the number is 0, and OK is refused
  // until a centre is chosen.
  int centre = f.centre_free ? 2 : f.centre_multiple ? 3 : f.centre_free_multiple ? 4 : f.centre_specified ? 1 : 0;
  int specified = flag(centre == 1);
  int multiple = flag(centre == 3);
  int free_multiple = flag(centre == 4);
  // Writes the one number back as four flags, of which at most one is set, and refreshes the
  // integers that enable the matching fields. It runs on a click and again in the check on OK.
  const auto centre_callback = [&] {
    f.centre_specified = centre == 1;
    f.centre_free = centre == 2;
    f.centre_multiple = centre == 3;
    f.centre_free_multiple = centre == 4;
    specified = flag(centre == 1);
    multiple = flag(centre == 3);
    free_multiple = flag(centre == 4);
    return 1;
  };
  int measure = f.use_maximum ? 1 : f.use_mean ? 2 : f.use_rms ? 3 : 0;
  int weighting = flag(f.use_ray_currents);
  int maximise = flag(f.maximise_current);
  // Kept apart from the check box value because the Parameters button watches this integer; both
  // callbacks have to keep the two in step.
  int maximise_enabled = maximise;
  // One measure, or the maximise option instead.
  const auto focus_distance_callback = [&] {
    f.use_maximum = measure == 1;
    f.use_mean = measure == 2;
    f.use_rms = measure == 3;
    // Choosing the maximum distance drops the ray weights, while mean and root-mean-square leave
    // them as set. This must come before the weighting is copied into the record below.
    if (measure == 1) weighting = 0;
    maximise = 0;
    maximise_enabled = 0;
    f.maximise_current = false;
    f.use_ray_currents = weighting != 0;
    return 1;
  };
  // Ticking the box clears the measure and the weights; unticking does not bring them back. If
  // mean is chosen and the box is ticked and then unticked, measure is 0 and no flag is set, so OK
  // asks for a measure again.
  const auto maximise_current_callback = [&] {
    f.maximise_current = maximise != 0;
    maximise_enabled = maximise;
    if (maximise != 0) {
      measure = 0;
      weighting = 0;
      f.use_maximum = f.use_mean = f.use_rms = false;
      f.use_ray_currents = false;
    }
    return 1;
  };
  int voltage_limits_enabled = flag(f.voltage_constraints > 0);
  int angle_limits_enabled = flag(f.angle_constraints == 1);
  // Ray weights are offered only with space charge on, together with either cathode iteration or
  // at least one entry in the repeats list.
  const bool weighting_shown = b.space_charge.on && (b.space_charge.cathode_iteration || b.repeats.list.number() > 0);

  gui::Description d;
  d.caption("Focus information");
  d.begin_sheet();
  add_focus_data_page(d,
                      {.rays = f.rays,
                       .voltages_to_vary = f.voltages_to_vary,
                       .centre = centre,
                       .focus_points = f.focus_points,
                       .centre_coordinates = {&f.centre[0], &f.centre[1], &f.centre[2]},
                       .specify_enabled = &specified,
                       .multiple_enabled = &multiple,
                       .free_multiple_enabled = &free_multiple,
                       .centre_changed = centre_callback,
                       .edit_voltages = [&editors] { return edit_focus_voltages(editors); },
                       .edit_points = [&editors] { return edit_focus_points(editors, false); },
                       .edit_free_points = [&editors] { return edit_focus_points(editors, true); }},
                      {.most_rays = static_cast<double>(b.max_display_points)});
  // A null weighting pointer hides the check box. No action is given for that box, so its value
  // reaches the focus record through the measure callback or the check on OK.
  add_focus_size_page(d,
                      {.measure = measure,
                       .weighting = weighting_shown ? &weighting : nullptr,
                       .maximise = maximise,
                       .maximum_distance = f.maximum_distance,
                       .penalty_factor = f.penalty_factor,
                       .parameters_enabled = &maximise_enabled,
                       .measure_changed = focus_distance_callback,
                       .maximise_changed = maximise_current_callback,
                       .parameters = [&editors] { return maximise_current_options(editors); }},
                      false, false);
  // The run takes at most 7 voltage constraints (more stop it), so the
  // field takes no more, whatever the text says.
  add_focus_constraints_page(d,
                             {.voltage_constraints = f.voltage_constraints,
                              .angle_constraints = f.angle_constraints,
                              .voltage_limits_enabled = &voltage_limits_enabled,
                              .angle_limits_enabled = &angle_limits_enabled,
                              .voltage_constraints_changed =
                                  [&] {
                                    // Keeps the edit button in step with the number: 0 disables
                                    // it, 1 or more enables it.
                                    voltage_limits_enabled = flag(f.voltage_constraints > 0);
                                    return 1;
                                  },
                              .angle_constraints_changed =
                                  [&] {
                                    angle_limits_enabled = flag(f.angle_constraints == 1);
                                    return 1;
                                  },
                              .edit_voltage_limits = [&editors] { return edit_v_limits(editors); },
                              .edit_angle_limits = [&editors] { return edit_angle_limits(editors); }},
                             {.most_voltage_constraints = max_run_voltage_constraints});
  add_focus_tolerance_page(d, f.tolerance, f.iterations, true, false);
  d.end_sheet();
  d.new_line();
  // Brings the record up to date before testing it. The measure callback must not be called here
  // as well, because it clears the maximise option and would undo that choice on OK.
  const auto check = [&] {
    centre_callback();
    // When the box was not shown, the stored setting is left alone rather than overwritten with a
    // value the user could not see.
    if (weighting_shown) f.use_ray_currents = weighting != 0;
    return check_focus_data(editors);
  };
  // Restoring the whole record also takes back edits that were accepted in the dialogs for
  // voltages, points, limits and radii while this one was open.
  if (!run_dialog(editors, std::move(d), "focussing", {.check = check})) f = copy;
  return 1;
}

int SET_FOCUS_STATE(BuilderEditors& editors) {
  focus_data& f = editors.builder.focus;
  const focus_data copy = f;
  // Step outranks automatic when both flags are set, and with neither the dialog starts at the
  // first choice. The dialog edits this local number, so the flags change only after OK.
  int method = f.method_step ? 2 : f.method_automatic ? 3 : 1;
  gui::Description d;
  d.caption("Focusing method");
  d.radio("Do not use step or automatic focussing options", method, 1).new_line();
  d.radio("Step through a single voltage", method, 2).new_line();
  d.radio("Automatic focussing by varying one or more voltages", method, 3).new_line();
  if (!run_dialog(editors, std::move(d), "note 26/3D, test planes, beam section, focus optimisation")) {
    f = copy;
    return 1;
  }
  // The flags are set before the follow-up dialogs open. Those take their own copies afterwards,
  // so cancelling one of them restores its data but keeps the method: choosing 3 and cancelling
  // the focus information leaves automatic focusing selected.
  f.method_none = method == 1;
  f.method_step = method == 2;
  f.method_automatic = method == 3;
  if (f.method_step) edit_step_data(editors);
  if (f.method_automatic) edit_focus_data(editors);
  if (!f.method_step && !f.method_automatic) f.method_none = true;
  return 1;
}

}  // namespace tyx::builder3d
