// The 2D electrode editor "Edit electrodes": a modeless window over the
// electrode list and the working electrode, with the dialogs of a straight
// line or arc, of an electrode defined by users equations and of the
// advanced options, the GoTo and transform dialogs and the quick view.
//
// Every list button stores the working electrode first; the store refuses
// a record the writer cannot write (the box says why) and the button then
// does nothing. A quick view or a transform, which walk the list, leave the
// electrode that was shown loaded again.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "builder2d/editors/builder2d_editors.hpp"
#include "builder3d/editors/dialog_support.hpp"
#include "builder3d/editors/list_page.hpp"
#include "builder3d/number_text.hpp"

namespace tyx::builder2d {

using builder3d::accept_on_ok;
using builder3d::c_format;
using builder3d::global_help;
using builder3d::ListPage;
namespace colour = gui::colour;

namespace {

// Either mark is enough, because the two are not set at the same moment: users_parameters sets the
// letter before its controls are built, and the store sets the letter from users_equations.
bool is_users(const Electrode& e) { return e.users_equations != 0 || e.type_letter == 'u'; }

// The working electrode takes the int fields of the window.
void take_fields(Builder2dEditors& editors) {
  // The window edits plain integers while the record holds unsigned numbers. Clamping at 0 comes
  // before the cast, since -1 cast directly would become a huge address or count.
  Electrode& e = editors.builder.electrode;
  e.voltage_numbers = {static_cast<unsigned>(std::max(0, editors.voltage_first)),
                       static_cast<unsigned>(std::max(0, editors.voltage_second))};
  e.subdivisions = static_cast<unsigned>(std::max(0, editors.subdivisions));
}

// This is the reverse of take_fields. It overwrites the window integers, so an entry that has not
// been taken into the record is lost here.
void show_fields(Builder2dEditors& editors) {
  const Electrode& e = editors.builder.electrode;
  editors.voltage_first = static_cast<int>(e.voltage_numbers[0]);
  editors.voltage_second = static_cast<int>(e.voltage_numbers[1]);
  editors.subdivisions = static_cast<int>(e.subdivisions);
}

// The counts, the status line and the enabling of the controls.
void update_electrode_status(Builder2dEditors& editors) {
  auto& list = editors.builder.electrodes;
  Electrode& e = editors.builder.electrode;
  // The voltage flags are brought up to date first, because controls on the window are enabled
  // through them and refresh() at the end redraws from the current values.
  check_voltages_different(e);
  editors.electrode_count = list.number();
  // Positions in the list start at 0 and the number shown starts at 1: position 0 of five
  // electrodes reads "Electrode 1 of 5". An empty list reads "Electrode 0 of 0".
  editors.current_number = editors.electrode_count > 0 ? list.position() + 1 : 0;
  editors.electrode_status = c_format("Electrode %u of %u", static_cast<unsigned>(editors.current_number),
                                      static_cast<unsigned>(editors.electrode_count));
  editors.list_buttons_enabled = editors.electrode_count > 0 ? 1 : 0;
  editors.goto_enabled = editors.electrode_count > 1 ? 1 : 0;
  // Touching needs an electrode before the shown one, so it is off for the first. While it is on,
  // the first end is locked, because its coordinates are taken from the second end of the previous
  // electrode.
  editors.touching_enabled = editors.electrode_count >= 2 && editors.current_number >= 2 ? 1 : 0;
  editors.first_end_enabled = e.touches_previous != 0 && editors.current_number >= 2 ? 0 : 1;
  editors.centre_enabled = e.is_arc;
  // This must follow the assignments above, as it overrides them. An electrode given by equations
  // has no typed ends or centre, so all three groups of controls are switched off.
  if (is_users(e)) editors.touching_enabled = editors.first_end_enabled = editors.centre_enabled = 0;
  show_fields(editors);
  editors.gui.refresh();
}

// The list buttons on the electrode list. Storing completes the working
// electrode (its kind, the application points at its ends) and refuses
// one that cannot be written.
ListPage<Electrode> electrode_page(Builder2dEditors& editors) {
  // The page holds no state that has to survive a click, so each handler makes a new one on the
  // same list and working electrode.
  DataBuilder2d& b = editors.builder;
  ListPage<Electrode> page(b.electrodes, b.electrode, b, [&editors] { update_electrode_status(editors); });
  page.accept = [&editors](Electrode& e) {
    // take_fields writes to the working electrode of the builder, which need not be the object
    // handed in as e. The voltage numbers and the subdivisions are therefore copied across before
    // e is checked.
    take_fields(editors);
    e.voltage_numbers = editors.builder.electrode.voltage_numbers;
    e.subdivisions = editors.builder.electrode.subdivisions;
    // users_equations takes precedence over is_arc: a record with both set gets 'u'. Otherwise the
    // letter is 'c' for an arc and 's' for a straight line.
    if (e.users_equations != 0) {
      e.type_letter = 'u';
    } else {
      e.type_letter = e.is_arc != 0 ? 'c' : 's';
    }
    // The application points are refreshed before the check, so that a record using its ends is
    // tested with the ends as they now stand. The number passed to the check is the one the user
    // sees, position plus 1.
    end_zs(e, editors.ui);
    const std::string fault = electrode_write_fault(e, editors.builder.electrodes.position() + 1);
    if (!fault.empty()) {
      editors.ui.warning(fault + "\nPlease correct this electrode.");
      return false;
    }
    return true;
  };
  return page;
}

// A new electrode keeps the kind and the users-equation fields of the one
// shown before.
bool new_electrode(Electrode& fresh) {
  // clear_entry comes first and the letter is set after it, so that the record is marked as one
  // with equations whenever users_equations is still set.
  fresh.clear_entry();
  if (fresh.users_equations != 0) fresh.type_letter = 'u';
  return true;
}

// The label is extended with the coordinate name, so "First end" gives "First end r" and "First
// end z" in a cylindrical system. The fields are bound to the array itself, which must therefore
// outlive the window.
void pair_fields(gui::Description& d, const std::string& label, std::array<double, 2>& p, bool cylindrical,
                 int* enabled) {
  d.text(label);
  d.text(cylindrical ? "r" : "x");
  d.real_field(p[0], {.width = 12, .enabled = enabled, .label = label + (cylindrical ? " r" : " x")});
  d.text("z");
  d.real_field(p[1], {.width = 12, .enabled = enabled, .label = label + " z"});
}

int touching(Builder2dEditors& editors) {
  DataBuilder2d& b = editors.builder;
  Electrode& e = b.electrode;
  // The first end is unlocked by default and locked again only if the copy below takes place.
  // Clearing the box, or being on the first electrode, thus leaves it free for typing.
  editors.first_end_enabled = 1;
  if (e.touches_previous != 0 && editors.current_number >= 2) {
    // Stepping through the list reloads the working electrode, so its unsaved edits are stored
    // first. Without these two lines the current(e) below would bring back the old record and
    // discard what was typed.
    take_fields(editors);
    b.electrodes.update_database(e);
    Electrode previous;
    // The list has one current position, so reading the neighbour means stepping back, reading and
    // stepping forward again. The test above guarantees that a previous electrode exists;
    // otherwise next() would not return to the shown one.
    b.electrodes.previous();
    b.electrodes.current(previous);
    b.electrodes.next();
    b.electrodes.current(e);
    e.touches_previous = 1;
    // If the previous electrode runs from (0, 0) to (1, 2), this one now starts at (1, 2). The new
    // end is in the working electrode alone until the next store, and it is a copy: a later edit
    // of the previous electrode does not move it.
    e.first_end = previous.second_end;
    editors.first_end_enabled = 0;
  }
  editors.gui.refresh();
  return 1;
}

int circular(Builder2dEditors& editors) {
  Electrode& e = editors.builder.electrode;
  // The letter and the enabling of the centre fields both follow the box, so a view of the record
  // agrees with the window before the next store.
  e.type_letter = e.is_arc != 0 ? 'c' : 's';
  editors.centre_enabled = e.is_arc;
  return 1;
}

void regular_fields(gui::Description& d, Builder2dEditors& editors) {
  Electrode& e = editors.builder.electrode;
  const bool cyl = editors.builder.header.cylindrical;
  pair_fields(d, "First end", e.first_end, cyl, &editors.first_end_enabled);
  d.new_line();
  pair_fields(d, "Second end", e.second_end, cyl, nullptr);
  d.new_line();
  d.check_box("circular", e.is_arc, {.action = [&editors] { return circular(editors); }});
  pair_fields(d, "Centre", e.centre, cyl, &editors.centre_enabled);
  d.new_line();
}

void voltages_and_zs(gui::Description& d, Builder2dEditors& editors) {
  Electrode& e = editors.builder.electrode;
  // The controls below are enabled through flags of the record, so these have to be right before
  // the window is first drawn.
  check_voltages_different(e);
  const bool cyl = editors.builder.header.cylindrical;
  // The order matters: the typed addresses go into the record, the record is compared, and only
  // then is the window redrawn. Changing the second address from 3 to 4 while the first is 3 sets
  // voltages_differ and opens the direction buttons.
  const auto numbers_changed = [&editors] {
    take_fields(editors);
    check_voltages_different(editors.builder.electrode);
    editors.gui.refresh();
    return 1;
  };
  d.text("Addresses of 2 voltages that will be applied (usually the same, for equipotential electrode)").new_line();
  d.int_field(editors.voltage_first, {.width = 6, .label = "1st voltage address", .on_change = numbers_changed});
  d.int_field(editors.voltage_second, {.width = 6, .label = "2nd voltage address", .on_change = numbers_changed});
  d.new_line();
  d.text("If different, then").new_line();
  d.text("(1) direction of linear voltage gradient");
  const auto direction_callback = [&editors] {
    Electrode& r = editors.builder.electrode;
    check_voltages_different(r);
    if (r.along_r_shown != 0) {
      r.along_r = 1;
      r.along_z = 0;
    } else if (r.along_z_shown != 0) {
      r.along_z = 1;
      r.along_r = 0;
    }
    return 1;
  };
  const gui::RadioOptions direction{.group = "direction", .action = direction_callback,
                                    .enabled = &e.voltages_differ};
  d.radio(cyl ? "along r" : "along x", e.along_r_shown, 1, direction);
  d.radio("along z", e.along_z_shown, 1, direction);
  d.new_line();
  d.text(cyl ? "(2) 2 different positions of r or z of 1st and 2nd applied voltages:"
             : "(2) 2 different positions of x or z of 1st and 2nd applied voltages:")
      .new_line();
  // An electrode given by equations has no stored ends to take positions from, so it is offered
  // the specific values alone. The choice is made when the window is built and does not change
  // while it is open.
  if (!is_users(e)) {
    // Ticking the box copies the coordinates of the ends at once. They are copied again at the
    // next store, which picks up ends that were edited in between.
    d.check_box("applied at ends", e.at_ends, {.action = [&editors] {
                  end_zs(editors.builder.electrode, editors.ui);
                  return 1;
                },
                                               .enabled = &e.voltages_differ});
    d.text("or applied at specific values");
  }
  d.real_field(e.application_points[0], {.width = 12, .enabled = &e.at_values, .label = "1st application point"});
  d.real_field(e.application_points[1], {.width = 12, .enabled = &e.at_values, .label = "2nd application point"});
  if (!is_users(e)) d.text("-might need to be reset if ends are reset");
  d.new_line();
}

void subdivision_row(gui::Description& d, Builder2dEditors& editors, const char* button) {
  d.text("Number of subdivisions");
  // The count is bound to the window integer and not to the record; it reaches the electrode
  // through take_fields.
  d.int_field(editors.subdivisions, {.width = 4, .min = 0, .label = "Number of subdivisions"});
  d.button(button, [&editors] { return advanced_electrode_options(editors); });
  d.new_line();
}

int goto_dialog(Builder2dEditors& editors) {
  auto& list = editors.builder.electrodes;
  ListPage<Electrode> page = electrode_page(editors);
  // Loading another electrode replaces the working one, so it is stored first. If the store
  // refuses it, the jump is dropped and the user stays on the record to correct it.
  if (!page.store()) return 1;
  editors.goto_number = list.number();
  gui::Description d;
  d.caption("Go to a specified electrode");
  d.text("Jump straight to a specified electrode").new_line();
  d.text("Enter the number of the electrode:");
  // The upper limit is kept at 1 or more, so that the range is not empty even when the list is.
  d.int_field(editors.goto_number, {.width = 6, .min = 1, .max = std::max(1, list.number()),
                                    .label = "Enter the number of the electrode:"});
  d.new_line();
  int accepted = 0;
  d.button("OK", accept_on_ok(accepted), {.is_default = true});
  d.button("Cancel");
  editors.gui.run_modal(std::move(d));
  // The number typed starts at 1 and the list position at 0: entering 3 goes to position 2. After
  // Cancel the position is unchanged, and the load below just brings the stored electrode back.
  if (accepted != 0) list.go_to(editors.goto_number - 1);
  return page.load();
}

// The list buttons in two rows and their legend.
void list_buttons(gui::Description& d, Builder2dEditors& editors) {
  // This wraps an operation into a handler that builds its page at the click. The operation is
  // held by value, because the handler outlives this function; editors is held by reference and
  // must outlive the window.
  const auto with_page = [&editors](auto operation) {
    return [&editors, operation] {
      ListPage<Electrode> page = electrode_page(editors);
      return operation(page);
    };
  };
  d.button("Previous", with_page([](ListPage<Electrode>& p) { return p.previous(); }),
           {.enabled = &editors.list_buttons_enabled});
  d.button("Next", with_page([](ListPage<Electrode>& p) { return p.next(); }),
           {.enabled = &editors.list_buttons_enabled});
  // Insert and Add have no enabling flag, because they are the way to put the first electrode into
  // an empty list. The first argument selects the place: true is before the shown electrode, false
  // is the end of the list.
  d.button("Insert", with_page([](ListPage<Electrode>& p) { return p.add(true, new_electrode); }));
  d.button("Delete", with_page([&editors](ListPage<Electrode>& p) {
             p.remove();
             // The electrode now shown may have lost the neighbour it touched, so the mark is
             // cleared. The status is updated afterwards because the locking of the first end
             // depends on that mark.
             editors.builder.electrode.touches_previous = 0;
             update_electrode_status(editors);
             return 1;
           }),
           {.enabled = &editors.list_buttons_enabled});
  d.new_line();
  d.button("Add", with_page([](ListPage<Electrode>& p) { return p.add(false, new_electrode); }));
  // Add same appends the working electrode: nothing to copy on an empty list.
  d.button("Add same", with_page([](ListPage<Electrode>& p) { return p.add(false, [](Electrode&) { return true; }); }),
           {.enabled = &editors.list_buttons_enabled});
  d.button("GoTo", [&editors] { return goto_dialog(editors); }, {.enabled = &editors.goto_enabled});
  d.button("Transform", [&editors] { return transform_callback(editors); });
  d.button("Quick view", [&editors] { return view_electrodes(editors); });
  d.new_line();
  const std::array<std::array<const char*, 2>, 6> legend{{{"Insert:", " before present electrode."},
                                                          {"Add:", " new electrode to end of list."},
                                                          {"Add same:", " same electrode to end of list."},
                                                          {"GoTo:", " go to numbered electrode."},
                                                          {"Transform:", " scale, shift."},
                                                          {"Quickview:", " view without calculating charges."}}};
  for (const auto& [word, rest] : legend) d.text(word, colour::red).text(rest).new_line();
}

// names[0] is the variable, so parameter p has its name in names[p] and its value in
// parameter_values[p - 1]. A name that is empty, starts with '0' or is all spaces counts as
// unused: "0" in names[2] becomes a single blank and parameter_values[1] becomes 0.
void snap_users_fields(Electrode& e) {
  for (int p = 1; p <= 4; ++p) {
    std::string& name = e.names[static_cast<std::size_t>(p)];
    if (name.empty() || name[0] == '0' || name.find_first_not_of(' ') == std::string::npos) {
      name = " ";
      e.parameter_values[static_cast<std::size_t>(p - 1)] = 0.0;
    }
  }
  // The dialog lets an equation that was already too long be shown in full, so the length is
  // enforced here, once the dialog has been accepted.
  for (std::string& equation : e.equations) {
    if (equation.size() > max_equation_length) equation.resize(max_equation_length);
  }
  snap_to_pi(e);
}

}  // namespace

// Addresses 3 and 3 clear voltages_differ, so the controls for direction and positions are
// disabled, and the choice of applying at the ends is dropped with it.
void check_voltages_different(Electrode& e) {
  if (e.voltage_numbers[0] == e.voltage_numbers[1]) {
    e.voltages_differ = e.at_ends = e.at_values = 0;
  } else {
    e.voltages_differ = e.at_values = 1;
  }
  // The pair of shown flags drives the radio buttons and follows the stored direction. along_r is
  // tested first, so it wins if both are set; with neither set the buttons keep their state.
  if (e.along_r != 0) {
    e.along_r_shown = 1;
    e.along_z_shown = 0;
  } else if (e.along_z != 0) {
    e.along_z_shown = 1;
    e.along_r_shown = 0;
  }
}

void end_zs(Electrode& e, BuilderUi& ui) {
  if (e.at_ends != 0) {
    e.at_values = 0;
    // Index 0 is r (or x) and index 1 is z; z is used whenever along_r is off. For ends (1, 5) and
    // (2, 9) with the gradient along z, the application points become 5 and 9.
    const std::size_t axis = e.along_r != 0 ? 0 : 1;
    e.application_points = {e.first_end[axis], e.second_end[axis]};
  } else {
    e.at_values = 1;
  }
  // The branch above leaves at_values at 0 only when at_ends was on, so this catches an electrode
  // with equations that asks for its ends. It is switched back to specific values and the user is
  // told.
  if (is_users(e) && e.at_values == 0) {
    e.at_values = 1;
    e.at_ends = 0;
    ui.warning("This electrode is defined by users equations\nand so the option to apply voltages at its ends cannot "
               "be used.");
  }
}

// The result is 0 when p is accepted and 1 when it is refused. The lower range is tested on the
// absolute value, the upper one with its sign: -2 and 102 pass, while 0.05, 50 and -102 do not.
// The limits 99.9 and 104.1 leave a small margin around 100 to 104.
int check_subdivs(double p, BuilderUi& ui) {
  const double a = std::fabs(p);
  if ((a >= 0.1 && a <= 4.0) || (p >= 99.9 && p <= 104.1)) return 0;
  ui.warning("Warning, p, the type of subdivision is not in the allowed ranges.\nSee Help.");
  return 1;
}

int advanced_electrode_options(Builder2dEditors& editors) {
  Electrode& e = editors.builder.electrode;
  // The fields write directly into the working electrode, so this copy is what Cancel goes back
  // to. It covers the settings of all three pages.
  const Electrode copy = e;
  gui::Description d;
  d.caption("Segment final number");
  d.begin_sheet();
  d.page("Concentrate segments at one end or both ends");
  d.text("Enter p");
  d.real_field(e.subdivision_type, {.width = 6, .label = "Enter p"});
  d.new_line();
  // The printed tables can be checked by hand: with i counting from 0 to 10, p = +2 gives (i/10)^2
  // and p = -2 gives 1 - (1 - i/10)^2. For i = 3 these are 0.09 and 0.51.
  for (const char* line :
       {"p controls the type of subdivision.", "It is usually 1, to give segments that are uniformly spaced.",
        "When p is in the range 2 to 4 the segments are more closely spaced", "at the first end of the electrode.",
        "When p is in the range -4 to -2 they are more closely spaced at the second end.",
        "For example the coordinates for the ends of 10 segments of", "an electrode of length 1 are, for p = +2:",
        "0.00  0.01  0.04  0.09  0.16  0.25  0.36  0.49  0.64  0.81  1.00", "and for p = -2:",
        "0.00  0.19  0.36  0.51  0.64  0.75  0.84  0.91  0.96  0.99  1.00",
        "Values of p from -1 to +1 can also be useful but behave differently.",
        "For example p = 0.5 is used for cathodes to obtain segments",
        "of the same area (in axial symmetry).  Similarly for p = -0.5.",
        "To concentrate segments at both ends of a straight electrode", "add 100 to give p in range 101 to 104.",
        "To see individual subdivisions click on:", "create gaps to see individual elements, in view menu."}) {
    d.text(line).new_line();
  }
  d.text("For further information type 'uneven' in the Help index.", colour::black, true).new_line();
  d.page("Stretch the electrode");
  d.check_box("Stretch this electrode", e.stretched, {.action = [] { return 1; }});
  d.new_line();
  d.text("Stretching factor");
  d.real_field(e.stretch_factor, {.width = 12, .enabled = &e.stretched, .label = "Stretching factor"});
  d.new_line();
  d.text("Vector in direction of stretching:").new_line();
  pair_fields(d, "First end of vector", e.stretch_start, true, &e.stretched);
  d.new_line();
  pair_fields(d, "Second end of vector", e.stretch_end, true, &e.stretched);
  d.new_line();
  pair_fields(d, "Middle point about which stretching occurs:", e.stretch_middle, true, &e.stretched);
  d.new_line();
  d.page("Inscribing correction");
  // The correction shares its flag with the centre fields, so it can be ticked only while the
  // electrode is marked as an arc.
  d.check_box("Enable inscribing correction", e.inscribing, {.enabled = &editors.centre_enabled});
  d.new_line();
  for (const char* line : {"For circular arcs only.", "The correction improves the accuracy of potentials and fields",
                           "by slightly expanding the radius of the circle",
                           "so that the mean distance of the straight segments from the",
                           "centre of curvature is equal to the specified radius."}) {
    d.text(line).new_line();
  }
  d.end_sheet();
  d.new_line();
  int accepted = 0;
  // The check reads the working electrode at the moment of the click, so it tests the p just typed
  // and not the one present when the window was built.
  d.button("OK", accept_on_ok(accepted, [&editors] { return check_subdivs(editors.builder.electrode.subdivision_type, editors.ui); }),
           {.is_default = true});
  d.button("Cancel");
  editors.gui.run_modal(std::move(d));
  // accepted stays 0 unless OK went through with a valid p, so other ways of leaving the window
  // also restore the electrode.
  if (accepted == 0) e = copy;
  return 1;
}

int regular_parameters(Builder2dEditors& editors) {
  Electrode& e = editors.builder.electrode;
  const Electrode copy = e;
  // The number of subdivisions is edited in the window integer, outside the electrode, so it needs
  // a copy of its own; assigning the saved electrode back would not undo it.
  const int subdivisions_copy = editors.subdivisions;
  gui::Description d;
  d.caption("Edit regular electrode");
  d.status_text(editors.electrode_status, 30);
  d.new_line();
  d.check_box("Touching previous electrode", e.touches_previous,
              {.action = [&editors] { return touching(editors); }, .enabled = &editors.touching_enabled});
  d.new_line();
  regular_fields(d, editors);
  voltages_and_zs(d, editors);
  subdivision_row(d, editors, "Advanced options");
  if (!builder3d::run_dialog(editors, std::move(d), "note 09/2D, types of electrodes",
                             {.restore_topic = true})) {
    e = copy;
    editors.subdivisions = subdivisions_copy;
  }
  take_fields(editors);
  // The letter is set again at the end, because restoring the copy may have brought back a
  // different is_arc from the one last clicked.
  e.type_letter = e.is_arc != 0 ? 'c' : 's';
  return 1;
}

int users_parameters(Builder2dEditors& editors) {
  Electrode& e = editors.builder.electrode;
  const Electrode copy = e;
  const int subdivisions_copy = editors.subdivisions;
  // This comes after the copy, so Cancel brings the old letter back, and before the controls are
  // built, so that voltages_and_zs sees an electrode with equations and leaves out the option of
  // the ends.
  e.type_letter = 'u';
  gui::Description d;
  d.caption("Surface defined by users equations");
  d.begin_sheet();
  d.page("Define users equations");
  d.status_text(editors.electrode_status, 30);
  d.new_line();
  d.text("Name of the variable to be used in the equations", colour::black, true);
  d.text_field(e.names[0], {.width = 6, .max_length = static_cast<int>(max_name_length),
                            .label = "Name of the variable to be used in the equations"});
  d.new_line();
  d.text("To subdivide the electrode, this variable will be stepped").new_line();
  d.text("between these limits:");
  d.text("minimum");
  d.real_field(e.variable_limits[0], {.width = 12, .label = "minimum"});
  d.text("maximum");
  d.real_field(e.variable_limits[1], {.width = 12, .label = "maximum"});
  d.new_line();
  subdivision_row(d, editors, "Advanced options for subdivisions");
  d.text("Names of parameters and their fixed values  -leave blank if not used").new_line();
  // The loop starts at 1 because names[0] is the variable above. The values have no entry for the
  // variable, hence the p - 1.
  for (int p = 1; p <= 4; ++p) {
    const std::string label = (p == 1 ? "Parameter " : "parameter ") + std::to_string(p);
    d.text(label);
    d.text_field(e.names[static_cast<std::size_t>(p)],
                 {.width = 6, .max_length = static_cast<int>(max_name_length), .label = label});
    d.text("and its fixed value");
    d.real_field(e.parameter_values[static_cast<std::size_t>(p - 1)], {.width = 12, .label = label + " value"});
    d.new_line();
  }
  d.text("Define the equations using the variable and parameters:", colour::black, true).new_line();
  // The limit is raised to the longer of the two present equations, so that opening the window
  // does not cut one that is too long. Accepting the dialog shortens it in snap_users_fields.
  const int equation_length = std::max<int>(static_cast<int>(max_equation_length),
                                            static_cast<int>(std::max(e.equations[0].size(), e.equations[1].size())));
  d.text("Equation for r");
  d.text_field(e.equations[0], {.width = 51, .max_length = equation_length, .label = "Equation for r"});
  d.new_line();
  d.text("Equation for z");
  d.text_field(e.equations[1], {.width = 51, .max_length = equation_length, .label = "Equation for z"});
  d.new_line();
  voltages_and_zs(d, editors);
  d.page("Information, advice and warnings");
  for (const char* line :
       {"You can build an electrode using your own equations for r and z.",
        "These 2 equations should define r and z in terms of up to 5 named parameters.",
        "The first of these is a variable while the other 4 have fixed values.",
        "(Strictly the fixed parameters are not necessary, but can be useful for equations that have repeated "
        "constants.)",
        "For example, if you want to create the parabola z = 4*r^2",
        "then you could use the variable u and the fixed parameter v, and put v = 4, r = u, z = v*u^2.",
        "Alternatively you could rewrite the equation as r = 0.5*sqrt(z) and then put r = 0.5*sqrt(u), z = u.",
        "In either case the variable u would be subdivided between limits that you specify.", "Notes:",
        "The variable and 4 parameters can have up to 6 characters and those that are not defined are not used.",
        "The 2 equations can use up to 50 characters, including spaces.",
        " The recognised operators are: + , - , * , / , ^ .",
        "The recognised functions are:  abs, exp, log10, log, sqrt, sinh, cosh, tanh, sin, cos, tan, asin, acos, "
        "atan.",
        "The option to concentrate subdivisions at one or both ends, etc, can be used.", "Warnings:",
        "Messages are given for obvious errors but no guarantee is given that all errors will be spotted.",
        "Define for positive r only.",
        "TYX Ltd would be grateful for any failures of this option to be reported to us,",
        "so that we can correct errors or try to improve the option."}) {
    d.text(line).new_line();
  }
  d.end_sheet();
  d.new_line();
  if (!builder3d::run_dialog(editors, std::move(d), "users equations", {.restore_topic = true})) {
    // On this path the function leaves before the fields are taken and tidied, so the electrode
    // keeps its names, values and equations exactly as they were.
    e = copy;
    editors.subdivisions = subdivisions_copy;
    return 1;
  }
  take_fields(editors);
  snap_users_fields(e);
  return 1;
}

int transform_callback(Builder2dEditors& editors) {
  DataBuilder2d& b = editors.builder;
  auto& list = b.electrodes;
  ListPage<Electrode> page = electrode_page(editors);
  // The loop below works on the records of the list, so the edits of the working electrode have to
  // be stored before it starts.
  if (!page.store()) return 1;
  const int shown_position = list.position();
  const int count = list.number();
  double scale = 1.0;
  double shift_r = 0.0;
  double shift_z = 0.0;
  // The first number is remembered from the last accepted transform, while the last number starts
  // at the end of the list. max keeps the start at 1 or more.
  int first = std::max(1, editors.transform_first);
  int last = count;
  // With fewer than two electrodes the limit is one above the count: 1 for an empty list and 2 for
  // a single electrode. The fields then have a valid range, and the test against count in the loop
  // keeps the extra number from reaching past the list.
  const int limit = count < 2 ? count + 1 : count;
  gui::Description d;
  d.caption("Transform selected electrodes");
  d.text("Option to scale and/or shift selected electrodes.", colour::blue).new_line();
  d.text("First and last electrode numbers:");
  d.int_field(first, {.width = 6, .min = 1, .max = limit, .label = "First electrode number"});
  d.int_field(last, {.width = 6, .min = 1, .max = limit, .label = "Last electrode number"});
  d.new_line();
  d.text("Scale factor:");
  d.real_field(scale, {.width = 8, .label = "Scale factor:"});
  d.new_line();
  d.text("Shift in r direction:");
  d.real_field(shift_r, {.width = 8, .label = "Shift in r direction:"});
  d.new_line();
  d.text("Shift in z direction:");
  d.real_field(shift_z, {.width = 8, .label = "Shift in z direction:"});
  d.new_line();
  d.text("Note that the electrodes are scaled before they are shifted.").new_line();
  d.text("To see the transformation click on 'Quickview'").new_line();
  d.text("and afterwards click on 'Edit electrodes' on the bottom bar.").new_line();
  if (builder3d::run_dialog(editors, std::move(d), "transform electrodes", {.restore_topic = true})) {
    editors.transform_first = first;
    Electrode e;
    // Scaling is about the origin and comes before the shift, as the note in the window says. With
    // a scale of 2 and a shift of 1, a coordinate of 3 becomes 7; the reverse order would give 8.
    const auto move = [scale](std::array<double, 2>& p, double sr, double sz) {
      p = {scale * p[0] + sr, scale * p[1] + sz};
    };
    // The numbers typed start at 1 and positions at 0, so first 2 and last 4 visit positions 1, 2
    // and 3. If first is greater than last, the loop does not run and no electrode changes.
    for (int i = std::max(1, first) - 1; i <= last - 1 && i < count; ++i) {
      list.go_to(i);
      list.current(e);
      if (is_users(e)) {
        b.ui.warning("Error, at least one electrode in the selected range of electrodes\nis defined by users "
                     "equations and so cannot be transformed.\n");
        // The run ends at the first electrode with equations. Electrodes before it in the range
        // have already been transformed and stored, and those after it are left as they were.
        break;
      }
      // The points of the stretching vector move with the ends and the centre, so that a stretched
      // electrode keeps its stretching in the same place relative to its shape.
      for (auto* p : {&e.first_end, &e.second_end, &e.centre, &e.stretch_start, &e.stretch_end, &e.stretch_middle}) {
        move(*p, shift_r, shift_z);
      }
      // An application point is a single coordinate, so it takes only the shift of its own
      // direction. With the gradient along z, a scale of 2 and a z shift of 1, points 5 and 9
      // become 11 and 19. With no direction set they stay unchanged.
      if (e.along_r != 0 || e.along_z != 0) {
        const double shift = e.along_r != 0 ? shift_r : shift_z;
        for (double& v : e.application_points) v = scale * v + shift;
      }
      list.update_database(e);
    }
  }
  // The loop has moved the current position, so it is put back before the load. The load also
  // replaces the working electrode, which would otherwise still hold the old coordinates and write
  // them back at the next store.
  list.go_to(shown_position);
  return page.load();
}

int view_electrodes(Builder2dEditors& editors) {
  DataBuilder2d& b = editors.builder;
  ListPage<Electrode> page = electrode_page(editors);
  // The view is made from the list, so the working electrode must be in it; a refused record stops
  // the view.
  if (!page.store()) return 1;
  const int shown_position = b.electrodes.position();
  // A result of 0 means the file could not be written. The viewer is tested separately, because
  // quick_view is a callback that may not have been set.
  if (save_view_file(b) == 0) {
    b.ui.warning("Warning, unable to create temporary file\nscratch.tmp\nwhen viewing the electrodes.");
  } else if (!editors.quick_view) {
    b.ui.warning("The quick view is not available here.");
  } else {
    // Set for the one run and cleared on every way out of it, so that the
    // run keeps the quick-view file as it is.
    struct QuickViewFlags {
      explicit QuickViewFlags(DataBuilder2d& builder) : b(builder) { set(true); }
      ~QuickViewFlags() { set(false); }
      // A copy would clear the flags a second time when destroyed, possibly while the run is still
      // going on, so copying is ruled out.
      QuickViewFlags(const QuickViewFlags&) = delete;
      QuickViewFlags& operator=(const QuickViewFlags&) = delete;
      void set(bool on) {
        b.no_save = on;
        b.quick_view_running = on;
      }
      DataBuilder2d& b;
    } flags(b);
    // The flags are cleared when this block ends, before the list position is restored and the
    // electrode reloaded below.
    editors.quick_view();
  }
  b.electrodes.go_to(shown_position);
  return page.load();
}

// The window is modeless: this function returns while it is still open. The handlers therefore
// capture editors and no local variable, and the fields are bound to members of the builder, whose
// working electrode has to remain the same object throughout.
int EDIT_ELECTRODES(Builder2dEditors& editors) {
  // A second Electrodes item while the editor is open brings it forward:
  // two windows on one list would undo each other's edits.
  if (editors.electrode_editor_open != 0 && editors.gui.is_open(editors.electrode_window)) {
    editors.gui.focus(editors.electrode_window);
    return 1;
  }
  DataBuilder2d& b = editors.builder;
  auto& list = b.electrodes;
  // The backup is made before the first edit, so that it holds the list as it was when the editor
  // opened.
  list.backup();
  list.beginning();
  // On an empty list there is no record to read, and the working electrode keeps its present
  // contents as the start for Add or Insert.
  if (list.number() > 0) list.current(b.electrode);
  update_electrode_status(editors);

  gui::Description d;
  d.caption("Edit electrodes");
  d.keep_open(editors.electrode_editor_open);
  d.on_close([&editors] {
    // The close box keeps the list as edited, as OK does.
    electrode_page(editors).store();
    return 0;
  });
  d.status_text(editors.electrode_status, 30);
  d.new_line();
  Electrode& e = b.electrode;
  // The layout is chosen once, while the window is being built. Changing the bypass takes effect
  // at the next opening, which is why the text asks the user to leave the page and come back.
  if (editors.no_users_equations == 0) {
    d.text("The most frequently used types of electrode are straight lines or arcs of circles,", colour::black, true)
        .new_line();
    d.text("but you can also define other shapes by using your own equations.", colour::black, true).new_line();
    d.text("CHECK HERE", colour::black, true);
    d.check_box("if you do not want to use your own equations for any electrodes", editors.no_users_equations_box,
                {.action = [&editors] {
                  Electrode& w = editors.builder.electrode;
                  // Ticking the box also turns the working electrode into a regular one at once,
                  // so that the compact layout does not open on an electrode with equations. Other
                  // electrodes in the list are not touched.
                  if (editors.no_users_equations_box != 0) {
                    w.regular = 1;
                    w.users_equations = 0;
                    w.type_letter = w.is_arc != 0 ? 'c' : 's';
                    editors.no_users_equations = 1;
                  } else {
                    editors.no_users_equations = 0;
                  }
                  return 1;
                }});
    d.new_line();
    d.text("-then exit and re-enter page, to get a new format.").new_line();
    d.text("DO NOT CHECK", colour::black, true).text(" if your own equations are used for ");
    d.text("ANY", colour::black, true).text(" electrodes.").new_line();
    d.text("To change this bypass, exit and re-run program.").new_line();
    const auto electrode_type_callback = [&editors] {
      Electrode& w = editors.builder.electrode;
      // Choosing equations clears touches_previous, because such an electrode has no typed first
      // end to join to its neighbour. The status update then disables the touching, first end and
      // centre controls, or enables them again for a regular electrode.
      if (w.regular != 0) {
        w.users_equations = 0;
        w.type_letter = w.is_arc != 0 ? 'c' : 's';
      } else {
        w.regular = 0;
        w.type_letter = 'u';
        w.touches_previous = 0;
      }
      update_electrode_status(editors);
      return 1;
    };
    const gui::RadioOptions kind{.group = "kind of electrode", .action = electrode_type_callback};
    d.radio("An electrode that is a straight line or an arc of a circle", e.regular, 1, kind).new_line();
    d.radio("An electrode defined by your own equations", e.users_equations, 1, kind).new_line();
    d.button("Input or edit electrode data", [&editors] {
      // The kind is read at the click, so the button follows the radio buttons without the window
      // being rebuilt.
      return editors.builder.electrode.users_equations != 0 ? users_parameters(editors) : regular_parameters(editors);
    });
    d.new_line();
  } else {
    d.check_box("Touching previous electrode (recheck if previous electrode edited)", e.touches_previous,
                {.action = [&editors] { return touching(editors); }, .enabled = &editors.touching_enabled});
    d.new_line();
    // In this layout the fields edit the working electrode directly, with no copy behind them.
    // Undoing rests on the backup of the whole list and not on a single dialog.
    regular_fields(d, editors);
    voltages_and_zs(d, editors);
    subdivision_row(d, editors, "Advanced options");
  }
  d.text("Comment line");
  // The limit grows to the length of the comment present at opening, so that a long one is not cut
  // just by being shown.
  d.text_field(e.comment, {.width = 40, .max_length = static_cast<int>(std::max(max_comment_length, e.comment.size())),
                           .label = "Comment line"});
  d.new_line();
  list_buttons(d, editors);
  editors.requested_help_topic = "electrodes, 2D, types";
  d.button("OK", [&editors] {
    ListPage<Electrode> page = electrode_page(editors);
    if (!page.store()) return 1;  // the editor stays open on the refused record
    // The stored record is read back, so the working electrode and the status agree with the list
    // after the window has closed.
    page.load();
    return 0;
  },
           {.is_default = true});
  d.button("Cancel", [&editors] {
    DataBuilder2d& db = editors.builder;
    if (db.ui.ask_yes_no({"Discards all changes made to all electrodes", "Are you sure?"}, false)) {
      electrode_page(editors).cancel();
    }
    update_electrode_status(editors);
    return 0;
  });
  d.button("Help", [&editors] { return global_help(editors); });
  // The handle is kept for the test at the top, which uses it to bring this window forward when
  // the item is chosen again.
  editors.electrode_window = editors.gui.open(std::move(d));
  return 1;
}

}  // namespace tyx::builder2d
