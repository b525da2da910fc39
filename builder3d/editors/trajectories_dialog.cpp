// The window "Setting up rays, space-charge, etc": the particle and its
// energy form, the choice of the ray source with its editor and the pulsed
// beam, the space-charge options and the advanced options; and the
// "Single rays" editor of a set of single rays.
#include <string>
#include <vector>

#include "builder3d/editors/builder_editors.hpp"
#include "builder3d/editors/dialog_support.hpp"
#include "builder3d/editors/shared_dialogs.hpp"

namespace tyx::builder3d {

namespace {

// The twelve source choices of the sources sheet, in their order (from 1).
constexpr SourceKind source_choices[] = {
    SourceKind::no_rays,        SourceKind::individual,  SourceKind::cylindrical,    SourceKind::rectangular,
    SourceKind::lens_coefficients, SourceKind::thermionic, SourceKind::field_emission, SourceKind::schottky,
    SourceKind::zero_energy,    SourceKind::user_type1,  SourceKind::user_type2,     SourceKind::own_file};
// Runs parallel to source_choices: the label at an index belongs to the kind at the same index. A
// new source needs an entry in both tables at the same place, and the loops that count to 12 must
// follow.
constexpr const char* source_labels[] = {"&No rays",
                                         "&Individual rays",
                                         "&Cylindrical beam",
                                         "&Rectangular beam",
                                         "&Lens coefficients",
                                         "&Thermionic cathode",
                                         "&Field emission cathode",
                                         "&Extended Schottky emission cathode",
                                         "&Zero kinetic energy cathode",
                                         "User-defined cathode, type &1",
                                         "User-defined cathode, type &2",
                                         "&Own ray data file"};

// Gives the radio number of a kind, counted from 1: lens_coefficients stands at index 4 and gives
// 5. A result of 0 matches no radio button, and store_source then leaves the kind alone.
int choice_of(SourceKind kind) {
  for (int k = 0; k < 12; ++k) {
    if (source_choices[k] == kind) return k + 1;
  }
  return 0;  // a keyword-only source: none of the twelve
}

// Compares field by field, and the numbers exactly, which works because the copy is never edited.
// A particle field that is added later must be added here as well, or Cancel would not notice a
// change in it.
bool same_particle(const particle_info& a, const particle_info& b) {
  return a.constant_mass == b.constant_mass && a.electron == b.electron && a.variable == b.variable &&
         a.mass == b.mass && a.charge == b.charge && a.initial_potential == b.initial_potential &&
         a.no_small_energy_tests == b.no_small_energy_tests;
}

// The radio state of a ray as it is shown.
void set_radios(trajectory& t) {
  // Derives the enabling flags and the axis flags from polar and axis, so it has to be called
  // after each change of either. In the cartesian case the axis flags are cleared, but t.axis
  // itself is left to the caller.
  if (t.polar == 0) {
    t.cartesian = 1;
    t.cartesian_enabled = 1;
    t.polar_enabled = 0;
    t.axis_x = t.axis_y = t.axis_z = 0;
  } else {
    t.cartesian_enabled = 0;
    t.polar_enabled = 1;
    t.axis_x = flag(t.axis == 1);
    t.axis_y = flag(t.axis == 2);
    t.axis_z = flag(t.axis == 3);
  }
}

}  // namespace

// Asks only when something has changed. The result is 0 if nothing differs or the user agrees to
// lose the changes, in which case the copy is put back, and 1 if the user refuses, in which case
// the edited particle stays. The one_line form changes only how the question is broken up.
int edit_particle_type_cancel(BuilderUi& ui, particle_info& p, const particle_info& copy, bool one_line) {
  if (same_particle(p, copy)) return 0;
  const std::vector<std::string> question =
      one_line ? std::vector<std::string>{"Are you sure you wish to cancel and lose any changes?"}
               : std::vector<std::string>{"Are you sure you wish to cancel and", "lose any changes?"};
  if (ui.ask_yes_no(question, true)) {
    p = copy;
    return 0;
  }
  return 1;
}

int edit_particle_type_cancel(BuilderEditors& editors, const particle_info& copy) {
  return edit_particle_type_cancel(editors.builder.ui, editors.builder.particle, copy, false);
}

// Does no work of its own; the 1 is what store_particle passes on as the result of its radio
// buttons.
int particle_callback() { return 1; }

// Asks for a ray number counted from 1. The field edits a local copy, so number changes only when
// OK was accepted; the result is then 1, and otherwise 0.
int edit_goto_ray(EditorContext& editors, int count, int& number) {
  int chosen = number;
  gui::Description d;
  d.caption("Go to a specified ray");
  d.text("Jump straight to a specified single ray").new_line();
  d.text("Enter the number of the ray:");
  d.int_field(chosen, {.width = 6, .min = 1, .max = static_cast<double>(count), .label = "Enter the number of the ray:"});
  d.new_line();
  int accepted = 0;
  // The check gives 0 to let OK close the window and 1 to keep it open. With a count of 5,
  // entering 0 or 6 is refused.
  d.button("OK", accept_on_ok(accepted, [&] { return chosen >= 1 && chosen <= count ? 0 : 1; }), {.is_default = true});
  d.button("Cancel");
  editors.gui.run_modal(std::move(d));
  if (accepted == 0) return 0;
  number = chosen;
  return 1;
}

// Makes sure that there is at least one ray and that shown holds the first, which the window
// expects on entry. The blank ray is added before the window takes its backup, so it stays in the
// list even after Cancel.
int trajectory_class::edit_trajectories(BuilderEditors& editors) {
  if (list.number() == 0) {
    shown.clear_entry();
    list.add(shown);
  }
  list.beginning();
  list.current(shown);
  return edit_individual_rays(editors);
}

// The fields are bound to rays.shown, so moving through the list means copying rays in and out of
// that one object. The caller must have loaded a ray into it and set the list position before this
// runs.
int edit_individual_rays(BuilderEditors& editors) {
  DataBuilder& b = editors.builder;
  trajectory_class& rays = b.sources.trajectories;
  database<trajectory>& list = rays.list;
  trajectory& shown = rays.shown;
  // Cancel puts back the list as the window found it (an older backup
  // would lose the rays added since).
  list.backup();
  const bool variable = b.particle.variable;
  int variable_enabled = flag(variable);

  std::string position_text;
  std::string count_text;
  int not_empty = 0;
  int several = 0;
  const auto show = [&] {
    set_radios(shown);
    position_text = std::to_string(list.number() > 0 ? list.position() + 1 : 0);
    count_text = std::to_string(list.number());
    not_empty = flag(list.number() > 0);
    // GoTo makes sense only with at least two rays, so it has an enabling flag of its own, while
    // the other buttons need just one.
    several = flag(list.number() > 1);
  };
  set_radios(shown);
  show();
  // A polar ray needs its axis: without one the file would hold a
  // cartesian ray with other velocities.
  const auto store = [&] {
    // With no ray there is nothing to store, and that counts as success; otherwise OK could not
    // close the window after the last ray was deleted.
    if (list.number() == 0) return true;
    if (shown.polar != 0 && shown.axis == 0) {
      b.ui.warning("Please choose the polar axis x, y or z of the ray.");
      return false;
    }
    list.update_database(shown);
    return true;
  };
  const auto load = [&] {
    if (list.number() > 0) list.current(shown);
    show();
    return 1;
  };
  // Insert and Add differ in what they give: Insert puts in a blank ray, Add appends a copy of the
  // one shown. The shown ray is stored first, so its edits are in the list before the fields
  // change over to the new ray.
  const auto add_new = [&](bool insert) {
    if (!store()) return 1;
    if (list.full()) {
      b.ui.warning(full_list_text(list.capacity(), insert));
      return 1;
    }
    if (insert && list.number() > 0) {
      trajectory fresh;
      fresh.clear_entry();
      list.insert(fresh);
    } else {
      list.add(shown);  // a copy of the ray shown
    }
    return load();
  };
  // The radio buttons need ints of their own: coordinates is 1 for cartesian and 2 for polar, axis
  // is 1 to 3 for x, y, z and 0 for none. Since they are copies, sync_radios must refresh them
  // whenever another ray is loaded.
  int coordinates = shown.polar != 0 ? 2 : 1;
  int axis = shown.axis;
  const auto sync_radios = [&] {
    coordinates = shown.polar != 0 ? 2 : 1;
    axis = shown.axis;
  };
  const auto polar_callback = [&] {
    shown.cartesian = flag(coordinates == 1);
    shown.polar = flag(coordinates == 2);
    // Going back to cartesian drops the axis in the ray and in the radio copy. A later switch to
    // polar thus starts with no axis, and store refuses the ray until one is chosen.
    if (coordinates == 1) {
      shown.axis = 0;
      axis = 0;
    }
    set_radios(shown);
    return 1;
  };
  const auto polar_axis_callback = [&] {
    shown.axis = axis;
    set_radios(shown);
    return 1;
  };
  // The shared end of the list buttons. The ray is loaded first because sync_radios reads the
  // radio state from shown; the other way round the buttons would show the previous ray's choice.
  const auto moved = [&] {
    load();
    sync_radios();
    return 1;
  };

  gui::Description d;
  d.caption("Single rays");
  d.text("Ray");
  d.status_text(position_text, 5);
  d.text("of");
  d.status_text(count_text, 5);
  d.new_line();
  d.begin_box("Initial coordinates");
  d.text("x");
  d.real_field(shown.x, {.width = 12, .label = "x"});
  d.text("y");
  d.real_field(shown.y, {.width = 12, .label = "y"});
  d.text("z");
  d.real_field(shown.z, {.width = 12, .label = "z"});
  d.end_box();
  d.new_line();
  d.begin_box("Initial velocity components");
  d.radio("Use x,y,z components", coordinates, 1, {.group = "coordinates", .action = polar_callback});
  d.radio("Use polar system: axis, theta, phi", coordinates, 2, {.group = "coordinates", .action = polar_callback});
  d.new_line();
  d.text("If using x,y,z components (or values proportional to these): vx");
  d.real_field(shown.vx, {.width = 12, .enabled = &shown.cartesian_enabled, .label = "vx"});
  d.text("vy");
  d.real_field(shown.vy, {.width = 12, .enabled = &shown.cartesian_enabled, .label = "vy"});
  d.text("vz");
  d.real_field(shown.vz, {.width = 12, .enabled = &shown.cartesian_enabled, .label = "vz"});
  d.new_line();
  d.text("If using polar coordinates:  polar axis");
  d.radio("x", axis, 1, {.group = "axis", .action = polar_axis_callback, .enabled = &shown.polar_enabled});
  d.radio("y", axis, 2, {.group = "axis", .action = polar_axis_callback, .enabled = &shown.polar_enabled});
  d.radio("z", axis, 3, {.group = "axis", .action = polar_axis_callback, .enabled = &shown.polar_enabled});
  d.text("theta");
  // In polar form vx holds theta and vy holds phi, so each number has two fields bound to it. The
  // two enabling flags are opposite, which leaves one field of each pair open. Example: a
  // cartesian vx of 30 reads as theta = 30 after switching to polar, since nothing is converted.
  d.real_field(shown.vx, {.width = 12, .enabled = &shown.polar_enabled, .label = "theta"});
  d.text("phi (azimuthal angle)");
  d.real_field(shown.vy, {.width = 12, .enabled = &shown.polar_enabled, .label = "phi (azimuthal angle)"});
  d.end_box();
  d.new_line();
  d.begin_box("Energy and time or current");
  d.text("Enter time (in ms) when using time-dependent voltages, ").text("or current (in mA) for space charge problems.");
  d.new_line();
  d.text("(Each ray represents a model particle that moves in the field").text(" as if it were a single electron");
  d.new_line();
  d.text("or ion but carries the charge and current of many adjacent").text(" electrons or ions.)").new_line();
  d.text("Energy(eV) (or 0, see Help below)");
  d.real_field(shown.energy, {.width = 12, .label = "Energy(eV) (or 0, see Help below)"});
  d.text("Time(ms) or current(mA)");
  d.real_field(shown.time_or_current, {.width = 12, .label = "Time(ms) or current(mA)"});
  d.end_box();
  d.new_line();
  d.begin_box("Mass and charge");
  d.text("(Enabled only when variable mass particles are selected)").new_line();
  d.text("eg for singly charged atomic carbon, mass = 12.0, charge number = +1, ").new_line();
  d.text("or for electron, mass = 5.4858E-4, charge number = -1").new_line();
  add_particle_fields(d, shown.m, shown.q, &variable_enabled);
  d.end_box();
  d.new_line();
  d.button("Next", [&] {
    // A refused store keeps the window on the present ray, so the user can choose the missing axis
    // before moving on.
    if (!store()) return 1;
    list.next();
    return moved();
  }, {.enabled = &not_empty});
  d.button("Previous", [&] {
    if (!store()) return 1;
    list.previous();
    return moved();
  }, {.enabled = &not_empty});
  d.button("Insert", [&] {
    add_new(true);
    return moved();
  });
  d.button("Delete", [&] {
    if (!store()) return 1;
    list.del();
    // load reads nothing from an empty list, so without this the fields would go on showing the
    // ray just deleted.
    if (list.number() == 0) shown.clear_entry();
    return moved();
  }, {.enabled = &not_empty});
  d.button("Add", [&] {
    add_new(false);
    return moved();
  });
  d.button("GoTo", [&] {
    if (!store()) return 1;
    // The list counts from 0 and the dialog from 1: position 4 is offered as ray 5, and an answer
    // of 3 leads to go_to(2). On Cancel the position stays where it is.
    int number = list.position() + 1;
    if (edit_goto_ray(editors, list.number(), number) != 0) list.go_to(number - 1);
    return moved();
  }, {.enabled = &several});
  d.new_line();
  // OK stores the shown ray too. If the polar axis is missing, the 1 keeps the window open.
  const auto check = [&] { return store() ? 0 : 1; };
  if (!run_dialog(editors, std::move(d), "rays, specifying individual", {.check = check})) {
    // After the list has been put back, shown still holds the abandoned edits, so the first ray is
    // read again. There is one to read, because edit_trajectories puts a ray into an empty list
    // before the backup is taken.
    list.cancel();
    list.beginning();
    list.current(shown);
  }
  return 1;
}

// Opens the editor that belongs to the stored source kind, so the caller must write the chosen
// radio into the settings first. No rays and keyword-only sources have no editor.
int edit_rays_callback(BuilderEditors& editors) {
  SourceSettings& s = editors.builder.sources.settings;
  const SourceKind kind = s.kind;
  switch (kind) {
    case SourceKind::individual:
      editors.builder.sources.trajectories.edit_trajectories(editors);
      break;
    case SourceKind::cylindrical:
      edit_disc_source(editors);
      break;
    case SourceKind::rectangular:
      edit_rectangle_source(editors);
      break;
    case SourceKind::lens_coefficients:
      edit_lens_coeffs(editors);
      break;
    case SourceKind::own_file:
      edit_own_raydata(editors);
      break;
    case SourceKind::no_rays:
    case SourceKind::keyword_only:
      break;
    // Takes every kind not named above, which are the cathodes. A new kind that is not a cathode
    // needs a case of its own, or it would open the cathode editor.
    default:
      edit_cathode(editors);
      break;
  }
  // Every cathode but the zero-energy one can be iterated.
  editors.builder.space_charge.iteration_available = is_cathode(kind) && kind != SourceKind::zero_energy;
  return 1;
}

// The choices are held in local ints, while most number fields and the sub-dialogs change the
// settings directly. refresh, store_particle and store_source carry the ints into the settings as
// the user clicks, so the settings are already altered before OK. Cancel therefore has to write
// the copies back one by one.
int EDIT_TRAJECTORIES_CALLBACK(BuilderEditors& editors) {
  DataBuilder& b = editors.builder;
  particle_info& p = b.particle;
  ParticleOptions& po = b.particle_options;
  SourceSettings& src = b.sources.settings;
  RayInfoSettings& rs = b.ray_settings;
  SpaceChargeSettings& sc = b.space_charge;
  TestLineOptions& tests = b.tests.options;
  const particle_info particle_copy = p;
  // What Cancel puts back.
  const SourceKind kind_copy = src.kind;
  const bool previous_copy = rs.previously_calculated;
  const bool no_rays_copy = rs.no_ray_information;
  const bool space_charge_copy = sc.on;
  const bool tube_copy = sc.tube_method;
  const bool keep_low_copy = sc.keep_low_current_rays;
  const bool iteration_copy = sc.cathode_iteration;
  const bool repeat_copy = sc.repeat_items;
  const double size_copy = sc.diameter_or_spacing;
  const double pulse_length_copy = src.pulse_length;

  // Variable mass is tested first, then constant mass, and anything else counts as electron.
  // store_particle turns the number back into three flags, of which one is set.
  int particle = p.variable ? 3 : p.constant_mass ? 2 : 1;
  int mass_enabled = flag(particle == 2);
  int energy = po.total_energy ? 2 : 1;
  int potential_enabled = flag(energy == 2);
  int small_tests = flag(p.no_small_energy_tests);
  // This is 0 for a source that is none of the twelve; no button is then marked, and the kind
  // survives as long as the user picks nothing.
  int source = choice_of(src.kind);
  int previous = flag(rs.previously_calculated);
  int image_force = flag(po.image_force);
  int pulsed = flag(src.pulsed);
  int timing_enabled = pulsed;
  // The space-charge sheet and the advanced sheet.
  int space_charge = flag(sc.on);
  int tube = flag(sc.tube_method);
  int tube_option = flag(sc.tube_diameter_option);
  int iteration = flag(sc.cathode_iteration);
  int repeat = flag(sc.repeat_items);
  int secondaries = flag(rs.secondaries.on);
  int scattering = flag(tests.scattering);
  int quantised = flag(tests.quantised);
  int keep_low = flag(sc.keep_low_current_rays);
  int no_recalculation = flag(sc.disable_recalculation);
  int save_charges = flag(sc.save);
  // These flags only steer greying. They start at 0 and get their real values from the first
  // refresh, which has to run before the window opens.
  int sc_enabled = 0;
  int tube_enabled = 0;
  int tube_button = 0;
  int iteration_enabled = 0;
  int iteration_button = 0;
  int repeat_button = 0;
  int secondaries_button = 0;
  int scattering_button = 0;
  // Stores the ticks of both sheets and sets what they enable.
  const auto refresh = [&] {
    sc.on = space_charge != 0;
    sc.tube_method = tube != 0;
    sc.tube_diameter_option = tube_option != 0;
    // The tick counts only if the source can be iterated, and the result is read back into the int
    // below. If the user ticks it for a thermionic cathode and then edits a cylindrical beam as
    // the source, the next refresh clears the tick and disables both controls.
    sc.cathode_iteration = iteration != 0 && sc.iteration_available;
    sc.repeat_items = repeat != 0;
    sc.keep_low_current_rays = keep_low != 0;
    sc.disable_recalculation = no_recalculation != 0;
    sc.save = save_charges != 0;
    rs.secondaries.on = secondaries != 0;
    tests.quantised = quantised != 0;
    sc_enabled = space_charge;
    // Quantised charges belong to the tube method, so their box needs both ticks: space charge on
    // with the mesh method leaves it grey.
    tube_enabled = flag(space_charge != 0 && tube != 0);
    tube_button = flag(space_charge != 0 && tube_option != 0);
    iteration_enabled = flag(sc.iteration_available);
    iteration = flag(sc.cathode_iteration);
    iteration_button = flag(sc.cathode_iteration);
    repeat_button = flag(space_charge != 0 && repeat != 0);
    secondaries_button = secondaries;
    scattering_button = scattering;
    timing_enabled = pulsed;
    return 1;
  };
  refresh();
  // Carries the particle radios and the small-energy tick into the settings. The energy choice
  // affects only the greying of the potential field here; its two flags are written after the
  // window has closed.
  const auto store_particle = [&] {
    p.electron = particle == 1;
    p.constant_mass = particle == 2;
    p.variable = particle == 3;
    p.no_small_energy_tests = small_tests != 0;
    mass_enabled = flag(particle == 2);
    potential_enabled = flag(energy == 2);
    return particle_callback();
  };
  const auto store_source = [&] {
    // The radio counts from 1 and the table from 0. A source of 0 is skipped, which protects the
    // stored kind and also avoids reading before the start of the table.
    if (source >= 1) src.kind = source_choices[source - 1];
    // Follows the stored kind, so a change of source has to go through here to keep the two in
    // step.
    rs.no_ray_information = src.kind == SourceKind::no_rays;
    return 1;
  };

  gui::Description d;
  d.caption("Setting up rays, space-charge, etc");
  d.style(gui::Style::thin_3d);
  d.begin_sheet();
  d.page("Type of particle and form of energy");
  d.begin_box("Type of particle");
  d.radio("Electron", particle, 1, {.group = "particle", .action = store_particle}).new_line();
  d.radio("Constant mass", particle, 2, {.group = "particle", .action = store_particle});
  d.text("Mass of particle (AU)");
  d.real_field(p.mass, {.width = 12, .enabled = &mass_enabled, .label = "Mass of particle (AU)"});
  d.text("Charge");
  d.real_field(p.charge, {.width = 12, .enabled = &mass_enabled, .label = "Charge"});
  d.new_line();
  d.radio("Variable", particle, 3, {.group = "particle", .action = store_particle});
  d.end_box();
  d.new_line();
  d.text("For 'constant mass' the mass is in atomic units, ").text("and the charge is in units of the absolute charge of electron.");
  d.new_line();
  d.text("For 'variable' the masses and charges ").text("are specified when the sources of rays are edited.").new_line();
  d.begin_box("Form of initial energy");
  d.radio("&Kinetic, the usual choice", energy, 1, {.group = "energy", .action = store_particle}).new_line();
  d.radio("Total energy", energy, 2, {.group = "energy", .action = store_particle});
  d.text("Assumed (exact) initial potential");
  d.real_field(p.initial_potential, {.width = 12, .enabled = &potential_enabled, .label = "Assumed (exact) initial potential"});
  d.new_line();
  d.text("The kinetic energies are corrected by adding").new_line();
  d.text("(exact_initial_potential - calculated_initial_potential)*(charge number),").new_line();
  d.text("where charge number = -1 for an electron.");
  d.end_box();
  d.new_line();
  d.check_box("Disable tests for small kinetic energies", small_tests, {.action = store_particle});

  d.page("Sources of rays");
  d.text("Choose the way that the source of rays is specified.", colour::black, true).new_line();
  for (int k = 0; k < 12; ++k) {
    d.radio(source_labels[k], source, k + 1, {.group = "source", .action = store_source}).new_line();
  }
  // The source is stored first because the callback chooses its editor by the stored kind, and the
  // particle because the ray editor enables its mass and charge fields by the stored variable
  // flag. The refresh comes last, as the callback may have changed whether iteration is available.
  d.button("Edit source of rays", [&] {
    store_source();
    store_particle();
    edit_rays_callback(editors);
    return refresh();
  });
  d.new_line();
  // This box has no action; its tick is read when OK is pressed, so nothing else in the window
  // reacts to it while it is open.
  d.check_box("Use previously calculated rays", previous);
  d.text("  (space-charges included only").new_line();
  d.text("      if option previously triggered at bottom of advanced options sheet)").new_line();
  d.check_box("Pulsed beam", pulsed, {.action = [&] {
                // pulsed_beam_callback: the timing button follows the tick.
                src.pulsed = pulsed != 0;
                return refresh();
              }});
  d.button("Timing information", [&editors] { return get_time_info(editors); }, {.enabled = &timing_enabled});
  d.new_line();

  d.page("Space-charge options");
  d.text("Here are the options that concern 3D space-charge.", colour::black, true).new_line();
  d.check_box("Enable space charge", space_charge, {.action = refresh});  // space_charge_callback
  d.new_line();
  d.check_box("Use the 'tube' method     ", tube, {.action = refresh, .enabled = &sc_enabled});  // tube_method_callback
  d.text(" (otherwise the 'mesh' method will be used)").new_line();
  d.text("Mesh spacing or tube diameter for space charges");
  d.real_field(sc.diameter_or_spacing,
               {.width = 10, .enabled = &sc_enabled, .label = "Mesh spacing or tube diameter for space charges"});
  d.new_line();
  d.text("Avoid making tube diameter less than about one half of minimum tube spacing", colour::red, true).new_line();
  d.check_box("Advanced option for tube diameter", tube_option, {.action = refresh, .enabled = &sc_enabled});
  d.button("Parameters", [&editors] { return get_change_tube(editors); }, {.enabled = &tube_button});
  d.new_line();
  d.check_box("Cathode iteration option", iteration, {.action = refresh, .enabled = &iteration_enabled});
  d.button("Edit iteration parameters", [&editors] { return iteration_options(editors); }, {.enabled = &iteration_button});
  d.new_line();
  d.check_box("Space charge repeat options", repeat, {.action = refresh, .enabled = &sc_enabled});
  d.button("Repeat space-charge options", [&editors] { return repeat_options(editors); }, {.enabled = &repeat_button});
  d.new_line();

  d.page("Advanced options");
  d.text("Miscellaneous advanced options.", colour::black, true).new_line();
  d.check_box("Secondary rays at electrodes", secondaries, {.action = [&] {
                // secondary_callback: the two sub-options start cleared.
                rs.secondaries.change_mass_and_charge = false;
                rs.secondaries.more_than_one_hit = false;
                return refresh();
              }});
  d.button("Parameters", [&editors] { return secondary_options(editors); }, {.enabled = &secondaries_button});
  d.new_line();
  d.check_box("Scattering option", scattering, {.action = [&] {
                // scattering_callback: without scattering no stochastic
                // scattering either.
                tests.scattering = scattering != 0;
                if (scattering == 0) {
                  tests.stochastic = false;
                  tests.stochastic_fully = false;
                  tests.after_global_iterations = false;
                  tests.combine_with_lens_action = false;
                  tests.stochastic_start.reset();
                }
                return refresh();
              }});
  d.button("Data file name", [&editors] { return get_scattering_filename(editors); }, {.enabled = &scattering_button});
  d.new_line();
  d.check_box("Use quantised  -ie discrete-  charges", quantised, {.action = refresh, .enabled = &tube_enabled});
  d.new_line();
  d.check_box("Disable omission of low ray currents", keep_low, {.action = refresh, .enabled = &sc_enabled});
  d.new_line();
  // Has no action either; the tick is read after the window has closed, whichever way it was
  // closed.
  d.check_box("Add image force in ray tracing", image_force);
  d.text(" -very rarely useful.").new_line();
  d.check_box("Disable recalculation of surface charges in presence of space charges", no_recalculation,
              {.action = refresh, .enabled = &sc_enabled});
  d.text(" -important when the pulsed beam option is being used.").new_line();
  d.check_box("Save space-charges for a re-run (increases size of a binary file)", save_charges,
              {.action = refresh, .enabled = &sc_enabled});
  d.end_sheet();
  d.new_line();

  bool cancel_pressed = false;
  // Runs on OK. All the ints are written to the settings first, so that edit_save_check sees what
  // the user has chosen; its result is handed on to the dialog.
  const auto check = [&] {
    store_particle();
    store_source();
    rs.previously_calculated = previous != 0;
    refresh();
    return edit_save_check(editors);
  };
  // Runs on the Cancel button. store_particle comes first, so that the comparison with the copy
  // includes the latest ticks. The answer decides only whether the particle edits are kept; the 0
  // closes the window in both cases, and the flag tells the code below that the question has been
  // dealt with.
  const auto cancel = [&] {
    cancel_pressed = true;
    store_particle();
    edit_particle_type_cancel(editors, particle_copy);
    return 0;
  };
  const bool accepted =
      run_dialog(editors, std::move(d), "setting up rays", {.check = check, .cancel_check = cancel});

  // The energy form and the ticks of the advanced sheet keep their edits
  // on Cancel too.
  refresh();
  po.image_force = image_force != 0;
  // The two flags are written as a pair from the one radio number, so exactly one of them is set.
  po.kinetic_energy = energy == 1;
  po.total_energy = energy == 2;
  src.pulsed = pulsed != 0;
  if (accepted) {
    store_particle();
    store_source();
    rs.previously_calculated = previous != 0;
  } else {
    if (!cancel_pressed) p = particle_copy;  // closed by the close box
    // The particle kept or put back by its own question; the rest as it
    // was when the window opened.
    src.kind = kind_copy;
    rs.previously_calculated = previous_copy;
    rs.no_ray_information = no_rays_copy;
    sc.on = space_charge_copy;
    sc.tube_method = tube_copy;
    sc.keep_low_current_rays = keep_low_copy;
    sc.cathode_iteration = iteration_copy;
    sc.repeat_items = repeat_copy;
    sc.diameter_or_spacing = size_copy;
    src.pulse_length = pulse_length_copy;
  }
  // Only a cathode that can be iterated carries the iteration lines.
  if (!is_cathode(src.kind) || src.kind == SourceKind::zero_energy) sc.cathode_iteration = false;
  return 1;
}

}  // namespace tyx::builder3d
