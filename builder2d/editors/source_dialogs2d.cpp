// The 2D option dialogs of the space-charge tubes and the stochastic
// option, the starting plane of a beam, and the editors of the beam source
// ("Beam source of rays") and of the lens-coefficient rays. The fraction of
// the beam diameter is the shared dialog on the 2D space-charge settings.
#include <algorithm>
#include <array>
#include <string>

#include "builder2d/editors/builder2d_editors.hpp"
#include "builder3d/editors/dialog_support.hpp"
#include "builder3d/editors/shared_dialogs.hpp"

namespace tyx::builder2d {

using builder3d::flag;
namespace colour = gui::colour;

namespace {

constexpr const char* region_ordinals[max_step_regions] = {"1st", "2nd", "3rd", "4th", "5th",
                                                           "6th", "7th", "8th", "9th"};

// The example lines of the region dialogs by the region letter.
void region_examples(gui::Description& d, char letter) {
  if (letter == 'z') {
    d.text("that is between z = .95 and 1.05mm.").new_line();
    d.text("You might also want to specify a second region of changed radius, ").new_line();
    d.text("eg to 0.02mm between z = 1.5 and 1.6mm.").new_line();
  } else if (letter == 't') {
    d.text("that is between time = 1.e-5 and 5.e-5ms.").new_line();
    d.text("You might also want to specify a second region of changed radius, ").new_line();
    d.text("eg to 0.02mm between time = 2.e-5 and 3.e-5ms.").new_line();
  } else {
    d.text("that is between kinetic energy = 1 and 5 eV.").new_line();
    d.text("You might also want to specify a second region of changed radius, ").new_line();
    d.text("eg to 0.02mm between kinetic energy = 2 and 3eV.").new_line();
  }
}

}  // namespace

// ---- tubes and the stochastic option --------------------------------------------------

int get_change_tube(Builder2dEditors& editors) {
  DataBuilder2d& b = editors.builder;
  SpaceChargeSwitches& sc = b.space_charge;
  const SpaceChargeSwitches copy = sc;
  int proportional = flag(sc.diameter_by_fraction);
  int fraction_enabled = proportional;
  int values_enabled = flag(proportional == 0);
  // prop_diam_callback: the fraction or the region values.
  const auto prop_diam_callback = [&] {
    sc.diameter_by_fraction = proportional != 0;
    sc.diameter_by_regions = proportional == 0;
    fraction_enabled = proportional;
    values_enabled = flag(proportional == 0);
    return 1;
  };
  gui::Description d;
  d.caption("Options for changing thickness of space-charge tubes");
  d.style(gui::Style::thin_3d);
  d.text("Use this option only if you are using space-charge tubes and you want").new_line();
  d.text("to change the thicknesses of the tubes during a trajectory integration.").new_line();
  d.text("(The lengths of the tubes were set earlier.)").new_line();
  d.text("Click here if you want the the tube thicknesses to be proportional to the beam diameter:").new_line();
  d.check_box("Proportional diameter", proportional, {.action = prop_diam_callback});
  d.button("Fraction of beam diameter",
           [&] {
             return builder3d::get_prop_diam(
                 editors, {sc.radius_mean_square, sc.radius_outer_ray, sc.diameter_fraction, sc.tube_size});
           },
           {.width = 20, .enabled = &fraction_enabled});
  d.new_line();
  d.text("This option can only be used if the beam has axial (cylindrical) symmetry about the z axis.").new_line();
  d.text("Otherwise you can change the tube diameter in specific regions:").new_line();
  d.text("Note that these regions only exist if you have set them up").new_line();
  d.text("using the advanced option to vary step lengths.").new_line();
  d.text("For example you might want the thickness to be 0.1mm most of the time ");
  d.text("but to be reduced to 0.01mm").new_line();
  d.text("for the part of the trajectory ");
  region_examples(d, b.rays.region_letter);
  d.new_line();
  d.text("If 2 or more regions are specified the program treats the nth region ");
  d.text("after the (n-1)th region,").new_line();
  d.text("which means that the later regions can be ");
  d.text("superimposed on the earlier regions.").new_line();
  d.text("If a step length is negative the region is ignored.").new_line();
  d.new_line();
  d.text("Values of new tube thickness:").new_line();
  for (int k = 0; k < max_step_regions; ++k) {
    const std::string label = std::string(region_ordinals[k]) + " region:   ";
    d.text(label);
    d.real_field(sc.new_diameters[static_cast<std::size_t>(k)],
                 {.width = 12, .enabled = &values_enabled, .label = std::string(region_ordinals[k]) + " region"});
    if (k % 3 == 2) d.new_line();
  }
  if (!builder3d::run_dialog(editors, std::move(d), "note 31c/3D, variable tube radius")) {
    sc.new_diameters = copy.new_diameters;
    sc.diameter_fraction = copy.diameter_fraction;
    sc.diameter_by_fraction = copy.diameter_by_fraction;
    sc.diameter_by_regions = copy.diameter_by_regions;
    sc.radius_mean_square = copy.radius_mean_square;
    sc.radius_outer_ray = copy.radius_outer_ray;
  }
  return 1;
}

int get_change_range(Builder2dEditors& editors) {
  DataBuilder2d& b = editors.builder;
  SpaceChargeSwitches& sc = b.space_charge;
  const auto copy = sc.new_averaging_radii;
  const char letter = b.rays.region_letter;
  gui::Description d;
  d.caption("Option for changing averaging range for space-charges");
  d.style(gui::Style::thin_3d);
  d.text("In the stochastic option an average space-charge density ");
  d.text("is sent to the User supplied deflex3.dll").new_line();
  d.new_line();
  d.text("The averaging is carried out over a given radius from the local point ");
  d.text("(which is the mid-point of the present trajectory step)").new_line();
  d.text("This radius is entered on the previous screen.").new_line();
  d.new_line();
  d.text("Use the present screen if you want to change the radius ");
  d.text("during a trajectory integration").new_line();
  d.text("For example you might want the radius to be 0.1mm most of the time ");
  d.text("but to be reduced to 0.01mm").new_line();
  d.text("for the part of the trajectory ");
  region_examples(d, letter);
  d.text(letter == 'z'   ? "The number of regions and their z values are those specified "
         : letter == 't' ? "The number of regions and their t values are those specified "
                         : "The number of regions and their energy values are those specified ");
  d.text("previously for changing the maximum ray step length or time.").new_line();
  d.new_line();
  d.text("If 2 or more regions are specified the program treats the nth region ");
  d.text("after the (n-1)th region,").new_line();
  d.text("which means that the later regions can be ");
  d.text("superimposed on the earlier regions.").new_line();
  d.text("It is advisable to slightly overlap the regions.").new_line();
  d.text("If a step length is negative the region is ignored.").new_line();
  for (int k = 0; k < max_step_regions; ++k) {
    const std::string label = std::string(region_ordinals[k]) + " region: ";
    d.text(label);
    d.text("averaging radius");
    d.real_field(sc.new_averaging_radii[static_cast<std::size_t>(k)],
                 {.width = 12, .label = std::string(region_ordinals[k]) + " region averaging radius"});
    d.new_line();
  }
  if (!builder3d::run_dialog(editors, std::move(d), "variable radius for averaging space-charge density")) {
    sc.new_averaging_radii = copy;
  }
  return 1;
}

int get_stochastic_radius(Builder2dEditors& editors) {
  DataBuilder2d& b = editors.builder;
  SpaceChargeSwitches& sc = b.space_charge;
  int button_enabled = flag(sc.tube_parameters_enabled);
  gui::Description d;
  d.caption("Stochastic scattering option");
  d.style(gui::Style::thin_3d);
  d.text("Iteration number at which stochastic scattering is switched on");
  // The run reads the number from four columns of the test-plane line.
  d.int_field(b.tests.options.stochastic_start,
              {.width = 6,
               .min = -999,
               .max = 9999,
               .label = "Iteration number at which stochastic scattering is switched on"});
  d.new_line();
  d.text("Averaging radius for space charge density");
  d.real_field(sc.averaging_radius, {.width = 12, .label = "Averaging radius for space charge density"});
  d.new_line();
  d.text("Available only with advanced option for tube thickness:").new_line();
  d.button("Advanced option for changing averaging radius", [&editors] { return get_change_range(editors); },
           {.width = 45, .enabled = &button_enabled});
  d.new_line();
  builder3d::run_dialog(editors, std::move(d), "stochastic option", {.cancel = false});
  return 1;
}

int get_starting_param(Builder2dEditors& editors) {
  BeamSettings& s = editors.builder.beam_settings;
  gui::Description d;
  d.caption("Option for starting a beam away from a window");
  d.style(gui::Style::thin_3d);
  d.text("Value of the z coordinate");
  d.real_field(s.beam_start_z, {.width = 10, .label = "Value of the z coordinate"});
  d.new_line();
  builder3d::run_dialog(editors, std::move(d), "rays, specifying disc source", {.cancel = false});
  return 1;
}

// ---- the beam ---------------------------------------------------------------------------

int edit_random_callback(Builder2dEditors& editors) {
  BeamSettings& s = editors.builder.beam_settings;
  Source& beam = editors.builder.beam;
  const Source copy = beam;
  int kind = s.random_same ? 1 : s.random_controlled ? 2 : 3;
  int seed_enabled = flag(kind == 2);
  // same_controlled: the seed follows the choice.
  const auto same_controlled = [&] {
    s.random_same = kind == 1;
    s.random_controlled = kind == 2;
    s.random_complete = kind == 3;
    seed_enabled = flag(kind == 2);
    return 1;
  };
  gui::Description d;
  d.caption("Disc source randomization options");
  d.text("If you want the same randomisation each time").new_line();
  d.text("(ie a repeatable randomisation, always with the same sequence), ").new_line();
  d.text("then select 'same'.  If you want to control").new_line();
  d.text("and vary the sequence, select 'controlled' and enter a controlling number -a seed.").new_line();
  builder3d::add_random_choices(d, kind, s.random_seed, &seed_enabled, same_controlled,
                                {.access_keys = true, .group = "random"});
  const bool accepted = builder3d::run_dialog(editors, std::move(d), "rays, specifying disc source");
  // The random kind and the seed are held beside the record and keep their
  // edits; Cancel puts the record back.
  same_controlled();
  if (!accepted) beam = copy;
  return 1;
}

int edit_disc_source(Builder2dEditors& editors) {
  DataBuilder2d& b = editors.builder;
  Source& beam = b.beam;
  BeamSettings& s = b.beam_settings;
  const Source copy = beam;
  const bool spacing_copy = s.distribution_spacing;
  const bool intensity_copy = s.distribution_intensity;
  const bool random_copy = s.distribution_random;
  int distribution = s.distribution_spacing ? 1 : s.distribution_intensity ? 2 : s.distribution_random ? 3 : 0;
  int random_enabled = flag(distribution == 3);
  // enable_n2_callback: the pupil count belongs to the non-random ones.
  const auto enable_n2_callback = [&] {
    s.distribution_spacing = distribution == 1;
    s.distribution_intensity = distribution == 2;
    s.distribution_random = distribution == 3;
    beam.pupil_count_enabled = flag(distribution != 3);
    random_enabled = flag(distribution == 3);
    return 1;
  };
  beam.pupil_count_enabled = flag(distribution != 3);
  int nonmeridional = flag(s.nonmeridional_beam);
  int start_given = flag(s.beam_start_given);
  int variable = flag(b.particle.variable);
  const char* radial = b.header.cylindrical ? "r" : "x";

  gui::Description d;
  d.caption("Beam source of rays");
  d.style(gui::Style::thin_3d);
  d.begin_box("Source of rays in beam");
  d.text("The rays are usually meridional, moving in a plane that contains the axis,").new_line();
  d.text("but here you can choose non-meridional, see Help.  ");
  // choose_non_callback
  d.check_box("Non-meridional", nonmeridional, {.action = [&] {
                s.nonmeridional_beam = nonmeridional != 0;
                return 1;
              }});
  if (s.magnetic_elements_present) d.text(" (mandatory for magnetic field)");
  d.new_line();
  d.radio("&Uniform spacing", distribution, 1, {.group = "distribution", .action = enable_n2_callback});
  d.radio("Uniform &intensity", distribution, 2, {.group = "distribution", .action = enable_n2_callback});
  d.radio("&Random", distribution, 3, {.group = "distribution", .action = enable_n2_callback});
  d.button("Randomization options", [&editors] { return edit_random_callback(editors); },
           {.enabled = &random_enabled});
  d.end_box();
  d.new_line();
  const auto ends = [&](const std::string& what, std::array<double, 4>& values) {
    d.text("r,z (or x,z) of 2 ends of " + what).new_line();
    const char* names[4] = {radial, "z", radial, "z"};
    for (std::size_t k = 0; k < 4; ++k) {
      d.text(names[k]);
      d.real_field(values[k], {.width = 10, .label = what + " " + std::to_string(k + 1)});
    }
    d.new_line();
  };
  ends("window (ie source)", beam.window);
  ends("pupil", beam.pupil);
  d.text("(Note that if system is symmetric about r=0 then pupil is given this symmetry,");
  d.text("although window need not have it.").new_line();
  d.begin_box("Number of subdivisions");
  d.text("Window");
  d.int_field(beam.window_count, {.width = 5, .label = "Window"});
  d.text("Pupil");
  d.int_field(beam.pupil_count, {.width = 5, .enabled = &beam.pupil_count_enabled, .label = "Pupil"});
  d.end_box();
  d.new_line();
  d.text("Energy(eV)");
  d.real_field(beam.energy, {.width = 10, .label = "Energy(eV)"});
  d.text("Current(mA)");
  d.real_field(beam.current, {.width = 10, .label = "Current(mA)"});
  d.new_line();
  d.text("(The current is shared between the rays, each epresenting a model particle that moves as if it were");
  d.text("a single electron or ion but carries the charge and current of many adjacent electrons or ions.)").new_line();
  // starting_callback: the Parameters button follows the switch.
  d.check_box("Do not start at window", start_given, {.action = [&] {
                s.beam_start_given = start_given != 0;
                s.starting_parameters_enabled = start_given != 0;
                return 1;
              }});
  d.button("Parameters", [&editors] { return get_starting_param(editors); }, {.enabled = &start_given});
  d.new_line();
  d.begin_box("Mass and charge");
  d.text("(enabled when variable mass particles are selected),");
  d.text("so for singly charged atomic carbon,").new_line();
  d.text("mass = 12.0, charge number = +1, or for electron, mass = 5.4858E-4, charge number = -1").new_line();
  builder3d::add_particle_fields(d, s.beam_mass, s.beam_charge, &variable);
  d.end_box();
  d.new_line();
  const bool accepted =
      builder3d::run_dialog(editors, std::move(d), "rays, specifying disc source", {.access_keys = true});
  s.nonmeridional_beam = nonmeridional != 0;
  s.beam_start_given = start_given != 0;
  s.starting_parameters_enabled = start_given != 0;
  if (!accepted) {
    beam = copy;
    s.distribution_spacing = spacing_copy;
    s.distribution_intensity = intensity_copy;
    s.distribution_random = random_copy;
  } else {
    enable_n2_callback();
  }
  if (s.nonmeridional_beam && !s.distribution_random) {
    b.ui.warning(
        "Error, a random distribution must be used for non-meridional beams.\nPlease return to the beam screen and "
        "correct.\n");
  }
  return 1;
}

// ---- lens coefficients --------------------------------------------------------------------

int edit_lens_coeffs(Builder2dEditors& editors) {
  lens& rays = editors.builder.lens_rays;
  const lens copy = rays;
  gui::Description d;
  d.caption("Lens coefficients");
  d.style(gui::Style::thin_3d);
  d.begin_sheet();
  d.page("Initial parameters and order");
  const auto row = [&](const char* name, const char* step, std::size_t k, int max_order) {
    d.text(name);
    d.real_field(rays.median_ray[k], {.width = 12, .label = name});
    d.text(step);
    d.real_field(rays.steps[k], {.width = 12, .label = std::string(step) + " " + name});
    d.text("Order");
    d.int_field(rays.orders[k], {.width = 2, .min = 0, .max = static_cast<double>(max_order),
                                 .label = std::string("Order ") + name});
    d.new_line();
  };
  d.begin_box("Starting position of median ray");
  row("r", "Step", 0, 3);
  row("z", "Step", 1, 3);
  d.end_box();
  d.new_line();
  d.begin_box("Direction cosines");
  row("r direction", "Step in angle", 2, 3);
  row("z direction", "Step in angle", 3, 3);
  d.end_box();
  d.new_line();
  d.begin_box("Kinetic energy");
  row("Energy", "Step", 4, 1);
  d.end_box();
  d.page("Quick help");
  for (const char* line :
       {"", "The first values in the 5 rows specify the 5 initial parameters of the median ray",
        "(ie the central or reference ray, defining the optic axis):", "    r, z, cosr, cosz, en",
        "where cosr and cosz can be any numbers proportional to the velocity components",
        "and the energy is the kinetic energy of the particle.",
        "The next value in each row gives the increments or step lengths for the initial parameters.",
        "The increments for the directions are angles, in radians.",
        "The user should experiment with the increments and step lengths.",
        "If they are too large then higher order coefficients will affect the results.",
        "If they are too small then the coefficients will be affected by the ", "inaccuracies of the ray tracings.",
        "", "The last value in each row is an integer that specifies the 'order' of each ",
        "of the initial parameters.  For example if the 5 numbers are entered as", "   0  0  2  0  0",
        "then the single non-zero integers is that", "for the initial value of cosr  -effectively the angle to the z direction.",
        "So the program will find the dependence of each of the 4 final parameters",
        "on the square of the angle in the z direction.",
        "Here the dependence of r is the angular aberration of the spectrometer.",
        "More than one initial parameter can be incremented but the total order cannot exceed 3."}) {
    d.text(line).new_line();
  }
  d.text("Be careful in choosing the position of the first test plane -see Help.", colour::red).new_line();
  d.end_sheet();
  d.new_line();
  if (!builder3d::run_dialog(editors, std::move(d), "lens coefficients, specifying", {.access_keys = true})) {
    rays = copy;
  }
  return 1;
}

}  // namespace tyx::builder2d
