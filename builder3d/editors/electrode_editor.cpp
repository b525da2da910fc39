// The electrode list editor "Edit electrodes": a modeless window over the
// electrode list with its buttons, the type chooser of Insert and Add, the
// GoTo dialog and the dialog of the transform.
//
// The work record is the current electrode after every operation: a
// cancelled type dialog puts back the copy taken before it, and a save, a
// quick view or a transform (which pass other electrodes through the work
// record) leave the current electrode loaded again.
#include <array>
#include <string>

#include "builder3d/editors/builder_editors.hpp"
#include "builder3d/editors/dialog_support.hpp"
#include "builder3d/electrode_list.hpp"

namespace tyx::builder3d {

namespace {

// The types offered by Insert and Add, in list order, with their type words
// ("tor" and "oth" only show an information box).
struct TypeChoice {
  const char* text;
  const char* word;
};
constexpr std::array<TypeChoice, 20> type_choices{{
    {"electrode defined by users equations", "usr"},
    {"section of a spherical surface bounded by 2 parallel circles", "sph"},
    {"complete cylindrical surface", "cyl"},
    {"complete conical surface", "con"},
    {"flat circular disc, with a central circular hole", "dis"},
    {"evenly-divided disc -a flat circular disc without a hole", "edi"},
    {"toroidal surface", "tor"},
    {"simple flat triangle", "tri"},
    {"simple flat rectangle", "rec"},
    {"simple flat rectangle in plane x=constant", "rex"},
    {"simple flat rectangle in plane y=constant", "rey"},
    {"simple flat rectangle in plane z=constant", "rez"},
    {"spherical triangle -ie a triangle that is part of a spherical surface", "str"},
    {"cylindrical triangle or conical triangle (analogous to spherical triangle)", "ctr"},
    {"cylindrical rectangle -ie a rectangle that is part of a cylindrical surface", "cre"},
    {"elliptical cylindrical rectangle (analogous to cylindrical electrode)", "ecr"},
    {"end spherical triangle (has one side on an end bounding circle of a sphere)", "est"},
    {"end conical or cylindrical triangle (has one side on an end of a cone)", "ect"},
    {"end disc triangle (has one side on an edge of a disc)", "edt"},
    {"other types of electrodes", "oth"},
}};

// The text box: the rows of the text form without their padding.
void show_text_form(BuilderEditors& editors) {
  const ElectrodeList& list = editors.builder.electrodes;
  std::string text;
  for (int r = 0; r < list.text_form.row_count && r < text_form_rows; ++r) {
    std::string row = list.text_form.rows[static_cast<std::size_t>(r)];
    const auto end = row.find_last_not_of(' ');
    row.erase(end == std::string::npos ? 0 : end + 1);
    if (r > 0) text += '\n';
    text += row;
  }
  editors.electrode_text = text;
}

// The current electrode loaded into the work record and shown, after any
// operation that passed other electrodes through the work record.
void reload_current(BuilderEditors& editors) {
  ElectrodeList& list = editors.builder.electrodes;
  if (list.count > 0) {
    show_electrode(list, list.current, editors.builder.ui);
  } else {
    update_electrode_status(list);
  }
  list.not_empty = list.count > 0 ? 1 : 0;
  list.more_than_one = list.count > 1 ? 1 : 0;
  show_text_form(editors);
}

// The type chooser: the type word chosen, or "" when cancelled.
std::string choose_type(BuilderEditors& editors) {
  std::vector<std::string> items;
  for (const TypeChoice& c : type_choices) items.emplace_back(c.text);
  editors.chosen_type = 1;
  int activated = 0;
  gui::Description d;
  d.caption("Electrode types");
  d.text("Select an electrode type:").new_line();
  d.list_box(items, editors.chosen_type, {.width = 70, .rows = 19, .label = "Electrode types", .on_activate = [&activated] {
                                            activated = 1;
                                            return 0;
                                          }});
  d.new_line();
  const bool accepted = run_dialog(editors, std::move(d), "types of electrode, 3D", {.restore_topic = true});
  // A double click on an item closes the chooser as OK does.
  if (!accepted && activated == 0) return {};
  if (editors.chosen_type < 1 || editors.chosen_type > static_cast<int>(type_choices.size())) return {};
  return type_choices[static_cast<std::size_t>(editors.chosen_type - 1)].word;
}

// Insert and Add: the type chooser, then the type dialog on a cleared
// record; a cancelled dialog restores the work record and the dielectric
// count. A full list refuses the operation with the list's warning.
int new_electrode(BuilderEditors& editors, bool insert) {
  DataBuilder& b = editors.builder;
  ElectrodeList& list = b.electrodes;
  if (electrode_list_full(list)) {
    b.ui.warning(electrodes_full_text);
    return 1;
  }
  const Electrode copy = list.work;
  const int dielectric_count = list.dielectric_count;
  const std::string word = choose_type(editors);
  if (word.empty()) return 1;
  list.work = new_electrode_record();
  if (open_type_dialog(editors, word) == 2) {
    list.work = copy;
    list.dielectric_count = dielectric_count;
    return 1;
  }
  if (insert) {
    insert_electrode(list, b.ui);
  } else {
    add_electrode(list, b.ui);
  }
  reload_current(editors);
  return 1;
}

int edit_current(BuilderEditors& editors) {
  ElectrodeList& list = editors.builder.electrodes;
  if (list.count == 0) return 1;
  const Electrode copy = list.work;
  const int dielectric_count = list.dielectric_count;
  if (open_type_dialog(editors, list.work.type_word) == 2) {
    list.work = copy;
    list.dielectric_count = dielectric_count;
    return 1;
  }
  store_edited_electrode(list, editors.builder.ui);
  reload_current(editors);
  return 1;
}

int goto_dialog(BuilderEditors& editors) {
  ElectrodeList& list = editors.builder.electrodes;
  editors.goto_number = list.count;
  gui::Description d;
  d.caption("Go to a specified electrode");
  d.text("Jump straight to a specified electrode").new_line();
  d.text("Enter the number of the electrode: ");
  d.int_field(editors.goto_number,
              {.width = 6, .min = 1, .max = std::max(1, list.count), .label = "Enter the number of the electrode: "});
  d.new_line();
  int accepted = 0;
  d.button("OK", accept_on_ok(accepted), {.is_default = true});
  d.button("Cancel");
  editors.gui.run_modal(std::move(d));
  if (accepted != 0) goto_electrode(list, editors.goto_number, editors.builder.ui);
  reload_current(editors);
  return 1;
}

int transform_callback(BuilderEditors& editors) {
  DataBuilder& b = editors.builder;
  ElectrodeList& list = b.electrodes;
  if (!start_transform(list, b.transform_settings, b.ui)) {
    reload_current(editors);
    return 1;
  }
  reload_current(editors);
  TransformSettings& t = b.transform_settings;
  TransformSettings edit = t;
  const int limit = list.count < 2 ? list.count + 1 : list.count;
  gui::Description d;
  d.caption("Transform selected electrodes");
  d.text("Option to scale and/or shift and/or reflect and/or rotate selected electrodes.", colour::blue).new_line();
  d.text("Warning: You might have to remove one or more symmetry planes.", colour::red).new_line();
  d.text("To see the transformation click on 'Quickview'").new_line();
  d.text("and afterwards click on 'Edit electrodes' on the bottom bar.").new_line();
  d.text("First and last electrode numbers: ");
  d.int_field(edit.first, {.width = 6, .min = 1, .max = limit, .label = "First electrode number"});
  d.int_field(edit.last, {.width = 6, .min = 1, .max = limit, .label = "Last electrode number"});
  d.new_line();
  d.text("Scale factor: ");
  d.real_field(edit.scale, {.width = 8, .label = "Scale factor: "});
  d.new_line();
  d.text("Shift in x, y and z directions: ");
  d.real_field(edit.shift[0], {.width = 10, .label = "Shift in x"});
  d.real_field(edit.shift[1], {.width = 10, .label = "Shift in y"});
  d.real_field(edit.shift[2], {.width = 10, .label = "Shift in z"});
  d.new_line();
  d.text("Reflect in x, y or z planes:");
  d.check_box("x=0 plane ", edit.reflect[0]);
  d.check_box("y=0 plane ", edit.reflect[1]);
  d.check_box("z=0 plane", edit.reflect[2]);
  d.new_line();
  d.text("Rotate about x, y and z directions (deg):");
  d.real_field(edit.rotation[0], {.width = 10, .label = "Rotate about x"});
  d.real_field(edit.rotation[1], {.width = 10, .label = "Rotate about y"});
  d.real_field(edit.rotation[2], {.width = 10, .label = "Rotate about z"});
  d.new_line();
  d.text("Note that the electrodes are carried out in the above order: scaling, shifting, reflecting and rotating.")
      .new_line();
  d.text("You are strongly advised to carry out these operations separately.", colour::red, true).new_line();
  const std::string topic_before = editors.requested_help_topic;
  editors.requested_help_topic = "transform electrodes";
  int accepted = 0;
  d.button("OK", accept_on_ok(accepted), {.is_default = true});
  d.button("C&ancel");
  d.button("Help", [&editors] { return global_help(editors); });
  editors.gui.run_modal(std::move(d));
  editors.requested_help_topic = topic_before;
  if (accepted != 0) {
    t = edit;
    transform_primary_data(list, t, b.symmetry, b.ui);
  }
  reload_current(editors);
  return 1;
}

int quick_view(BuilderEditors& editors) {
  if (editors.quick_view) {
    editors.quick_view();
  } else {
    editors.builder.ui.warning("The quick view is not available here.");
  }
  reload_current(editors);
  return 1;
}

}  // namespace

int EDIT_ELECTRODES(BuilderEditors& editors) {
  // A second Electrodes item while the editor is open brings it forward:
  // two windows on one list would undo each other's edits.
  if (editors.electrode_editor_open != 0 && editors.gui.is_open(editors.electrode_window)) {
    editors.gui.focus(editors.electrode_window);
    return 1;
  }
  DataBuilder& b = editors.builder;
  ElectrodeList& list = b.electrodes;
  BuilderUi& ui = b.ui;
  open_electrode_editor(list, ui);
  reload_current(editors);

  const auto act = [&editors](auto operation) {
    return [&editors, operation] {
      operation(editors.builder.electrodes, editors.builder.ui);
      reload_current(editors);
      return 1;
    };
  };

  gui::Description d;
  d.caption("Edit electrodes");
  d.keep_open(editors.electrode_editor_open);
  d.on_close([&editors] {
    // The close box keeps the list as edited, as OK does.
    reload_current(editors);
    return 0;
  });
  d.status_text(list.status, 50);
  d.new_line();
  d.text_area(editors.electrode_text, {.width = 70, .rows = 21, .read_only = true, .label = "Electrode"});
  d.new_line();
  d.button("&Previous", act([](ElectrodeList& l, BuilderUi& u) { previous_electrode(l, u); }),
           {.enabled = &list.not_empty});
  d.button("&Next", act([](ElectrodeList& l, BuilderUi& u) { next_electrode(l, u); }), {.enabled = &list.not_empty});
  d.button("&Insert", [&editors] { return new_electrode(editors, true); });
  d.button("&Delete", act([](ElectrodeList& l, BuilderUi& u) { delete_electrode(l, u); }),
           {.enabled = &list.not_empty});
  d.new_line();
  d.button("&Add", [&editors] { return new_electrode(editors, false); });
  // Add same appends the work record: nothing to append on an empty list.
  d.button("Add &same", [&editors] {
    ElectrodeList& l = editors.builder.electrodes;
    if (l.count > 0) add_same_electrode(l, editors.builder.ui);
    reload_current(editors);
    return 1;
  },
           {.enabled = &list.not_empty});
  d.new_line();
  d.button("&Edit", [&editors] { return edit_current(editors); }, {.enabled = &list.not_empty});
  d.button("&GoTo", [&editors] { return goto_dialog(editors); }, {.enabled = &list.more_than_one});
  d.button("&Transform", [&editors] { return transform_callback(editors); });
  d.button("&Quickview", [&editors] { return quick_view(editors); });
  d.new_line();
  const std::array<std::array<const char*, 2>, 7> explanations{{{"Insert: ", "before present electrode."},
                                                                {"Add: ", "new electrode to end of list."},
                                                                {"Add same: ", "same electrode to end of list."},
                                                                {"Edit: ", "edit parameters."},
                                                                {"GoTo: ", "go to numbered electrode."},
                                                                {"Transform: ", "scale, shift, reflect, rotate."},
                                                                {"Quickview: ", "view without calculating charges."}}};
  for (const auto& [word, rest] : explanations) d.text(word, colour::red).text(rest).new_line();
  d.button("&OK", [&editors] {
    reload_current(editors);
    return 0;
  },
           {.is_default = true});
  d.button("&Cancel", [&editors] {
    DataBuilder& db = editors.builder;
    if (db.ui.ask_yes_no({"Discards all changes made to all electrodes", "Are you sure?"}, false)) {
      restore_electrode_backup(db.electrodes, db.ui);
    }
    reload_current(editors);
    return 0;
  });
  editors.electrode_window = editors.gui.open(std::move(d));
  return 1;
}

}  // namespace tyx::builder3d
