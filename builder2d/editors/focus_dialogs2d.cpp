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

using builder3d::flag;
using builder3d::ListPage;
using builder3d::VariedScale;

namespace {

constexpr const char* focus_topic = "focus iteration";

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

  const bool accepted = builder3d::edit_test_planes(
      editors,
      {.position = position_text,
       .count = count_text,
       .not_empty = not_empty,
       .coefficients = {{"a", &shown.a}, {"b", &shown.b}, {"c", &shown.c}},
       .crossing = shown.n,
       .cathode = cathode_source_2d(b),
       .buttons = page.buttons(),
       .store =
           [&page] {
             page.store();
             return 0;
           }},
      {.equation = b.header.cylindrical ? "The test plane is defined by a*r + b*z = c,"
                                        : "The test plane is defined by a*x + b*z = c,",
       .count_width = 3,
       .thin_border = true,
       .access_keys = true});
  if (!accepted) {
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
  builder3d::edit_step_data(editors, {f.step_voltage, f.steps, f.initial_value, f.step},
                            {.number_width = 3, .value_width = 10, .fewest_steps = 1, .largest_number = 1000});
  return 1;
}

int edit_focus_voltages(Builder2dEditors& editors) {
  const DataBuilder2d& b = editors.builder;
  focus_data& f = editors.builder.focus;
  const magnet_class& m = b.magnets;
  const VariedScale scale = !m.magnetic_scale_on ? VariedScale::none
                            : m.scale_total      ? VariedScale::total
                            : m.scale_components ? VariedScale::components
                                                 : VariedScale::none;
  const auto row = [&f](int k) {
    VariedVoltage& v = f.varied[static_cast<std::size_t>(k)];
    return builder3d::VoltageStepRow{v.voltage, v.step};
  };
  builder3d::edit_focus_voltages(editors, std::clamp(f.voltages_to_vary, 1, max_focus_entries), row, scale,
                                 b.voltages.list.number(),
                                 {.number_text = "voltage nr", .number_width = 2, .step_width = 10});
  return 1;
}

// The multiple focus points (with their r and z) or the free ones.
int edit_focus_points(Builder2dEditors& editors, bool free_points) {
  focus_data& f = editors.builder.focus;
  const builder3d::FocusPointsForm form{
      .example = {"For example, if there are 6 rays, the first 3 ",
                  "of which should focus at (r,z) = (0,1) and the last 3 at", "(0,1.1), the set of lines would be:",
                  "1  3   0. 1.0", "4  6   0. 1.1"},
      .free_example = {"For example, if there are 6 rays, the first 3 ",
                       "of which should focus at one point on the first test plane",
                       "and the last 3 on another point, the set of lines would be:", "1  3  ", "4  6  "},
      .axes = {editors.builder.header.cylindrical ? "r" : "x", "z"},
      .ray_width = 3,
      .coordinate_width = 12};
  const auto row = [&f](int k) {
    FocusPoint& p = f.points[static_cast<std::size_t>(k)];
    return builder3d::FocusPointRow{p.first_ray, p.last_ray, {&p.r, &p.z}};
  };
  builder3d::edit_focus_points(editors, free_points, std::clamp(f.focus_points, 0, max_focus_entries), row, form,
                               [&editors] { return check_ray_data(editors); });
  return 1;
}

int edit_multiple_callback(Builder2dEditors& editors) { return edit_focus_points(editors, false); }
int edit_freemultiple_callback(Builder2dEditors& editors) { return edit_focus_points(editors, true); }

int edit_v_limits(Builder2dEditors& editors) {
  focus_data& f = editors.builder.focus;
  const int rows = std::clamp(f.voltage_constraints, 0, max_focus_entries);
  // Lower (1) or upper (2); a constraint added by raising the number (no
  // voltage yet) has neither until one is chosen.
  std::array<int, max_focus_entries> kind{};
  for (int k = 0; k < rows; ++k) {
    const FocusConstraint& c = f.constraints[static_cast<std::size_t>(k)];
    kind[static_cast<std::size_t>(k)] = c.upper ? 2 : (c.voltage != 0 ? 1 : 0);
  }
  const auto row = [&f](int k) {
    FocusConstraint& c = f.constraints[static_cast<std::size_t>(k)];
    return builder3d::VoltageLimitRow{c.voltage, c.limit, c.penalty};
  };
  if (!builder3d::edit_v_limits(editors, rows, row, kind, {.number_width = 2, .number_shown = true})) return 1;
  for (std::size_t k = 0; k < static_cast<std::size_t>(rows); ++k) f.constraints[k].upper = kind[k] == 2;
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
  if (!builder3d::run_dialog(editors, std::move(d), focus_topic)) f = copy;
  return 1;
}

int edit_focus_data(Builder2dEditors& editors) {
  DataBuilder2d& b = editors.builder;
  focus_data& f = b.focus;
  const focus_data copy = f;
  if (f.voltages_to_vary < 1 || f.voltages_to_vary > max_focus_entries) f.voltages_to_vary = 1;
  const char* radial = b.header.cylindrical ? "r" : "x";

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
  // A sub-dialog opens on the flags as the sheet shows them.
  const auto after_store = [&store](int (*dialog)(Builder2dEditors&), Builder2dEditors& e) {
    return [&store, dialog, &e] {
      store();
      return dialog(e);
    };
  };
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
  builder3d::add_focus_data_page(d,
                                 {.rays = f.rays,
                                  .voltages_to_vary = f.voltages_to_vary,
                                  .centre = centre,
                                  .focus_points = f.focus_points,
                                  .centre_coordinates = {&f.centre_r, &f.centre_z},
                                  .specify_enabled = &specify_enabled,
                                  .multiple_enabled = &multiple_enabled,
                                  .free_multiple_enabled = &free_multiple_enabled,
                                  .centre_changed = centre_callback,
                                  .edit_voltages = after_store(edit_focus_voltages, editors),
                                  .edit_points = after_store(edit_multiple_callback, editors),
                                  .edit_free_points = after_store(edit_freemultiple_callback, editors)},
                                 {.rays_width = 5,
                                  .fewest_rays = std::nullopt,
                                  .voltages_width = 6,
                                  .axes = {radial, "z"},
                                  .axis_labels = {radial, "z"},
                                  .coordinate_width = 12,
                                  .free_focus = "Free focus (on test plane)",
                                  .points_width = 2,
                                  .fewest_points = 0,
                                  .points_label = "Number of focus points",
                                  .free_points_label = "Number of free focus points"});
  // The weighting is shown only with space charge and the cathode
  // iterations or the repeat elements, which the ray-part records will tell.
  builder3d::add_focus_size_page(d,
                                 {.measure = measure,
                                  .weighting = b.space_charge_on ? &weighting : nullptr,
                                  .maximise = maximise,
                                  .maximum_distance = f.maximum_distance,
                                  .penalty_factor = f.penalty_factor,
                                  .parameters_enabled = &maximise,
                                  .measure_changed = focus_distance_callback,
                                  .weighting_changed = centre_callback,
                                  .maximise_changed = maximise_current_callback,
                                  .parameters =
                                      [&] {
                                        store();
                                        return builder3d::maximise_current_options(editors, f.acceptance_radius,
                                                                                   f.second_radius);
                                      }},
                                 true, true);
  builder3d::add_focus_constraints_page(d,
                                        {.voltage_constraints = f.voltage_constraints,
                                         .angle_constraints = f.angle_constraints,
                                         .voltage_limits_enabled = &voltage_limits_enabled,
                                         .angle_limits_enabled = &angle_limits_enabled,
                                         .voltage_constraints_changed = centre_callback,
                                         .angle_constraints_changed = centre_callback,
                                         .edit_voltage_limits = after_store(edit_v_limits, editors),
                                         .edit_angle_limits = after_store(edit_angle_limits, editors)},
                                        {.width = 1,
                                         .most_voltage_constraints = max_focus_entries,
                                         .closing_row = true});
  builder3d::add_focus_tolerance_page(d, f.tolerance, f.iterations, false, true);
  d.end_sheet();
  d.new_line();
  const auto check = [&] {
    store();
    return check_focus_data(editors);
  };
  if (builder3d::run_dialog(editors, std::move(d), "focussing", {.check = check})) {
    store();
  } else {
    f = copy;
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
  const bool accepted = builder3d::run_dialog(editors, std::move(d), "focussing autormatically");
  // The method chosen stays chosen after Cancel too.
  f.method_none = method == 1;
  f.method_step = method == 2;
  f.method_automatic = method == 3;
  if (accepted) {
    if (f.method_step) edit_step_data(editors);
    if (f.method_automatic) edit_focus_data(editors);
  }
  if (!f.method_step && !f.method_automatic) f.method_none = true;
  return 1;
}

}  // namespace tyx::builder2d
