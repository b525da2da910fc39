// The editors of the cylindrical beam, of the lens-coefficient rays and of
// the user's own ray data file, and the starting-plane dialog of the beams.
#include <algorithm>
#include <string>

#include "builder3d/editors/builder_editors.hpp"
#include "builder3d/editors/dialog_support.hpp"
#include "builder3d/editors/shared_dialogs.hpp"

namespace tyx::builder3d {

namespace {

// Lets the user edit the sources of rays: a cylindrical or rectangular beam, lens-coefficient
// rays, or the name of a file with ray data. The main editors copy their record, bind the widgets
// to the live one and put the copy back on Cancel. The two beams also share SourceSettings, which
// holds the starting plane and the mass and charge of the particles. A choice stored as several
// flags is shown as one number and turned back into flags by a callback or when the dialog closes.
// Buttons in the beam editors open further dialogs that work on the same live records.
constexpr int own_file_length = 128;

// Ties one radio button of the disc editor to the flag it stands for. The flag is a pointer to
// member, so the table can be constant and is applied to whichever SourceSettings is being edited.
struct DiscDistribution {
  bool SourceSettings::*flag;
  const char* label;
  bool random_pupil;
};

// The order is part of the logic: entry k is choice k + 1, choices from 4 on have a random pupil
// and turn on the randomization button, and choice 7 turns off the number of finishing points. A
// new or moved entry needs those tests, and the loops that count to 7, changed too.
constexpr DiscDistribution distributions[] = {
    {&SourceSettings::edge, "Edge distribution for disc and pupil", false},
    {&SourceSettings::middle_edge, "Middle and edge distribution for disc and pupil", false},
    {&SourceSettings::uniform, "Uniform distribution for disc and pupil", false},
    {&SourceSettings::edge_random_pupil, "Edge distribution for disc, random pupil", true},
    {&SourceSettings::middle_edge_random_pupil, "Middle and edge distribution for disc, random pupil", true},
    {&SourceSettings::uniform_random_pupil, "Uniform distribution for disc, random pupil", true},
    {&SourceSettings::completely_random, "Completely random disc and pupil", true},
};

void point_fields(gui::Description& d, const std::string& name, std::array<double, 3>& p) {
  const char* axes[3] = {"x", "y", "z"};
  for (std::size_t k = 0; k < 3; ++k) {
    d.text(axes[k]);
    d.real_field(p[k], {.width = 10, .label = name + " " + axes[k]});
  }
}

}  // namespace

// Mass and charge share one enabling flag, which the caller owns and must keep alive while the
// dialog runs.
void add_particle_fields(gui::Description& d, double& mass, double& charge, int* enabled) {
  d.text("Atomic mass");
  d.real_field(mass, {.width = 12, .enabled = enabled, .label = "Atomic mass"});
  d.text("Charge");
  d.real_field(charge, {.width = 12, .enabled = enabled, .label = "Charge"});
}

void add_particle_example(gui::Description& d, const char* heading) {
  d.text(heading).new_line();
  d.text("eg for singly charged atomic carbon, mass = 12.0, charge number = +1").new_line();
  d.text("or for electron, mass = 5.4858E-4, charge number = -1").new_line();
}

// Adds only the widgets; choice, seed and seed_enabled belong to the caller, and changed is its
// chance to update seed_enabled when another button is chosen. Choices are 1 for same, 2 for
// controlled and 3 for completely random, and edit_random_callback depends on these numbers.
void add_random_choices(gui::Description& d, int& choice, double& seed, int* seed_enabled,
                        const gui::Action& changed, const RandomChoiceForm& form) {
  d.text("If the seed is > 0 and is always the same then the same").new_line();
  d.text("randomisation sequence will appear each time.").new_line();
  d.text("But if the seed = 0 then there will be complete randomisation.").new_line();
  const gui::RadioOptions options{.group = form.group, .action = changed};
  // An ampersand marks the access key. Controlled takes C, so the last button uses o.
  d.radio(form.access_keys ? "&Same" : "Same", choice, 1, options).new_line();
  d.radio(form.access_keys ? "&Controlled" : "Controlled", choice, 2, options);
  d.real_field(seed, {.width = 12, .enabled = seed_enabled, .label = "seed"});
  d.new_line();
  d.radio(form.access_keys ? "C&ompletely random" : "Completely random", choice, 3, options).new_line();
}

// Turns the three start flags into one plane number and back. There is no Cancel button, so what
// is set here stays unless the editor that opened the dialog restores its copy of the settings.
int get_starting_params(BuilderEditors& editors) {
  SourceSettings& s = editors.builder.sources.settings;
  // A rectangular beam starts from a z plane only: the tracer refuses x
  // and y planes for it.
  const bool z_only = s.kind == SourceKind::rectangular;
  int x_and_y = z_only ? 0 : 1;
  // If more than one flag is set, x wins over y and y over z; 0 means that no plane is chosen yet.
  int plane = s.start_x ? 1 : s.start_y ? 2 : s.start_z ? 3 : 0;
  // A rectangular beam that arrives with start_x set gets plane 3, so on return start_x is false
  // and start_z is true.
  if (z_only) plane = 3;
  gui::Description d;
  d.caption("Option for starting a beam away from a window");
  d.begin_box("Plane");
  d.radio("x", plane, 1, {.enabled = &x_and_y});
  d.radio("y", plane, 2, {.enabled = &x_and_y});
  d.radio("z", plane, 3);
  d.end_box();
  d.new_line();
  d.text("Value of the coordinate");
  d.real_field(s.start_coordinate, {.width = 12, .label = "Value of the coordinate"});
  d.new_line();
  run_dialog(editors, std::move(d), "rays, specifying disc source", {.cancel = false});
  // At most one flag comes out true; with plane still 0 all three are false.
  s.start_x = plane == 1;
  s.start_y = plane == 2;
  s.start_z = plane == 3;
  return 1;
}

// The seed is edited in place, but the choice stays in a local number until acceptance writes the
// three flags. The copy is separate from the one in edit_disc_source, so Cancel returns to the
// state at the opening of this dialog, not of the outer one.
int edit_random_callback(BuilderEditors& editors) {
  Source& src = editors.builder.sources.disc;
  const Source copy = src;
  int choice = src.same != 0 ? 1 : src.controlled != 0 ? 2 : src.completely_random != 0 ? 3 : 0;
  // The seed can be typed only for a controlled sequence; the callback repeats this test to follow
  // the buttons.
  int seed_enabled = flag(choice == 2);
  const auto same_controlled = [&] {
    seed_enabled = flag(choice == 2);
    return 1;
  };
  gui::Description d;
  d.caption("Cylindrical beam randomization options");
  d.text("Select 'same' if you want the same randomisation each time").new_line();
  d.text("-ie a repeatable randomisation, always with the same sequence.").new_line();
  d.text("Select 'controlled' if you want to control and vary the sequence").new_line();
  d.text("and enter a controlling number  -a seed.").new_line();
  add_random_choices(d, choice, src.seed, &seed_enabled, same_controlled, {});
  if (!run_dialog(editors, std::move(d), nullptr)) {
    src = copy;
  } else {
    src.same = flag(choice == 1);
    src.controlled = flag(choice == 2);
    src.completely_random = flag(choice == 3);
  }
  return 1;
}

// Edits two records at once: the geometry, energy and current belong to the disc, while the
// distribution, the starting plane and the mass and charge belong to the settings. Cancel
// therefore needs both copies.
int edit_disc_source(BuilderEditors& editors) {
  DataBuilder& b = editors.builder;
  Source& src = b.sources.disc;
  SourceSettings& s = b.sources.settings;
  const Source copy = src;
  const SourceSettings settings_copy = s;
  // Defaults for an unfilled source, set after the copies so that Cancel removes them again. A
  // zero number of finishing points is left alone for a completely random beam, where that field
  // is disabled.
  if (src.starting_points == 0) src.starting_points = 1;
  if (src.finishing_points == 0 && !s.completely_random) src.finishing_points = 1;
  // The negated test also catches NaN, which is replaced by 1 eV just like zero and negative
  // energies.
  if (!(src.energy > 0)) src.energy = 1.0;
  src.finishing_points_enabled = flag(!s.completely_random);

  // Stays 0 when no flag is set, which distribution_chosen refuses. With several flags set the
  // last in the table wins, and the others are cleared once a choice is made.
  int distribution = 0;
  for (int k = 0; k < 7; ++k) {
    if (s.*distributions[k].flag) distribution = k + 1;
  }
  int random_enabled = flag(distribution >= 4);
  const auto distribution_callback = [&] {
    // Sets one flag and clears the other six. Choice 5 sets middle_edge_random_pupil and enables
    // the randomization button; choice 2 sets middle_edge and disables it.
    for (int k = 0; k < 7; ++k) s.*distributions[k].flag = distribution == k + 1;
    random_enabled = flag(distribution >= 4);
    s.randomisation_enabled = random_enabled != 0;
    src.finishing_points_enabled = flag(distribution != 7);  // enable_n2_callback
    return 1;
  };
  int away = flag(s.do_not_start_at_window);
  int away_enabled = away;
  int variable = flag(b.particle.variable);

  gui::Description d;
  d.caption("Cylindrical beam");
  d.begin_box("Distribution of rays");
  for (int k = 0; k < 7; ++k) {
    d.radio(distributions[k].label, distribution, k + 1, {.group = "distribution", .action = distribution_callback});
    d.new_line();
  }
  d.button("Randomization options", [&editors] { return edit_random_callback(editors); }, {.enabled = &random_enabled});
  d.end_box();
  d.new_line();
  d.begin_box("Source disc -ie window");
  d.text("Radius");
  d.real_field(src.window_radius, {.width = 10, .label = "window radius"});
  d.text("Number of starting points");
  d.int_field(src.starting_points, {.width = 8, .label = "Number of starting points"});
  d.new_line();
  d.text("Centre of source disc");
  point_fields(d, "window centre", src.window_centre);
  d.new_line();
  d.text("Another point on axis, to define orientation");
  point_fields(d, "axis point", src.axis_point);
  d.end_box();
  d.new_line();
  d.begin_box("Pupil");
  d.text("Radius");
  d.real_field(src.pupil_radius, {.width = 10, .label = "pupil radius"});
  d.text("Number of finishing points");
  d.int_field(src.finishing_points, {.width = 8, .enabled = &src.finishing_points_enabled, .label = "Number of finishing points"});
  d.new_line();
  d.text("Centre of pupil");
  point_fields(d, "pupil centre", src.pupil_centre);
  d.end_box();
  d.new_line();
  d.text("Energy (eV)");
  d.real_field(src.energy, {.width = 12, .label = "Energy (eV)"});
  d.text("Total current (mA)");
  d.real_field(src.current, {.width = 12, .label = "Total current (mA)"});
  d.new_line();
  d.text("(The current will be shared between the rays, each of which represents").new_line();
  d.text("a model particle that moves in the field as if it were a single electron or ion").new_line();
  d.text("but carries the charge and current of many adjacent electrons or ions.)").new_line();
  d.check_box("Do not start at window", away, {.action = [&] {
                // starting_callback: the button follows the tick; removing
                // the tick clears the starting plane.
                away_enabled = away;
                // The settings change at the tick, before the dialog is accepted, which is one
                // reason why Cancel has to restore them as well as the disc.
                s.do_not_start_at_window = away != 0;
                s.starting_parameters_enabled = away != 0;
                if (away == 0) s.start_x = s.start_y = s.start_z = false;
                return 1;
              }});
  d.button("Parameters", [&editors] { return get_starting_params(editors); }, {.enabled = &away_enabled});
  d.new_line();
  add_particle_example(d, "Mass and charge (enabled when variable mass particles are selected)");
  add_particle_fields(d, s.beam_mass, s.beam_charge, &variable);
  d.new_line();
  // The editor stays open until a distribution is chosen (or Cancel):
  // a beam without one could not be written.
  const auto distribution_chosen = [&] {
    // 0 lets the dialog close; 1, after the warning, keeps it open.
    if (distribution != 0) return 0;
    b.ui.warning("Please set one of the source options\n");
    return 1;
  };
  if (!run_dialog(editors, std::move(d), "rays, specifying disc source", {.check = distribution_chosen})) {
    src = copy;
    s = settings_copy;
  }
  return 1;
}

namespace {

// The text stands in front of the pair, while name builds the two labels, so that source and pupil
// limits in the same dialog stay distinct.
void pair_fields(gui::Description& d, const std::string& text, const std::string& name, double& low, double& high) {
  d.text(text);
  d.real_field(low, {.width = 10, .label = name + " minimum"});
  d.real_field(high, {.width = 10, .label = name + " maximum"});
}

const char* const current_text[3] = {
    "(The current will be shared between the rays, each of which represents",
    "a model particle that moves in the field as if it were a single electron or ion",
    "but carries the charge and current of many adjacent electrons or ions.)"};

}  // namespace

// Shows one of three forms, picked from the flags in the rectangle when the dialog opens: random
// first, then random pupil, then neither. edit_rectangle_source sets those flags as soon as a
// button is pressed, so the form follows the latest choice even before the outer dialog is
// accepted.
int edit_rectangle_callback(BuilderEditors& editors) {
  DataBuilder& b = editors.builder;
  Sourcerect& r = b.sources.rectangle;
  SourceSettings& s = b.sources.settings;
  const Sourcerect copy = r;
  const SourceSettings settings_copy = s;
  gui::Description d;
  // Adds the source box with a count of points on each axis, for the two forms with a regular
  // source. It appends to d when called, so the place of the call fixes the place of the box. The
  // random form has its own box without counts.
  const auto source_points = [&] {
    d.begin_box("Parameters of source (ie window)");
    d.text("z coordinate of source");
    d.real_field(r.window_z, {.width = 10, .label = "z coordinate of source"});
    d.new_line();
    pair_fields(d, "Min and max limits in x direction", "source x", r.window_x_min, r.window_x_max);
    d.text("Number of points");
    d.int_field(r.window_nx, {.width = 6, .label = "source points x"});
    d.new_line();
    pair_fields(d, "Min and max limits in y direction", "source y", r.window_y_min, r.window_y_max);
    d.text("Number of points");
    d.int_field(r.window_ny, {.width = 6, .label = "source points y"});
    d.end_box();
    d.new_line();
  };
  if (r.random != 0) {
    d.caption("Rectangular beam, random source and pupil");
    d.begin_box("Number of rays and random seed");
    d.text("Total number of rays");
    // Here rays_or_pupil_points is the total for the whole beam. The form with only the pupil
    // random uses the same member for the number of pupil points, so changing the kind carries the
    // number over with another meaning.
    d.int_field(r.rays_or_pupil_points, {.width = 8, .label = "Total number of rays"});
    d.new_line();
    d.text("Seed, >0 for controlled random, 0 for uncontrolled");
    d.real_field(r.seed, {.width = 10, .label = "Seed, >0 for controlled random, 0 for uncontrolled"});
    d.end_box();
    d.new_line();
    d.begin_box("Parameters of source (ie window)");
    d.text("z coordinate of source");
    d.real_field(r.window_z, {.width = 10, .label = "z coordinate of source"});
    d.new_line();
    pair_fields(d, "Min and max limits of source in x direction", "source x", r.window_x_min, r.window_x_max);
    d.new_line();
    pair_fields(d, "Min and max limits of source in y direction", "source y", r.window_y_min, r.window_y_max);
    d.end_box();
    d.new_line();
    d.begin_box("Parameters of pupil (ie defining aperture)");
    d.text("z coordinate of pupil");
    d.real_field(r.pupil_z, {.width = 10, .label = "z coordinate of pupil"});
    d.new_line();
    pair_fields(d, "Min and max limits of pupil in x direction", "pupil x", r.pupil_x_min, r.pupil_x_max);
    d.new_line();
    pair_fields(d, "Min and max limits of pupil in y direction", "pupil y", r.pupil_y_min, r.pupil_y_max);
    d.end_box();
  } else if (r.pupil_random != 0) {
    d.caption("Rectangular beam, non-random source, random pupil");
    source_points();
    d.begin_box("Parameters of pupil (ie defining aperture)");
    d.text("Number of pupil points");
    d.int_field(r.rays_or_pupil_points, {.width = 8, .label = "Number of pupil points"});
    d.new_line();
    d.text("Seed, >0 for controlled random, 0 for uncontrolled");
    d.real_field(r.seed, {.width = 10, .label = "Seed, >0 for controlled random, 0 for uncontrolled"});
    d.new_line();
    d.text("z coordinate of pupil");
    d.real_field(r.pupil_z, {.width = 10, .label = "z coordinate of pupil"});
    d.new_line();
    pair_fields(d, "Min and max limits in x direction", "pupil x", r.pupil_x_min, r.pupil_x_max);
    d.new_line();
    pair_fields(d, "Min and max limits in y direction", "pupil y", r.pupil_y_min, r.pupil_y_max);
    d.end_box();
  } else {
    // With nothing random there is no seed, and the pupil gets a count along x and along y instead
    // of one total.
    d.caption("Rectangular beam, non-random source and pupil");
    source_points();
    d.begin_box("Parameters of pupil (ie defining aperture)");
    d.text("z coordinate of pupil");
    d.real_field(r.pupil_z, {.width = 10, .label = "z coordinate of pupil"});
    d.new_line();
    pair_fields(d, "Min and max limits in x direction", "pupil x", r.pupil_x_min, r.pupil_x_max);
    d.text("Number of points");
    d.int_field(r.pupil_nx, {.width = 6, .label = "pupil points x"});
    d.new_line();
    pair_fields(d, "Min and max limits in y direction", "pupil y", r.pupil_y_min, r.pupil_y_max);
    d.text("Number of points");
    d.int_field(r.pupil_ny, {.width = 6, .label = "pupil points y"});
    d.end_box();
  }
  d.new_line();
  // Works as in edit_disc_source: the tick enables the button at once, and removing it clears the
  // three plane flags but keeps start_coordinate.
  int away = flag(s.do_not_start_at_window);
  int away_enabled = away;
  d.check_box("Do not start at window", away, {.action = [&] {
                away_enabled = away;
                s.do_not_start_at_window = away != 0;
                s.starting_parameters_enabled = away != 0;
                if (away == 0) s.start_x = s.start_y = s.start_z = false;
                return 1;
              }});
  d.button("Parameters", [&editors] { return get_starting_params(editors); }, {.enabled = &away_enabled});
  d.new_line();
  d.begin_box("Energy and current");
  for (const char* line : current_text) d.text(line).new_line();
  d.text("Energy (eV)");
  d.real_field(r.energy, {.width = 12, .label = "Energy (eV)"});
  d.text("Current (mA)");
  d.real_field(r.current, {.width = 12, .label = "Current (mA)"});
  d.end_box();
  d.new_line();
  if (!run_dialog(editors, std::move(d), "rays, specifying disc source")) {
    r = copy;
    s = settings_copy;
  }
  return 1;
}

// Chooses the kind of rectangular beam and leaves the limits, counts and energy to
// edit_rectangle_callback. The copy is taken before that dialog can open, so Cancel here also
// undoes rectangle values already accepted there.
int edit_rectangle_source(BuilderEditors& editors) {
  DataBuilder& b = editors.builder;
  Sourcerect& r = b.sources.rectangle;
  SourceSettings& s = b.sources.settings;
  const Sourcerect copy = r;
  // With neither random flag set the beam counts as non-random, so one of the three buttons is
  // selected from the start.
  int kind = r.random != 0 ? 3 : r.pupil_random != 0 ? 2 : 1;
  const auto kind_callback = [&] {
    // Keeps the three flags and the letter in distribution in step. Kind 2 gives pupil_random 1,
    // the other two flags 0, and the letter p.
    r.non_random = flag(kind == 1);
    r.pupil_random = flag(kind == 2);
    r.random = flag(kind == 3);
    r.distribution = kind == 3 ? 'r' : kind == 1 ? 'n' : 'p';
    return 1;
  };
  int variable = flag(b.particle.variable);
  gui::Description d;
  d.caption("Rectangular beam");
  d.begin_box("Non-random or random?");
  d.radio("Non-random source, non-random pupil", kind, 1, {.action = kind_callback}).new_line();
  d.radio("Non-random source, random pupil   ", kind, 2, {.action = kind_callback}).new_line();
  d.radio("Random source, random pupil   ", kind, 3, {.action = kind_callback}).new_line();
  d.button("Edit beam parameters", [&editors] { return edit_rectangle_callback(editors); });
  d.end_box();
  d.new_line();
  d.begin_box("Mass and charge");
  add_particle_example(d, "(enabled when variable mass particles are selected)");
  add_particle_fields(d, s.beam_mass, s.beam_charge, &variable);
  d.end_box();
  d.new_line();
  if (!run_dialog(editors, std::move(d), "rays, specifying disc source")) r = copy;
  return 1;
}

// Seven rows of start value, step and order are edited directly in the lens record, with one index
// for all three arrays and the row names. Rows 0 to 2 are position, 3 to 5 direction and 6 energy.
int edit_lens_coeffs(BuilderEditors& editors) {
  lens& l = editors.builder.sources.lens_rays;
  const lens copy = l;
  const char* rows[7] = {"x", "y", "z", "x direction", "y direction", "z direction", "Energy"};
  gui::Description d;
  d.caption("Lens coefficients");
  d.begin_sheet();
  d.page("Initial parameters and order");
  const auto row = [&](std::size_t k) {
    d.text(rows[k]);
    d.real_field(l.start[k], {.width = 10, .label = rows[k]});
    d.text("Step");
    d.real_field(l.step[k], {.width = 10, .label = std::string("Step ") + rows[k]});
    d.text("Order");
    // The order may be 0 to 3 for position and direction but at most 1 for energy, row 6. Moving
    // the rows would mean moving this limit too.
    d.int_field(l.order[k], {.width = 3, .min = 0, .max = k == 6 ? 1.0 : 3.0, .label = std::string("Order ") + rows[k]});
    d.new_line();
  };
  d.begin_box("Starting position of median ray");
  for (std::size_t k = 0; k < 3; ++k) row(k);
  d.end_box();
  d.new_line();
  d.begin_box("Direction cosines");
  for (std::size_t k = 3; k < 6; ++k) row(k);
  d.end_box();
  d.new_line();
  d.begin_box("Kinetic energy");
  row(6);
  d.end_box();
  d.page("Quick help");
  d.text("The first values of the 7 rows are those of the median ray: x, y, z, cosx, cosy, cosz, en").new_line();
  d.text("(any numbers proportional to the velocity components can be used; en is the kinetic energy).").new_line();
  d.text("The steps are the increments of the initial parameters, and the orders").new_line();
  d.text("say to which order the final parameters depend on each of them, for example").new_line();
  d.text("0  0  0  0  2  0  0  0").new_line();
  d.text("(file test3d09.dat: order 2 on cosy, so the dependence of the 6 final parameters").new_line();
  d.text("on the square of the y angle is found). The total order cannot exceed 3.").new_line();
  d.text("Be careful in choosing the position of the first test plane -see Help.", colour::red).new_line();
  d.end_sheet();
  d.new_line();
  if (!run_dialog(editors, std::move(d), "lens coefficients, specifying")) l = copy;
  return 1;
}

// Asks for the file name and does nothing else with it: the file is not opened or tested here. The
// name is edited in place and put back on Cancel. Taking an EditorContext and a string keeps this
// form independent of the builder's data.
int edit_own_raydata(EditorContext& editors, std::string& name) {
  const std::string copy = name;
  gui::Description d;
  d.caption("Own ray data, read from a user-supplied file");
  for (const char* line :
       {"Intended for large sets of individual rays, but can also be used for other types.",
        "After the program has read the name of the user-supplied file it switches to reading",
        "from that file, so therefore the file must contain exactly the same type of data",
        "that would be produced by the databuilder.",
        "For example, a set of rays must start with at least the first 3 letters of 'set of single rays'",
        "and must finish with at least the first 3 letters of 'last of this set of rays'.",
        "These lines should be followed by those that would be produced by the databuilder",
        "in a normal tyx data input file.", "You must retain the standard format when letters are involved,",
        "but otherwise any number of spaces (>0) can be used between numbers,",
        "and comments at the ends of lines are not read.", "The databuilder cannot be used to edit the user-supplied file.",
        "The footnotes are not read from either file and so are lost."}) {
    d.text(line).new_line();
  }
  d.text("Name of file that holds users ray data");
  // The limit is 128 characters or the present length, whichever is greater; a stored name of 200
  // characters still fits.
  d.text_field(name, {.width = 20,
                      .max_length = std::max(own_file_length, static_cast<int>(name.size())),
                      .label = "Name of file that holds users ray data"});
  d.new_line();
  if (!run_dialog(editors, std::move(d), "own ray data")) name = copy;
  return 1;
}

// Binds the dialog to the name kept in the builder's settings, so an accepted name needs no
// further copying.
int edit_own_raydata(BuilderEditors& editors) {
  return edit_own_raydata(editors, editors.builder.sources.settings.own_file);
}

}  // namespace tyx::builder3d
