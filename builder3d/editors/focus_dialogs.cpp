// The focusing method and its dialogs: stepping through a voltage, and the
// automatic focus optimisation with its centre, measure, constraints and
// tolerances; and the checks of their OK buttons.
#include <algorithm>
#include <cmath>
#include <string>

#include "builder3d/editors/builder_editors.hpp"
#include "builder3d/editors/dialog_support.hpp"
#include "builder3d/editors/shared_dialogs.hpp"
#include "builder3d/text_lines.hpp"

namespace tyx::builder3d {

namespace {

// The most voltage constraints a run of the focus optimisation takes.
constexpr int max_run_voltage_constraints = 7;

bool cathode_source(SourceKind kind) {
  return kind == SourceKind::thermionic || kind == SourceKind::field_emission || kind == SourceKind::schottky ||
         kind == SourceKind::user_type1 || kind == SourceKind::user_type2;
}

int help_button(gui::Description& d, BuilderEditors& editors) {
  d.button("Help", [&editors] { return global_help(editors); });
  return 1;
}

}  // namespace

int focus_on_plane(BuilderUi& ui, const FocusPlaneTest& t) {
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
  value -= t.coefficients[t.count];
  const double reference = 1e-5 * (coefficient_sizes + point_sizes);
  if (std::fabs(value) <= reference) return 0;
  std::string text = "The specified centre of focus does not lie on\n";
  text += t.cathode ? "the second test plane, for a cathode.\n" : "the first test plane.\n";
  text += c_format("The value of %s is %.8lg, which is non-zero,\n", t.value_text, value);
  text += c_format("where %s =", t.names_text);
  for (int k = 0; k <= t.count; ++k) text += c_format(k == 0 ? " %.8lg" : "  %.8lg", t.coefficients[k]);
  text += "\n(more exactly, the absolute value is greater than\n";
  text += c_format("the reference value used by the program, %.4lg)\n", reference);
  ui.warning(text);
  return 1;
}

int focus_on_first_test_plane(BuilderEditors& editors, double x, double y, double z) {
  const DataBuilder& b = editors.builder;
  const database<test>& planes = b.tests.list;
  const int count = b.tests.no_planes ? 0 : planes.number();
  if (count == 0) return focus_on_plane(b.ui, {});
  const bool cathode = cathode_source(b.sources.settings.kind);
  const test& p = planes[cathode && count > 1 ? 1 : 0];
  const double coefficients[4] = {p.a, p.b, p.c, p.d};
  const double point[3] = {x, y, z};
  return focus_on_plane(b.ui, {coefficients, point, 3, cathode, "a*x+b*y+c*z-d", "a,b,c,d"});
}

int check_ray_data(const focus_data& f, int point_count, BuilderUi& ui) {
  return check_ray_ranges(f, point_count, max_focus_entries, ui);
}

int check_lower_upper(const focus_data& f, BuilderUi& ui) {
  for (int k = 0; k < f.voltage_constraints && k < max_focus_entries; ++k) {
    const FocusConstraint& c = f.constraints[static_cast<std::size_t>(k)];
    if (!c.lower && !c.upper) {
      ui.warning("Please set constraint to be either lower or upper?");
      return 1;
    }
  }
  return 0;
}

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

int check_focus_data(BuilderEditors& editors) {
  const focus_data& f = editors.builder.focus;
  BuilderUi& ui = editors.builder.ui;
  if (check_focus_choices(ui, f.centre_specified || f.centre_free || f.centre_multiple || f.centre_free_multiple,
                          f.use_maximum || f.use_mean || f.use_rms || f.maximise_current) != 0) {
    return 1;
  }
  if (f.centre_specified) return focus_on_first_test_plane(editors, f.centre[0], f.centre[1], f.centre[2]);
  if (f.centre_multiple) {
    for (int k = 0; k < f.focus_points && k < max_focus_entries; ++k) {
      const FocusPoint& p = f.points[static_cast<std::size_t>(k)];
      if (focus_on_first_test_plane(editors, p.x, p.y, p.z) != 0) return 1;
    }
  }
  return 0;
}

int edit_step_data(BuilderEditors& editors) {
  focus_data& f = editors.builder.focus;
  const focus_data copy = f;
  const int n = editors.builder.max_voltages;
  gui::Description d;
  d.caption("Step through voltages");
  d.text("Number of voltage to be stepped");
  d.int_field(f.step_voltage, {.width = 6, .min = 1, .max = static_cast<double>(n), .label = "Number of voltage to be stepped"});
  d.new_line();
  d.text("Number of steps");
  d.int_field(f.steps, {.width = 6, .min = 2, .max = static_cast<double>(n), .label = "Number of steps"});
  d.new_line();
  d.text("Initial value");
  d.real_field(f.initial_value, {.width = 12, .label = "Initial value"});
  d.new_line();
  d.text("Step");
  d.real_field(f.step, {.width = 12, .label = "Step"});
  d.new_line();
  editors.requested_help_topic = "stepping through a voltage";
  int accepted = 0;
  d.button("OK", accept_on_ok(accepted), {.is_default = true});
  d.button("Cancel");
  help_button(d, editors);
  editors.gui.run_modal(std::move(d));
  if (accepted == 0) f = copy;
  return 1;
}

int edit_focus_voltages(BuilderEditors& editors) {
  focus_data& f = editors.builder.focus;
  const auto copy = f.varied;
  gui::Description d;
  d.caption("Voltage step");
  d.text("The specified voltages are initially varied by the minimisation routine by the amounts 'Step'.").new_line();
  d.text("These step sizes will be modified by the program as the minimisation proceeds.").new_line();
  d.text("If the step size is too small or too large the routine may fail.").new_line();
  const int rows = std::clamp(f.voltages_to_vary, 1, max_focus_entries);
  for (int k = 0; k < rows; ++k) {
    VariedVoltage& v = f.varied[static_cast<std::size_t>(k)];
    const std::string row = std::to_string(k + 1);
    d.text("Voltage nr");
    d.int_field(v.voltage, {.width = 6, .label = "Voltage nr " + row});
    d.text("Step");
    d.real_field(v.excursion, {.width = 12, .label = "Step " + row});
    d.new_line();
  }
  // The magnetic scale factors are varied as the voltages after the last
  // applied one.
  const magnet_class& magnets = editors.builder.magnets;
  if (magnets.scaling) {
    const int N = editors.builder.voltages.header_count;
    if (magnets.scale_total) {
      d.text("To vary scale factor of magnetic field then in last entry use voltage nr = " + std::to_string(N + 1))
          .new_line();
    } else {
      d.text("To vary the 4 scale factors of magnetic field then ").new_line();
      d.text("use voltage numbers " + std::to_string(N + 1) + " to " + std::to_string(N + 4) + " at the end of the list.")
          .new_line();
    }
  }
  editors.requested_help_topic = "focus iteration";
  int accepted = 0;
  d.button("OK", accept_on_ok(accepted), {.is_default = true});
  d.button("Cancel");
  help_button(d, editors);
  editors.gui.run_modal(std::move(d));
  if (accepted == 0) f.varied = copy;
  return 1;
}

int edit_focus_points(BuilderEditors& editors, bool free_points) {
  focus_data& f = editors.builder.focus;
  const auto copy = f.points;
  const int rows = std::clamp(f.focus_points, 1, max_focus_entries);
  gui::Description d;
  if (!free_points) {
    d.caption("Edit multiple focus points");
    d.text("For example, if there are 6 rays, the first 3 ").new_line();
    d.text("of which should focus at (x,y,z) = (0,1,0) and the last 3 at").new_line();
    d.text("(0,1.05,0), as in the 'example' file xmpl3d18.dat, then the").new_line();
    d.text("set of lines would be:").new_line();
    d.text("1  3  0.0  1.0  0.0").new_line();
    d.text("4  6  0.0  1.05 0.0 ").new_line();
  } else {
    d.caption("Edit free multiple focus points");
    d.text("For example, if there are 6 rays, the first 3 ").new_line();
    d.text("of which should focus at one point on the first test plane").new_line();
    d.text("and the last 3 at another point, the set of lines would be:").new_line();
    d.text("1  3").new_line();
    d.text("4  6").new_line();
  }
  for (int k = 0; k < rows; ++k) {
    FocusPoint& p = f.points[static_cast<std::size_t>(k)];
    const std::string row = " " + std::to_string(k + 1);
    d.text("1st ray");
    d.int_field(p.first_ray, {.width = 6, .label = "1st ray" + row});
    d.text("Last ray");
    d.int_field(p.last_ray, {.width = 6, .label = "Last ray" + row});
    if (!free_points) {
      d.text("Focus point x");
      d.real_field(p.x, {.width = 10, .label = "Focus point x" + row});
      d.text("y");
      d.real_field(p.y, {.width = 10, .label = "y" + row});
      d.text("z");
      d.real_field(p.z, {.width = 10, .label = "z" + row});
    }
    d.new_line();
  }
  editors.requested_help_topic = "focus iteration";
  BuilderUi& ui = editors.builder.ui;
  int accepted = 0;
  d.button("OK", accept_on_ok(accepted, [&f, &ui, rows] { return check_ray_data(f, rows, ui); }), {.is_default = true});
  d.button("Cancel");
  help_button(d, editors);
  editors.gui.run_modal(std::move(d));
  if (accepted == 0) f.points = copy;
  return 1;
}

int edit_v_limits(BuilderEditors& editors) {
  focus_data& f = editors.builder.focus;
  const auto copy = f.constraints;
  const int rows = std::clamp(f.voltage_constraints, 0, max_focus_entries);
  std::array<int, max_focus_entries> kind{};
  for (int k = 0; k < rows; ++k) {
    const FocusConstraint& c = f.constraints[static_cast<std::size_t>(k)];
    kind[static_cast<std::size_t>(k)] = c.lower ? 1 : c.upper ? 2 : 0;
  }
  const auto store = [&] {
    for (int k = 0; k < rows; ++k) {
      FocusConstraint& c = f.constraints[static_cast<std::size_t>(k)];
      c.lower = kind[static_cast<std::size_t>(k)] == 1;
      c.upper = kind[static_cast<std::size_t>(k)] == 2;
    }
  };
  gui::Description d;
  d.caption("Edit voltage limits");
  for (int k = 0; k < rows; ++k) {
    FocusConstraint& c = f.constraints[static_cast<std::size_t>(k)];
    const std::string row = std::to_string(k + 1);
    d.text("Constraint").text(row);
    d.radio("Lower", kind[static_cast<std::size_t>(k)], 1, {.group = "kind " + row});
    d.radio("Upper", kind[static_cast<std::size_t>(k)], 2, {.group = "kind " + row});
    d.text("Voltage nr");
    d.int_field(c.voltage, {.width = 6, .min = 1, .max = 110, .label = "Voltage nr " + row});
    d.text("Limit");
    d.real_field(c.limit, {.width = 10, .label = "Limit " + row});
    d.text("Penalty");
    d.real_field(c.penalty, {.width = 10, .label = "Penalty " + row});
    d.new_line();
  }
  editors.requested_help_topic = "focus iteration";
  BuilderUi& ui = editors.builder.ui;
  int accepted = 0;
  d.button("OK", accept_on_ok(accepted, [&] {
    store();
    return check_lower_upper(f, ui);
  }), {.is_default = true});
  d.button("Cancel");
  help_button(d, editors);
  editors.gui.run_modal(std::move(d));
  if (accepted == 0) f.constraints = copy;
  return 1;
}

int edit_angle_limits(BuilderEditors& editors) {
  focus_data& f = editors.builder.focus;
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
  d.text("Angle limit (rad)");
  d.real_field(f.angle_constraint[4], {.width = 10, .label = "Angle limit (rad)"});
  d.text("Conversion factor (mm/rad)");
  d.real_field(f.angle_constraint[3], {.width = 10, .label = "Conversion factor (mm/rad)"});
  d.new_line();
  d.text("-Excess angles over the limit are converted to distances when calculating the focus size.").new_line();
  editors.requested_help_topic = "focus iteration";
  int accepted = 0;
  d.button("OK", accept_on_ok(accepted), {.is_default = true});
  d.button("Cancel");
  help_button(d, editors);
  editors.gui.run_modal(std::move(d));
  if (accepted == 0) f.angle_constraint = copy;
  return 1;
}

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
  editors.requested_help_topic = "maximising the current at a focus";
  int accepted = 0;
  d.button("OK", accept_on_ok(accepted), {.is_default = true});
  d.button("Cancel");
  d.button("Help", [&editors] { return global_help(editors); });
  editors.gui.run_modal(std::move(d));
  if (accepted == 0) {
    acceptance_radius = first;
    second_radius = second;
  }
  return 1;
}

int maximise_current_options(BuilderEditors& editors) {
  focus_data& f = editors.builder.focus;
  return maximise_current_options(editors, f.first_radius, f.second_radius);
}

int edit_focus_data(BuilderEditors& editors) {
  DataBuilder& b = editors.builder;
  focus_data& f = b.focus;
  const focus_data copy = f;
  if (f.voltages_to_vary < 1 || f.voltages_to_vary > max_focus_entries) f.voltages_to_vary = 1;

  int centre = f.centre_free ? 2 : f.centre_multiple ? 3 : f.centre_free_multiple ? 4 : f.centre_specified ? 1 : 0;
  int specified = flag(centre == 1);
  int multiple = flag(centre == 3);
  int free_multiple = flag(centre == 4);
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
  int maximise_enabled = maximise;
  // One measure, or the maximise option instead.
  const auto focus_distance_callback = [&] {
    f.use_maximum = measure == 1;
    f.use_mean = measure == 2;
    f.use_rms = measure == 3;
    if (measure == 1) weighting = 0;
    maximise = 0;
    maximise_enabled = 0;
    f.maximise_current = false;
    f.use_ray_currents = weighting != 0;
    return 1;
  };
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
  const bool weighting_shown = b.space_charge.on && (b.space_charge.cathode_iteration || b.repeats.list.number() > 0);

  gui::Description d;
  d.caption("Focus information");
  d.begin_sheet();
  d.page("Focus data");
  d.text("Number of rays to consider");
  d.int_field(f.rays, {.width = 8, .min = 1, .max = static_cast<double>(b.max_display_points), .label = "Number of rays to consider"});
  d.new_line();
  d.begin_box("Voltage information");
  d.text("Number of voltages to vary");
  d.int_field(f.voltages_to_vary, {.width = 4, .min = 1, .max = max_focus_entries, .label = "Number of voltages to vary"});
  d.button("Edit the voltages", [&editors] { return edit_focus_voltages(editors); });
  d.end_box();
  d.new_line();
  d.begin_box("Centre of focus");
  d.radio("Specify centre", centre, 1, {.group = "centre", .action = centre_callback});
  d.text("x");
  d.real_field(f.centre[0], {.width = 10, .enabled = &specified, .label = "centre x"});
  d.text("y");
  d.real_field(f.centre[1], {.width = 10, .enabled = &specified, .label = "centre y"});
  d.text("z");
  d.real_field(f.centre[2], {.width = 10, .enabled = &specified, .label = "centre z"});
  d.new_line();
  d.radio("Free focus", centre, 2, {.group = "centre", .action = centre_callback}).new_line();
  d.radio("Multiple focus points", centre, 3, {.group = "centre", .action = centre_callback});
  d.text("Number of focus points");
  d.int_field(f.focus_points, {.width = 4, .min = 1, .max = max_focus_entries, .enabled = &multiple, .label = "Number of multiple focus points"});
  d.button("Edit points", [&editors] { return edit_focus_points(editors, false); }, {.enabled = &multiple});
  d.new_line();
  d.radio("F&ree multiple focus points", centre, 4, {.group = "centre", .action = centre_callback});
  d.text("Number of focus points");
  d.int_field(f.focus_points, {.width = 4, .min = 1, .max = max_focus_entries, .enabled = &free_multiple, .label = "Number of free multiple focus points"});
  d.button("Edit points", [&editors] { return edit_focus_points(editors, true); }, {.enabled = &free_multiple});
  d.end_box();

  d.page("Focus size and position");
  d.text("Minimise the size of the focus:").new_line();
  d.text("Choose treatment of distances of rays from the centre of the focus").new_line();
  d.radio("Use maximum distance", measure, 1, {.group = "measure", .action = focus_distance_callback}).new_line();
  d.radio("Mean distance", measure, 2, {.group = "measure", .action = focus_distance_callback}).new_line();
  d.radio("Root-mean-square distance", measure, 3, {.group = "measure", .action = focus_distance_callback}).new_line();
  if (weighting_shown) d.check_box("Use ray currents as weighting factors", weighting).new_line();
  d.check_box("Alternatively, maximise current within a given radius", maximise, {.action = maximise_current_callback});
  d.button("Parameters", [&editors] { return maximise_current_options(editors); }, {.enabled = &maximise_enabled});
  d.new_line();
  d.text("When minimising, a 'penalty factor' will be applied to all rays that").new_line();
  d.text("go beyond the 'maximum distance' specified below.").new_line();
  d.text("These parameters can be used to help prevent the minimisation").new_line();
  d.text("routine from being misled by such rays.").new_line();
  d.text("Maximum distance");
  d.real_field(f.maximum_distance, {.width = 10, .label = "Maximum distance"});
  d.text("Penalty factor");
  d.real_field(f.penalty_factor, {.width = 10, .label = "Penalty factor"});

  d.page("Constraints");
  d.text("Two kinds of constraint are available, for voltages and angles").new_line();
  d.text("respectively.").new_line();
  d.text("Enter 2 integers, the number of voltage constraints").new_line();
  d.text("(in the range 0 to 20) and the number of angle constraints (0 or 1).").new_line();
  d.text("Number of voltage constraints");
  // The run takes at most 7 voltage constraints (more stop it), so the
  // field takes no more, whatever the text says.
  d.int_field(f.voltage_constraints, {.width = 4, .min = 0, .max = max_run_voltage_constraints, .label = "Number of voltage constraints",
                                      .on_change = [&] {
                                        voltage_limits_enabled = flag(f.voltage_constraints > 0);
                                        return 1;
                                      }});
  d.button("Edit voltage constraints", [&editors] { return edit_v_limits(editors); }, {.enabled = &voltage_limits_enabled});
  d.new_line();
  d.text("Number of angle constraints");
  d.int_field(f.angle_constraints, {.width = 4, .min = 0, .max = 1, .label = "Number of angle constraints",
                                    .on_change = [&] {
                                      angle_limits_enabled = flag(f.angle_constraints == 1);
                                      return 1;
                                    }});
  d.button("Edit angle constraints", [&editors] { return edit_angle_limits(editors); }, {.enabled = &angle_limits_enabled});

  d.page("Tolerances");
  d.text("The simplex technique is used for minimisation.").new_line();
  d.text("The tolerance level refers to the fractional change in the").new_line();
  d.text("quantity being minimised (be careful not to set this too").new_line();
  d.text("high, particularly when there is only 1 adjustable voltage).").new_line();
  d.text("If the routine reaches the maximum number of iterations").new_line();
  d.text("before it reaches the tolerance level, then the previous").new_line();
  d.text("best set of voltages is saved.").new_line();
  d.text("Beware: the simplex technique is efficient at finding", colour::red).new_line();
  d.text("a minimum that is in the region of the initial variables,", colour::red).new_line();
  d.text("but if there is a deeper minimum that is further away", colour::red).new_line();
  d.text("the simplex technique might fail to find it.", colour::red).new_line();
  d.text("Tolerance");
  d.real_field(f.tolerance, {.width = 10, .label = "Tolerance"});
  d.text("Maximum number of iterations");
  d.int_field(f.iterations, {.width = 6, .label = "Maximum number of iterations"});
  d.end_sheet();
  d.new_line();

  editors.requested_help_topic = "focussing";
  int accepted = 0;
  d.button("OK", accept_on_ok(accepted, [&] {
    centre_callback();
    if (weighting_shown) f.use_ray_currents = weighting != 0;
    return check_focus_data(editors);
  }), {.is_default = true});
  d.button("Cancel");
  help_button(d, editors);
  editors.gui.run_modal(std::move(d));
  if (accepted == 0) f = copy;
  return 1;
}

int SET_FOCUS_STATE(BuilderEditors& editors) {
  focus_data& f = editors.builder.focus;
  const focus_data copy = f;
  int method = f.method_step ? 2 : f.method_automatic ? 3 : 1;
  gui::Description d;
  d.caption("Focusing method");
  d.radio("Do not use step or automatic focussing options", method, 1).new_line();
  d.radio("Step through a single voltage", method, 2).new_line();
  d.radio("Automatic focussing by varying one or more voltages", method, 3).new_line();
  editors.requested_help_topic = "note 26/3D, test planes, beam section, focus optimisation";
  int accepted = 0;
  d.button("OK", accept_on_ok(accepted), {.is_default = true});
  d.button("Cancel");
  help_button(d, editors);
  editors.gui.run_modal(std::move(d));
  if (accepted == 0) {
    f = copy;
    return 1;
  }
  f.method_none = method == 1;
  f.method_step = method == 2;
  f.method_automatic = method == 3;
  if (f.method_step) edit_step_data(editors);
  if (f.method_automatic) edit_focus_data(editors);
  if (!f.method_step && !f.method_automatic) f.method_none = true;
  return 1;
}

}  // namespace tyx::builder3d
