// The option dialogs of the window "Setting up rays, space-charge, etc":
// the secondaries created where rays hit electrodes, the timing of pulsed
// beams, the tube diameters of the space charge that change along the
// trajectories, the scattering control file and the check of its OK; and
// the stochastic scattering window, which no window of the builder opens.
#include <algorithm>
#include <array>
#include <string>

#include "builder3d/editors/builder_editors.hpp"
#include "builder3d/editors/dialog_support.hpp"
#include "builder3d/editors/shared_dialogs.hpp"

namespace tyx::builder3d {

namespace {

// Lower bound for the length limit of the scattering file name. A stored name longer than this
// raises the limit of its own dialog.
constexpr int file_name_length = 128;

// Indexed by a zero-based region number: index 0 is "1st". If max_step_regions grows beyond the
// nine names, the extra entries are null pointers, and the row labels below build a std::string
// from them, so extend both together.
constexpr const char* ordinal[max_step_regions] = {"1st", "2nd", "3rd", "4th", "5th", "6th", "7th", "8th", "9th"};

}  // namespace

// Turns the groups of exclusive flags in sec into one number per radio group, runs the dialog on
// those numbers, and writes the flags back on OK. The numeric fields are bound straight to sec and
// change while the dialog is open, so Cancel has to put the old values back from copy. The result
// is 1 after OK and after Cancel, so a caller cannot tell them apart by it.
int secondary_options(EditorContext& editors, SecondarySettings& sec) {
  const SecondarySettings copy = sec;
  // The first set flag wins. With backward and lambert both set the choice becomes 2, and OK then
  // clears lambert. With no flag set the choice is 0, which matches no radio button and is refused
  // by the check at OK. The energy kind is read in the same way.
  int direction = sec.specular ? 1 : sec.backward ? 2 : sec.normal ? 3 : sec.lambert ? 4 : 0;
  int energy = sec.fraction ? 1 : sec.constant ? 2 : sec.same ? 3 : sec.top_hat ? 4 : sec.maxwellian ? 5 : sec.ura ? 6 : 0;
  // Unlike direction and energy, these two choices have a default and can't be 0: constant
  // multiplication when the empirical flag is clear, and the mean number when neither hybrid nor
  // Poisson is set. Hybrid takes precedence over Poisson.
  int multiplication = sec.empirical_multiplication ? 2 : 1;
  int number = sec.by_hybrid ? 3 : sec.by_poisson ? 2 : 1;
  // These integers are handed to the fields by address, and the callbacks capture them by
  // reference. They must therefore outlive the run_dialog call below.
  int constant_enabled = flag(multiplication == 1);
  int empirical_enabled = flag(multiplication == 2);
  int hybrid_enabled = flag(number == 3);
  int change = flag(sec.change_mass_and_charge);
  int more = flag(sec.more_than_one_hit);
  // Recomputes what depends on the choices, so that fields turn on and off as the user clicks. It
  // also writes one setting, change_fields_enabled, straight into sec.
  const auto refresh = [&] {
    constant_enabled = flag(multiplication == 1);
    empirical_enabled = flag(multiplication == 2);
    hybrid_enabled = flag(number == 3);
    sec.change_fields_enabled = change != 0;
    return 1;
  };
  // empirical_multiplication_callback: one of the two flags from the choice.
  const auto empirical_multiplication_callback = [&] {
    // Written while the dialog is still open, before OK or Cancel is known. That is why both flags
    // are in the list restored on Cancel, although OK sets them again.
    sec.constant_multiplication = multiplication == 1;
    sec.empirical_multiplication = multiplication == 2;
    return refresh();
  };
  gui::Description d;
  d.caption("Option for secondaries when an electrode is hit");
  d.begin_box("Direction");
  const char* directions[4] = {"specular", "backward", "normal", "lambert law"};
  // The button values run from 1 to 4 in the order of the labels, and have to agree with the
  // numbers used when direction is read from the flags and written back. Reordering the labels
  // alone would store the wrong law. The same holds for the energies.
  for (int k = 0; k < 4; ++k) d.radio(directions[k], direction, k + 1, {.group = "direction"});
  d.end_box();
  d.new_line();
  d.begin_box("Energy");
  const char* energies[6] = {"fraction", "constant", "same  ", "top-hat", "Maxwellian", "Ura"};
  for (int k = 0; k < 6; ++k) d.radio(energies[k], energy, k + 1, {.group = "energy"});
  d.end_box();
  d.new_line();
  d.text("Set the relevant parameters:", colour::red).new_line();
  d.text("Seed, if energy or direction are random.  0 for completely random").new_line();
  d.text("but >0 for same random each time");
  d.real_field(sec.seed, {.width = 12, .label = "but >0 for same random each time"});
  d.new_line();
  // One row with a caption and a field 12 wide. The reference to the value is passed on, so the
  // field edits the member of sec itself.
  const auto field = [&d](const char* label, double& value) {
    d.text(label);
    d.real_field(value, {.width = 12, .label = label});
    d.new_line();
  };
  field("Minimum primary energy", sec.min_primary_energy);
  field("Fraction of primary energy (if needed)", sec.fraction_of_primary);
  field("Constant energy (if needed)", sec.constant_energy);
  d.text("Min secondary energy for top-hat distribution").new_line();
  field("or kT for Maxwell or Ura distribution", sec.min_secondary_or_kt);
  d.text("Max secondary energy for top-hat distribution").new_line();
  field("or add-on energy for Maxwell or Ura", sec.max_secondary_or_added);
  d.text("Multiplication factor for current", colour::blue);
  d.radio("constant", multiplication, 1, {.group = "multiplication", .action = empirical_multiplication_callback});
  d.radio("empirical calculation, see Help", multiplication, 2,
          {.group = "multiplication", .action = empirical_multiplication_callback});
  d.new_line();
  d.text("   Constant multiplication factor", colour::blue);
  // Enabled only for multiplication 1, while the material constant below is enabled only for 2. As
  // both edit sec.multiplication, just one of them accepts input at a time, and switching the
  // choice carries the same number over to the other meaning.
  d.real_field(sec.multiplication, {.width = 12, .enabled = &constant_enabled, .label = "   Constant multiplication factor"});
  d.new_line();
  d.text("   (the multiplication factor is the number of secondaries per primary)", colour::blue).new_line();
  // The material constant shares its value with the constant factor.
  d.text("   Empirical constants: material const", colour::blue);
  d.real_field(sec.multiplication,
               {.width = 12, .enabled = &empirical_enabled, .label = "   Empirical constants: material const"});
  d.text("energy for max", colour::blue);
  d.real_field(sec.energy_for_maximum, {.width = 12, .enabled = &empirical_enabled, .label = "energy for max"});
  d.text("max factor", colour::blue);
  d.real_field(sec.maximum_factor, {.width = 12, .enabled = &empirical_enabled, .label = "max factor"});
  d.new_line();
  d.begin_box("Number of secondaries");
  d.radio("always use mean number", number, 1, {.group = "number", .action = refresh});
  d.radio("use random poisson distribution", number, 2, {.group = "number", .action = refresh});
  d.radio("hybrid", number, 3, {.group = "number", .action = refresh});  // hybrid_callback
  d.new_line();
  d.text("Hybrid: number of poisson calls before mean number is used");
  // Enabled only for the hybrid choice, as the count has a use there alone. The number itself
  // stays in sec when another choice is made.
  d.int_field(sec.poisson_calls, {.width = 6, .enabled = &hybrid_enabled,
                                  .label = "Hybrid: number of poisson calls before mean number is used"});
  d.end_box();
  d.new_line();
  // Kept apart from the value of the check box: the box edits change, and its action copies the
  // new state here for the mass and charge fields to follow.
  int change_enabled = change;
  d.check_box("Change mass and/or charge of secondaries", change, {.action = [&] {
                // secondaries_change_callback
                change_enabled = change;
                return refresh();
              }});
  d.new_line();
  d.text("   Atomic mass");
  d.real_field(sec.atomic_mass, {.width = 12, .enabled = &change_enabled, .label = "   Atomic mass"});
  d.text("charge number");
  d.real_field(sec.charge_number, {.width = 12, .enabled = &change_enabled, .label = "charge number"});
  d.new_line();
  d.text("   (carbon = 12 AU, electron = 0.00054858 AU)").new_line();
  // The same pairing as for the mass and charge: more belongs to the check box, more_enabled to
  // the field for the number of productions.
  int more_enabled = more;
  d.check_box("Allow secondary production at more than one electrode:", more, {.action = [&] {
                // secondaries_limit_callback
                more_enabled = more;
                return 1;
              }});
  d.new_line();
  d.text("Number of secondary productions before stopping at next electrode");
  d.int_field(sec.productions, {.width = 6, .enabled = &more_enabled,
                                .label = "Number of secondary productions before stopping at next electrode"});
  d.new_line();
  // The parameter line of the secondaries is written from a direction and
  // an energy kind: OK waits for both.
  const auto check = [&] {
    // A result of 0 lets OK go through; 1, after the warning, keeps the dialog open. Only
    // direction and energy need the test, since the other two choices start with a valid value.
    if (direction != 0 && energy != 0) return 0;
    editors.ui.warning("Please choose a direction and an energy for the secondaries.");
    return 1;
  };
  const bool accepted =
      run_dialog(editors, std::move(d), "note 22a/2D, creating secondary rays", {.check = check});
  // The change of mass and the hits keep their edits on Cancel too.
  sec.change_mass_and_charge = change != 0;
  sec.change_fields_enabled = change != 0;
  sec.more_than_one_hit = more != 0;
  // Puts back the exclusive choices and the numbers edited in place. atomic_mass, charge_number
  // and productions are left out, in line with the rule above that these edits survive Cancel. A
  // new field bound to sec needs a line here if Cancel is to undo it.
  if (!accepted) {
    sec.specular = copy.specular;
    sec.backward = copy.backward;
    sec.normal = copy.normal;
    sec.lambert = copy.lambert;
    sec.fraction = copy.fraction;
    sec.constant = copy.constant;
    sec.same = copy.same;
    sec.top_hat = copy.top_hat;
    sec.maxwellian = copy.maxwellian;
    sec.ura = copy.ura;
    sec.seed = copy.seed;
    sec.min_primary_energy = copy.min_primary_energy;
    sec.fraction_of_primary = copy.fraction_of_primary;
    sec.constant_energy = copy.constant_energy;
    sec.min_secondary_or_kt = copy.min_secondary_or_kt;
    sec.max_secondary_or_added = copy.max_secondary_or_added;
    sec.multiplication = copy.multiplication;
    sec.energy_for_maximum = copy.energy_for_maximum;
    sec.maximum_factor = copy.maximum_factor;
    sec.constant_multiplication = copy.constant_multiplication;
    sec.empirical_multiplication = copy.empirical_multiplication;
    sec.by_mean = copy.by_mean;
    sec.by_poisson = copy.by_poisson;
    sec.by_hybrid = copy.by_hybrid;
    sec.poisson_calls = copy.poisson_calls;
    return 1;
  }
  // The check has ruled out 0, so exactly one direction flag and one energy flag end up true. For
  // example, direction 3 sets normal and clears the other three, including any that were set
  // together before.
  sec.specular = direction == 1;
  sec.backward = direction == 2;
  sec.normal = direction == 3;
  sec.lambert = direction == 4;
  sec.fraction = energy == 1;
  sec.constant = energy == 2;
  sec.same = energy == 3;
  sec.top_hat = energy == 4;
  sec.maxwellian = energy == 5;
  sec.ura = energy == 6;
  sec.constant_multiplication = multiplication == 1;
  sec.empirical_multiplication = multiplication == 2;
  // The choice of number is stored only here, at OK; its radio buttons change the local number and
  // the enabling of the hybrid field.
  sec.by_mean = number == 1;
  sec.by_poisson = number == 2;
  sec.by_hybrid = number == 3;
  return 1;
}

// Edits pulse_length in place. The dialog is run without a Cancel button and its result isn't
// used, so there is no copy to restore. full_stop affects only the layout and the final
// punctuation of the text, not the value.
int get_time_info(EditorContext& editors, double& pulse_length, bool full_stop) {
  gui::Description d;
  d.caption("Timing information for pulsed space-charge beams");
  d.text("Pulse length (ms)");
  d.real_field(pulse_length, {.width = full_stop ? 8 : 12, .label = "Pulse length (ms)"});
  if (full_stop) d.text("  ");
  d.new_line();
  d.text("With pulsed beams you should usually disable the re-calculation").new_line();
  d.text("of the surface charges due to the presence of the space-charges").new_line();
  d.text("(which happens at the end of a space-charge iteration)").new_line();
  d.text(full_stop ? "-use databuilder/sources of rays/advanced options, and refer to Help."
                   : "-use databuilder/sources of rays/advanced options, and refer to Help")
      .new_line();
  run_dialog(editors, std::move(d), "pulsed beams", {.cancel = false});
  return 1;
}

// Assigns through a const target, which works because its members refer to the caller's own
// fields. The choice and both numbers therefore land directly in the caller's settings, with no
// Cancel to undo them here.
int get_prop_diam(EditorContext& editors, const ProportionalDiameterTarget& sc) {
  // Maximum radius wins if both flags are set, and mean square is the default if neither is.
  int type = sc.maximum_radius ? 2 : 1;
  const auto prop_type_callback = [&] {
    sc.mean_square = type == 1;
    sc.maximum_radius = type == 2;
    return 1;
  };
  gui::Description d;
  d.caption("Fraction of beam diameter");
  d.text("The beam is assumed to be centred on the z axis and to have axial (cylindrical) symmetry.").new_line();
  // For a circle of radius R filled uniformly, the mean of the squared radius is R*R/2, so sqrt(2
  // * R*R/2) gives back R. Other distributions give only an estimate of the edge.
  d.text("If you use the mean square option then the outer radius of the beam").new_line();
  d.text("is defined as sqrt(2*mean_square_radius), which is exact for a uniformly populated circle.").new_line();
  d.text("Otherwise the radius of the outer ray is used.").new_line();
  d.radio("Use mean square", type, 1, {.group = "type", .action = prop_type_callback});
  d.radio("Use maximum radius", type, 2, {.group = "type", .action = prop_type_callback});
  d.new_line();
  d.text("Fraction of beam diameter");
  d.real_field(sc.fraction, {.width = 12, .label = "Fraction of beam diameter"});
  d.new_line();
  // Worked example: with N = 100 rays, 1/sqrt(N) is 0.1. Each tube then has 0.1 * 0.1 = 0.01 of
  // the area of the beam, and the 100 tubes together have exactly its area.
  d.text("The fraction should typically be a few times 1/sqrt(N), where N is the total number of rays,").new_line();
  d.text("including the extra ones generated by reflections in symmetry planes.").new_line();
  d.text("This should give a reasonably smooth distibution of charge density and hence field.").new_line();
  d.text("(For 1/sqrt(N) the total area of the tubes will equal the area of the beam.)").new_line();
  d.text("But if the fields at the edge of the beam are important then the fraction could be smaller.").new_line();
  d.text("Note that the original pre-set tube diameter", colour::red);
  d.real_field(sc.tube_size, {.width = 12, .label = "Note that the original pre-set tube diameter"});
  d.text("is treated here", colour::red).new_line();
  d.text("as a minimum value, so care should be taken with its value.", colour::red).new_line();
  run_dialog(editors, std::move(d), "proportional diameter", {.cancel = false});
  // Run once more because the action fires only when a radio button is used. If both flags were
  // clear on entry and the user just closed the dialog, this is what stores the mean square
  // default that was on display.
  prop_type_callback();
  return 1;
}

// Binds the dialog to the space charge settings of the 3D builder. The braces fill the target by
// position, so their order must follow the order of its members.
int get_prop_diam(BuilderEditors& editors) {
  SpaceChargeSettings& sc = editors.builder.space_charge;
  return get_prop_diam(editors, {sc.mean_square, sc.maximum_radius, sc.fraction, sc.diameter_or_spacing});
}

// Chooses between two ways of varying the tube diameter: in proportion to the beam, or by a fixed
// value for each step region. The two flags are kept opposite to each other while the dialog runs.
int get_change_tube(BuilderEditors& editors) {
  DataBuilder& b = editors.builder;
  SpaceChargeSettings& sc = b.space_charge;
  const SpaceChargeSettings copy = sc;
  // The count comes from the ray settings and is used as an index limit below. Clamping gives no
  // rows for a negative count and at most max_step_regions rows for a large one, which keeps the
  // index inside ordinal.
  const int regions = std::clamp(b.rays.step_region_count, 0, max_step_regions);
  // Only defined_regions set on its own selects the region rows. Neither flag set, or both set,
  // counts as proportional.
  int proportional = flag(sc.proportional || !sc.defined_regions);
  int fraction_enabled = proportional;
  int rows_enabled = flag(proportional == 0);
  const auto prop_diam_callback = [&] {
    sc.proportional = proportional != 0;
    sc.defined_regions = proportional == 0;
    fraction_enabled = proportional;
    rows_enabled = flag(proportional == 0);
    return 1;
  };
  // Brings the flags in sc into one of the two valid states before anything is shown, for example
  // turning both clear into proportional only. Cancel still returns them to the state on entry,
  // because copy was taken earlier.
  prop_diam_callback();
  gui::Description d;
  d.caption("Options for changing diameter of space-charge tubes");
  d.text("Use this option only if you are using space-charge tubes and you want").new_line();
  d.text("to change the diameters of the tubes during a trajectory integration.").new_line();
  d.text("(The lengths of the tubes were set earlier.)").new_line();
  d.text("Click here if you want the the tube diameters to be proportional to the beam diameter:").new_line();
  d.check_box("Proportional diameter", proportional, {.action = prop_diam_callback});
  // Opens a second dialog from within this one. Its edits go straight into the same settings,
  // which is why the fraction is among the values restored when this outer dialog is cancelled.
  d.button("Fraction of beam diameter", [&editors] { return get_prop_diam(editors); }, {.enabled = &fraction_enabled});
  d.new_line();
  d.text("This option can only be used if the beam has axial (cylindrical) symmetry about the z axis.").new_line();
  d.text("Otherwise continue below.").new_line();
  d.text("More detailed option:").new_line();
  d.text("For example you might want the diameter to be 0.1mm most of the time ").new_line();
  d.text("but to be reduced to 0.01mm").new_line();
  d.text("for the part of the trajectory ").new_line();
  // Selects only the wording of the example: position for 'z', time for 't', and kinetic energy
  // for any other value. The regions themselves are defined with the step lengths and can't be
  // changed here.
  const char kind = b.rays.region_kind;
  if (kind == 'z') {
    d.text("that is between z = .95 and 1.05mm.").new_line();
    d.text("You might also want to specify a second region of changed radius, ").new_line();
    d.text("eg to 0.02mm between z = 1.5 and 1.6mm.").new_line();
    d.text("The number of regions and their z values are those specified ").new_line();
  } else if (kind == 't') {
    d.text("that is between time = 1.e-5 and 5.e-5ms.").new_line();
    d.text("You might also want to specify a second region of changed radius, ").new_line();
    d.text("eg to 0.02mm between time = 2.e-5 and 3.e-5ms.").new_line();
    d.text("The number of regions and their t values are those specified ").new_line();
  } else {
    d.text("that is between kinetic energy = 1 and 5 eV.").new_line();
    d.text("You might also want to specify a second region of changed radius, ").new_line();
    d.text("eg to 0.02mm between kinetic energy = 2 and 3eV.").new_line();
    d.text("The number of regions and their energy values are those specified ").new_line();
  }
  d.text("previously for changing the maximum ray step length or time.").new_line();
  d.text("If 2 or more regions are specified the program treats the nth region ").new_line();
  d.text("after the (n-1)th region,").new_line();
  d.text("which means that the later regions can be ").new_line();
  d.text("superimposed on the earlier regions.").new_line();
  d.text("If a step length is negative the region is ignored.").new_line();
  d.text("Values of new tube diameters:").new_line();
  for (int k = 0; k < regions; ++k) {
    const std::string label = std::string(ordinal[k]) + " region:";
    d.text(label);
    // All rows share one enabling flag, so they switch together, opposite to the fraction button.
    // Diameters typed earlier are kept while the proportional option is ticked.
    d.real_field(sc.new_diameters[static_cast<std::size_t>(k)], {.width = 12, .enabled = &rows_enabled, .label = label});
    d.new_line();
  }
  if (!run_dialog(editors, std::move(d), "note 31c/3D, variable tube radius")) {
    sc.new_diameters = copy.new_diameters;
    sc.fraction = copy.fraction;
    sc.proportional = copy.proportional;
    sc.defined_regions = copy.defined_regions;
  }
  return 1;
}

// The text field edits name directly, so the old name is held in copy and assigned back on Cancel.
int get_scattering_filename(EditorContext& editors, std::string& name) {
  const std::string copy = name;
  gui::Description d;
  d.caption("Scattering option");
  d.text("File that holds control data:\t");
  // The limit is 128 characters, or the present length if that is greater: a stored name of 150
  // characters gets a limit of 150, so the limit is never below what the field already holds. The
  // cast gives std::max two arguments of the same type.
  d.text_field(name, {.width = 20,
                      .max_length = std::max(file_name_length, static_cast<int>(name.size())),
                      .label = "File that holds control data:"});
  d.new_line();
  if (!run_dialog(editors, std::move(d), "scattering option")) name = copy;
  return 1;
}

// Warns when saving the space charges is combined with using the rays of the previous run. The
// result is 0 with or without the warning, and neither option is changed here.
int edit_save_check(BuilderUi& ui, bool save_space_charges, bool previous_rays) {
  if (save_space_charges && previous_rays) {
    ui.warning(
        "The option to save the space charges of the present run\ncannot be used with the option to use the ray "
        "information\nsaved in the previous run.\n");
  }
  return 0;
}

// ---- the 3D builder's settings ---------------------------------------------------------

int secondary_options(BuilderEditors& editors) {
  // Resolves to the overload with two parameters, with the secondaries of the 3D builder's ray
  // settings as the object to edit.
  return secondary_options(editors, editors.builder.ray_settings.secondaries);
}

int get_time_info(BuilderEditors& editors) {
  // The false selects the wider field of 12 and the text without the final full stop.
  return get_time_info(editors, editors.builder.sources.settings.pulse_length, false);
}

int get_scattering_filename(BuilderEditors& editors) {
  return get_scattering_filename(editors, editors.builder.scatter_file);
}

int edit_save_check(BuilderEditors& editors) {
  const DataBuilder& b = editors.builder;
  return edit_save_check(b.ui, b.space_charge.save, b.ray_settings.previously_calculated);
}

int no_cathode_iterations_callback(BuilderEditors& editors) {
  // Keeps this flag in step with the iteration count: 0 iterations gives true, 3 gives false. It
  // has to run after the count has changed, since it reads the stored value.
  editors.builder.sources.settings.no_iterations = editors.builder.space_charge.iterations == 0;
  return 1;
}

// ---- stochastic scattering ---------------------------------------------------------

int get_global_number(BuilderEditors& editors) {
  TestLineOptions& o = editors.builder.tests.options;
  // An unset start number, or the 0 stored for the lens action, is shown as 1, the lowest value
  // the field accepts. The edit goes to this local number, so Cancel needs no restoring.
  int number = o.stochastic_start.value_or(1);
  if (number < 1) number = 1;
  gui::Description d;
  d.caption("Stochastic scattering option");
  d.text("Number of global space-charge iterations before stochastic interactions start");
  // The run reads the number from the four columns 20 to 23 of the
  // test-plane line.
  d.int_field(number, {.width = 6, .min = 1, .max = 9999, .label = "Number of global space-charge iterations"});
  d.new_line();
  if (run_dialog(editors, std::move(d), "stochastic option")) o.stochastic_start = number;
  return 1;
}

// Edits one averaging radius per step region in place, with the whole set copied first so that
// Cancel can return it. The regions are the same ones that the tube diameters use, and the count
// is clamped for the same reason.
int get_change_range(BuilderEditors& editors) {
  DataBuilder& b = editors.builder;
  SpaceChargeSettings& sc = b.space_charge;
  const auto copy = sc.new_averaging_radii;
  const int regions = std::clamp(b.rays.step_region_count, 0, max_step_regions);
  gui::Description d;
  d.caption("Stochastic scattering option");
  d.text("New averaging radii for the space-charge density, one per step region").new_line();
  d.text("(the regions of the option for changing the maximum step length;").new_line();
  d.text("a negative radius is ignored):").new_line();
  for (int k = 0; k < regions; ++k) {
    const std::string label = std::string(ordinal[k]) + " region:";
    d.text(label);
    d.real_field(sc.new_averaging_radii[static_cast<std::size_t>(k)], {.width = 12, .label = label});
    d.new_line();
  }
  if (!run_dialog(editors, std::move(d), "variable radius for averaging space-charge density")) {
    sc.new_averaging_radii = copy;
  }
  return 1;
}

// Works on local choices and turns them into a consistent set of flags and a start number at OK.
// The averaging radius and the values of the two dialogs opened from here are written to the
// settings earlier, while this dialog is still open.
int get_stochastic_choice(BuilderEditors& editors) {
  DataBuilder& b = editors.builder;
  TestLineOptions& o = b.tests.options;
  SpaceChargeSettings& sc = b.space_charge;
  const TestLineOptions copy = o;
  const double radius_copy = sc.averaging_radius;
  int on = flag(o.stochastic);
  // Stored options that are stochastic but not fully on are shown as the second choice; this
  // includes the lens action. When the option is off, the first choice is preselected.
  int when = o.stochastic_fully ? 1 : o.stochastic ? 2 : 1;
  int lens_action = flag(o.combine_with_lens_action);
  int choices_enabled = on;
  // The button for the iterations needs both the main check box and the second choice, so this is
  // recomputed whenever either changes.
  int global_enabled = flag(on != 0 && when == 2);
  const auto choose_stochastic_callback = [&] {
    choices_enabled = on;
    global_enabled = flag(on != 0 && when == 2);
    return 1;
  };
  // The radio buttons can't change the main check box, so only the iterations button has to be
  // updated here.
  const auto choose_full_callback = [&] {
    global_enabled = flag(on != 0 && when == 2);
    return 1;
  };
  gui::Description d;
  d.caption("Stochastic scattering option");
  d.check_box("Stochastic interactions", on, {.action = choose_stochastic_callback});
  d.new_line();
  d.radio("switched on fully", when, 1, {.group = "when", .action = choose_full_callback, .enabled = &choices_enabled});
  d.radio("switched on after a number of global space-charge iterations", when, 2,
          {.group = "when", .action = choose_full_callback, .enabled = &choices_enabled});
  d.button("Number of iterations", [&editors] { return get_global_number(editors); }, {.enabled = &global_enabled});
  d.new_line();
  d.text("Averaging radius for the space-charge density");
  d.real_field(sc.averaging_radius,
               {.width = 12, .enabled = &choices_enabled, .label = "Averaging radius for the space-charge density"});
  d.new_line();
  d.text("Changing averaging radius, by the step regions");
  d.button("Parameters", [&editors] { return get_change_range(editors); }, {.enabled = &choices_enabled});
  d.new_line();
  d.check_box("Combine stochastic scattering with simulated lens action", lens_action, {.enabled = &choices_enabled});
  d.new_line();
  if (!run_dialog(editors, std::move(d), "stochastic option")) {
    // Restoring the whole structure also undoes a start number accepted in the dialog for the
    // number of iterations. The averaging radius belongs to the space charge settings and is put
    // back separately.
    o = copy;
    sc.averaging_radius = radius_copy;
    return 1;
  }
  // The stochastic letters stand on the test-plane line only with the
  // scattering option. The start number carries the choices as the reader
  // takes them back: fully keeps its number; otherwise 0 for the lens
  // action, else the number of global iterations (at least 1).
  o.stochastic = on != 0 && o.scattering;
  // These lines must keep their order, as each uses the flags set just before it. With the option
  // on, exactly one of the three ends up true: choice 2 with the lens box ticked gives only the
  // lens action, and choice 1 drops a ticked lens box. With it off, all three are false.
  o.stochastic_fully = o.stochastic && when == 1;
  o.combine_with_lens_action = o.stochastic && !o.stochastic_fully && lens_action != 0;
  o.after_global_iterations = o.stochastic && when == 2 && !o.combine_with_lens_action;
  if (!o.stochastic) {
    // With the option off there is no start number at all, which differs from a stored 0.
    o.stochastic_start.reset();
  } else if (o.stochastic_fully) {
    // Keeps a number that is already there and supplies 0 only when none is set.
    o.stochastic_start = o.stochastic_start.value_or(0);
  } else if (o.combine_with_lens_action) {
    o.stochastic_start = 0;
  } else if (!o.stochastic_start || *o.stochastic_start < 1) {
    // Reached for a start after global iterations. It replaces a missing number, or the 0 left by
    // an earlier lens action, by 1; a number such as 5 stays as it is.
    o.stochastic_start = 1;
  }
  return 1;
}

}  // namespace tyx::builder3d
