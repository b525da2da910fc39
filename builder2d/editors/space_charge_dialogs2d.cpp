// The 2D space-charge repeat elements: the modeless list editor "Edit space
// charge repeat elements" (on the shared list buttons), its type chooser and
// element dialogs, and the "Cathode iteration option". The chooser window
// and the repeat-factor dialog are the shared ones.
#include <algorithm>
#include <string>
#include <vector>

#include "builder2d/editors/builder2d_editors.hpp"
#include "builder3d/editors/dialog_support.hpp"
#include "builder3d/editors/list_page.hpp"
#include "builder3d/editors/shared_dialogs.hpp"
#include "builder3d/number_text.hpp"

namespace tyx::builder2d {

using builder3d::c_format;
using builder3d::flag;
using builder3d::global_help;
using builder3d::ListPage;
namespace colour = gui::colour;

namespace {

// The limit counts the heading lines too: a long set of rays shows 19 of its file lines under one
// heading and 18 under two. Only the displayed text is cut; the element keeps all its rays.
constexpr std::size_t max_display_lines = 20;

// OK, Cancel and Help of an element dialog: 1 for OK; 2 for Cancel, which
// puts the working record back.
int run_element_dialog(Builder2dEditors& editors, gui::Description d, const char* topic,
                       const space_charge_items& copy) {
  // The fields are bound to the working record itself, so a cancelled dialog is undone by putting
  // back the whole copy. The copy must be taken before the caller's first change to the record; a
  // blank ray added just for the dialog then goes as well.
  if (!builder3d::run_dialog(editors, std::move(d), topic)) {
    editors.builder.repeat_elements.shown = copy;
    return 2;
  }
  return 1;
}

// The element as the editor shows it: its file lines (at most 20), with the
// display's own first lines of a single ray and of a repeat.
void show_element(Builder2dEditors& editors) {
  // Fills the status, the enabled flag and the text that the open editor shows, then has the
  // window refreshed. It takes the element from `shown` and does not fetch it from the list, so
  // whoever moves in the list must load the record first.
  DataBuilder2d& b = editors.builder;
  space_charge_class& elements = b.repeat_elements;
  const int count = elements.list.number();
  // position() counts from 0 and the status line from 1: position 2 in a list of five gives "3 of
  // 5". An empty list gives "0 of 0".
  const int position = count > 0 ? elements.list.position() + 1 : 0;
  editors.space_charge_status = c_format("Space charge element %u of %u", static_cast<unsigned>(position),
                                         static_cast<unsigned>(count));
  editors.space_charge_enabled = flag(count > 0);
  std::string text;
  if (count > 0) {
    const space_charge_items& e = elements.shown;
    const SpaceChargeContext context = b.space_charge_context();
    std::vector<std::string> lines = element_lines(e, b.repeat_settings, context);
    if (e.type == "ray") {
      // The headings exist in the display alone; they are put before a copy of the file lines and
      // never reach the element.
      std::vector<std::string> heading{"single ray (intended for manual editing of a set, see Help)"};
      if (context.nonmeridional_beam) heading.emplace_back("rays are non-meridional, so vphi is included.");
      lines.insert(lines.begin(), heading.begin(), heading.end());
    } else if (e.type == "rep" && !lines.empty()) {
      // The text goes between the first file line and the rest. begin() + 1 needs at least one
      // line, hence the test for emptiness in the condition.
      lines.insert(lines.begin() + 1, "with multiplying factor below");
    }
    if (lines.size() > max_display_lines) lines.resize(max_display_lines);
    for (const std::string& line : lines) text += line + "\n";
  }
  // With an empty list the text is still empty here, which wipes the lines of an element that has
  // just been removed.
  editors.space_charge_text = text;
  editors.gui.refresh();
}

ListPage<space_charge_items> element_page(Builder2dEditors& editors) {
  // A page is made afresh for each button press and dropped after it, so whatever must last from
  // one press to the next has to live in the list and the working record, not in the page.
  space_charge_class& elements = editors.builder.repeat_elements;
  return ListPage<space_charge_items>(elements.list, elements.shown, editors.builder,
                                      [&editors] { show_element(editors); });
}

}  // namespace

int single_ray(Builder2dEditors& editors) {
  DataBuilder2d& b = editors.builder;
  space_charge_items& e = b.repeat_elements.shown;
  // Taken before a blank ray is added below, so that Cancel also removes that ray from an element
  // that had none.
  const space_charge_items copy = e;
  // The dialog edits the first ray; the other rays of a set read from a
  // file stay as they are.
  if (e.rays.empty()) e.rays.emplace_back();
  // A reference into the vector of the working record. Cancel assigns the whole record, so `ray`
  // must not be used once run_element_dialog has returned.
  auto& ray = e.rays.front();
  const bool cylindrical = b.header.cylindrical;
  // The flag that lays out the element's file lines: a non-meridional ray
  // has its third velocity component (vphi, or vy in planar symmetry) after
  // vz, so the fields after it edit the slots that the writer writes.
  const bool nonmeridional = b.space_charge_context().nonmeridional_beam;
  // The particle fields get a pointer to this local. It stays valid long enough because
  // run_element_dialog returns only when the dialog has ended.
  int variable = flag(b.particle.variable);
  gui::Description d;
  d.caption("Single rays");
  d.text("Sets up a single ray for use in repeat space charge options.", colour::red).new_line();
  d.text("The single ray is intended to be replaced manually by a set of rays.").new_line();
  d.text("Intended for the more expert User.").new_line();
  d.text("Only the first ray of the set can be edited.").new_line();
  d.text("Click on Help below for further information.").new_line();
  const auto field = [&d](const std::string& label, double& value, int* enabled = nullptr) {
    d.text(label);
    d.real_field(value, {.width = 12, .enabled = enabled, .label = label});
  };
  // k runs through the slots of the ray in file order, so the order of the field calls is the
  // layout. Meridional: 0 and 1 position, 2 and 3 velocity, 4 energy, 5 current, 6 charge, 7 mass.
  // A non-meridional ray has its third velocity in slot 4 and the later ones move up by one, to
  // mass in slot 8.
  std::size_t k = 0;
  d.begin_box("Starting point");
  field(cylindrical ? "r" : "x", ray[k++]);
  field("z", ray[k++]);
  d.end_box();
  d.new_line();
  d.begin_box("Velocity components (or proportional values)");
  field(cylindrical ? "vr" : "vx", ray[k++]);
  field("vz", ray[k++]);
  if (nonmeridional) field(cylindrical ? "vphi" : "vy", ray[k++]);
  d.end_box();
  d.new_line();
  d.begin_box("Energy and current");
  field("Energy(eV)", ray[k++]);
  field("Current(mA)", ray[k++]);
  d.end_box();
  d.new_line();
  d.begin_box("Mass and charge");
  d.text("(enabled when variable mass particles are selected)").new_line();
  d.text("For example, mass = 12.0 for C+ ion, charge = 1, mass = 5.4858E-4 for electron, charge = -1.").new_line();
  // The charge stands before the mass in the ray, while add_particle_fields takes the mass first;
  // keeping the charge slot in a variable allows the two to be passed the other way round.
  const std::size_t charge = k++;
  builder3d::add_particle_fields(d, ray[k], ray[charge], &variable);
  d.end_box();
  d.new_line();
  const int result = run_element_dialog(editors, std::move(d), "iterating sets of rays", copy);
  // Cancel has put back the whole record, type included, so the type says nothing about the
  // outcome. Callers go by the result, where 2 means that nothing is to be stored.
  e.type = "ray";
  return result;
}

int uniform_disc_source(Builder2dEditors& editors) {
  DataBuilder2d& b = editors.builder;
  space_charge_items& e = b.repeat_elements.shown;
  // The copy comes before the change of type, so that Cancel brings back the former type too.
  const space_charge_items copy = e;
  e.type = "bea";
  int variable = flag(b.particle.variable);
  const char* radial = b.header.cylindrical ? "r" : "x";
  gui::Description d;
  d.caption("Uniform beam source of rays");
  d.text("In space-charge iterations the type of beam is that initially specified").new_line();
  d.text("-that is, the choice of uniform, random, meridional, etc. does not change").new_line();
  // Adds the four fields of one line segment. The array holds the two ends one after the other,
  // radial coordinate then z, so values[2] is the radial coordinate of the second end. The labels
  // are numbered 1 to 4 to keep the repeated names apart.
  const auto ends = [&](const std::string& what, std::array<double, 4>& values) {
    d.text("r,z (or x,z) of 2 ends of " + what).new_line();
    const char* names[4] = {radial, "z", radial, "z"};
    for (std::size_t i = 0; i < 4; ++i) {
      d.text(names[i]);
      d.real_field(values[i], {.width = 12, .label = what + " " + std::to_string(i + 1)});
    }
    d.new_line();
  };
  ends("window (ie source)", e.beam.window);
  ends("pupil", e.beam.pupil);
  d.begin_box("Number of subdivisions");
  d.text("Window");
  d.int_field(e.beam.window_count, {.width = 5, .label = "Window"});
  d.text("Pupil");
  d.int_field(e.beam.pupil_count, {.width = 5, .label = "Pupil"});
  d.end_box();
  d.new_line();
  d.text("Energy(eV)");
  d.real_field(e.beam.energy, {.width = 12, .label = "Energy(eV)"});
  d.text("Current(mA)");
  d.real_field(e.beam.current, {.width = 12, .label = "Current(mA)"});
  d.new_line();
  d.begin_box("Mass and charge");
  builder3d::add_particle_example(d, "(enabled when variable mass particles are selected)");
  // Mass and charge belong to the repeat settings and not to the element, so one pair serves the
  // beam elements of the whole list.
  builder3d::add_particle_fields(d, b.repeat_settings.repeat_beam_mass, b.repeat_settings.repeat_beam_charge,
                                 &variable);
  d.end_box();
  d.new_line();
  return run_element_dialog(editors, std::move(d), "beam source of rays", copy);
}

int repeat_factor(Builder2dEditors& editors) {
  // The shared dialog works directly on the factor and the type of the working record, and its
  // result is passed on unchanged.
  space_charge_items& e = editors.builder.repeat_elements.shown;
  return builder3d::repeat_factor(editors, e.factor, e.type);
}

int insert_space_charge(Builder2dEditors& editors) {
  const int choice = builder3d::choose_space_charge_type(
      editors, {"single ray", "beam source", "repeat of previous beam or set of single rays"});
  // Leaving the chooser counts as Cancel. The record is cleared only after this test, so a
  // cancelled choice leaves it as it was.
  if (choice == 0) return 2;
  editors.builder.repeat_elements.shown.clear_entry();
  switch (choice) {
    case 1:
      return single_ray(editors);
    case 2:
      return uniform_disc_source(editors);
    // Stands for choice 3, the repeat; the cases follow the order of the texts given to the
    // chooser.
    default:
      return repeat_factor(editors);
  }
}

int edit_space_charge_type(Builder2dEditors& editors) {
  // Picks the dialog from the three-letter type of the working record. An unknown or empty type
  // opens nothing and gives 2, so the Edit button leaves the list entry alone.
  const std::string& type = editors.builder.repeat_elements.shown.type;
  if (type == "rep") return repeat_factor(editors);
  if (type == "bea") return uniform_disc_source(editors);
  if (type == "ray") return single_ray(editors);
  return 2;
}

int edit_space_charge(Builder2dEditors& editors) {
  // One editor at a time: a second request brings the open window to the front and returns before
  // the backup below, which would otherwise be replaced by a half-edited list.
  if (editors.space_charge_editor_open != 0 && editors.gui.is_open(editors.space_charge_window)) {
    editors.gui.focus(editors.space_charge_window);
    return 1;
  }
  space_charge_class& elements = editors.builder.repeat_elements;
  // The backup must precede every change, since the Cancel button goes back on the edits of the
  // whole session and not just on the last one.
  elements.list.backup();
  elements.list.beginning();
  if (elements.list.number() > 0) elements.list.current(elements.shown);
  show_element(editors);

  // Insert and Add: the chooser on a cleared working record; nothing is
  // added when it (or the element dialog) was cancelled.
  const auto add_element = [&editors](bool insert) {
    // The dialogs can edit only the shared working record. It is therefore saved, cleared and lent
    // to them; the outcome is copied to `fresh` and the element shown before is put back. The
    // returned truth value tells the page whether `fresh` is to be added, and 2 is the only result
    // that refuses it.
    return element_page(editors).add(insert, [&editors](space_charge_items& fresh) {
      space_charge_items& shown = editors.builder.repeat_elements.shown;
      const space_charge_items before = shown;
      shown.clear_entry();
      const int result = insert_space_charge(editors);
      fresh = shown;
      shown = before;
      return result != 2;
    });
  };

  gui::Description d;
  d.caption("Edit space charge repeat elements");
  d.keep_open(editors.space_charge_editor_open);
  d.status_text(editors.space_charge_status, 50);
  d.new_line();
  d.text_area(editors.space_charge_text, {.width = 60, .rows = 6, .read_only = true, .label = "element"});
  d.new_line();
  // The window outlives this function, so the buttons hold `add_element` by value; a reference to
  // the local would dangle once the function has returned. `editors` is captured by reference and
  // must outlive the window.
  builder3d::add_list_buttons(d,
                              {.next = [&editors] { return element_page(editors).next(); },
                               .previous = [&editors] { return element_page(editors).previous(); },
                               .insert = [add_element] { return add_element(true); },
                               .remove = [&editors] { return element_page(editors).remove(); },
                               .add = [add_element] { return add_element(false); }},
                              &editors.space_charge_enabled);
  d.button("Edit", [&editors] {
    space_charge_class& e = editors.builder.repeat_elements;
    if (e.list.number() == 0) return 1;
    // The dialog has changed only the working record; this call carries the change into the list.
    // After a cancelled dialog the record equals its old copy and the list is left alone.
    if (edit_space_charge_type(editors) != 2) e.list.update_database(e.shown);
    show_element(editors);
    return 1;
  }, {.enabled = &editors.space_charge_enabled});
  d.new_line();
  editors.requested_help_topic = "space-charge iteration, rays";
  d.button("OK", [&editors] {
    // The list has been edited in place, so OK has only to bring the separate element count into
    // line with it.
    editors.builder.repeat_elements.number = editors.builder.repeat_elements.list.number();
    return 0;
  }, {.is_default = true});
  d.button("Cancel", [&editors] {
    // The count is taken after the page's cancel, since the number of entries may differ before
    // and after it.
    element_page(editors).cancel();
    editors.builder.repeat_elements.number = editors.builder.repeat_elements.list.number();
    return 0;
  });
  d.button("Help", [&editors] { return global_help(editors); });
  // Kept for the later calls that test, focus or close this window.
  editors.space_charge_window = editors.gui.open(std::move(d));
  return 1;
}

int repeat_options(Builder2dEditors& editors) { return edit_space_charge(editors); }

void close_space_charge_editor(Builder2dEditors& editors) {
  if (editors.space_charge_editor_open != 0 && editors.gui.is_open(editors.space_charge_window)) {
    editors.gui.close(editors.space_charge_window);
  }
  // Reset even when no window was open, so that a flag left over from a window already gone does
  // not count as an open editor.
  editors.space_charge_editor_open = 0;
}

int iteration_options(Builder2dEditors& editors) {
  DataBuilder2d& b = editors.builder;
  RepeatSettings& r = b.repeat_settings;
  // The dialog edits the settings in place, so the four values it can change are saved one by one;
  // a new field in this dialog needs its own copy here and its own line in the Cancel branch.
  const double final_copy = r.final_value;
  const double damping_copy = r.damping;
  const int iterations_copy = r.iterations;
  const bool no_iterations_copy = b.ray_sources.no_iterations;
  const std::string& kind = b.ray_sources.kind;
  gui::Description d;
  d.caption("Cathode iteration option");
  // For these two kinds of ray source the final value is not offered and keeps its present
  // setting. For the others the label depends on the form of the current density, but both labels
  // edit the same number.
  if (kind != "fie" && kind != "us2") {
    const char* label = b.cathode.current_density_form != 0 ? "Final maximum current density (see Help)"
                                                            : "Final Richardsons constant (see Help)";
    d.text(label);
    d.real_field(r.final_value, {.width = 12, .label = label});
    d.new_line();
    d.text("-the final value refers to the maximum current density that the cathode can deliver.").new_line();
  }
  d.text("Damping factor");
  d.real_field(r.damping, {.width = 10, .label = "Damping factor"});
  d.new_line();
  d.text("-usually 0.5, but might have to be nearer to 1 if over-shoots occur.").new_line();
  d.text("Number of iterations");
  // no_cathode_iterations_callback: no iterations with the number 0.
  d.int_field(r.iterations, {.width = 8, .label = "Number of iterations", .on_change = [&] {
                               // The flag follows the number while the dialog is open: 0 sets it,
                               // 5 clears it. Capturing locals by reference works here because
                               // run_dialog ends before this function does.
                               b.ray_sources.no_iterations = r.iterations == 0;
                               return 1;
                             }});
  d.new_line();
  if (!builder3d::run_dialog(editors, std::move(d), "rays, cathode iteration")) {
    r.final_value = final_copy;
    r.damping = damping_copy;
    r.iterations = iterations_copy;
    // The change callback may already have altered the flag, so it is restored from its own copy
    // and not worked out from the number.
    b.ray_sources.no_iterations = no_iterations_copy;
  } else {
    // Sets the flag once more from the accepted number, so that the two agree even if the callback
    // did not run.
    b.ray_sources.no_iterations = r.iterations == 0;
  }
  return 1;
}

}  // namespace tyx::builder2d
