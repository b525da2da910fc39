// The 2D window "Setting up rays, space-charge, etc" and the editors of
// single rays ("Single rays", "Non-meridional rays") on the shared list
// buttons. The secondaries, scattering, pulse-timing, GoTo and particle
// Cancel dialogs are the shared ones on the 2D settings.
//
// Each opening of the set-up window keeps its own snapshot, so that the
// window that "&Edit ray sources" opens over it has its own Cancel and the
// outer Cancel restores the outer state.
#include <array>
#include <string>

#include "builder2d/editors/builder2d_editors.hpp"
#include "builder3d/editors/dialog_support.hpp"
#include "builder3d/editors/list_page.hpp"
#include "builder3d/editors/shared_dialogs.hpp"
#include "builder3d/number_text.hpp"

namespace tyx::builder2d {

using builder3d::c_format;
using builder3d::flag;
using builder3d::ListPage;
namespace colour = gui::colour;

namespace {

// The choices of the "Sources of rays" page, in order.
struct SourceChoice {
  // The ampersand marks the access key; the set-up window runs with access_keys on.
  const char* label;
  const char* kind;  // "" for "No rays"
  // False would grey the radio button and make store_source_choice ignore the item; each entry
  // below has true.
  bool built;
};
// Choices are numbered from 1, so entry k is choice k + 1. The first entry must stay first,
// because source_choice_of and store_source_choice know "No rays" by the number 1; the others are
// found by their kind.
constexpr std::array<SourceChoice, 12> source_choices{{
    {"&No rays", "", true},
    {"&Individual rays (in-plane of axis)", "set", true},
    {"Non-&meridional rays (out-of-plane)", "non", true},
    {"&Beam of rays", "bea", true},
    {"&Lens coefficients", "coe", true},
    {"&Thermionic cathode", "the", true},
    {"&Field emission cathode", "fie", true},
    {"&Extended Schottky emission cathode", "ext", true},
    {"&Zero kinetic energy cathode", "zer", true},
    {"&User-defined cathode, type 1", "us1", true},
    {"U&ser-defined cathode, type 2", "us2", true},
    {"O&wn ray data file", "own", true},
}};

// Turns the stored source into the number of its radio button. The no-rays flag wins over whatever
// kind is still stored. The kind "bea" is entry 3 and gives 4.
int source_choice_of(const DataBuilder2d& b) {
  if (b.ray_settings.no_ray_information) return 1;
  // Starts at 1 because entry 0 stands for the flag tested above.
  for (std::size_t k = 1; k < source_choices.size(); ++k) {
    if (b.ray_sources.kind == source_choices[k].kind) return static_cast<int>(k) + 1;
  }
  return 0;  // no item chosen yet
}

// Sets the source from the choice.
void store_source_choice(DataBuilder2d& b, int choice) {
  // Choice 0 comes from source_choice_of when the stored kind is not in the table; returning here
  // leaves that kind untouched however often the window stores.
  if (choice < 1 || choice > static_cast<int>(source_choices.size())) return;
  const SourceChoice& c = source_choices[static_cast<std::size_t>(choice - 1)];
  if (!c.built) return;
  if (choice == 1) {
    // Only the flag is set. The kind stays stored, but source_choice_of does not look at it while
    // the flag is on.
    b.ray_settings.no_ray_information = true;
    return;
  }
  b.ray_settings.no_ray_information = false;
  b.ray_sources.kind = c.kind;
}

// The set-up window's snapshot for its Cancel.
struct SetupSnapshot {
  // The members are copies, so later edits do not reach them. What is not listed here is not
  // restored: the pulsed-beam, secondaries, scattering and stochastic switches keep their edits
  // after Cancel.
  particle_info particle;
  bool no_ray_information;
  bool previous_rays;
  std::string kind;
  bool space_charge_on;
  bool cathode_iteration;
  bool repeat_elements;
  double tube_size;
  bool tube_method;
  bool keep_low_current_rays;
};

// The single-ray editor of either kind.
int edit_single_rays(Builder2dEditors& editors, bool nonmeridional) {
  // Both kinds of ray use the one list b.trajectories; nonmeridional changes the labels and the
  // layout of the values, not the list.
  DataBuilder2d& b = editors.builder;
  trajectory_class& rays = b.trajectories;
  database<trajectory>& list = rays.list;
  trajectory& shown = rays.shown;
  // Taken before a blank ray may be added, so it is a backup of the list as found, even an empty
  // one.
  list.backup();
  // The editor needs a ray to show, so an empty list gets one cleared entry. The first entry is
  // then loaded into shown.
  if (list.number() == 0) {
    shown.clear_entry();
    list.add(shown);
  }
  list.beginning();
  list.current(shown);

  std::string status;
  int list_enabled = 0;
  int goto_enabled = 0;
  // Brings the count, the status line and the greying into line with the list, then redraws.
  // Positions count from 0 but are shown from 1, so position 2 in a list of 5 reads as ray 3 of 5.
  // An emptied list shows 0 of 0 and greys Next, Previous, Delete and GoTo; a single ray greys
  // GoTo alone.
  const auto show = [&] {
    rays.number = list.number();
    const int position = list.number() > 0 ? list.position() + 1 : 0;
    status = c_format("Ray %4d of %4d", position, rays.number);
    list_enabled = flag(rays.number > 0);
    goto_enabled = flag(rays.number > 1);
    editors.gui.refresh();
  };
  show();
  ListPage<trajectory> page(list, shown, b, show);
  // Read once, since this editor has no control for the particle type; it serves to grey the mass
  // and charge fields.
  int variable = flag(b.particle.variable);

  const bool cylindrical = b.header.cylindrical;
  const std::size_t velocity_count = nonmeridional ? 3 : 2;
  // The values run: first coordinate, z, the velocities, energy, time or current, and the pair for
  // mass and charge. With two velocities the energy is values[4] and the pair is 6 and 7; with
  // three the energy is values[5] and the pair is 7 and 8.
  const std::size_t energy_index = velocity_count + 2;
  gui::Description d;
  d.caption(nonmeridional ? "Non-meridional rays" : "Single rays");
  d.tab_stops(nonmeridional ? std::vector<int>{3, 15, 27, 39} : std::vector<int>{3, 18, 33, 48});
  d.status_text(status, 20);
  d.new_line();
  // The value is taken by reference, so the fields edit shown directly; the list gets the edits
  // when the page stores them.
  const auto field = [&d](const std::string& label, double& value, int* enabled = nullptr) {
    d.text(label);
    d.real_field(value, {.width = 12, .enabled = enabled, .label = label});
  };
  d.begin_box("Starting point");
  field(cylindrical || nonmeridional ? "r" : "x", shown.values[0]);
  field("z", shown.values[1]);
  d.end_box();
  d.new_line();
  d.begin_box("Velocity components (or proportional values)");
  field(cylindrical ? "vr" : "vx", shown.values[2]);
  field("vz", shown.values[3]);
  // The third velocity takes values[4], the slot that holds the energy for in-plane rays, which is
  // why the fields after it are indexed from energy_index.
  if (nonmeridional) field(cylindrical ? "vphi" : "vy", shown.values[4]);
  d.end_box();
  d.new_line();
  d.begin_box("Energy and time or current");
  d.text("Enter time (in ms) when using time-dependent voltages").new_line();
  d.text("or current (in mA) for space charge problems").new_line();
  d.text("(Each ray represents a model particle that moves in the field");
  d.text(" as if it were a single electron").new_line();
  d.text("or ion but carries the charge and current of many adjacent");
  d.text(" electrons or ions.)").new_line();
  field(nonmeridional ? "Energy(eV)" : "Energy(eV) (or 0, see Help below)", shown.values[energy_index]);
  field("Time(ms) or current(mA)", shown.values[energy_index + 1]);
  d.end_box();
  d.new_line();
  d.begin_box("Mass and charge");
  d.text("(enabled when variable mass particles are selected)").new_line();
  d.text("for example for C+, mass = 12.0, charge number = +1,");
  d.text(" for electron, mass = 5.4858E-4").new_line();
  // The higher slot is passed first: the order of the arguments is the reverse of the order in
  // values.
  builder3d::add_particle_fields(d, shown.values[energy_index + 3], shown.values[energy_index + 2], &variable);
  d.end_box();
  d.new_line();
  d.button("&Next", [&page] { return page.next(); }, {.enabled = &list_enabled});
  d.button("&Previous", [&page] { return page.previous(); }, {.enabled = &list_enabled});
  d.button("&Delete", [&page] { return page.remove(); }, {.enabled = &list_enabled});
  // Insert and Add have no enabled flag, so a ray can still be entered after the last one has been
  // deleted.
  d.button("&Insert", [&page] { return page.add(true); });
  d.button("&Add", [&page] { return page.add(false, [](trajectory&) { return true; }); });
  d.button("&GoTo", [&] {
    // GoTo drops the edits of the ray shown since it was last stored.
    int number = list.number();
    // The dialog works with numbers counted from 1 while the list counts from 0, so ray 5 is
    // position 4. A result of 0 leaves the position and the shown ray as they are.
    if (builder3d::edit_goto_ray(editors, list.number(), number) != 0) {
      list.go_to(number - 1);
      list.current(shown);
      show();
    }
    return 1;
  }, {.enabled = &goto_enabled});
  d.new_line();
  const char* topic = nonmeridional ? "note 03/2d, planar and cylindrical symmetry" : "rays, specifying individual";
  // Accepting stores the ray on display, whose latest edits are until then in shown alone.
  const auto store = [&page] {
    page.store();
    return 0;
  };
  if (!builder3d::run_dialog(editors, std::move(d), topic, {.check = store, .access_keys = true})) page.cancel();
  // Taken again after either outcome, because Cancel may change the length of the list, for
  // instance by dropping the blank ray added at the start.
  rays.number = list.number();
  return 1;
}

}  // namespace

int edit_trajectories(Builder2dEditors& editors) { return edit_single_rays(editors, false); }
int edit_nonmeridional_singles(Builder2dEditors& editors) { return edit_single_rays(editors, true); }

// Opens the editor that belongs to the stored kind, so the set-up window must store its choice
// before calling this. A kind that matches no branch opens nothing, but still reaches the update
// of iteration_enabled.
int edit_rays_callback(Builder2dEditors& editors) {
  DataBuilder2d& b = editors.builder;
  // Leaves iteration_enabled as it was, since the update below is not reached.
  if (b.ray_settings.no_ray_information) return 1;
  const std::string& kind = b.ray_sources.kind;
  if (kind == "set") {
    edit_trajectories(editors);
  } else if (kind == "non") {
    edit_nonmeridional_singles(editors);
  } else if (kind == "bea") {
    edit_disc_source(editors);
  } else if (kind == "coe") {
    edit_lens_coeffs(editors);
  } else if (is_cathode_kind(kind)) {
    edit_cathode(editors);
  } else if (kind == "own") {
    builder3d::edit_own_raydata(editors, b.ray_sources.own_ray_data_name);
  }
  // The cathode iterations belong to the iterable cathodes only.
  b.repeat_settings.iteration_enabled = cathode_source_2d(b);
  return 1;
}

// Works on local copies of the switches, which store writes to the builder data, and on a few
// fields bound directly. The window can open itself again through "&Edit ray sources"; the
// snapshot and the locals belong to one call, so the inner Cancel returns to what the outer window
// stored just before opening it.
int EDIT_TRAJECTORIES_CALLBACK(Builder2dEditors& editors) {
  DataBuilder2d& b = editors.builder;
  SpaceChargeSwitches& sc = b.space_charge;
  RepeatSettings& repeats = b.repeat_settings;
  const SetupSnapshot snapshot{b.particle,
                               b.ray_settings.no_ray_information,
                               b.ray_settings.previous_rays,
                               b.ray_sources.kind,
                               b.space_charge_on,
                               repeats.cathode_iteration,
                               repeats.repeat_elements,
                               sc.tube_size,
                               sc.tube_method,
                               sc.keep_low_current_rays};
  particle_info& p = b.particle;
  TestLineOptions& planes = b.tests.options;

  // The flags become one radio value. Constant mass is tested first, and with neither flag set the
  // particle is taken as an electron, so the stored electron flag is not consulted.
  int particle_kind = p.constant_mass ? 2 : p.variable ? 3 : 1;
  int energy_form = b.particle_options.total_energy ? 2 : 1;
  int no_small_tests = flag(p.no_small_energy_tests);
  int source = source_choice_of(b);
  // An item kept as the file had it (a beam, cathode, ...) cannot be
  // changed here; nor can no rays be chosen while lines after the single
  // rays are kept.
  int previous = flag(b.ray_settings.previous_rays);
  int pulsed = flag(b.ray_sources.pulsed_beam);
  int secondaries = flag(b.ray_settings.secondaries.on);
  int scattering = flag(planes.scattering_on);
  int stochastic = flag(planes.stochastic_on);
  int space_charge = flag(b.space_charge_on);
  int tube_method = flag(sc.tube_method);
  int tube_advanced = flag(sc.tube_advanced);
  int tube_parameters = flag(sc.tube_parameters_enabled);
  int iteration = flag(repeats.cathode_iteration);
  // No control edits this one. edit_rays_callback sets the flag behind it from the ray source, and
  // store reads it again.
  int iteration_available = flag(repeats.iteration_enabled);
  int iteration_parameters = flag(repeats.iteration_parameters_enabled);
  int repeat = flag(repeats.repeat_elements);
  int repeat_button = flag(repeats.repeat_enabled);
  int keep_low = flag(sc.keep_low_current_rays);
  int no_recalculation = flag(sc.no_surface_recalculation);
  int save_charges = flag(sc.save_space_charges);
  // These three ints only grey controls; store derives them again from the radio values.
  int mass_enabled = flag(particle_kind == 2);
  int variable_enabled = flag(particle_kind == 3);
  int total_enabled = flag(energy_form == 2);
  // The one way from the locals to the builder data, used by the actions of the controls, before
  // sub-dialogs that read the data, and as the window closes. It also sets the greying flags, so
  // controls that depend on a switch follow it only once this has run.
  const auto store = [&] {
    p.electron = particle_kind == 1;
    p.constant_mass = particle_kind == 2;
    p.variable = particle_kind == 3;
    p.no_small_energy_tests = no_small_tests != 0;
    b.particle_options.kinetic_energy = energy_form == 1;
    b.particle_options.total_energy = energy_form == 2;
    mass_enabled = flag(particle_kind == 2);
    variable_enabled = flag(particle_kind == 3);
    total_enabled = flag(energy_form == 2);
    store_source_choice(b, source);
    b.ray_settings.previous_rays = previous != 0;
    b.ray_sources.pulsed_beam = pulsed != 0;
    b.ray_settings.secondaries.on = secondaries != 0;
    // The stochastic option brings scattering with it: scattering 0 and stochastic 1 store both as
    // on.
    planes.scattering_on = scattering != 0 || stochastic != 0;
    planes.stochastic_on = stochastic != 0;
    b.space_charge_on = space_charge != 0;
    sc.tube_method = tube_method != 0;
    sc.tube_advanced = tube_advanced != 0;
    // change_tube_callback
    tube_parameters = tube_advanced;
    sc.tube_parameters_enabled = tube_advanced != 0;
    repeats.cathode_iteration = iteration != 0;
    // cathode_iteration_callback
    iteration_parameters = iteration;
    repeats.iteration_parameters_enabled = iteration != 0;
    repeats.repeat_elements = repeat != 0;
    // space_charge_repeat_callback
    repeat_button = repeat;
    repeats.repeat_enabled = repeat != 0;
    // Goes the other way, from the builder data to the local, because editing the source of rays
    // may have changed it.
    iteration_available = flag(repeats.iteration_enabled);
    sc.keep_low_current_rays = keep_low != 0;
    sc.no_surface_recalculation = no_recalculation != 0;
    sc.save_space_charges = save_charges != 0;
    return 1;
  };
  // particle_callback, pulsed_beam_callback, scattering_callback,
  // stochastic_callback: the window re-evaluates its greyed controls.
  const auto refresh = [&] { return store(); };

  gui::Description d;
  d.caption("Setting up rays, space-charge, etc");
  d.begin_sheet();

  d.page("Type of particle and form of energy");
  d.style(gui::Style::thin_3d);
  d.text("Here you can select the type of particle", colour::black, true).new_line();
  d.text("and whether the specified initial energy is a kinetic energy or a total energy.", colour::black, true)
      .new_line();
  d.begin_box("Type of particle");
  d.radio("Electron", particle_kind, 1, {.group = "particle", .action = refresh}).new_line();
  d.radio("Constant mass", particle_kind, 2, {.group = "particle", .action = refresh});
  d.text("Mass of particle (AU)");
  // Mass, charge and initial potential are bound directly to the particle record, so store does
  // not copy them; on Cancel the snapshot's particle covers them.
  d.real_field(p.mass, {.width = 10, .enabled = &mass_enabled, .label = "Mass of particle (AU)"});
  d.text("Charge");
  d.real_field(p.charge, {.width = 10, .enabled = &mass_enabled, .label = "Charge"});
  d.new_line();
  d.radio("Variable", particle_kind, 3, {.group = "particle", .action = refresh});
  d.end_box();
  d.new_line();
  d.text("For 'constant mass' the mass is in atomic units, ");
  d.text("and the charge is in units of the absolute charge of electron.").new_line();
  d.text("For 'variable' the masses and charges ");
  d.text("are specified when the sources of rays are edited:  ");
  d.button("&Edit ray sources", [&] {
    // The inner window starts from the builder data, so the present choices must be stored before
    // it opens. Afterwards the locals are read back; without that, the next store would write the
    // old choices over its results.
    store();
    EDIT_TRAJECTORIES_CALLBACK(editors);
    // The window opened over this one may have changed the settings.
    particle_kind = p.constant_mass ? 2 : p.variable ? 3 : 1;
    energy_form = b.particle_options.total_energy ? 2 : 1;
    no_small_tests = flag(p.no_small_energy_tests);
    source = source_choice_of(b);
    previous = flag(b.ray_settings.previous_rays);
    pulsed = flag(b.ray_sources.pulsed_beam);
    secondaries = flag(b.ray_settings.secondaries.on);
    scattering = flag(planes.scattering_on);
    stochastic = flag(planes.stochastic_on);
    space_charge = flag(b.space_charge_on);
    tube_method = flag(sc.tube_method);
    tube_advanced = flag(sc.tube_advanced);
    iteration = flag(repeats.cathode_iteration);
    repeat = flag(repeats.repeat_elements);
    keep_low = flag(sc.keep_low_current_rays);
    no_recalculation = flag(sc.no_surface_recalculation);
    save_charges = flag(sc.save_space_charges);
    // Writes back what was just read, for the sake of the greying flags that store derives and
    // that were not read above.
    return store();
  }, {.enabled = &variable_enabled});
  d.new_line();
  d.begin_box("Form of initial energy");
  d.radio("&Kinetic, the usual choice", energy_form, 1, {.group = "energy", .action = refresh}).new_line();
  d.radio("Total energy", energy_form, 2, {.group = "energy", .action = refresh});
  d.text("Assumed (exact) initial potential");
  d.real_field(p.initial_potential, {.width = 10, .enabled = &total_enabled, .label = "Assumed (exact) initial potential"});
  d.end_box();
  d.new_line();
  d.text("The total energy is the sum of the kinetic and potential energies ");
  d.text("and is a constant of motion when the fields are not time-dependent.").new_line();
  d.text("Be careful about using total energy  -read Help first", colour::red).new_line();
  d.text("Use only if the particles start in a field-free region and you want an accurate");
  d.text("total energy that is independent of errors in the calculated potential in that region.").new_line();
  d.text("The initial kinetic energies will be corrected by adding:").new_line();
  d.text("(exact_initial_potential - calculated_initial_potential)*(charge number),").new_line();
  d.text("where charge number = -1 for an electron.").new_line();
  d.text("Then all the particles will then have the same constant total energy.").new_line();
  d.check_box("Disable tests for small kinetic energies", no_small_tests);

  d.page("Sources of rays");
  d.text("Choose the way that the source of rays is specified.", colour::black, true).new_line();
  // The radio buttons are given pointers into this array, so it is declared outside the loop and
  // must last until the dialog has closed.
  std::array<int, source_choices.size()> choice_enabled{};
  for (std::size_t k = 0; k < source_choices.size(); ++k) {
    const SourceChoice& c = source_choices[k];
    choice_enabled[k] = flag(c.built);
    // k + 1 is the numbering of source_choice_of, so the stored source and its button agree at the
    // opening; source 0 matches no button. These buttons have no action, and a new choice stays in
    // the local until the next store.
    d.radio(c.label, source, static_cast<int>(k) + 1, {.group = "source", .enabled = &choice_enabled[k]}).new_line();
  }
  d.button("E&dit source of rays", [&] {
    // The first store turns the chosen button into the kind, for example 4 into "bea", so that
    // edit_rays_callback goes to edit_disc_source. The second one picks up iteration_enabled,
    // which that call may have changed, and so frees or greys the iteration box.
    store();
    edit_rays_callback(editors);
    return store();
  });
  d.new_line();
  d.check_box("Use previously calculated rays", previous);
  d.text("  (space-charges included only if option previously triggered at bottom of advanced options sheet)").new_line();
  d.check_box("Pulsed beam", pulsed, {.action = refresh});
  d.button("Timing information", [&] { return builder3d::get_time_info(editors, b.ray_sources.pulse_length, true); },
           {.enabled = &pulsed});
  d.new_line();

  d.page("Space-charge options");
  d.text("Here are the options that concern space-charge.", colour::black, true).new_line();
  d.check_box("Enable space charge", space_charge, {.action = refresh}).new_line();
  d.check_box("Use the 'tube' method     ", tube_method, {.action = refresh, .enabled = &space_charge});
  d.text(" (otherwise the 'mesh' method will be used)").new_line();
  d.text("Mesh spacing or tube thickness for space charges");
  // Edited in place, without store, but held in the snapshot, so Cancel puts it back.
  d.real_field(sc.tube_size,
               {.width = 10, .enabled = &space_charge, .label = "Mesh spacing or tube thickness for space charges"});
  d.new_line();
  d.text("Avoid making tube thickness less than about one half of minimum tube spacing", colour::red, true).new_line();
  d.check_box("Advanced option for tube thickness", tube_advanced, {.action = refresh, .enabled = &space_charge});
  d.button("Parameters", [&] {
    // get_change_tube receives nothing but editors, so it can see the window's choices only
    // through the builder data. The same holds for the iteration, repeat and stochastic dialogs,
    // which also store first.
    store();
    return get_change_tube(editors);
  }, {.enabled = &tube_parameters});
  d.new_line();
  // Greyed by what the ray source allows, not by the space-charge switch that greys its
  // neighbours.
  d.check_box("Cathode iteration option", iteration, {.action = refresh, .enabled = &iteration_available});
  d.button("Edit iteration parameters", [&] {
    store();
    return iteration_options(editors);
  }, {.enabled = &iteration_parameters});
  d.new_line();
  d.check_box("Space charge repeat options", repeat, {.action = refresh, .enabled = &space_charge});
  d.button("Repeat space-charge options", [&] {
    store();
    return repeat_options(editors);
  }, {.enabled = &repeat_button});
  d.new_line();

  d.page("Advanced options");
  d.text("Miscellaneous advanced options.", colour::black, true).new_line();
  // secondary_callback: a ray that makes secondaries does not stop at a
  // crossing.
  d.check_box("Secondary rays at electrodes", secondaries, {.action = [&] {
                // Happens on each change of the box, to on or to off, as the counterpart of the
                // action in EDIT_RAY_INFO that clears the secondaries. The ray record is not in
                // this window's snapshot, so Cancel does not bring the two values back.
                b.rays.stop_on_crossing = 0;
                b.rays.crossings = 0;
                return store();
              }});
  d.button("Parameters", [&] {
    store();
    return builder3d::secondary_options(editors, b.ray_settings.secondaries);
  }, {.enabled = &secondaries});
  d.new_line();
  d.check_box("Scattering option", scattering, {.action = refresh});
  d.button("Data file name", [&] { return builder3d::get_scattering_filename(editors, planes.scattering_file); },
           {.enabled = &scattering});
  d.new_line();
  d.check_box("Stochastic option", stochastic, {.action = refresh, .enabled = &scattering});
  d.button("Parameters", [&] {
    store();
    return get_stochastic_radius(editors);
  }, {.enabled = &stochastic});
  d.new_line();
  // This box and the next two have no action; their values wait in the locals for the next store,
  // at the latest the one after the window closes.
  d.check_box("Disable omission of low ray currents", keep_low, {.enabled = &space_charge}).new_line();
  d.check_box("Disable recalculation of surface charges in presence of space charges", no_recalculation,
              {.enabled = &space_charge});
  d.text(" -important when the pulsed beam option is being used.").new_line();
  d.check_box("Save space-charges for a re-run (increases size of a binary file)", save_charges,
              {.enabled = &space_charge});
  d.end_sheet();
  d.new_line();

  const auto check = [&] {
    // Must come first: the check is given save_space_charges and previous_rays from the builder
    // data, and neither box has an action that would have stored it.
    store();
    return builder3d::edit_save_check(b.ui, sc.save_space_charges, b.ray_settings.previous_rays);
  };
  const bool accepted =
      builder3d::run_dialog(editors, std::move(d), "setting up rays", {.check = check, .access_keys = true});
  // Runs after Cancel too, so settings outside the snapshot keep their edits. The restore has to
  // follow it, or the locals would be written over the restored values.
  store();
  if (!accepted) {
    builder3d::edit_particle_type_cancel(b.ui, b.particle, snapshot.particle, true);
    b.ray_settings.no_ray_information = snapshot.no_ray_information;
    b.ray_settings.previous_rays = snapshot.previous_rays;
    b.ray_sources.kind = snapshot.kind;
    b.space_charge_on = snapshot.space_charge_on;
    repeats.cathode_iteration = snapshot.cathode_iteration;
    repeats.repeat_elements = snapshot.repeat_elements;
    // The snapshot does not hold the two button flags; they are rebuilt from the switches they
    // follow, just as store does it.
    repeats.iteration_parameters_enabled = snapshot.cathode_iteration;
    repeats.repeat_enabled = snapshot.repeat_elements;
    sc.tube_size = snapshot.tube_size;
    sc.tube_method = snapshot.tube_method;
    sc.keep_low_current_rays = snapshot.keep_low_current_rays;
  } else if (snapshot.space_charge_on && !b.space_charge_on) {
    // Space charge switched off: the x of the inaccuracy line goes with it.
    b.segment.space_charge_letter = false;
  }
  // Tested on the final data, after a possible restore, and it only warns: nothing is switched
  // off. tube_advanced is not in the snapshot, so after Cancel its edited value is tested together
  // with the restored iteration and repeat switches.
  if (sc.tube_advanced && !repeats.cathode_iteration && !repeats.repeat_elements) {
    b.ui.warning(
        "The advanced option to change the space-charge tube radius cannot be used\nwhen there are no cathode "
        "iterations and no space-charge iterations.\n");
  }
  return 1;
}

}  // namespace tyx::builder2d
