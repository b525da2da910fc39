// The 2D lens-properties dialogs: "Lens properties", its sub-dialogs and
// the list editor of the voltage sets (on the shared list buttons).
#include <algorithm>
#include <array>
#include <string>

#include "builder2d/editors/builder2d_editors.hpp"
#include "builder3d/editors/dialog_support.hpp"
#include "builder3d/editors/list_page.hpp"
#include "builder3d/number_text.hpp"

namespace tyx::builder2d {

using builder3d::c_format;
using builder3d::ListPage;
namespace colour = gui::colour;

namespace {

// Edits the lens section of the builder: a first dialog switches the calculation on, and a second
// one sets its range, accuracy, print level and method. Buttons on the second open small dialogs
// for the object position, the stepping of one voltage and the list of voltage sets. These write
// straight into the lens section, so EDIT_FOCAL_PROPERTIES copies the settings and backs up the
// list before it opens the second dialog, and puts them back if that is cancelled. The list editor
// also has its own backup and can be cancelled by itself.
constexpr const char* lens_topic = "lens properties, 2D";

// The field is bound to the stored z and the dialog is run without a Cancel button, so a change
// can be undone only by cancelling the lens properties dialog that opened it.
int get_users_z(Builder2dEditors& editors) {
  LensSection& lens = editors.builder.lens;
  gui::Description d;
  d.caption("Option for explicit Q,M,Cs,Cc");
  d.text("Value of z for objective");
  d.real_field(lens.object_z, {.width = 12, .label = "Value of z for objective"});
  d.new_line();
  builder3d::run_dialog(editors, std::move(d), lens_topic, {.cancel = false, .restore_topic = true});
  return 1;
}

// The four fields write directly into the lens settings, and the only button is OK. The copy of
// the settings held by EDIT_FOCAL_PROPERTIES is what takes the changes back.
int edit_single_voltage(Builder2dEditors& editors) {
  lens_settings& s = editors.builder.lens.settings;
  gui::Description d;
  d.caption("Vary 1 voltage");
  d.text("Enter voltage number");
  d.int_field(s.step_number, {.width = 3, .label = "Enter voltage number"});
  d.new_line();
  d.text("Enter initial voltage");
  d.real_field(s.step_start, {.width = 10, .label = "Enter initial voltage"});
  d.new_line();
  d.text("Enter final voltage");
  d.real_field(s.step_end, {.width = 10, .label = "Enter final voltage"});
  d.new_line();
  d.text("Enter voltage increment");
  d.real_field(s.step, {.width = 10, .label = "Enter voltage increment"});
  d.new_line();
  d.button("OK", {}, {.is_default = true});
  editors.gui.run_modal(std::move(d));
  return 1;
}

// Asks for the number of voltages and goes straight on to the list editor, which needs that number
// to decide how many fields to show. Cancelling the list editor leaves the new number in place;
// cancelling the lens properties dialog restores the old one.
int edit_voltage_list(Builder2dEditors& editors) {
  LensSection& lens = editors.builder.lens;
  int count = static_cast<int>(lens.lens_voltage_count);
  gui::Description d;
  d.caption("Vary up to 5 voltages");
  d.text("These voltages will be the first n of the voltages specified.").new_line();
  d.text("Enter the number of voltages to vary");
  d.int_field(count, {.width = 3, .min = 1, .max = 5, .label = "Enter the number of voltages to vary"});
  d.new_line();
  d.button("OK", {}, {.is_default = true});
  editors.gui.run_modal(std::move(d));
  // The reader takes at most 5 values of a set.
  lens.lens_voltage_count = static_cast<unsigned>(std::clamp(count, 1, 5));
  return edit_focusvolts(editors);
}

}  // namespace

// Edits the sets one at a time through lens.shown, the working copy to which the number fields are
// bound. The list page moves entries between that copy and the list, and calls show after a change
// to bring the texts up to date.
int edit_focusvolts(Builder2dEditors& editors) {
  DataBuilder2d& b = editors.builder;
  LensSection& lens = b.lens;
  database<focusvolts>& list = lens.sets;
  focusvolts& shown = lens.shown;
  // The backup must be made before the page can change the list, as Cancel goes back to it.
  list.backup();
  list.beginning();
  if (list.number() > 0) list.current(shown);
  std::string position_text;
  std::string count_text;
  int not_empty = 0;
  const auto show = [&] {
    // Positions count from 0 but are shown from 1, and an empty list reads "0 of 0".
    position_text = std::to_string(list.number() > 0 ? list.position() + 1 : 0);
    count_text = std::to_string(list.number());
    not_empty = list.number() > 0 ? 1 : 0;
    editors.gui.refresh();
  };
  show();
  ListPage<focusvolts> page(list, shown, b, show);
  page.clear_when_emptied = false;
  std::string status = c_format("Each line of the list contains the values of the first %u voltages.",
                                lens.lens_voltage_count);
  gui::Description d;
  d.caption("Lens properties - list of voltages");
  d.text("Create a list, of any length.").new_line();
  d.status_text(status, 70);
  d.new_line();
  d.text("Entry");
  d.status_text(position_text, 3);
  d.text("of");
  d.status_text(count_text, 3);
  d.new_line();
  d.text("Values of voltages for lens calculation");
  // The number of fields is fixed while the dialog is built. A stored count above 5, such as 8,
  // still gives five fields.
  const unsigned count = std::min(lens.lens_voltage_count, 5u);
  for (unsigned k = 0; k < count; ++k) {
    d.real_field(shown.values[k], {.width = 10, .enabled = &not_empty, .label = "Voltage " + std::to_string(k + 1)});
  }
  d.new_line();
  builder3d::add_list_buttons(d, page.buttons(), &not_empty);
  d.new_line();
  // The entry on show is written to the list through the dialog's check, so edits made since the
  // last list button are not lost on OK.
  const auto store = [&page] {
    page.store();
    return 0;
  };
  if (!builder3d::run_dialog(editors, std::move(d), "note 26/3D, test planes, beam section, focus optimisation",
                             {.check = store, .restore_topic = true})) {
    page.cancel();
  }
  return 1;
}

int EDIT_FOCAL_PROPERTIES(Builder2dEditors& editors) {
  DataBuilder2d& b = editors.builder;
  LensSection& lens = b.lens;
  const bool on_copy = lens.lens_properties_on;
  const bool object_copy = lens.object_position_on;
  const double object_z_copy = lens.object_z;
  // Both dialogs of this function pass a null topic to run_dialog, so the help topic is set here
  // for the two of them.
  editors.requested_help_topic = lens_topic;
  int on = lens.lens_properties_on ? 1 : 0;
  {
    gui::Description d;
    d.caption("Lens properties");
    d.check_box("C&alculate lens properties", on);
    d.new_line();
    const bool accepted = builder3d::run_dialog(editors, std::move(d), nullptr);
    if (!accepted) {
      lens.lens_properties_on = on_copy;
      return 1;
    }
    // The switch is stored before the second dialog opens. Cancel there puts back the settings,
    // the list, the voltage count and the object position, but leaves this switch as chosen here.
    lens.lens_properties_on = on != 0;
    if (!lens.lens_properties_on) return 1;
  }
  lens_settings& s = lens.settings;
  lens.sets.backup();
  const lens_settings settings_copy = s;
  const unsigned count_copy = lens.lens_voltage_count;
  double percent = s.inaccuracy * 100.0;
  std::array<int, 4> level{};
  // Print levels 0 to 2 select the button of the same index and any other value selects the last:
  // both -1 and 7 give index 3. The range test also keeps the index inside the array.
  level[static_cast<std::size_t>(s.print_level >= 0 && s.print_level <= 2 ? s.print_level : 3)] = 1;
  int object_on = lens.object_position_on ? 1 : 0;
  gui::Description d;
  d.caption("Lens properties");
  d.text("(1) You must adjust the zero of potential so that kinetic energy = e*potential.", colour::red).new_line();
  d.text("(2) It is assumed that object and image are in field-free regions.", colour::red).new_line();
  d.text("See Help below for further information.").new_line();
  d.text("Initial z");
  d.real_field(s.initial_z, {.width = 10, .label = "Initial z"});
  d.text("Final z");
  d.real_field(s.final_z, {.width = 10, .label = "Final z"});
  d.text("Number of points");
  d.int_field(s.points, {.width = 5, .label = "Number of points"});
  d.new_line();
  d.text("Inaccuracy, percent");
  d.real_field(percent, {.width = 10, .min = 1e-5, .max = 10, .label = "Inaccuracy, percent"});
  d.new_line();
  d.check_box("Higher accuracy for calculating fields very near to electrodes", s.higher_accuracy);
  d.new_line();
  d.text("(1) You must adjust the zero of potential so that kinetic energy = e*potential.", colour::red).new_line();
  d.text("(2) It is assumed that object and image are in field-free regions.", colour::red).new_line();
  d.begin_box("Print level");
  const gui::RadioOptions levels{.group = "print level"};
  d.radio("Minimum", level[0], 1, levels);
  d.radio("Some", level[1], 1, levels);
  d.radio("All", level[2], 1, levels);
  d.radio("All plus derivatives", level[3], 1, levels);
  d.end_box();
  d.new_line();
  d.begin_box("Method");
  const gui::RadioOptions method{.group = "method"};
  // The method buttons are bound directly to the settings, and the same ints enable the two
  // buttons below, so each of those is available only with its own method.
  d.radio("Vary up to 5 voltages", s.vary_voltages, 1, method);
  d.radio("Use present voltages", s.present_voltages, 1, method);
  d.radio("Step 1 voltage", s.step_voltage, 1, method);
  d.new_line();
  d.button("Edit list of voltages", [&editors] { return edit_voltage_list(editors); }, {.enabled = &s.vary_voltages});
  d.button("Edit parameters for step 1 voltage", [&editors] { return edit_single_voltage(editors); },
           {.enabled = &s.step_voltage});
  d.end_box();
  d.new_line();
  d.text("Do you want to output the values of Q,M and object and image-related Cs,Cc").new_line();
  d.text("for the present voltages and your selected object position?").new_line();
  d.check_box("Yes", object_on, {.action = [&] {
                lens.object_position_on = object_on != 0;
                return 1;
              }});
  d.button("z of objective)", [&editors] { return get_users_z(editors); }, {.enabled = &object_on});
  d.new_line();
  const bool accepted = builder3d::run_dialog(editors, std::move(d), nullptr);
  if (accepted) {
    for (int k = 0; k < 4; ++k) {
      if (level[static_cast<std::size_t>(k)] != 0) s.print_level = k;
    }
    s.inaccuracy = percent / 100.0;
    lens.object_position_on = object_on != 0;
  } else {
    lens.sets.cancel();
    s = settings_copy;
    lens.lens_voltage_count = count_copy;
    lens.object_position_on = object_copy;
    lens.object_z = object_z_copy;
  }
  // Applied after Cancel as well as OK, so a stored inaccuracy of zero or less does not survive
  // this dialog. The floor agrees with the lower limit of the field: 1e-5 percent is the fraction
  // 1e-7.
  if (s.inaccuracy <= 1e-7) s.inaccuracy = 1e-7;
  return 1;
}

}  // namespace tyx::builder2d
