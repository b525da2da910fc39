// The "Test planes" window: the planes a*x + b*y + c*z = d at which the
// tracer records the rays, edited one at a time through the list buttons.
//
// A file read with 0 planes holds one placeholder plane for the reader's
// sake; the window shows such a list as 0 of 0 with greyed fields and never
// stores the placeholder: OK with no plane added keeps the file at 0 planes.
#include <string>

#include "builder3d/editors/builder_editors.hpp"
#include "builder3d/editors/dialog_support.hpp"

namespace tyx::builder3d {

namespace {

bool cathode_tested_on_first_plane(SourceKind kind) {
  return kind == SourceKind::thermionic || kind == SourceKind::field_emission || kind == SourceKind::schottky ||
         kind == SourceKind::user_type1 || kind == SourceKind::user_type2;
}

}  // namespace

int test_class::edit_test(BuilderEditors& editors) {
  DataBuilder& b = editors.builder;
  const bool no_planes_copy = no_planes;
  const test shown_copy = shown;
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
  const auto add_new = [&](bool insert) {
    store();
    if (list.full()) {
      b.ui.warning(full_list_text(list.capacity(), insert));
      return 1;
    }
    test fresh;
    fresh.clear_entry();
    if (insert && list.number() > 0) {
      list.insert(fresh);
    } else {
      list.add(fresh);
    }
    return load();
  };

  gui::Description d;
  d.caption("Test planes");
  d.text("You can set up 'test planes' at which the ray data are saved", colour::black, true).new_line();
  d.text("and put into the ray output file.", colour::black, true).new_line();
  d.text("Test plane");
  d.status_text(position_text, 5);
  d.text("of");
  d.status_text(count_text, 5);
  d.new_line();
  d.text("The test plane is defined by a*x + b*y + c*z = d,").new_line();
  d.text("and information is recorded for the nth crossing").new_line();
  d.text("a");
  d.real_field(shown.a, {.width = 12, .enabled = &not_empty, .label = "a"});
  d.text("b");
  d.real_field(shown.b, {.width = 12, .enabled = &not_empty, .label = "b"});
  d.text("c");
  d.real_field(shown.c, {.width = 12, .enabled = &not_empty, .label = "c"});
  d.text("d");
  d.real_field(shown.d, {.width = 12, .enabled = &not_empty, .label = "d"});
  d.text("n");
  d.int_field(shown.n, {.width = 3, .enabled = &not_empty, .label = "n"});
  d.new_line();
  if (cathode_tested_on_first_plane(b.sources.settings.kind)) {
    d.text("When a cathode is in use the first test plane is used to test the cathode").new_line();
    d.text("while the second test plane is the beam section and is included in the screen plots.").new_line();
  } else {
    d.text("The first test plane is the beam section and is included in the screen plots.").new_line();
  }
  d.text("(To limit the number of points displayed in the beam section").new_line();
  d.text("go to Tracing method/Field of view.)").new_line();
  d.button("Next", [&] {
    store();
    list.next();
    return load();
  }, {.enabled = &not_empty});
  d.button("Previous", [&] {
    store();
    list.previous();
    return load();
  }, {.enabled = &not_empty});
  d.button("Insert", [&] { return add_new(true); });
  d.button("Delete", [&] {
    store();
    list.del();
    return load();
  }, {.enabled = &not_empty});
  d.button("Add", [&] { return add_new(false); });
  d.new_line();
  editors.requested_help_topic = "note 26/3D, test planes, beam section, focus optimisation";
  int accepted = 0;
  d.button("OK", accept_on_ok(accepted, [&] {
    store();
    return 0;
  }), {.is_default = true});
  d.button("Cancel");
  d.button("Help", [&editors] { return global_help(editors); });
  editors.gui.run_modal(std::move(d));

  if (accepted == 0) {
    list.cancel();
    list.beginning();
    no_planes = no_planes_copy;
    shown = shown_copy;
  }
  return 1;
}

int EDIT_SPECIAL_CALLBACK(BuilderEditors& editors) {
  editors.builder.tests.edit_test(editors);
  editors.test_planes_enabled = editors.builder.tests.list.number() > 0 ? 1 : 0;
  return 1;
}

}  // namespace tyx::builder3d
