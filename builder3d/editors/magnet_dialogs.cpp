// The magnetic elements in the voltages window: the sheet with its list
// buttons, the type chooser, the type dialogs and the scale factors.
#include "builder3d/editors/magnet_dialogs.hpp"

#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <vector>

#include "builder3d/editors/dialog_support.hpp"
#include "builder3d/editors/magnet_insert.hpp"

namespace tyx::builder3d {

namespace {

// Shared by the type chooser and the type dialogs; the scale factor dialog passes a topic of its
// own.
constexpr const char* magnet_topic = "magnetic field, specification";

using Fields = std::function<void(gui::Description&, magnets&)>;

// The field is bound to `value` itself, so the variable has to outlive the dialog, and an edit is
// undone only by a caller that kept a copy. The callers here pass members of the shown element,
// which `type_dialog` puts back on Cancel.
void real_row(gui::Description& d, const std::string& label, double& value) {
  d.text(label);
  d.real_field(value, {.width = 12, .label = label});
  d.new_line();
}

// Each label joins the title and an axis, as in "xyz of 1st end x", because the box itself shows
// only the three fields. `note` gets its own line inside the box; null leaves it out.
void point_box(gui::Description& d, const std::string& title, std::array<double, 3>& p, const char* note = nullptr) {
  d.begin_box(title);
  d.real_field(p[0], {.width = 12, .label = title + " x"});
  d.real_field(p[1], {.width = 12, .label = title + " y"});
  d.real_field(p[2], {.width = 12, .label = title + " z"});
  if (note) d.new_line().text(note);
  d.end_box();
  d.new_line();
}

// Common to the four grid types: 'x' and 'g' pass `complete` as true, 'y' and 'i' as false. Only a
// complete grid offers the choice about missing data; for an incomplete one `ignore_missing` is
// left as it was and the text states the fixed rule.
void grid_fields(gui::Description& d, magnets& m, bool complete) {
  d.text("Name of data file:");
  // The limit grows with the stored name, so opening the dialog cannot cut a long one: a name of
  // 20 characters may grow to 128, one of 150 keeps a limit of 150.
  d.text_field(m.data_file, {.width = 20,
                             .max_length = std::max(128, static_cast<int>(m.data_file.size())),
                             .label = "Name of data file:"});
  d.new_line();
  real_row(d, "Differentiation length:", m.differentiation_length);
  real_row(d, "Tolerance:", m.tolerance);
  d.text("-These will be used to test the div and curl (or rot) which must").new_line();
  d.text(" be zero for a physically possible field.  To disable put tolerance >= 1.").new_line();
  if (complete) {
    d.check_box("Ignore missing data", m.ignore_missing);
    d.text("-Not recommended; will set field to zero in undefined or out of range regions.").new_line();
  } else {
    d.text("The field will be assumed to be zero at missing grid points.").new_line();
  }
}

// One row of the dialog table: the caption, and the function that lays out the fields of a type on
// a given element.
struct MagnetDialog {
  const char* title;
  Fields fields;
};

// The table is built on the first call and shared afterwards. Its keys have to cover each letter
// of `magnet_choices`, since `type_dialog` treats a letter without an entry as a cancel and shows
// nothing. The functions capture nothing and work only on the element they are handed, so one
// table serves each opening.
const std::map<char, MagnetDialog>& magnet_dialogs() {
  static const std::map<char, MagnetDialog> table{
      {'u',
       {"Uniform magnetic field",
        [](gui::Description& d, magnets& m) {
          real_row(d, "Strength (in Teslas)", m.strength);
          point_box(d, "xyz of 1st end", m.first);
          point_box(d, "xyz of 2nd end", m.second);
        }}},
      {'h',
       {"Circular current hoop",
        [](gui::Description& d, magnets& m) {
          real_row(d, "Current (amps)", m.current);
          real_row(d, "Radius (mm)", m.radius1);
          point_box(d, "xyz of centre", m.first);
          point_box(d, "xyz of any other point on axis", m.second,
                    "(in right-hand corkscrew direction of the current)");
        }}},
      {'s',
       {"Solenoid, type 1",
        [](gui::Description& d, magnets& m) {
          real_row(d, "Current (amps)", m.current);
          // The counts of hoops, coils and straight sections are doubles like the lengths and go
          // through the same real field; nothing here rounds them.
          real_row(d, "Number of hoops", m.hoops);
          real_row(d, "Radius of 1st end (mm)", m.radius1);
          real_row(d, "Radius of 2nd end (mm)", m.radius2);
          point_box(d, "xyz of 1st end", m.first);
          point_box(d, "xyz of 2nd end", m.second);
        }}},
      {'e',
       {"Solenoid, type 2",
        [](gui::Description& d, magnets& m) {
          real_row(d, "Current (amps)", m.current);
          real_row(d, "Radius of (mm)", m.radius1);
          real_row(d, "Number of coils", m.coils);
          real_row(d, "Total number of straight sections", m.straight_sections);
          // This type takes only the z of its ends, so just index 2 of each point is edited. The x
          // and y keep what the element holds, which after a new insertion is what `clear_entry`
          // left.
          d.begin_box("z of 1st end");
          d.real_field(m.first[2], {.width = 12, .label = "z of 1st end"});
          d.end_box();
          d.begin_box("z of 2nd end");
          d.real_field(m.second[2], {.width = 12, .label = "z of 2nd end"});
          d.end_box();
          d.new_line();
        }}},
      {'c',
       {"Coiled solenoid",
        [](gui::Description& d, magnets& m) {
          real_row(d, "Current (amps)", m.current);
          real_row(d, "Number of hoops", m.hoops);
          real_row(d, "Radius of 1st end (mm)", m.radius1);
          real_row(d, "Radius of 2nd end (mm)", m.radius2);
          point_box(d, "xyz of centre of 1st end", m.first);
          point_box(d, "xyz of centre of 2nd end", m.second);
          point_box(d, "xyz of centre of curvature of arc of circle", m.centre);
        }}},
      {'l',
       {"Straight length of current",
        [](gui::Description& d, magnets& m) {
          real_row(d, "Current (amps)", m.current);
          point_box(d, "xyz of 1st end in the direction of the current", m.first);
          point_box(d, "xyz of 2nd end", m.second);
        }}},
      {'a',
       {"Circular arc of current",
        [](gui::Description& d, magnets& m) {
          real_row(d, "Current (amps)", m.current);
          real_row(d, "Radius (mm)", m.radius1);
          // The arc keeps its number of subdivisions in `hoops`, the member that holds the number
          // of hoops for the solenoids.
          real_row(d, "Number of subdivisions", m.hoops);
          d.begin_box("xyz of centre of circle");
          // The arc's centre lives in the first three values of `user`, not in `centre` as for the
          // coiled solenoid. Code that reads an element must therefore look at the type letter
          // before it gives `user` a meaning.
          for (std::size_t k = 0; k < 3; ++k) {
            d.real_field(m.user[k], {.width = 12, .label = std::string("xyz of centre of circle ") + "xyz"[k]});
          }
          d.end_box();
          d.new_line();
          point_box(d, "xyz of 1st end in the direction of the current", m.first);
          point_box(d, "xyz of 2nd end", m.second);
        }}},
      {'d',
       {"Point dipole",
        [](gui::Description& d, magnets& m) {
          d.text("Strength of dipole (SI units, so that unit strength").new_line();
          d.text("is equivalent to small hoop of I*area = 1 Amp*m**2): ");
          // `strength` is shared with the uniform field, where it is in teslas; here it is a
          // dipole moment, so the type letter decides the unit.
          d.real_field(m.strength, {.width = 12, .label = "Strength of dipole"});
          d.new_line();
          point_box(d, "xyz of point of dipole", m.first);
          point_box(d, "any other point on the axis", m.second);
        }}},
      {'x', {"User supplied 2D complete grid of values", [](gui::Description& d, magnets& m) { grid_fields(d, m, true); }}},
      {'y',
       {"User supplied 2D incomplete grid of values", [](gui::Description& d, magnets& m) { grid_fields(d, m, false); }}},
      {'g', {"User supplied 3D complete grid of values", [](gui::Description& d, magnets& m) { grid_fields(d, m, true); }}},
      {'i',
       {"User supplied 3D incomplete grid of values", [](gui::Description& d, magnets& m) { grid_fields(d, m, false); }}},
      {'o',
       {"User supplied magnetic field",
        [](gui::Description& d, magnets& m) {
          d.text("The following 12 parameters are passed to the user-supplied").new_line();
          d.text("routine to be used as the user wishes.").new_line();
          d.begin_box("12 user supplied parameters");
          for (std::size_t k = 0; k < m.user.size(); ++k) {
            d.real_field(m.user[k], {.width = 12, .label = "User parameter " + std::to_string(k + 1)});
            // Breaks the row after k = 2, 5, 8 and so on, which lays twelve parameters out as four
            // rows of three.
            if (k % 3 == 2) d.new_line();
          }
          d.end_box();
          d.new_line();
          real_row(d, "Differentiation length:", m.differentiation_length);
          real_row(d, "Tolerance:", m.tolerance);
          d.text("-These will be used to test the div and curl (or rot) which must").new_line();
          d.text(" be zero for a physically possible field.  To disable put tolerance >= 1.").new_line();
        }}},
  };
  return table;
}

// The chooser's rows and their type letters.
constexpr std::array<std::pair<const char*, char>, 13> magnet_choices{{
    {"uniform magnetic field", 'u'},
    {"hoop - ie a circular current hoop", 'h'},
    {"solenoid, type 1,stack of hoops", 's'},
    {"solenoid, type 2, helix subdivided into straight sections", 'e'},
    {"coiled solenoid in arc of circle", 'c'},
    {"straight finite length of current", 'l'},
    {"circular arc of current", 'a'},
    {"point dipole", 'd'},
    {"user-supplied 2D complete grid of values", 'x'},
    {"user-supplied 2D incomplete grid of values", 'y'},
    {"user-supplied 3D complete grid of values", 'g'},
    {"user-supplied 3D incomplete grid of values", 'i'},
    {"'own' or user supplied field.", 'o'},
}};

// The type dialog of letter `letter` on the shown record; 2 when cancelled
// (the record then as it was before).
int type_dialog(BuilderEditors& editors, char letter) {
  // An unknown letter counts as a cancel, and the element is not touched.
  const auto found = magnet_dialogs().find(letter);
  if (found == magnet_dialogs().end()) return 2;
  magnets& m = editors.builder.magnets.shown;
  // The copy has to be taken before the letter is set, so that a cancel brings back the old type
  // along with the old values.
  const magnets copy = m;
  m.type_letter = letter;
  gui::Description d;
  d.caption(found->second.title);
  found->second.fields(d, m);
  // The fields write straight into the shown element, so OK has nothing left to copy and only the
  // refused case needs work.
  if (!run_dialog(editors, std::move(d), magnet_topic, {.restore_topic = true})) {
    m = copy;
    return 2;
  }
  return 1;
}

// Puts line breaks between the lines but none after the last: two lines "a" and "b" become "a\nb".
std::string element_text(const magnets& m) {
  std::string text;
  for (const std::string& line : find_magnet_type(m)) {
    if (!text.empty()) text += '\n';
    text += line;
  }
  return text;
}

// Brings the sheet in step with the list: it loads the record at the position into `shown`, then
// derives the texts and the grey states from it. Loading overwrites `shown`, so edits must go
// through `store_shown` first or they are lost. In an empty list `shown` stays as it is, the text
// is empty and the status reads "magnetic element 0 of 0".
void show_sheet(BuilderEditors& editors, MagneticSheet& sheet) {
  magnet_class& mc = editors.builder.magnets;
  const int count = mc.list.number();
  if (count > 0) mc.list.current(mc.shown);
  // The position counts from 0 and the text from 1, so position 1 in a list of five reads
  // "magnetic element 2 of 5".
  sheet.status = "magnetic element " + std::to_string(count > 0 ? mc.list.position() + 1 : 0) + " of " +
                 std::to_string(count);
  sheet.text = count > 0 ? element_text(mc.shown) : std::string();
  sheet.not_empty = count > 0 ? 1 : 0;
  // The scale factors can be opened only while there is an element and the scale box is ticked;
  // `scale_on` must be set before this runs.
  sheet.scale_button = count > 0 && sheet.scale_on != 0 ? 1 : 0;
}

// Writes the shown element back at the list's position. With an empty list there is no record to
// write to, and nothing happens.
void store_shown(magnet_class& mc) {
  if (mc.list.number() > 0) mc.list.update_database(mc.shown);
}

// Insert and Add share this path: store the shown element, refuse a full list, let the user make
// the new element in `shown`, then put it into the list. It returns 1 in each case, so the sheet
// stays open whether or not an element was made.
int new_magnet(BuilderEditors& editors, MagneticSheet& sheet, bool insert) {
  DataBuilder& b = editors.builder;
  magnet_class& mc = b.magnets;
  // Storing comes first because the new element is made in the same `shown` record and would
  // otherwise replace unsaved edits.
  store_shown(mc);
  if (mc.list.full()) {
    b.ui.warning(full_list_text(mc.list.capacity(), insert));
    return 1;
  }
  const magnets before = mc.shown;
  if (insert_magnet(editors) == 2) {
    // A cancelled insertion leaves the list alone, and `shown` must again match the record at the
    // position.
    mc.shown = before;
  } else if (insert && mc.list.number() > 0) {
    // Insertion needs a record to go before, so Insert on an empty list falls through to `add`.
    mc.list.insert(mc.shown);
  } else {
    mc.list.add(mc.shown);
  }
  show_sheet(editors, sheet);
  return 1;
}

}  // namespace

// The two dialogs undo in layers: the type dialog goes back to the cleared element, and the shared
// chooser then puts back the element from before the clearing.
int insert_magnet(BuilderEditors& editors) {
  return insert_magnet_element(editors, magnet_choices, magnet_topic, MagnetChoiceLayout{},
                               [](BuilderEditors& e, char letter) { return type_dialog(e, letter); });
}

int edit_magnet_type(BuilderEditors& editors) {
  const magnets& m = editors.builder.magnets.shown;
  // The letter is passed by value, so the type dialog can write `type_letter` without disturbing
  // its own argument.
  return type_dialog(editors, m.type_letter);
}

// Edits the factors in place and keeps copies for Cancel. It returns 1 after OK and Cancel alike,
// so the sheet that opened it stays open.
int get_magnetic_scale(BuilderEditors& editors) {
  magnet_class& mc = editors.builder.magnets;
  const double factor_copy = mc.scale_factor;
  const auto factors_copy = mc.scale_factors;
  const bool total_copy = mc.scale_total;
  // The two radio buttons have an int each, with opposite starting values, because each int also
  // enables the fields of its own choice: `total` the single factor, `components` the four.
  int total = mc.scale_total ? 1 : 0;
  int components = mc.scale_total ? 0 : 1;
  gui::Description d;
  d.caption("Scale factors");
  d.radio("Scale total field", total, 1, {.group = "scale"});
  d.radio("Scale 4 components individually", components, 1, {.group = "scale"});
  d.new_line();
  d.text("If using single scale factor for total field:");
  d.real_field(mc.scale_factor, {.width = 12, .enabled = &total, .label = "Single scale factor"});
  d.new_line();
  d.text("If using 4 scale factors for 4 components:");
  for (std::size_t k = 0; k < 4; ++k) {
    d.real_field(mc.scale_factors[k],
                 {.width = 12, .enabled = &components, .label = "Scale factor " + std::to_string(k + 1)});
  }
  d.new_line();
  for (const char* line :
       {"If a single scale factor is used it will be applied to the total magnetic field,",
        "consisting of the sum of all the items selected from the menu of fundamental magnetic fields.",
        "If 4 scale factors are used they will be applied to 4 components of the magnetic field, where each",
        "component consists of one quarter of the items selected from the menu of fundamental magnetic fields.",
        "This option is intended for use with automatic focusing, but can have other uses.",
        "For example, if 8 items have been selected then",
        "component 1 consists of items 1 and 2, component 2 consists of items 3 and 4,",
        "component 3 consists of items 5 and 6, component 4 consists of items 7 and 8.",
        "It is advisable that the total number of items be a multiple of 4"}) {
    d.text(line).new_line();
  }
  d.text("-but any of these items could be dummies that have a zero current.", colour::red).new_line();
  d.text("If the total number N is not a multiple of 4 then the formula").new_line();
  d.text("used for the component number of item m is 1+(m-1)/(N/4)").new_line();
  if (!run_dialog(editors, std::move(d), "scaling magnetic field", {.restore_topic = true})) {
    mc.scale_factor = factor_copy;
    mc.scale_factors = factors_copy;
    mc.scale_total = total_copy;
  } else {
    // Only `total` is read back, because the buttons share a group and the other one is its
    // opposite.
    mc.scale_total = total != 0;
  }
  return 1;
}

// Must run before the page is built, which reads the shown element. The copies come first, because
// `show_sheet` at the end replaces `shown` with the first record of the list.
void prepare_magnetic_sheet(BuilderEditors& editors, MagneticSheet& sheet) {
  magnet_class& mc = editors.builder.magnets;
  sheet.shown_copy = mc.shown;
  sheet.scaling_copy = mc.scaling;
  sheet.total_copy = mc.scale_total;
  sheet.factor_copy = mc.scale_factor;
  sheet.factors_copy = mc.scale_factors;
  // The backup is what `cancel_magnetic_sheet` returns to, so it is taken before any button can
  // change the list.
  mc.list.backup();
  mc.list.beginning();
  sheet.scale_on = mc.scaling ? 1 : 0;
  show_sheet(editors, sheet);
}

void add_magnetic_page(gui::Description& d, BuilderEditors& editors, MagneticSheet& sheet) {
  magnet_class& mc = editors.builder.magnets;
  // Worked out once while the page is built, so the note about grids follows the element shown at
  // opening, not a later one.
  const bool grid_shown = mc.list.number() > 0 && (mc.shown.type_letter == 'x' || mc.shown.type_letter == 'y' ||
                                                   mc.shown.type_letter == 'g' || mc.shown.type_letter == 'i');
  d.page("Edit magnetic elements");
  d.status_text(sheet.status, 40);
  d.new_line();
  d.text_area(sheet.text, {.width = 60, .rows = 4, .read_only = true, .label = "Magnetic element"});
  d.new_line();
  // Makes the action of Next, Previous and Delete: store the shown element, take the step, show
  // the record then at the position. The action captures `editors` and `sheet` by reference, so
  // both must live as long as the window, and holds `step` by value because the parameter is gone
  // by the time a button is pressed.
  const auto move = [&editors, &sheet](std::function<void(magnet_class&)> step) {
    return [&editors, &sheet, step] {
      magnet_class& m = editors.builder.magnets;
      store_shown(m);
      step(m);
      show_sheet(editors, sheet);
      return 1;
    };
  };
  add_list_buttons(d,
                   {.next = move([](magnet_class& m) { m.list.next(); }),
                    .previous = move([](magnet_class& m) { m.list.previous(); }),
                    .insert = [&editors, &sheet] { return new_magnet(editors, sheet, true); },
                    .remove = move([](magnet_class& m) { m.list.del(); }),
                    .add = [&editors, &sheet] { return new_magnet(editors, sheet, false); }},
                   &sheet.not_empty);
  // The result of the type dialog needs no test: after a cancel the element is back as it was, and
  // storing it changes nothing.
  d.button("Edit", [&editors, &sheet] {
    edit_magnet_type(editors);
    store_shown(editors.builder.magnets);
    show_sheet(editors, sheet);
    return 1;
  },
           {.enabled = &sheet.not_empty});
  d.new_line();
  const auto scale_magnetic_callback = [&editors, &sheet] {
    // An empty list has nothing to scale, so the tick is taken away again at once.
    if (editors.builder.magnets.list.number() == 0) sheet.scale_on = 0;
    sheet.scale_button = sheet.scale_on != 0 && editors.builder.magnets.list.number() > 0 ? 1 : 0;
    return 1;
  };
  d.check_box("Scale magnetic field", sheet.scale_on, {.action = scale_magnetic_callback});
  d.button("Scale factors", [&editors] { return get_magnetic_scale(editors); }, {.enabled = &sheet.scale_button});
  d.new_line();
  if (grid_shown) d.text("(User-supplied fields can also be scaled by adding factor to end of data.) ");
}

void store_magnetic_sheet(BuilderEditors& editors, MagneticSheet& sheet) {
  magnet_class& mc = editors.builder.magnets;
  store_shown(mc);
  // The list may have been emptied after the box was ticked, so the number is tested again: a tick
  // with no elements stores false.
  mc.scaling = sheet.scale_on != 0 && mc.list.number() > 0;
}

// The scale factor dialog writes to the builder as soon as its own OK is pressed, so restoring the
// list is not enough and each scale setting is put back from the sheet's copies.
void cancel_magnetic_sheet(BuilderEditors& editors, MagneticSheet& sheet) {
  magnet_class& mc = editors.builder.magnets;
  mc.list.cancel();
  mc.shown = sheet.shown_copy;
  mc.scaling = sheet.scaling_copy;
  mc.scale_total = sheet.total_copy;
  mc.scale_factor = sheet.factor_copy;
  mc.scale_factors = sheet.factors_copy;
}

}  // namespace tyx::builder3d
