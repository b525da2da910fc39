// The 2D "Test planes" window and the focusing dialogs: the method chooser,
// stepping through a voltage, and the sheet "Focus information" with its
// sub-dialogs. The plane test of a focus centre, the checks of the sheet's
// choices and of the focus points' ray ranges, and the maximise-current
// parameters are the shared dialogs on the 2D records.
#include <algorithm>
#include <array>
#include <string>

#include "builder2d/editors/builder2d_editors.hpp"
#include "builder3d/editors/dialog_support.hpp"
#include "builder3d/editors/list_page.hpp"
#include "builder3d/editors/shared_dialogs.hpp"

namespace tyx::builder2d {

using builder3d::accept_on_ok;
using builder3d::flag;
using builder3d::global_help;
using builder3d::ListPage;
namespace colour = gui::colour;

namespace {

constexpr const char* focus_topic = "focus iteration";

const char* const ordinal_rays[3] = {"1st ray", "Last ray", ""};

void help_button_2d(gui::Description& d, Builder2dEditors& editors) {
  d.button("Help", [&editors] { return global_help(editors); });
}

}  // namespace

bool cathode_source_2d(const DataBuilder2d& b) {
  const std::string& kind = b.ray_sources.kind;
  return !b.ray_settings.no_ray_information && is_cathode_kind(kind) && kind != "zer";
}

// ---- test planes ------------------------------------------------------------------

int edit_test(Builder2dEditors& editors) {
  DataBuilder2d& b = editors.builder;
  test_class& planes = b.tests;
  database<test>& list = planes.list;
  test& shown = planes.shown;
  const test shown_copy = shown;
  list.backup();
  list.beginning();
  if (list.number() > 0) {
    list.current(shown);
  } else {
    shown.a = shown.b = shown.c = 0;
  }
  std::string position_text;
  std::string count_text;
  int not_empty = 0;
  const auto show = [&] {
    position_text = std::to_string(list.number() > 0 ? list.position() + 1 : 0);
    count_text = std::to_string(list.number());
    not_empty = flag(list.number() > 0);
    editors.gui.refresh();
  };
  show();
  ListPage<test> page(list, shown, b, show);

  gui::Description d;
  d.caption("Test planes");
  d.style(gui::Style::thin_3d);
  d.text("You can set up 'test planes' at which the ray data are saved", colour::black, true).new_line();
  d.text("and put into the ray output file.", colour::black, true).new_line();
  d.text("Test plane");
  d.status_text(position_text, 3);
  d.text("of");
  d.status_text(count_text, 3);
  d.new_line();
  d.text(b.header.cylindrical ? "The test plane is defined by a*r + b*z = c,"
                              : "The test plane is defined by a*x + b*z = c,")
      .new_line();
  d.text("and information is recorded for the nth crossing").new_line();
  d.text("a");
  d.real_field(shown.a, {.width = 12, .enabled = &not_empty, .label = "a"});
  d.text("b");
  d.real_field(shown.b, {.width = 12, .enabled = &not_empty, .label = "b"});
  d.text("c");
  d.real_field(shown.c, {.width = 12, .enabled = &not_empty, .label = "c"});
  d.text("n");
  d.int_field(shown.n, {.width = 3, .enabled = &not_empty, .label = "n"});
  d.new_line();
  if (cathode_source_2d(b)) {
    d.text("When a cathode is in use the first test plane is used to test the cathode").new_line();
    d.text("while the second test plane is the beam section and is included in the screen plots.").new_line();
  } else {
    d.text("The first test plane is the beam section and is included in the screen plots.").new_line();
  }
  d.text("(To limit the number of points displayed in the beam section").new_line();
  d.text("go to Tracing method/Field of view.)").new_line();
  d.button("&Next", [&page] { return page.next(); }, {.enabled = &not_empty});
  d.button("&Previous", [&page] { return page.previous(); }, {.enabled = &not_empty});
  d.button("&Insert", [&page] { return page.add(true); });
  d.button("&Delete", [&page] { return page.remove(); }, {.enabled = &not_empty});
  d.button("&Add", [&page] { return page.add(false); });
  d.new_line();
  editors.requested_help_topic = "note 26/3D, test planes, beam section, focus optimisation";
  int accepted = 0;
  d.button("&OK", accept_on_ok(accepted, [&page] {
    page.store();
    return 0;
  }), {.is_default = true});
  d.button("&Cancel");
  help_button_2d(d, editors);
  editors.gui.run_modal(std::move(d));
  if (accepted == 0) {
    page.cancel();
    shown = shown_copy;
  }
  planes.number = list.number();
  return 1;
}

int EDIT_SPECIAL_CALLBACK(Builder2dEditors& editors) {
  edit_test(editors);
  editors.test_planes_enabled = flag(editors.builder.tests.list.number() > 0);
  return 1;
}

// ---- the checks ---------------------------------------------------------------------

int focus_on_first_test_plane(Builder2dEditors& editors, double r, double z) {
  const DataBuilder2d& b = editors.builder;
  const database<test>& list = b.tests.list;
  const int count = list.number();
  if (count == 0) return builder3d::focus_on_plane(b.ui, {});
  const bool cathode = cathode_source_2d(b);
  const test& p = list[cathode && count > 1 ? 1 : 0];
  const double coefficients[3] = {p.a, p.b, p.c};
  const double point[2] = {r, z};
  return builder3d::focus_on_plane(b.ui, {coefficients, point, 2, cathode, "a*r+b*z-c", "a,b,c"});
}

int check_ray_data(Builder2dEditors& editors) {
  const focus_data& f = editors.builder.focus;
  const int points = std::clamp(f.focus_points, 0, max_focus_entries);
  if (points == 0) return 0;
  return builder3d::check_ray_ranges(f, points, max_focus_entries, editors.builder.ui);
}

int check_focus_data(Builder2dEditors& editors) {
  const focus_data& f = editors.builder.focus;
  if (builder3d::check_focus_choices(editors.builder.ui,
                                     f.centre_specified || f.centre_free || f.centre_multiple || f.centre_free_multiple,
                                     f.use_maximum || f.use_mean || f.use_rms || f.maximise_current) != 0) {
    return 1;
  }
  if (f.centre_specified) return focus_on_first_test_plane(editors, f.centre_r, f.centre_z);
  if (f.centre_multiple) {
    for (int k = 0; k < f.focus_points && k < max_focus_entries; ++k) {
      const FocusPoint& p = f.points[static_cast<std::size_t>(k)];
      if (focus_on_first_test_plane(editors, p.r, p.z) != 0) return 1;
    }
  }
  return 0;
}

// ---- focusing dialogs ----------------------------------------------------------------

int edit_step_data(Builder2dEditors& editors) {
  focus_data& f = editors.builder.focus;
  const focus_data copy = f;
  gui::Description d;
  d.caption("Step through voltages");
  d.text("Number of voltage to be stepped");
  d.int_field(f.step_voltage, {.width = 3, .min = 1, .max = 1000, .label = "Number of voltage to be stepped"});
  d.new_line();
  d.text("Number of steps");
  d.int_field(f.steps, {.width = 3, .min = 1, .max = 1000, .label = "Number of steps"});
  d.new_line();
  d.text("Initial value");
  d.real_field(f.initial_value, {.width = 10, .label = "Initial value"});
  d.new_line();
  d.text("Step");
  d.real_field(f.step, {.width = 10, .label = "Step"});
  d.new_line();
  editors.requested_help_topic = "stepping through a voltage";
  int accepted = 0;
  d.button("OK", accept_on_ok(accepted), {.is_default = true});
  d.button("Cancel");
  help_button_2d(d, editors);
  editors.gui.run_modal(std::move(d));
  if (accepted == 0) f = copy;
  return 1;
}

int edit_focus_voltages(Builder2dEditors& editors) {
  DataBuilder2d& b = editors.builder;
  focus_data& f = b.focus;
  const focus_data copy = f;
  gui::Description d;
  d.caption("Voltage step");
  d.text("The specified voltages are initially varied by the minimisation routine by the amounts 'Step'.").new_line();
  d.text("These step sizes will be modified by the program as the minimisation proceeds.").new_line();
  d.text("If the step size is too small or too large the routine may fail.").new_line();
  const int rows = std::clamp(f.voltages_to_vary, 1, max_focus_entries);
  for (int k = 0; k < rows; ++k) {
    VariedVoltage& v = f.varied[static_cast<std::size_t>(k)];
    const std::string row = std::to_string(k + 1);
    d.text("voltage nr");
    d.int_field(v.voltage, {.width = 2, .label = "voltage nr " + row});
    d.text("Step");
    d.real_field(v.step, {.width = 10, .label = "Step " + row});
    d.new_line();
  }
  const magnet_class& m = b.magnets;
  const int n = b.voltages.list.number();
  if (m.magnetic_scale_on) {
    if (m.scale_total) {
      d.text("To vary scale factor of magnetic field then in last entry use voltage nr = " + std::to_string(n + 1))
          .new_line();
    } else if (m.scale_components) {
      d.text("To vary the 4 scale factors of magnetic field then ").new_line();
      d.text("use voltage numbers " + std::to_string(n + 1) + " to " + std::to_string(n + 4) + " at the end of the list.")
          .new_line();
    }
  }
  editors.requested_help_topic = focus_topic;
  int accepted = 0;
  d.button("OK", accept_on_ok(accepted), {.is_default = true});
  d.button("Cancel");
  help_button_2d(d, editors);
  editors.gui.run_modal(std::move(d));
  if (accepted == 0) f = copy;
  return 1;
}

// The multiple focus points (with their r and z) or the free ones.
int edit_focus_points(Builder2dEditors& editors, bool free_points) {
  DataBuilder2d& b = editors.builder;
  focus_data& f = b.focus;
  const focus_data copy = f;
  gui::Description d;
  if (free_points) {
    d.caption("Edit free multiple focus points");
    d.text("For example, if there are 6 rays, the first 3 ").new_line();
    d.text("of which should focus at one point on the first test plane").new_line();
    d.text("and the last 3 on another point, the set of lines would be:").new_line();
    d.text("1  3  ").new_line();
    d.text("4  6  ").new_line();
  } else {
    d.caption("Edit multiple focus points");
    d.text("For example, if there are 6 rays, the first 3 ").new_line();
    d.text("of which should focus at (r,z) = (0,1) and the last 3 at").new_line();
    d.text("(0,1.1), the set of lines would be:").new_line();
    d.text("1  3   0. 1.0").new_line();
    d.text("4  6   0. 1.1").new_line();
  }
  const int rows = std::clamp(f.focus_points, 0, max_focus_entries);
  const std::string radial = b.header.cylindrical ? "r" : "x";
  for (int k = 0; k < rows; ++k) {
    FocusPoint& p = f.points[static_cast<std::size_t>(k)];
    const std::string row = " " + std::to_string(k + 1);
    d.text(ordinal_rays[0]);
    d.int_field(p.first_ray, {.width = 3, .label = ordinal_rays[0] + row});
    d.text(ordinal_rays[1]);
    d.int_field(p.last_ray, {.width = 3, .label = ordinal_rays[1] + row});
    if (!free_points) {
      d.text("Focus point " + radial);
      d.real_field(p.r, {.width = 12, .label = "Focus point " + radial + row});
      d.text("z");
      d.real_field(p.z, {.width = 12, .label = "z" + row});
    }
    d.new_line();
  }
  editors.requested_help_topic = focus_topic;
  int accepted = 0;
  d.button("OK", accept_on_ok(accepted, [&editors] { return check_ray_data(editors); }), {.is_default = true});
  d.button("Cancel");
  help_button_2d(d, editors);
  editors.gui.run_modal(std::move(d));
  if (accepted == 0) f = copy;
  return 1;
}

int edit_multiple_callback(Builder2dEditors& editors) { return edit_focus_points(editors, false); }
int edit_freemultiple_callback(Builder2dEditors& editors) { return edit_focus_points(editors, true); }

int edit_v_limits(Builder2dEditors& editors) {
  focus_data& f = editors.builder.focus;
  const focus_data copy = f;
  const int rows = std::clamp(f.voltage_constraints, 0, max_focus_entries);
  // Lower (1) or upper (2); a constraint added by raising the number (no
  // voltage yet) has neither until one is chosen.
  std::array<int, max_focus_entries> kind{};
  for (int k = 0; k < rows; ++k) {
    const FocusConstraint& c = f.constraints[static_cast<std::size_t>(k)];
    kind[static_cast<std::size_t>(k)] = c.upper ? 2 : (c.voltage != 0 ? 1 : 0);
  }
  gui::Description d;
  d.caption("Edit voltage limits");
  std::array<std::string, max_focus_entries> numbers{};
  for (int k = 0; k < rows; ++k) {
    const auto i = static_cast<std::size_t>(k);
    FocusConstraint& c = f.constraints[i];
    numbers[i] = std::to_string(k + 1);
    const std::string row = " " + numbers[i];
    d.text("Constraint");
    d.status_text(numbers[i], 2);
    d.radio("Lower", kind[i], 1, {.group = "kind" + row});
    d.radio("Upper", kind[i], 2, {.group = "kind" + row});
    d.text("Voltage nr");
    d.int_field(c.voltage, {.width = 2, .min = 1, .max = 110, .label = "Voltage nr" + row});
    d.text("Limit");
    d.real_field(c.limit, {.width = 10, .label = "Limit" + row});
    d.text("Penalty");
    d.real_field(c.penalty, {.width = 10, .label = "Penalty" + row});
    d.new_line();
  }
  editors.requested_help_topic = focus_topic;
  int accepted = 0;
  BuilderUi& ui = editors.builder.ui;
  // check_lower_upper: every constraint is lower or upper.
  d.button("OK", accept_on_ok(accepted, [&] {
    for (int k = 0; k < rows; ++k) {
      if (kind[static_cast<std::size_t>(k)] == 0) {
        ui.warning("Please set constraint to be either lower or upper?");
        return 1;
      }
    }
    return 0;
  }), {.is_default = true});
  d.button("Cancel");
  help_button_2d(d, editors);
  editors.gui.run_modal(std::move(d));
  if (accepted == 0) {
    f = copy;
    return 1;
  }
  for (int k = 0; k < rows; ++k) f.constraints[static_cast<std::size_t>(k)].upper = kind[static_cast<std::size_t>(k)] == 2;
  return 1;
}

int edit_angle_limits(Builder2dEditors& editors) {
  focus_data& f = editors.builder.focus;
  const focus_data copy = f;
  const std::string radial = editors.builder.header.cylindrical ? "r" : "x";
  gui::Description d;
  d.caption("Edit angle limits");
  d.text("Direction cosines of reference direction").new_line();
  d.text(radial);
  d.real_field(f.direction_r, {.width = 12, .label = radial});
  d.text("z");
  d.real_field(f.direction_z, {.width = 12, .label = "z"});
  d.new_line();
  d.text("Angle limit (rad)");
  d.real_field(f.angle_limit, {.width = 12, .label = "Angle limit (rad)"});
  d.new_line();
  d.text("Conversion factor (mm/rad)");
  d.real_field(f.angle_factor, {.width = 12, .label = "Conversion factor (mm/rad)"});
  d.new_line();
  editors.requested_help_topic = focus_topic;
  int accepted = 0;
  d.button("OK", accept_on_ok(accepted), {.is_default = true});
  d.button("Cancel");
  help_button_2d(d, editors);
  editors.gui.run_modal(std::move(d));
  if (accepted == 0) f = copy;
  return 1;
}

int edit_focus_data(Builder2dEditors& editors) {
  DataBuilder2d& b = editors.builder;
  focus_data& f = b.focus;
  const focus_data copy = f;
  if (f.voltages_to_vary < 1 || f.voltages_to_vary > max_focus_entries) f.voltages_to_vary = 1;
  const std::string radial = b.header.cylindrical ? "r" : "x";

  // The focus flags on the sheet's controls; `store` puts them back before
  // every sub-dialog and check.
  int centre = f.centre_specified ? 1 : f.centre_free ? 2 : f.centre_multiple ? 3 : f.centre_free_multiple ? 4 : 0;
  int measure = f.use_maximum ? 1 : f.use_mean ? 2 : f.use_rms ? 3 : 0;
  int weighting = flag(f.use_ray_currents);
  int maximise = flag(f.maximise_current);
  int specify_enabled = 0;
  int multiple_enabled = 0;
  int free_multiple_enabled = 0;
  int voltage_limits_enabled = 0;
  int angle_limits_enabled = 0;
  const auto store = [&] {
    f.centre_specified = centre == 1;
    f.centre_free = centre == 2;
    f.centre_multiple = centre == 3;
    f.centre_free_multiple = centre == 4;
    f.use_maximum = measure == 1;
    f.use_mean = measure == 2;
    f.use_rms = measure == 3;
    f.use_ray_currents = weighting != 0;
    f.maximise_current = maximise != 0;
    f.focus_points = std::clamp(f.focus_points, 0, max_focus_entries);
    specify_enabled = flag(centre == 1);
    multiple_enabled = flag(centre == 3);
    free_multiple_enabled = flag(centre == 4);
    voltage_limits_enabled = flag(f.voltage_constraints != 0);
    angle_limits_enabled = flag(f.angle_constraints != 0);
    return 1;
  };
  store();
  // enable_specify_centre, enable_multiple_focus, enable_freemultiple_focus.
  const auto centre_callback = [&] { return store(); };
  // focus_distance_callback: a treatment clears the others and maximising;
  // maximum distance also clears the weighting.
  const auto focus_distance_callback = [&] {
    maximise = 0;
    if (measure == 1) weighting = 0;
    return store();
  };
  // maximise_current_callback: clears the treatments and the weighting.
  const auto maximise_current_callback = [&] {
    if (maximise != 0) {
      measure = 0;
      weighting = 0;
    }
    return store();
  };

  gui::Description d;
  d.caption("Focus information");
  d.begin_sheet();
  d.page("Focus data");
  d.text("Number of rays to consider");
  d.int_field(f.rays, {.width = 5, .label = "Number of rays to consider"});
  d.new_line();
  d.begin_box("Voltage information");
  d.text("Number of voltages to vary");
  d.int_field(f.voltages_to_vary, {.width = 6, .min = 1, .max = max_focus_entries, .label = "Number of voltages to vary"});
  d.button("Edit the voltages", [&] {
    store();
    return edit_focus_voltages(editors);
  });
  d.end_box();
  d.new_line();
  d.begin_box("Centre of focus");
  const gui::RadioOptions centre_options{.group = "centre", .action = centre_callback};
  d.radio("Specify centre", centre, 1, centre_options);
  d.text(radial);
  d.real_field(f.centre_r, {.width = 12, .enabled = &specify_enabled, .label = radial});
  d.text("z");
  d.real_field(f.centre_z, {.width = 12, .enabled = &specify_enabled, .label = "z"});
  d.new_line();
  d.radio("Free focus (on test plane)", centre, 2, centre_options).new_line();
  d.radio("Multiple focus points", centre, 3, centre_options);
  d.text("Number of focus points");
  d.int_field(f.focus_points, {.width = 2, .min = 0, .max = max_focus_entries, .enabled = &multiple_enabled,
                               .label = "Number of focus points"});
  d.button("Edit points", [&] {
    store();
    return edit_multiple_callback(editors);
  }, {.enabled = &multiple_enabled});
  d.new_line();
  d.radio("F&ree multiple focus points", centre, 4, centre_options);
  d.text("Number of focus points");
  d.int_field(f.focus_points, {.width = 2, .min = 0, .max = max_focus_entries, .enabled = &free_multiple_enabled,
                               .label = "Number of free focus points"});
  d.button("Edit points", [&] {
    store();
    return edit_freemultiple_callback(editors);
  }, {.enabled = &free_multiple_enabled});
  d.end_box();

  d.page("Focus size and position");
  d.text("Minimise the size of the focus:").new_line();
  d.text("Choose treatment of distances of rays from the centre of the focus").new_line();
  const gui::RadioOptions measure_options{.group = "measure", .action = focus_distance_callback};
  d.radio("Use maximum distance", measure, 1, measure_options);
  d.radio("Mean distance", measure, 2, measure_options);
  d.radio("Root-mean-square distance", measure, 3, measure_options);
  d.new_line();
  if (b.space_charge_on) {
    // Shown only with space charge and the cathode iterations or the
    // repeat elements, which the ray-part records will tell.
    d.check_box("Use ray currents as weighting factors", weighting, {.action = centre_callback});
    d.new_line();
  }
  d.check_box("Alternatively, maximise current within a given radius", maximise,
              {.action = maximise_current_callback});
  d.button("Parameters", [&] {
    store();
    return builder3d::maximise_current_options(editors, f.acceptance_radius, f.second_radius);
  }, {.enabled = &maximise});
  d.new_line();
  d.text("When minimising, a 'penalty factor' will be applied to all rays that").new_line();
  d.text("go beyond the 'maximum distance' specified below.").new_line();
  d.text("These parameters can be used to help prevent the minimisation").new_line();
  d.text("routine from being misled by such rays.").new_line();
  d.text("Maximum distance");
  d.real_field(f.maximum_distance, {.width = 10, .label = "Maximum distance"});
  d.text("Penalty factor");
  d.real_field(f.penalty_factor, {.width = 10, .label = "Penalty factor"});
  d.new_line();

  d.page("Constraints");
  d.text("Two kinds of constraint are available, for voltages and angles").new_line();
  d.text("respectively.").new_line();
  d.text("Enter 2 integers, the number of voltage constraints").new_line();
  d.text("(in the range 0 to 20) and the number of angle constraints (0 or 1).").new_line();
  d.text("Number of voltage constraints");
  d.int_field(f.voltage_constraints, {.width = 1, .min = 0, .max = max_focus_entries,
                                      .label = "Number of voltage constraints", .on_change = centre_callback});
  d.button("Edit voltage constraints", [&] {
    store();
    return edit_v_limits(editors);
  }, {.enabled = &voltage_limits_enabled});
  d.new_line();
  d.text("Number of angle constraints");
  d.int_field(f.angle_constraints, {.width = 1, .min = 0, .max = 1, .label = "Number of angle constraints",
                                    .on_change = centre_callback});
  d.button("Edit angle constraints", [&] {
    store();
    return edit_angle_limits(editors);
  }, {.enabled = &angle_limits_enabled});
  d.new_line();

  d.page("Tolerances");
  d.text("The simplex technique is used for minimisation.").new_line();
  d.text("The tolerance level refers to the change in the").new_line();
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
  d.new_line();
  d.text("Maximum number of iterations");
  d.int_field(f.iterations, {.width = 6, .label = "Maximum number of iterations"});
  d.end_sheet();
  d.new_line();

  editors.requested_help_topic = "focussing";
  int accepted = 0;
  d.button("OK", accept_on_ok(accepted, [&] {
    store();
    return check_focus_data(editors);
  }), {.is_default = true});
  d.button("Cancel");
  help_button_2d(d, editors);
  editors.gui.run_modal(std::move(d));
  if (accepted == 0) {
    f = copy;
  } else {
    store();
  }
  return 1;
}

int SET_FOCUS_STATE(Builder2dEditors& editors) {
  focus_data& f = editors.builder.focus;
  int method = f.method_step ? 2 : f.method_automatic ? 3 : 1;
  gui::Description d;
  d.caption("Focussing method");
  d.radio("Do not use step or automatic focussing options", method, 1, {.group = "method"}).new_line();
  d.radio("Step through a single voltage", method, 2, {.group = "method"}).new_line();
  d.radio("Automatic focussing by varying one or more voltages", method, 3, {.group = "method"}).new_line();
  editors.requested_help_topic = "focussing autormatically";
  int accepted = 0;
  d.button("OK", accept_on_ok(accepted), {.is_default = true});
  d.button("Cancel");
  help_button_2d(d, editors);
  editors.gui.run_modal(std::move(d));
  // The method chosen stays chosen after Cancel too.
  f.method_none = method == 1;
  f.method_step = method == 2;
  f.method_automatic = method == 3;
  if (accepted != 0) {
    if (f.method_step) edit_step_data(editors);
    if (f.method_automatic) edit_focus_data(editors);
  }
  if (!f.method_step && !f.method_automatic) f.method_none = true;
  return 1;
}

}  // namespace tyx::builder2d
