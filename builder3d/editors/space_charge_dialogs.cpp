// The cathode iteration dialog of the space-charge options and the editor of
// the space-charge repeat elements: the ray sets, uniform beams and repeats
// that the space-charge iterations trace besides the main source.
#include <algorithm>
#include <string>
#include <vector>

#include "builder3d/editors/builder_editors.hpp"
#include "builder3d/editors/dialog_support.hpp"
#include "builder3d/editors/shared_dialogs.hpp"
#include "builder3d/number_text.hpp"

namespace tyx::builder3d {

namespace {

// The editor's text area shows at most this many lines of an element.
constexpr std::size_t shown_lines = 20;

// Adds three number fields bound to the elements of p, so p has to outlive the dialog run. The
// visible text is just the axis letter, while the label carries the name as well: "pupil centre"
// gives "pupil centre x", "pupil centre y" and "pupil centre z", which keeps the point groups of
// one window apart.
void point_fields(gui::Description& d, const std::string& name, std::array<double, 3>& p) {
  const char* axes[3] = {"x", "y", "z"};
  for (std::size_t k = 0; k < 3; ++k) {
    d.text(axes[k]);
    d.real_field(p[k], {.width = 10, .label = name + " " + axes[k]});
  }
}

// The enabling flag comes in by reference because its address goes into the description. It must
// be a variable of the calling dialog that is still alive when the dialog runs, not a temporary.
void mass_and_charge(gui::Description& d, space_charge_items& e, int& variable) {
  d.begin_box("Mass and charge");
  d.text("(enabled when variable mass particles are selected)").new_line();
  d.text("E.g. mass = 12.0 for atomic carbon, +1 for singly charged ion").new_line();
  add_particle_fields(d, e.mass, e.charge, &variable);
  d.end_box();
  d.new_line();
}

// A new beam element starts from the main beam's starting plane; an element
// read from the file keeps its own.
void take_starting_plane(space_charge_items& e, const SourceSettings& s) {
  // The first axis set wins, in the order x, y, z: with start_y and start_z both set the element
  // gets 'y'. A blank axis stands for no starting plane, and the coordinate is then forced to 0 so
  // that no stale number stays behind it.
  e.start_axis = s.start_x ? 'x' : s.start_y ? 'y' : s.start_z ? 'z' : ' ';
  e.start_coordinate = e.start_axis == ' ' ? 0 : s.start_coordinate;
}

// Runs the dialog of one element and gives the result its callers test: 1 for accepted, 2 for
// cancelled. The fields edit the shown element directly, so Cancel puts back the whole copy, kind
// included. The caller must therefore take the copy before it sets the kind or adds anything to
// the element.
int run_item_dialog(BuilderEditors& editors, gui::Description d, const char* topic, space_charge_items& shown,
                    const space_charge_items& copy) {
  if (!run_dialog(editors, std::move(d), topic)) {
    shown = copy;
    return 2;
  }
  return 1;
}

}  // namespace

// Joins the lines of an element into one text, each line ended by a newline. With display set it
// adds an explanatory line for rays and repeats and cuts the text for the text area; without it
// the lines come out complete and unaltered.
std::string find_space_charge_type(const space_charge_items& e, const SpaceChargeContext& context, bool display) {
  std::vector<std::string> lines = element_lines(e, context);
  if (display && e.kind == "ray") {
    // This heading counts towards the display limit, so at most 19 lines of the set itself can
    // follow it.
    lines.insert(lines.begin(), "single ray (intended for manual editing of a set, see Help)");
  } else if (display && e.kind == "rep") {
    // Goes in as the second line, after the element's own first line, so element_lines has to give
    // at least one line for a repeat.
    lines.insert(lines.begin() + 1, "with multiplying factor below");
  }
  std::string text;
  // The limit applies to the display text alone. An element of 50 lines shows its first 20, but
  // all 50 are joined when display is false.
  for (std::size_t k = 0; k < lines.size() && (!display || k < shown_lines); ++k) {
    text += lines[k];
    text += '\n';
  }
  return text;
}

// The fields are bound to the live settings, so the values are copied first and written back on
// Cancel. The result is 1 either way; the caller learns nothing about acceptance from it.
int iteration_options(BuilderEditors& editors) {
  DataBuilder& b = editors.builder;
  SpaceChargeSettings& sc = b.space_charge;
  const double final_copy = sc.final_value;
  const double damping_copy = sc.damping;
  const int iterations_copy = sc.iterations;
  // No field of this dialog is bound to this flag. It is saved with the others because the
  // callback of the iteration count runs while the window is still open, before the user has
  // chosen between OK and Cancel.
  const bool no_iterations_copy = b.sources.settings.no_iterations;
  const SourceKind kind = b.sources.settings.kind;
  gui::Description d;
  d.caption("Cathode iteration option");
  // The iteration line of the field-emission, Schottky and type-2 user
  // cathodes has no final value (the file holds none for them).
  if (kind != SourceKind::field_emission && kind != SourceKind::schottky && kind != SourceKind::user_type2) {
    // The same stored number has two readings: a nonzero temperature_form asks for it as a
    // Richardson constant, zero as a current density. Only the label changes, no conversion is
    // made here.
    const char* label = b.sources.cathode.temperature_form != 0 ? "Final Richardsons constant (see Help)"
                                                                 : "Final maximum current density (see Help)";
    d.text(label);
    d.real_field(sc.final_value, {.width = 12, .label = label});
    d.new_line();
    d.text("-the final value refers to the maximum current density that the cathode can deliver.").new_line();
  }
  d.text("Damping factor");
  d.real_field(sc.damping, {.width = 12, .label = "Damping factor"});
  d.new_line();
  d.text("-usually 0.5, but might have to be nearer to 1 if over-shoots occur.").new_line();
  d.text("Number of iterations");
  d.int_field(sc.iterations, {.width = 6, .label = "Number of iterations",
                              .on_change = [&editors] { return no_cathode_iterations_callback(editors); }});
  d.new_line();
  if (!run_dialog(editors, std::move(d), "rays, cathode iteration")) {
    sc.final_value = final_copy;
    sc.damping = damping_copy;
    sc.iterations = iterations_copy;
    b.sources.settings.no_iterations = no_iterations_copy;
  } else {
    // After OK the callback runs once more on the accepted count. After Cancel it is not run,
    // since the flag has just been put back from its copy.
    no_cathode_iterations_callback(editors);
  }
  return 1;
}

// Edits the first ray of the shown element in place. A ray is an indexed row of numbers: 0 to 2
// hold the position, 3 to 5 the velocity, 6 the energy, 7 the current, 8 the charge and 9 the
// mass.
int single_ray(BuilderEditors& editors) {
  DataBuilder& b = editors.builder;
  space_charge_items& e = b.repeats.shown;
  // Taken before a missing first ray is added, so Cancel also removes that ray again and leaves
  // the set empty as it was.
  const space_charge_items copy = e;
  // Only the first ray of a set is edited here; the others stay as they are.
  if (e.rays.empty()) e.rays.push_back({});
  // This reference, and the fields bound through it, hold only as long as the set of rays is not
  // resized. The possible push_back therefore comes first, and nothing may add rays while the
  // dialog is open.
  auto& ray = e.rays.front();
  int variable = flag(b.particle.variable);
  gui::Description d;
  d.caption("Single rays");
  d.style(gui::Style::thin_3d);
  d.text("Sets up a single ray for use in repeat space charge options.", colour::red).new_line();
  d.text("The single ray is intended to be replaced manually by a set of rays.").new_line();
  d.text("This set can be derived from any of the regular options for trajectories.").new_line();
  d.text("So this is intended for the more expert User.").new_line();
  d.text("Only the first ray of the set can be edited.").new_line();
  d.text("Click on Help below for further information.").new_line();
  d.begin_box("Starting point");
  const char* names[6] = {"x", "y", "z", "vx", "vy", "vz"};
  for (std::size_t k = 0; k < 3; ++k) {
    d.text(names[k]);
    d.real_field(ray[k], {.width = 12, .label = names[k]});
  }
  d.end_box();
  d.new_line();
  d.begin_box("Velocity components (or proportional values)");
  for (std::size_t k = 3; k < 6; ++k) {
    d.text(names[k]);
    d.real_field(ray[k], {.width = 12, .label = names[k]});
  }
  d.end_box();
  d.new_line();
  d.begin_box("Energy and current");
  d.text("Energy(eV)");
  d.real_field(ray[6], {.width = 12, .label = "Energy(eV)"});
  d.text("Current(mA)");
  d.real_field(ray[7], {.width = 12, .label = "Current(mA)"});
  d.end_box();
  d.new_line();
  d.begin_box("Mass and charge");
  d.text("(enabled when variable mass particles are selected)").new_line();
  d.text("E.g. mass = 12.0 for atomic carbon, +1 for singly charged ion").new_line();
  // The mass goes first in this call although it is stored after the charge: index 9 is the mass,
  // index 8 the charge. Swapping them would exchange the two fields.
  add_particle_fields(d, ray[9], ray[8], &variable);
  d.end_box();
  d.new_line();
  // The kind is set before the dialog runs; on Cancel the copy brings back the former one, which
  // is empty for a new element.
  e.kind = "ray";
  return run_item_dialog(editors, std::move(d), "iterating sets of rays", e, copy);
}

// Edits the disc held inside the shown element, together with the element's own thickness, mass
// and charge. As the disc is part of the element, restoring the single copy undoes every field of
// this window.
int uniform_disc_source(BuilderEditors& editors) {
  DataBuilder& b = editors.builder;
  space_charge_items& e = b.repeats.shown;
  const space_charge_items copy = e;
  Source& src = e.disc;
  // An empty kind marks a new element. This test has to come before the next line, which fills the
  // kind in; in the other order a new beam would never get its starting plane.
  if (e.kind.empty()) take_starting_plane(e, b.sources.settings);
  // An element that is already "cyl" keeps that word, and everything else becomes "dis". Both
  // words lead to this same editor.
  if (e.kind != "cyl") e.kind = "dis";
  int variable = flag(b.particle.variable);
  gui::Description d;
  d.caption("Uniform cylindrical beam");
  d.text("Radius of source disc");
  d.real_field(src.window_radius, {.width = 10, .label = "Radius of source disc"});
  d.text("Radius of pupil");
  d.real_field(src.pupil_radius, {.width = 10, .label = "Radius of pupil"});
  d.new_line();
  d.begin_box("Centre of source disc");
  point_fields(d, "window centre", src.window_centre);
  d.end_box();
  d.new_line();
  d.begin_box("Any other point on axis of disc, to give direction of axis");
  point_fields(d, "axis point", src.axis_point);
  d.end_box();
  d.new_line();
  d.begin_box("Thickness of the source and number of points -can be 0 and 1");
  d.real_field(e.thickness, {.width = 10, .label = "thickness"});
  d.int_field(e.thickness_points, {.width = 6, .label = "points in thickness"});
  d.end_box();
  d.new_line();
  d.begin_box("Centre of pupil");
  point_fields(d, "pupil centre", src.pupil_centre);
  d.end_box();
  d.new_line();
  d.begin_box("Number of subdivisions");
  d.text("Disc");
  d.int_field(src.starting_points, {.width = 6, .label = "Disc"});
  d.text("Pupil");
  d.int_field(src.finishing_points, {.width = 6, .label = "Pupil"});
  d.end_box();
  d.new_line();
  d.text("Energy (in eV)");
  d.real_field(src.energy, {.width = 12, .label = "Energy (in eV)"});
  d.text("Current (mA)");
  d.real_field(src.current, {.width = 12, .label = "Current (mA)"});
  d.new_line();
  mass_and_charge(d, e, variable);
  return run_item_dialog(editors, std::move(d), "disc source of rays", e, copy);
}

// Besides the element this dialog can change the main source's settings, through the check box and
// its Parameters button. It therefore keeps two copies, and Cancel has to restore both.
int uniform_rectangle_source(BuilderEditors& editors) {
  DataBuilder& b = editors.builder;
  SourceSettings& s = b.sources.settings;
  space_charge_items& e = b.repeats.shown;
  const space_charge_items copy = e;
  const SourceSettings settings_copy = s;
  Sourcerect& r = e.rectangle;
  // Read before the kind is overwritten, since the empty kind is the only sign of a new element
  // and the answer is needed again after the dialog has closed.
  const bool fresh = e.kind.empty();
  e.kind = "rec";
  int variable = flag(b.particle.variable);
  gui::Description d;
  // Adds a minimum and a maximum field on one row. The name only feeds the labels: "window x"
  // gives "window x minimum" and "window x maximum". The limits are not compared with each other
  // here.
  const auto range = [&d](const char* text, const std::string& name, double& low, double& high) {
    d.text(text);
    d.real_field(low, {.width = 10, .label = name + " minimum"});
    d.real_field(high, {.width = 10, .label = name + " maximum"});
    d.new_line();
  };
  const auto count = [&d](const char* text, int& n) {
    d.text(text);
    d.int_field(n, {.width = 6, .label = text});
    d.new_line();
  };
  d.caption("Uniform rectangular beam");
  d.begin_box("Parameters of window (ie source)");
  d.text("z coordinate of window");
  d.real_field(r.window_z, {.width = 10, .label = "z coordinate of window"});
  d.new_line();
  range("Min and max limits of window in x direction", "window x", r.window_x_min, r.window_x_max);
  count("Number of points in window in x direction", r.window_nx);
  range("Min and max limits of window in y direction", "window y", r.window_y_min, r.window_y_max);
  count("Number of points in window in y direction", r.window_ny);
  d.text("Thickness of the source and number of points -can be 0 and 1]");
  d.real_field(e.thickness, {.width = 10, .label = "thickness"});
  d.int_field(e.thickness_points, {.width = 6, .label = "points in thickness"});
  d.end_box();
  d.new_line();
  d.begin_box("Parameters of pupil (ie defining aperture)");
  d.text("z coordinate of pupil");
  d.real_field(r.pupil_z, {.width = 10, .label = "z coordinate of pupil"});
  d.new_line();
  range("Min and max limits of pupil in x direction", "pupil x", r.pupil_x_min, r.pupil_x_max);
  count("Number of points in pupil in x direction", r.pupil_nx);
  range("Min and max limits of pupil in y direction", "pupil y", r.pupil_y_min, r.pupil_y_max);
  count("Number of points in pupil in y direction", r.pupil_ny);
  d.end_box();
  d.new_line();
  // The check box works on an int, not on the bool in the settings. A second int follows it to
  // enable the Parameters button, and both must stay alive until the dialog has ended.
  int away = flag(s.do_not_start_at_window);
  int away_enabled = away;
  d.check_box("Do not start at window", away, {.action = [&] {
                // starting_callback
                away_enabled = away;
                s.do_not_start_at_window = away != 0;
                s.starting_parameters_enabled = away != 0;
                // Unticking drops all three axes, so take_starting_plane later finds no plane and
                // stores a blank axis with coordinate 0.
                if (away == 0) s.start_x = s.start_y = s.start_z = false;
                return 1;
              }});
  d.button("Parameters", [&editors] { return get_starting_params(editors); }, {.enabled = &away_enabled});
  d.new_line();
  d.text("Energy (eV)");
  d.real_field(r.energy, {.width = 12, .label = "Energy (eV)"});
  d.text("Current (mA)");
  d.real_field(r.current, {.width = 12, .label = "Current (mA)"});
  d.new_line();
  d.text("Mass and charge (enabled when variable mass particles are selected)").new_line();
  d.text("E.g. mass = 12.0 for atomic carbon, +1 for singly charged ion").new_line();
  add_particle_fields(d, e.mass, e.charge, &variable);
  d.new_line();
  const int result = run_item_dialog(editors, std::move(d), "disc source of rays", e, copy);
  // The dialog helper has already put back the element on Cancel, but it knows nothing of the
  // source settings, so they are restored here. On OK the plane is copied into the element if it
  // is new or if a plane setting differs from the copy; otherwise an existing element keeps its
  // own plane.
  if (result == 2) {
    s = settings_copy;
  } else if (fresh || s.do_not_start_at_window != settings_copy.do_not_start_at_window || s.start_x != settings_copy.start_x ||
             s.start_y != settings_copy.start_y || s.start_z != settings_copy.start_z ||
             s.start_coordinate != settings_copy.start_coordinate) {
    // The element takes the plane set here; the tracer takes a z plane only
    // for a rectangular beam.
    take_starting_plane(e, s);
    // Example: start_x with coordinate 5 arrives here as axis 'x' and 5, and is reduced to a blank
    // axis and 0. start_z with 5 stays as it is.
    if (e.start_axis != 'z') {
      e.start_axis = ' ';
      e.start_coordinate = 0;
    }
  }
  return result;
}

// Works on a bare factor and type word, not on an element, so it needs only the general editor
// context. The word becomes "rep" before the dialog opens; Cancel puts back both values and gives
// 2, OK gives 1.
int repeat_factor(EditorContext& editors, double& factor, std::string& type_word) {
  const double factor_copy = factor;
  const std::string type_copy = type_word;
  type_word = "rep";
  gui::Description d;
  d.caption("Repeat of previous rays");
  d.text("Factor to multiply ORIGINAL currents");
  d.real_field(factor, {.width = 12, .label = "Factor to multiply ORIGINAL currents"});
  d.new_line();
  if (!run_dialog(editors, std::move(d), "iterating space charge rays")) {
    factor = factor_copy;
    type_word = type_copy;
    return 2;
  }
  return 1;
}

// Returns the position of the chosen item counted from 1, or 0 when the user backs out. The first
// item is selected at the start, so OK without a click gives 1.
int choose_space_charge_type(EditorContext& editors, const std::vector<std::string>& items) {
  int choice = 1;
  gui::Description d;
  d.caption("Insert or add a new space-charge repeat element");
  d.style(gui::Style::thin_3d);
  d.text("Select a space-charge repeat type:").new_line();
  // ls_space_charge: a double click closes the chooser as OK.
  int activated = 0;
  d.list_box(items, choice,
             {.width = items.size() > 3 ? 45 : 40, .rows = static_cast<int>(items.size()),
              .label = "Select a space-charge repeat type:", .on_activate = [&activated] {
                // Returning 0 from the callback closes the window. The flag records that this was
                // a choice, because the window was then not left through OK.
                activated = 1;
                return 0;
              }});
  d.new_line();
  const bool accepted = run_dialog(editors, std::move(d), "space-charge iteration, rays");
  return accepted || activated != 0 ? choice : 0;
}

int repeat_factor(BuilderEditors& editors) {
  space_charge_items& e = editors.builder.repeats.shown;
  return repeat_factor(editors, e.factor, e.kind);
}

// Lets the user pick a type, clears the shown element and opens the matching editor. The order of
// the items must match the cases below. Backing out gives 2, the same value as a cancelled editor,
// so the caller stores nothing.
int insert_space_charge(BuilderEditors& editors) {
  const int choice = choose_space_charge_type(
      editors, {"single ray", "cylindrical beam", "rectangular beam", "repeat of previous beam or set of single rays"});
  if (choice == 0) return 2;
  // Comes after the chooser, so backing out leaves the shown element alone, and before the
  // editors, because the disc and rectangle editors take an empty kind as the sign of a new
  // element.
  editors.builder.repeats.shown.clear_entry();
  switch (choice) {
    case 1:
      return single_ray(editors);
    case 2:
      return uniform_disc_source(editors);
    case 3:
      return uniform_rectangle_source(editors);
    case 4:
      return repeat_factor(editors);
    default:
      return 2;
  }
}

int edit_space_charge_type(BuilderEditors& editors) {
  // A copy, not a reference, because the editors overwrite the kind of the shown element. A kind
  // that matches none of the words gives 2, which the caller treats like Cancel.
  const std::string kind = editors.builder.repeats.shown.kind;
  if (kind == "rep") return repeat_factor(editors);
  if (kind == "dis" || kind == "cyl") return uniform_disc_source(editors);
  if (kind == "rec") return uniform_rectangle_source(editors);
  if (kind == "ray") return single_ray(editors);
  return 2;
}

// Edits the list through one working element, shown. The type editors change shown, and only a
// result other than 2 is written into the list. After each step show reads the current element
// back, so an abandoned edit disappears from the window.
int space_charge_class::edit_space_charge(BuilderEditors& editors) {
  DataBuilder& b = editors.builder;
  // The backup must come before the first change, as Cancel of the whole window returns to it,
  // whatever was added, removed or edited in between.
  list.backup();
  std::string status;
  std::string text;
  int not_empty = 0;
  const auto show = [&] {
    const int count = list.number();
    if (count > 0) {
      list.go_to(list.position());
      list.current(shown);
    } else {
      shown.clear_entry();
    }
    not_empty = flag(count > 0);
    text = count > 0 ? find_space_charge_type(shown, space_charge_context(b), true) : std::string();
    // Positions count from 0 and the text from 1: position 2 in a list of 5 reads "space charge
    // element 3 of 5". An empty list reads 0 of 0.
    status = c_format("space charge element %u of %u", static_cast<unsigned>(count > 0 ? list.position() + 1 : 0),
                      static_cast<unsigned>(count));
    return 1;
  };
  list.beginning();
  show();
  const auto add_new = [&](bool insert) {
    // A full list is refused before the chooser opens, so the user does not fill in an element
    // that cannot be stored.
    if (list.full()) {
      b.ui.warning(full_list_text(list.capacity(), insert));
      return show();
    }
    shown.clear_entry();
    if (insert_space_charge(editors) != 2) {
      // Inserting needs a current element, so the first element of an empty list is added instead.
      if (insert && list.number() > 0) {
        list.insert(shown);
      } else {
        list.add(shown);
      }
    }
    return show();
  };

  gui::Description d;
  d.caption("Edit space charge repeat elements");
  d.status_text(status, 40);
  d.new_line();
  d.text_area(text, {.width = 60, .rows = 11, .read_only = true, .label = "element"});
  d.new_line();
  // A list button that moves to another element or removes the shown one.
  const auto step_and_show = [&](auto step) {
    // The step is captured by value because the parameter ends when this helper returns, whereas
    // the button runs later. The other captures are locals of the surrounding method, which last
    // until the dialog has closed.
    return [&, step] {
      step();
      return show();
    };
  };
  add_list_buttons(d,
                   {.next = step_and_show([&] { list.next(); }),
                    .previous = step_and_show([&] { list.previous(); }),
                    .insert = [&] { return add_new(true); },
                    .remove = step_and_show([&] { list.del(); }),
                    .add = [&] { return add_new(false); }},
                   &not_empty);
  d.button("Edit", [&] {
    if (list.number() == 0) return 1;
    // The list is updated only when the type editor was accepted. In both cases show then reloads
    // the element and rebuilds the text from the list.
    if (edit_space_charge_type(editors) != 2) list.update_database(shown);
    return show();
  }, {.enabled = &not_empty});
  d.new_line();
  if (!run_dialog(editors, std::move(d), "space-charge iteration, rays")) list.cancel();
  // Leaves the first element in shown, whether the edits were kept or undone, so shown agrees with
  // the list position after the window has closed.
  list.beginning();
  if (list.number() > 0) list.current(shown);
  return 1;
}

int repeat_options(BuilderEditors& editors) { return editors.builder.repeats.edit_space_charge(editors); }

}  // namespace tyx::builder3d
