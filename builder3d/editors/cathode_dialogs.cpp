// The "Cathodes" window of the six cathode sources, with its current
// dialog (temperature, work function and Richardson constant, or a current
// density with kT) and the advanced options of the field-emission and
// extended Schottky cathodes.
#include <algorithm>
#include <string>

#include "builder3d/editors/builder_editors.hpp"
#include "builder3d/editors/dialog_support.hpp"
#include "builder3d/editors/shared_dialogs.hpp"

namespace tyx::builder3d {

namespace {

// Lets the user set up a cathode as the source of rays, with the fields on offer chosen by the
// source kind. While the window is open, edit_cathode holds each group of exclusive flags as one
// local number, and its store step expands these numbers into the flags of the cathode record. The
// current and advanced dialogs open from buttons of that window and write to the builder's records
// directly. Their working versions take an EditorContext and references to the values, and the
// BuilderEditors overloads bind them to the 3D builder's records.
constexpr int file_name_length = 128;
// A Richardson law needs a work function and a Richardson constant of at
// least this much; below it the thermionic cathode gives its current density.
constexpr double richardson_threshold = 0.001;

// Title of the parameter page and of its quick-help page. Both point to string literals, so the
// struct can be returned and copied freely.
struct CathodeTexts {
  const char* sheet;
  const char* help_sheet;
};

// The default case serves the second user-defined cathode. edit_cathode turns away kinds that are
// not cathodes before it calls this, so a new cathode kind needs its own case here or it will
// appear under the type 2 titles.
CathodeTexts texts_of(SourceKind kind) {
  switch (kind) {
    case SourceKind::thermionic:
      return {"Thermionic cathode parameters", "Quick help, thermionic"};
    case SourceKind::field_emission:
      return {"Field emission cathode", "Quick help, Field emission"};
    case SourceKind::schottky:
      return {"Extended Schottky emission cathode", "Quick help, Extended Schottky"};
    case SourceKind::zero_energy:
      return {"Zero kinetic energy cathode", "Quick help, Zero kinetic energy"};
    case SourceKind::user_type1:
      return {"User-defined cathode, type 1", "Quick help, User-defined cathode, type 1"};
    default:
      return {"User-defined cathode, type 2", "Quick help, User-defined cathode, type 2"};
  }
}

// Fills the second page of the window. The conditions follow those of the fields in edit_cathode:
// the Richardson text goes with the kinds that offer the two current forms, and the zero-energy
// kind gets no text on T, kT or random directions because it shows no such fields. Keep the two in
// step when a field moves between kinds.
void quick_help(gui::Description& d, SourceKind kind) {
  const bool richardson = kind == SourceKind::thermionic || kind == SourceKind::user_type1;
  d.text("The cathode is defined by the first N electrodes or by the first N segments.").new_line();
  d.text("A single ray starts from the centre of each cathode segment.").new_line();
  d.text("The cathode electrodes and segments must be the first that are specified.").new_line();
  d.text("The number of segments may be changed by the program for spherical and disc electrodes.", colour::red)
      .new_line();
  if (richardson) {
    d.text("Either the temperature, work function and Richardsons constant are given, and the current").new_line();
    d.text("density follows from Richardsons equation, or the current density is given with kT.").new_line();
  }
  if (kind != SourceKind::zero_energy) {
    d.text("The values are used for the first iteration and should be smaller than the maximum").new_line();
    d.text("that the cathode can deliver.").new_line();
    d.text("T or kT gives the randomised components of the initial energy of the rays.").new_line();
    d.text("A negative kT gives lambertian directions with a fixed energy, unless non-random is chosen.").new_line();
  }
  d.text("The reference point is inside or outside the cathode.").new_line();
  d.text("For convex or concave cathodes use 'inside' or 'outside' respectively.").new_line();
  if (kind == SourceKind::thermionic) {
    d.text("The depth of the cathode region and the number of interpolation points set how the").new_line();
    d.text("space charge in front of the cathode is found.").new_line();
  }
  if (kind == SourceKind::user_type1) {
    d.text("For convenience, enter the same set of parameters as for the thermionic cathode provided by the "
           "TYX3DS program,")
        .new_line();
    d.text("User-defined current is given by User-supplied emitter2.cpp").new_line();
  }
  if (kind == SourceKind::user_type2) {
    d.text("For convenience, enter the same set of parameters as for the field emission source provided by the "
           "TYX3DS program,")
        .new_line();
    d.text("User-defined current is given by User-supplied emitter2.cpp").new_line();
  }
}

// Ends the line that the depth or starting-distance field began, so callers add no new line of
// their own after it.
void depth_note(gui::Description& d) { d.text("(Start by putting at 0 and looking at messages)").new_line(); }

}  // namespace

// The meaning of main_value depends on the form: a current density in mA/sq-mm when
// temperature_form is 0, otherwise a temperature in K. The same limit of 50 is therefore an upper
// bound in one form and a lower bound in the other. A value of 30 passes as a density but is
// refused as a temperature, and exactly 50 passes in both. Only the first failing value is
// reported, and 1 stands for refused.
int check_current_density(BuilderUi& ui, const CathodeCurrentTarget& c) {
  if (c.temperature_form == 0) {
    if (c.main_value > 50) {
      ui.warning("You have specified an initial current density that is too large, > 50.");
      return 1;
    }
    // The density form ends here, so a work function or Richardson constant left over from the
    // other form cannot block OK. kT is not tested because zero and negative values have a meaning
    // of their own.
    return 0;
  }
  if (c.main_value < 50) {
    ui.warning("You have specified a temperature that is too small, < 50.");
    return 1;
  }
  // These two limits are far above richardson_threshold: a work function of 0.05 is refused here,
  // while drop_unusable_richardson_law would still keep it.
  if (c.work_function < 0.1) {
    ui.warning("You have specified a work function that is too small, < 0.1eV.");
    return 1;
  }
  if (c.richardson_constant < 0.1) {
    ui.warning("You have specified a richardsons constant that is too small, < 0.1eV.");
    return 1;
  }
  return 0;
}

// Shows the fields of one form only, picked from temperature_form when the dialog is built. The
// caller must therefore have stored the user's choice of form first. With neither form chosen, the
// density fields appear. The members of the target refer to the caller's values, which is why they
// can be assigned through a const target and why the edits need no copying back on OK.
int cathode_current(EditorContext& editors, const CathodeCurrentTarget& c) {
  // Copies of the values themselves, not of the target, whose members would still refer to the
  // record being edited.
  const double main_value = c.main_value;
  const double work_function = c.work_function;
  const double richardson_constant = c.richardson_constant;
  const int temperature_form = c.temperature_form;
  const int current_density_form = c.current_density_form;
  const double t_or_kt = c.t_or_kt;
  gui::Description d;
  d.caption("Set cathode current parameters");
  if (c.temperature_form != 0) {
    d.text("These values are used for the first iteration and are usually smaller").new_line();
    d.text("than the maximum values that the cathode can deliver, which are entered later.").new_line();
    d.text("Cathode temperature, in degrees K (>50K)");
    d.real_field(c.main_value, {.width = 12, .label = "Cathode temperature, in degrees K (>50K)"});
    d.new_line();
    d.text("Work fn, in eV");
    d.real_field(c.work_function, {.width = 12, .label = "Work fn, in eV"});
    d.new_line();
    d.text("Richardsons const, in A/sq-cm/K-squared");
    d.real_field(c.richardson_constant, {.width = 12, .label = "Richardsons const, in A/sq-cm/K-squared"});
    d.new_line();
  } else {
    d.text("This current density is used for the first iteration and is usually smaller").new_line();
    d.text("than the maximum value that the cathode can deliver, which is entered later.").new_line();
    d.text("Cathode current density, in mA/sq-mm (<50)");
    d.real_field(c.main_value, {.width = 12, .label = "Cathode current density, in mA/sq-mm (<50)"});
    d.new_line();
    d.text("kT, in eV");
    d.real_field(c.t_or_kt, {.width = 12, .label = "kT, in eV"});
    d.new_line();
    d.text("kT can be zero.  A negative value gives fixed energy, see quickhelp.").new_line();
  }
  d.text("(If you have made changes, then remember that you might also have to change the final parameters.)")
      .new_line();
  // Reads the target when OK is pressed, not when the dialog is built, so it tests the numbers as
  // typed. Holding references is fine because run_dialog returns before they go out of scope.
  const auto check = [&editors, &c] { return check_current_density(editors.ui, c); };
  if (!run_dialog(editors, std::move(d), "current densities, thermionic cathode", {.check = check})) {
    c.main_value = main_value;
    c.work_function = work_function;
    c.richardson_constant = richardson_constant;
    c.temperature_form = temperature_form;
    c.current_density_form = current_density_form;
    c.t_or_kt = t_or_kt;
  }
  return 1;
}

// The choice is kept as a letter: 'a' adds an energy, 'm' moves the starting point away and 's'
// sets a start energy. The one nano_value is an energy in eV for 'a' and 's' but a distance in mm
// for 'm', so the letter and the value have to be changed and restored together.
int fe_set_parameters(EditorContext& editors, char& nano_letter, double& nano_value) {
  const char letter_copy = nano_letter;
  const double value_copy = nano_value;
  // Any letter other than 'a' or 's' selects option 2. A blank letter thus opens as "move away",
  // and OK then stores 'm' even if nothing was touched, while Cancel leaves it blank.
  int option = nano_letter == 'a' ? 1 : nano_letter == 's' ? 3 : 2;
  gui::Description d;
  d.caption("Advanced options, mostly for nano-cathodes");
  d.text("The kinetic energies at the starting points of very small emitters, such as carbon nano-tubes,").new_line();
  d.text("can be negative. There are three remedies: add an energy to every ray, move the starting").new_line();
  d.text("points away from the surface, or start every ray with a given energy.").new_line();
  d.text("Without this option the program sets the distance at half the segment length in \"(tyx2ds)\"").new_line();
  d.text("or the maximum centre-to-corner distance in \"(tyx3ds)\".").new_line();
  d.text("Option: (1)");
  d.radio("add energy, eV", option, 1, {.group = "nano"});
  d.text("(2)");
  d.radio("move away, mm", option, 2, {.group = "nano"});
  d.text("(3)");
  d.radio("start energy, eV", option, 3, {.group = "nano"});
  d.new_line();
  d.text("Set the relevant parameter:");
  d.real_field(nano_value, {.width = 12, .label = "Set the relevant parameter:"});
  d.new_line();
  if (!run_dialog(editors, std::move(d), "nano-cathode options for field-emission")) {
    nano_letter = letter_copy;
    nano_value = value_copy;
  } else {
    // The letter is written only on OK, since the radio buttons work on the local option. The
    // value field edits nano_value directly, so Cancel has real work to do there.
    nano_letter = option == 1 ? 'a' : option == 3 ? 's' : 'm';
  }
  return 1;
}

// Works on the same letter and value as the field-emission options but knows only 'm' for a fixed
// distance. Any other letter opens with the box unticked, and OK then replaces it with a blank.
// For example, an 'a' set for a field-emission cathode becomes ' ' here unless the box is ticked.
int schottky_set_parameters(EditorContext& editors, char& nano_letter, double& nano_value) {
  const char letter_copy = nano_letter;
  const double value_copy = nano_value;
  int fixed = flag(nano_letter == 'm');
  gui::Description d;
  d.caption("Advanced option for Schottky cathodes");
  d.text("The program sets the starting distance from the surface of a segment").new_line();
  d.text("to the maximum distance from the centre to a corner.").new_line();
  d.text("This option allows a fixed distance to be defined.").new_line();
  d.check_box("fixed distance", fixed);
  d.new_line();
  d.text("Distance (mm):");
  d.real_field(nano_value, {.width = 12, .label = "Distance (mm):"});
  d.new_line();
  if (!run_dialog(editors, std::move(d), "nano-cathode options for field-emission")) {
    nano_letter = letter_copy;
    nano_value = value_copy;
  } else {
    nano_letter = fixed != 0 ? 'm' : ' ';
  }
  return 1;
}

// Switches to the density form when either constant is below the threshold, and clears both so
// that no half of a law remains. With a work function of 4.5 and a constant of 0, the form becomes
// current density and both constants become 0. Values of exactly 0.001 are kept. When both
// constants are usable nothing changes, whichever form is selected.
void drop_unusable_richardson_law(const CathodeCurrentTarget& c) {
  if (c.work_function < richardson_threshold || c.richardson_constant < richardson_threshold) {
    c.temperature_form = 0;
    c.current_density_form = 1;
    c.work_function = 0;
    c.richardson_constant = 0;
  }
}

void add_cathode_particle(gui::Description& d, double& charge, double& mass) {
  d.text("Particle charge");
  d.real_field(charge, {.width = 12, .label = "Particle charge"});
  d.text("atomic mass");
  d.real_field(mass, {.width = 12, .label = "atomic mass"});
  d.new_line();
}

// Each radio button has its own variable and its own value, so a caller can use two separate flags
// or, as edit_cathode does, one number shared by both with the values 1 and 2. The changed action
// runs on either button to carry the choice into the record.
void add_cathode_extent(gui::Description& d, const CathodeExtent& e) {
  d.text("Define cathode by:");
  d.radio("first N electrodes", e.by_electrodes, e.electrodes_value, {.group = "define", .action = e.changed});
  d.radio("first N segments", e.by_segments, e.segments_value, {.group = "define", .action = e.changed});
  d.new_line();
  d.text("Number N of cathode electrodes or segments");
  d.int_field(e.count, {.width = 8, .label = "Number N of cathode electrodes or segments"});
  d.new_line();
}

void add_starting_distance_factor(gui::Description& d, double& factor, int width) {
  d.text("Factor for starting distance");
  d.real_field(factor, {.width = width, .label = "Factor for starting distance"});
  d.new_line();
  d.text("-the starting distance for a ray from a cathode segment").new_line();
  d.text("will be this factor times the width of the segment.").new_line();
}

void add_user_cathode_file(gui::Description& d, std::string& file_name) {
  d.text("File name for Users cathode data");
  // The limit is never shorter than the name already held: a name of 20 characters gets 128, one
  // of 150 gets 150. The size is cast because std::max needs both arguments of one type.
  d.text_field(file_name, {.width = 20,
                           .max_length = std::max(file_name_length, static_cast<int>(file_name.size())),
                           .label = "File name for Users cathode data"});
  d.new_line();
}

// ---- the 3D cathode ------------------------------------------------------------------

namespace {

// The target is filled by position, so this order must match the declaration of
// CathodeCurrentTarget. Four of the values are numbers and would swap without a compile error. The
// record has to outlive the result, which refers to its fields.
CathodeCurrentTarget current_of(CathodeSettings& c) {
  return {c.main_value, c.work_function, c.richardson_constant, c.t_or_kt, c.temperature_form, c.current_density_form};
}

}  // namespace

// Tests the builder's own cathode record, so the form flags must already be stored there.
int check_current_density(BuilderEditors& editors) {
  return check_current_density(editors.builder.ui, current_of(editors.builder.sources.cathode));
}

int cathode_current(BuilderEditors& editors) {
  return cathode_current(editors, current_of(editors.builder.sources.cathode));
}

int fe_set_parameters(BuilderEditors& editors) {
  SourceSettings& s = editors.builder.sources.settings;
  return fe_set_parameters(editors, s.nano_letter, s.nano_value);
}

int schottky_set_parameters(BuilderEditors& editors) {
  SourceSettings& s = editors.builder.sources.settings;
  return schottky_set_parameters(editors, s.nano_letter, s.nano_value);
}

// Fields write into the records as the user types, while radio choices go through local numbers
// and store. After the window closes, Cancel is undone first and the Richardson rule is applied
// last. The return value is 1 on OK, on Cancel and for a kind that is not a cathode, so it does
// not tell the caller what happened.
int edit_cathode(BuilderEditors& editors) {
  DataBuilder& b = editors.builder;
  SourceSettings& s = b.sources.settings;
  CathodeSettings& c = b.sources.cathode;
  const SourceKind kind = s.kind;
  if (!is_cathode(kind)) return 1;
  // Taken before any field is bound, so Cancel also undoes changes to the cathode current that its
  // own dialog had already accepted with OK.
  const CathodeSettings copy = c;
  const bool richardson = kind == SourceKind::thermionic || kind == SourceKind::user_type1;
  const bool emission = kind == SourceKind::field_emission || kind == SourceKind::schottky;
  const CathodeTexts names = texts_of(kind);

  // One number per group makes the choices exclusive. If a record has several flags of a group
  // set, the first one tested wins and the next store clears the others; 0 means that none is set
  // and no button is selected.
  int define_by = c.by_electrodes != 0 ? 1 : c.by_segments != 0 ? 2 : 0;
  int form = c.temperature_form != 0 ? 1 : c.current_density_form != 0 ? 2 : 0;
  int side = c.inside != 0 ? 1 : c.outside != 0 ? 2 : 0;
  int randomisation = c.same != 0 ? 1 : c.controlled != 0 ? 2 : c.completely_random != 0 ? 3 : c.non_random != 0 ? 4 : 0;
  // Set here as well as in store, so that the seed field is already right before the first click.
  int seed_enabled = flag(randomisation == 2);
  int advanced = flag(s.nano_option);
  // Kept apart from the tick because the Parameters button holds its address and reads its state
  // from there.
  int advanced_enabled = advanced;
  // Writes every group at once, so one action can serve all the radio buttons. Randomisation 2,
  // for example, sets controlled to 1, clears the other three flags and enables the seed. It
  // captures locals by reference, which holds because the window is modal and closes before this
  // method returns.
  const auto store = [&] {
    c.by_electrodes = flag(define_by == 1);
    c.by_segments = flag(define_by == 2);
    c.temperature_form = flag(form == 1);
    c.current_density_form = flag(form == 2);
    c.inside = flag(side == 1);
    c.outside = flag(side == 2);
    c.same = flag(randomisation == 1);
    c.controlled = flag(randomisation == 2);
    c.completely_random = flag(randomisation == 3);
    c.non_random = flag(randomisation == 4);
    seed_enabled = flag(randomisation == 2);
    return 1;
  };
  int variable = flag(b.particle.variable);

  gui::Description d;
  d.caption("Cathodes");
  d.style(gui::Style::thin_3d);
  d.begin_sheet();
  d.page(names.sheet);
  if (kind == SourceKind::user_type1) {
    d.text("Cathodes for which space charge in front of cathode is significant.").new_line();
    d.text("The following parameters do not have to be used by the User-supplied routine.").new_line();
  } else if (kind == SourceKind::user_type2) {
    d.text("Cathodes for which space charge in front of cathode is not significant.").new_line();
    d.text("The following parameters do not have to be used by the User-supplied routine.").new_line();
  }
  // Charge and mass belong to the builder's particle record, not to the cathode, and are offered
  // here only when that record marks the particle as variable.
  if (variable != 0) add_cathode_particle(d, b.particle.charge, b.particle.mass);
  add_cathode_extent(d, {define_by, 1, define_by, 2, c.n, store});
  if (richardson) {
    d.text("You have the choice of specifying either ").new_line();
    d.text("(1) the temperature, work function and Richardsons constant").new_line();
    d.text("and then using Richardsons equation to calculate the current density, or").new_line();
    d.text("(2) specifying the emitted current density directly, together with kT  -see quickhelp.").new_line();
    d.text("Specify:");
    d.radio("temperature etc", form, 1, {.group = "form", .action = store});
    d.radio("current density etc", form, 2, {.group = "form", .action = store});
    // Stores first because cathode_current picks its fields from temperature_form in the record,
    // not from the local form number.
    d.button("Edit cathode current", [&] {
      store();
      return cathode_current(editors);
    });
    d.new_line();
  } else if (emission) {
    // main_value changes its meaning with the source kind: a work function here, a distance factor
    // for user type 2, a current density for zero energy, and a temperature or density for the two
    // Richardson kinds. Code that reads it has to look at the kind first.
    d.text("Work function, in eV");
    d.real_field(c.main_value, {.width = 12, .label = "Work function, in eV"});
    d.new_line();
  } else if (kind == SourceKind::user_type2) {
    // For this kind the value is a factor on the segment width, so it must not be passed to the
    // check of current densities.
    add_starting_distance_factor(d, c.main_value, 12);
  } else {
    // Only the zero-energy kind gets here, as the branches above take the other five.
    d.text("Current density, in mA/sq-mm");
    d.real_field(c.main_value, {.width = 12, .label = "Current density, in mA/sq-mm"});
    d.new_line();
  }
  // The Richardson kinds are left out because they edit kT in the cathode current dialog; the
  // zero-energy kind uses neither. One field holds both quantities, told apart by size: 1800 is a
  // temperature in K, 0.2 is a kT in eV.
  if (emission || kind == SourceKind::user_type2) {
    d.text("Temperature (>50) or kT in eV (<50)");
    d.real_field(c.t_or_kt, {.width = 12, .label = "Temperature (>50) or kT in eV (<50)"});
    d.new_line();
  }
  if (emission) {
    d.check_box("Advanced options", advanced, {.action = [&] {
                  // fe_options_callback: the button follows the tick.
                  advanced_enabled = advanced;
                  s.nano_option = advanced != 0;
                  return 1;
                }});
    // The kind is captured by value and decides which dialog opens. Both edit the same letter and
    // value in the source settings.
    d.button("Parameters", [&editors, kind] {
      return kind == SourceKind::field_emission ? fe_set_parameters(editors) : schottky_set_parameters(editors);
    }, {.enabled = &advanced_enabled});
    d.new_line();
  }
  d.begin_box("Source of rays, is reference point inside or outside cathode?");
  d.radio("Inside", side, 1, {.group = "side", .action = store});
  d.radio("Outside  -see Quick help", side, 2, {.group = "side", .action = store});
  d.new_line();
  const char* axes[3] = {"Reference point x", "y", "z"};
  for (std::size_t k = 0; k < 3; ++k) {
    d.text(axes[k]);
    // The visible text of the second and third fields is just "y" and "z", so the label spells out
    // the full name: k = 1 gives "Reference point y".
    d.real_field(c.reference_point[k], {.width = 12, .label = std::string("Reference point ") + "xyz"[k]});
  }
  d.text("-for all parts of all cathodes");
  d.end_box();
  d.new_line();
  if (kind != SourceKind::zero_energy) {
    d.begin_box(richardson ? "Randomization when T is non-zero" : "Randomization");
    d.radio("Same each time", randomisation, 1, {.group = "random", .action = store}).new_line();
    d.radio("Controlled", randomisation, 2, {.group = "random", .action = store});
    d.text("(Seed value");
    d.real_field(c.seed, {.width = 12, .enabled = &seed_enabled, .label = "(Seed value"});
    d.new_line();
    d.radio("Completely random", randomisation, 3, {.group = "random", .action = store}).new_line();
    d.radio("Non-random", randomisation, 4, {.group = "random", .action = store});
    d.end_box();
    d.new_line();
  }
  if (richardson) {
    d.text("Depth of cathode region");
    // For the Richardson kinds depth is the depth of the region in front of the cathode. The
    // zero-energy kind uses the same record field as a starting distance, with the same range of 0
    // to 1000.
    d.real_field(c.depth, {.width = 12, .min = 0, .max = 1000, .label = "Depth of cathode region"});
    depth_note(d);
    if (kind == SourceKind::thermionic) {
      d.text("Number of interpolation points");
      d.int_field(c.interpolation_points, {.width = 6, .min = 1, .max = 10, .label = "Number of interpolation points"});
      d.new_line();
      d.text("-the recommended number is 10, but should be smaller in initial exploratory runs, see Help").new_line();
    } else {
      d.text("Number of interpolation points (usually 3)");
      d.int_field(c.interpolation_points,
                  {.width = 6, .min = 1, .max = 10, .label = "Number of interpolation points (usually 3)"});
      d.new_line();
    }
  } else if (kind == SourceKind::zero_energy) {
    d.text("Starting distance from cathode");
    d.real_field(c.depth, {.width = 12, .min = 0, .max = 1000, .label = "Starting distance from cathode"});
    depth_note(d);
  }
  if (kind == SourceKind::user_type1 || kind == SourceKind::user_type2) add_user_cathode_file(d, s.user_cathode_file);
  d.page(names.help_sheet);
  quick_help(d, kind);
  d.end_sheet();
  d.new_line();
  const char* topic = kind == SourceKind::zero_energy ? "rays, zero initial kinetic energy" : "cathodes";
  // Brings the flags into line with the selections once more before OK closes the window. It
  // returns 0, which lets the window close.
  const auto check = [&] {
    store();
    return 0;
  };
  if (!run_dialog(editors, std::move(d), topic, {.check = check})) c = copy;
  // Runs after the restore, so it judges the record that is really kept, whether the window was
  // left by OK or by Cancel. User type 1 shows the same fields but is not corrected, so its
  // constants may stay at zero.
  if (kind == SourceKind::thermionic) drop_unusable_richardson_law(current_of(c));
  return 1;
}

}  // namespace tyx::builder3d
