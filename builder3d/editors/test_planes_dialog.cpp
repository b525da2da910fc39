// The "Test planes" window: the planes a*x + b*y + c*z = d at which the
// tracer records the rays, edited one at a time through the list buttons.
//
// A file read with 0 planes holds one placeholder plane for the reader's
// sake; the window shows such a list as 0 of 0 with greyed fields and never
// stores the placeholder: OK with no plane added keeps the file at 0 planes.
#include <string>
#include <utility>

#include "builder3d/editors/builder_editors.hpp"
#include "builder3d/editors/dialog_support.hpp"

namespace tyx::builder3d {

namespace {

// Used only to choose which of two explanations the window gives about the first test plane; it
// has no effect on the planes or on the list.
bool cathode_tested_on_first_plane(SourceKind kind) {
  return kind == SourceKind::thermionic || kind == SourceKind::field_emission || kind == SourceKind::schottky ||
         kind == SourceKind::user_type1 || kind == SourceKind::user_type2;
}

}  // namespace

// Edits the planes through shown, whose members the fields are bound to. Values typed in reach the
// list only through store, which runs before each list button acts and again on OK.
int test_class::edit_test(BuilderEditors& editors) {
  DataBuilder& b = editors.builder;
  const bool no_planes_copy = no_planes;
  const test shown_copy = shown;
  // Comes before the placeholder is cleared, so that Cancel can bring it back together with the
  // copied no_planes flag.
  list.backup();
  if (no_planes) {
    list.clear();  // the placeholder is no plane of the user's
    no_planes = false;
  }
  list.beginning();
  if (list.number() > 0) list.current(shown);

  std::string position_text;
  std::string count_text;
  int not_empty = 0;
  // Refreshes the position, the count and the enabling flag, but does not read a plane. Position 0
  // of 3 planes is shown as 1 of 3, and an empty list as 0 of 0 with cleared values.
  const auto show = [&] {
    if (list.number() == 0) {
      shown.clear_entry();
      list.beginning();
    }
    position_text = std::to_string(list.number() > 0 ? list.position() + 1 : 0);
    count_text = std::to_string(list.number());
    not_empty = list.number() > 0 ? 1 : 0;
  };
  show();
  const auto store = [&] { list.update_database(shown); };
  const auto load = [&] {
    if (list.number() > 0) list.current(shown);
    show();
    return 1;
  };
  // The order matters: the typed values are stored at the old position, then the step is made,
  // then the plane at the new position is loaded. Stepping first would write the values over
  // another plane.
  const auto move = [&](const auto& step) {
    store();
    step();
    return load();
  };
  const auto add_new = [&](bool insert) {
    store();
    if (list.full()) {
      b.ui.warning(full_list_text(list.capacity(), insert));
      return 1;
    }
    // The new plane is built apart from shown, which still holds the plane just stored. The load
    // at the end brings the new one into the fields.
    test fresh;
    fresh.clear_entry();
    if (insert && list.number() > 0) {
      list.insert(fresh);
    } else {
      list.add(fresh);
    }
    return load();
  };

  const bool accepted = edit_test_planes(
      editors,
      {.position = position_text,
       .count = count_text,
       .not_empty = not_empty,
       .coefficients = {{"a", &shown.a}, {"b", &shown.b}, {"c", &shown.c}, {"d", &shown.d}},
       .crossing = shown.n,
       .cathode = cathode_tested_on_first_plane(b.sources.settings.kind),
       .buttons = {.next = [&] { return move([&] { list.next(); }); },
                   .previous = [&] { return move([&] { list.previous(); }); },
                   .insert = [&] { return add_new(true); },
                   .remove = [&] { return move([&] { list.del(); }); },
                   .add = [&] { return add_new(false); }},
       .store =
           [&] {
             // Runs when OK is pressed, so edits made since the last list button are kept too. The
             // 0 lets the window close.
             store();
             return 0;
           }},
      {});

  if (!accepted) {
    // The list goes back first, and then the flag and the shown plane, both of which lie outside
    // the list's own backup.
    list.cancel();
    list.beginning();
    no_planes = no_planes_copy;
    shown = shown_copy;
  }
  return 1;
}

// Lays out and runs the window without knowing the list behind it: values, buttons and the storing
// step come in through w, and variations of look and wording through form. It gives true only for
// OK.
bool edit_test_planes(EditorContext& editors, const TestPlanesWindow& w, const TestPlanesForm& form) {
  gui::Description d;
  d.caption("Test planes");
  if (form.thin_border) d.style(gui::Style::thin_3d);
  d.text("You can set up 'test planes' at which the ray data are saved", colour::black, true).new_line();
  d.text("and put into the ray output file.", colour::black, true).new_line();
  d.text("Test plane");
  d.status_text(w.position, form.count_width);
  d.text("of");
  d.status_text(w.count, form.count_width);
  d.new_line();
  d.text(form.equation).new_line();
  d.text("and information is recorded for the nth crossing").new_line();
  for (const auto& [name, value] : w.coefficients) {
    d.text(name);
    d.real_field(*value, {.width = 12, .enabled = &w.not_empty, .label = name});
  }
  d.text("n");
  d.int_field(w.crossing, {.width = 3, .enabled = &w.not_empty, .label = "n"});
  d.new_line();
  if (w.cathode) {
    d.text("When a cathode is in use the first test plane is used to test the cathode").new_line();
    d.text("while the second test plane is the beam section and is included in the screen plots.").new_line();
  } else {
    d.text("The first test plane is the beam section and is included in the screen plots.").new_line();
  }
  d.text("(To limit the number of points displayed in the beam section").new_line();
  d.text("go to Tracing method/Field of view.)").new_line();
  add_list_buttons(d, w.buttons, &w.not_empty, form.access_keys);
  d.new_line();
  // Set before the window runs, since the Help button opens the general help, which takes no topic
  // of its own in the call.
  editors.requested_help_topic = "note 26/3D, test planes, beam section, focus optimisation";
  int accepted = 0;
  // OK runs the caller's store through accept_on_ok. Cancel has no action, so accepted stays 0 and
  // the caller undoes the edits.
  d.button(form.access_keys ? "&OK" : "OK", accept_on_ok(accepted, w.store), {.is_default = true});
  d.button(form.access_keys ? "&Cancel" : "Cancel");
  d.button("Help", [&editors] { return global_help(editors); });
  editors.gui.run_modal(std::move(d));
  return accepted;
}

int EDIT_SPECIAL_CALLBACK(BuilderEditors& editors) {
  editors.builder.tests.edit_test(editors);
  // Updated after the window has closed, and from the list itself, so it is right both for kept
  // edits and for a restored list.
  editors.test_planes_enabled = editors.builder.tests.list.number() > 0 ? 1 : 0;
  return 1;
}

}  // namespace tyx::builder3d
