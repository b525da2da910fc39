// The 2D magnetic elements: the type chooser of Insert and Add, the
// dialogs of the six types, the scale dialog and the page of the voltages
// editor that lists the elements (on the shared list buttons).
#include <array>
#include <string>
#include <utility>

#include "builder2d/editors/builder2d_editors.hpp"
#include "builder2d/editors/magnet_page2d.hpp"
#include "builder3d/editors/dialog_support.hpp"
#include "builder3d/editors/magnet_insert.hpp"

namespace tyx::builder2d {

namespace colour = gui::colour;

namespace {

// Edits the magnetic elements of the builder, one at a time through the working element
// magnets.shown. The type dialogs change that element in place and return 1 for OK or 2 for
// Cancel; insertion and the Edit button both go through them. MagnetPage shows the list inside a
// larger dialog, copying the current element to the working one and storing it back after an edit.
// It also holds copies of the scale settings, because the scale dialog and the check box write to
// the builder at once and only the page's cancel undoes all of it.
constexpr const char* magnet_topic = "magnetic field, specification";

// One string serves as the visible text and as the label of the field. The value is bound by
// reference, so it must outlive the dialog and not just this call.
void real_row(gui::Description& d, const char* label, double& value) {
  d.text(label);
  d.real_field(value, {.width = 12, .label = label});
}

// The dialog of type `letter` on the working element: 1 OK, 2 Cancel (the
// element as it was).
int type_dialog(Builder2dEditors& editors, char letter) {
  magnets& m = editors.builder.magnets.shown;
  // The whole element is copied, so Cancel also brings back the type letter, which is changed
  // before the dialog runs.
  const magnets copy = m;
  gui::Description d;
  // Only the fields that belong to the type are offered. Those of other types keep whatever the
  // working element held, as nothing is cleared here.
  switch (letter) {
    case 'u':
      d.caption("Uniform magnetic field");
      real_row(d, "Strength (in Teslas)", m.strength);
      d.text("-in +z direction").new_line();
      break;
    case 'h':
      d.caption("Circular current hoop");
      real_row(d, "Current (amps)", m.current);
      d.new_line();
      d.text("-the right-hand corkscrew direction of the current is the +z direction").new_line();
      real_row(d, "Radius (mm)", m.r1);
      real_row(d, "z of centre]", m.z1);
      d.new_line();
      break;
    case 's':
      d.caption("Solenoid");
      real_row(d, "Current (amps)", m.current);
      real_row(d, "Number of hoops", m.turns);
      d.new_line();
      real_row(d, "Radius of 1st end (mm)", m.r1);
      real_row(d, "Radius of 2nd end (mm)", m.r2);
      d.new_line();
      real_row(d, "z of 1st end", m.z1);
      real_row(d, "   of 2nd end", m.z2);
      d.new_line();
      break;
    case 'x':
    case 'y':
      d.caption(letter == 'x' ? "User supplied 2D complete grid of values" : "User supplied 2D incomplete grid of values");
      d.text("Name of data file:");
      d.text_field(m.file_name, {.width = 20,
                                 .max_length = std::max(128, static_cast<int>(m.file_name.size())),
                                 .label = "Name of data file:"});
      d.new_line();
      if (letter == 'x') {
        d.check_box("Ignore missing data", m.ignore_missing).new_line();
        d.text("-Not recommended; will set field to zero in undefined or out of range regions.").new_line();
      } else {
        d.text("The field will be assumed to be zero at missing grid points.").new_line();
      }
      break;
    case 'o':
      d.caption("User supplied magnetic field");
      d.text("The following 12 parameters are passed to the user-supplied").new_line();
      d.text("routine to be used as the user wishes.").new_line();
      d.begin_box("12 user supplied parameters");
      for (std::size_t k = 0; k < m.parameters.size(); ++k) {
        d.real_field(m.parameters[k], {.width = 12, .label = "Parameter " + std::to_string(k + 1)});
        // Breaks the line after every third field, at k = 2, 5, 8 and 11 for the twelve
        // parameters.
        if (k % 3 == 2) d.new_line();
      }
      d.end_box();
      d.new_line();
      break;
    // An unknown letter counts as Cancel and leaves before the element's type is touched.
    default:
      return 2;
  }
  m.type = letter;
  if (!builder3d::run_dialog(editors, std::move(d), magnet_topic, {.access_keys = true, .restore_topic = true})) {
    m = copy;
    return 2;
  }
  return 1;
}

// Each letter here must have a case in type_dialog; one without would return 2 as if the user had
// cancelled.
constexpr std::array<std::pair<const char*, char>, 6> magnet_choices{{
    {"uniform magnetic field", 'u'},
    {"a circular current hoop", 'h'},
    {"solenoid", 's'},
    {"user-supplied 2D complete grid of values", 'x'},
    {"user-supplied 2D incomplete grid of values", 'y'},
    {"'own' or user supplied field.", 'o'},
}};

}  // namespace

// The shared chooser asks for the type and calls type_dialog with its letter. The caller in
// MagnetPage takes a result of 2 to mean that there is no new element.
int insert_magnet(Builder2dEditors& editors) {
  // Access keys on the buttons tell them from the voltage page's of the same names.
  const builder3d::MagnetChoiceLayout layout{.width = 40, .rows = 11, .ok = "&OK", .cancel = "&Cancel", .help = "&Help"};
  return builder3d::insert_magnet_element(editors, magnet_choices, magnet_topic, layout,
                                          [](Builder2dEditors& e, char letter) { return type_dialog(e, letter); });
}

// Opens the dialog of the type that the element already has, so Edit changes its values but not
// its kind.
int edit_magnet_type(Builder2dEditors& editors) { return type_dialog(editors, editors.builder.magnets.shown.type); }

// The factor fields are bound directly to the builder, while the radio buttons use local ints.
// That is why the factors are copied first and restored on Cancel.
int get_magnetic_scale(Builder2dEditors& editors) {
  magnet_class& mc = editors.builder.magnets;
  const double total_copy = mc.total_scale_factor;
  const std::array<double, 4> components_copy = mc.component_scale_factors;
  int total = mc.scale_total ? 1 : 0;
  int components = mc.scale_components ? 1 : 0;
  int total_enabled = total;
  // Derived from total and not from components, so one set of fields is enabled at any time, even
  // if neither choice was stored: with total 0 the four component fields are open.
  int components_enabled = total != 0 ? 0 : 1;
  // Runs when either radio button is clicked; the refresh is needed for the fields to follow the
  // two enabling ints.
  const auto scale_factor_callback = [&] {
    total_enabled = total;
    components_enabled = total != 0 ? 0 : 1;
    editors.gui.refresh();
    return 1;
  };
  gui::Description d;
  const gui::RadioOptions choice{.group = "scale", .action = scale_factor_callback};
  d.radio("Scale total field", total, 1, choice);
  d.radio("Scale 4 components individually", components, 1, choice);
  d.new_line();
  d.text("If using single scale factor for total field:");
  d.real_field(mc.total_scale_factor,
               {.width = 12, .enabled = &total_enabled, .label = "If using single scale factor for total field:"});
  d.new_line();
  d.text("If using 4 scale factors for 4 components:");
  for (std::size_t k = 0; k < 4; ++k) {
    d.real_field(mc.component_scale_factors[k],
                 {.width = 12, .enabled = &components_enabled, .label = "Component " + std::to_string(k + 1)});
  }
  d.new_line();
  for (const char* line :
       {"If a single scale factor is used it will be applied to the total magnetic field,",
        "consisting of the sum of all the items selected from the menu of fundamental magnetic fields.", "",
        "If 4 scale factors are used they will be applied to 4 components of the magnetic field, where each",
        "component consists of one quarter of the items selected from the menu of fundamental magnetic fields.",
        "This option is intended for use with automatic focusing, but can have other uses.", "",
        "For example, if 8 items have been selected then",
        "component 1 consists of items 1 and 2, component 2 consists of items 3 and 4,",
        "component 3 consists of items 5 and 6, component 4 consists of items 7 and 8.", "",
        "It is advisable that the total number of items be a multiple of 4"}) {
    d.text(line).new_line();
  }
  d.text("-but any of these items could be dummies that have a zero current.", colour::red).new_line();
  d.new_line();
  // The division is a whole-number one. With N = 8, N/4 is 2, so item 3 gives 1 + 2/2 = 2 and item
  // 4 gives 1 + 3/2 = 2, in agreement with the example in the text above.
  d.text("If the total number N is not a multiple of 4 then the formula").new_line();
  d.text("used for the component number of item m is 1+(m-1)/(N/4)").new_line();
  const bool accepted = builder3d::run_dialog(editors, std::move(d), "scaling magnetic field",
                                              {.access_keys = true, .restore_topic = true});
  // The radio choice keeps what was clicked; Cancel puts the factors back.
  mc.scale_total = total != 0;
  mc.scale_components = components != 0;
  if (!accepted) {
    mc.total_scale_factor = total_copy;
    mc.component_scale_factors = components_copy;
  }
  return 1;
}

// Reloads the working element from the list and derives the texts and enabling ints from it.
// Changes in the working element that have not been stored are overwritten here, so page.store()
// has to come first after an edit.
void MagnetPage::show() {
  magnet_class& mc = editors.builder.magnets;
  const int count = mc.list.number();
  if (count > 0) mc.list.current(mc.shown);
  // An empty list reads "Magnetic element 0 of 0"; otherwise the position, which counts from 0, is
  // raised by one.
  status = "Magnetic element " + std::to_string(count > 0 ? mc.list.position() + 1 : 0) + " of " +
           std::to_string(count);
  text.clear();
  if (count > 0) {
    for (const std::string& line : find_magnet_type(mc.shown)) text += line + "\n";
  }
  not_empty = count > 0 ? 1 : 0;
  scale_button = scale_on;
  grid_shown = count > 0 && (mc.shown.type == 'x' || mc.shown.type == 'y') ? 1 : 0;
  editors.gui.refresh();
}

// Takes copies of the five scale settings before anything can change them, then backs up the list
// and moves to its first element before the first show. The list page keeps a callback that holds
// this, so the object must stay at the same address while it is in use.
MagnetPage::MagnetPage(Builder2dEditors& e)
    : editors(e),
      scale_on(e.builder.magnets.magnetic_scale_on ? 1 : 0),
      copy_scale_on(e.builder.magnets.magnetic_scale_on),
      copy_total(e.builder.magnets.scale_total),
      copy_components(e.builder.magnets.scale_components),
      copy_total_factor(e.builder.magnets.total_scale_factor),
      copy_factors(e.builder.magnets.component_scale_factors),
      page(e.builder.magnets.list, e.builder.magnets.shown, e.builder, [this] { show(); }) {
  page.clear_when_emptied = false;
  e.builder.magnets.list.backup();
  e.builder.magnets.list.beginning();
  show();
}

// Adds the page to a dialog that the caller runs. The texts, ints and button actions all refer to
// this object, so it must outlive that dialog.
void MagnetPage::add_to(gui::Description& d) {
  d.page("Edit magnetic elements");
  d.status_text(status, 50);
  d.new_line();
  d.text_area(text, {.width = 60, .rows = 4, .read_only = true, .label = "Magnetic element"});
  d.new_line();
  // Makes the new element for the insert and add buttons. The type dialog fills the working
  // element, which is then copied to fresh; false tells the list page that the user cancelled.
  const auto make = [this](magnets& fresh) {
    if (insert_magnet(editors) == 2) return false;
    fresh = editors.builder.magnets.shown;
    return true;
  };
  builder3d::add_list_buttons(d, page.buttons(make), &not_empty, true);
  // The order matters: store puts the edited element into the list before show reads it back.
  // After Cancel in the type dialog the working element is as it was, so storing it changes
  // nothing.
  d.button("&Edit", [this] {
    edit_magnet_type(editors);
    page.store();
    show();
    return 1;
  }, {.enabled = &not_empty});
  d.new_line();
  // Writes the switch to the builder at once and enables the "Scale factors" button with it;
  // cancel restores the switch from its copy.
  d.check_box("Scale magnetic field", scale_on, {.action = [this] {
                editors.builder.magnets.magnetic_scale_on = scale_on != 0;
                scale_button = scale_on;
                return 1;
              }});
  d.button("Scale factors", [this] { return get_magnetic_scale(editors); }, {.enabled = &scale_button});
  d.new_line();
  if (grid_shown != 0) d.text("(User-supplied fields can also be scaled by adding factor to end of data.) ");
}

// Stores the element on show, which may not have been written to the list yet. The scale factors
// need nothing here, as their dialog has already put them in the builder.
void MagnetPage::ok() {
  page.store();
  editors.builder.magnets.magnetic_scale_on = scale_on != 0;
}

void MagnetPage::cancel() {
  magnet_class& mc = editors.builder.magnets;
  // The list as it was: the element that a type dialog changed in place
  // is put back with it.
  page.cancel();
  // The scale dialog keeps its radio choice even when it is cancelled, so these copies are what
  // brings back the state from before the page was opened.
  mc.magnetic_scale_on = copy_scale_on;
  mc.scale_total = copy_total;
  mc.scale_components = copy_components;
  mc.total_scale_factor = copy_total_factor;
  mc.component_scale_factors = copy_factors;
}

}  // namespace tyx::builder2d
