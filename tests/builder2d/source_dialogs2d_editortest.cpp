// Scripts of the 2D source dialogs on the headless window layer: the beam
// (the non-meridional warning), the cathodes (the current-density boxes),
// the lens coefficients, the space-charge page of the set-up window with
// its tube options, and the modeless repeat-element editor.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "builder3d/editors/shared_dialogs.hpp"
#include "editor2d_support.hpp"

namespace tyx::builder2d {
namespace {

using testing::EditorBench2d;
using testing::read_file;
using testing::ScopedWorkDir;

// The window title by which the scripts of both SpaceChargePage2d tests find the set-up window.
constexpr const char* setup_window = "Setting up rays, space-charge, etc";

// Writes the fixture as input.dat and opens it, so a ScopedWorkDir has to exist first. The
// function returns void because ASSERT_EQ leaves by a plain return; that ends this helper, not the
// test that called it.
void open_rays_fixture(EditorBench2d& b, const std::string& name) {
  ASSERT_EQ(b.open("input.dat", testing::fixture_text("rays/" + name)), 1) << name;
}

// Compares the complete saved file, so a change in a field the script did not touch shows up as
// well.
void expect_source_golden(const std::string& saved_name, const std::string& golden) {
  EXPECT_EQ(read_file(saved_name), testing::fixture_text("editors/" + golden)) << golden;
}

// Scripts are queued with answer_next before the dialog is started, one for each window that will
// open. A script that presses neither OK nor Cancel ends as OK. The three rounds share one
// builder, so each starts from what the round before left.
TEST(BeamDialog2d, NonMeridionalNeedsARandomDistribution) {
  ScopedWorkDir dir;
  EditorBench2d b;
  open_rays_fixture(b, "bea_intensity_colour.dat");
  // Kept for the current, which the first two rounds do not change; the cancelled round is
  // compared with it.
  const Source before = b.builder.beam;
  // Non-meridional with uniform intensity: the warning after OK, the data
  // kept as entered.
  b.gui.answer_next("Beam source of rays").tick("Non-meridional").type("Energy(eV)", "250");
  ASSERT_EQ(edit_disc_source(b.editors), 1);
  ASSERT_EQ(b.ui.warnings.size(), 1u);
  EXPECT_EQ(b.ui.warnings[0],
            "Error, a random distribution must be used for non-meridional beams.\nPlease return to the beam screen and "
            "correct.\n");
  EXPECT_TRUE(b.builder.beam_settings.nonmeridional_beam);
  EXPECT_EQ(b.builder.beam.energy, 250);
  // Random with a seed: no warning; the pupil count is greyed.
  b.gui.answer_next("Beam source of rays").choose("&Random").press("Randomization options");
  // "Randomization options" opens a second window inside the first, so its script has to be
  // waiting before edit_disc_source is called.
  b.gui.answer_next("Disc source randomization options").choose("&Controlled").type("seed", "7");
  ASSERT_EQ(edit_disc_source(b.editors), 1);
  // The list was not cleared, so a count still at one means this round gave no warning.
  EXPECT_EQ(b.ui.warnings.size(), 1u);
  EXPECT_TRUE(b.builder.beam_settings.distribution_random);
  EXPECT_TRUE(b.builder.beam_settings.random_controlled);
  EXPECT_EQ(b.builder.beam_settings.random_seed, 7);
  EXPECT_EQ(b.builder.beam.pupil_count_enabled, 0);
  ASSERT_TRUE(b.save_as("beam.dat"));
  expect_source_golden("beam.dat", "beam_nonmeridional_random.dat");
  // Cancel puts the record and the distribution back; the start plane
  // keeps its edit.
  b.gui.answer_next("Beam source of rays")
      .choose("&Uniform spacing")
      .type("Current(mA)", "9")
      .tick("Do not start at window")
      .press("Parameters")
      .press("&Cancel");
  // The start plane has its own window, which is accepted with OK before the beam window is
  // cancelled. That is why its value of -3 outlives the Cancel.
  b.gui.answer_next("Option for starting a beam away from a window").type("Value of the z coordinate", "-3");
  // The result is 1 after Cancel too, so it does not tell whether the edit was kept.
  ASSERT_EQ(edit_disc_source(b.editors), 1);
  EXPECT_TRUE(b.builder.beam_settings.distribution_random);
  EXPECT_EQ(b.builder.beam.current, before.current);
  EXPECT_TRUE(b.builder.beam_settings.beam_start_given);
  EXPECT_EQ(b.builder.beam_settings.beam_start_z, -3);
}

TEST(CathodeDialog2d, CurrentDensityBoxes) {
  struct Case {
    const char* form;
    const char* field;
    const char* value;
    const char* warning;  // "" none
  };
  // Each value lies just outside one limit: 60 is above 50 mA/sq-mm, 20 is below 50 K and 0.05 is
  // below 0.1 eV. The texts are compared in full.
  const std::vector<Case> cases{
      {"initial current density", "Cathode current density, in mA/sq-mm (<50)", "60",
       "You have specified an initial current density that is too large, > 50."},
      {"temperature etc", "Cathode temperature, in degrees K (>50K)", "20",
       "You have specified a temperature that is too small, < 50."},
      {"temperature etc", "Work fn, in eV", "0.05", "You have specified a work function that is too small, < 0.1eV."},
      {"temperature etc", "Richardsons const, in A/sq-cm/K-squared", "0.01",
       "You have specified a richardsons constant that is too small, < 0.1eV."},
  };
  // A new directory and bench for each case, so that values and warnings do not carry over to the
  // next.
  for (const Case& c : cases) {
    ScopedWorkDir dir;
    EditorBench2d b;
    open_rays_fixture(b, "the_iteration_D.dat");
    // A reference into the builder. The work function and the Richardson constant start with
    // values the dialog accepts, so the single warning comes from the box the script types into.
    cathode_source& k = b.builder.cathode;
    k.first_value = 1500;
    k.work_function = 4.5;
    k.richardson_constant = 120;
    b.gui.answer_next("Cathodes").choose(c.form).press("Edit cathode current");
    // The bad value is refused with its box; the dialog stays open until
    // Cancel.
    b.gui.answer_next("Set cathode current parameters").type(c.field, c.value).press("OK").press("Cancel");
    ASSERT_EQ(edit_cathode(b.editors), 1) << c.field;
    // One warning: OK checks the boxes and Cancel does not check them again.
    ASSERT_EQ(b.ui.warnings.size(), 1u) << c.field;
    EXPECT_EQ(b.ui.warnings[0], c.warning);
  }
  // A thermionic cathode without a usable Richardson law gives its current
  // density.
  ScopedWorkDir dir;
  EditorBench2d b;
  open_rays_fixture(b, "the_iteration_D.dat");
  b.builder.cathode.work_function = 4.5;
  // Here the bad constant is already in the record and the script opens no window to correct it.
  // Although "temperature etc" is chosen, the cathode ends with current_density_form 1 and a work
  // function of 0.
  b.builder.cathode.richardson_constant = 0.0005;
  b.gui.answer_next("Cathodes").choose("temperature etc");
  ASSERT_EQ(edit_cathode(b.editors), 1);
  EXPECT_EQ(b.builder.cathode.current_density_form, 1);
  EXPECT_EQ(b.builder.cathode.work_function, 0);
  ASSERT_TRUE(b.save_as("cathode.dat"));
  expect_source_golden("cathode.dat", "cathode_current_density.dat");
}

// The boxes feed three arrays, median_ray, steps and orders, and the cancelled script changes one
// value in each. The second script is accepted and shows where boxes lead: "r" to median_ray[0]
// and "Order r direction" to orders[2].
TEST(LensCoefficients2d, CancelRestoresAllFifteenValues) {
  ScopedWorkDir dir;
  EditorBench2d b;
  open_rays_fixture(b, "coe.dat");
  const lens before = b.builder.lens_rays;
  b.gui.answer_next("Lens coefficients").type("r", "3").type("Step z", "0.5").type("Order Energy", "1").press("&Cancel");
  ASSERT_EQ(edit_lens_coeffs(b.editors), 1);
  EXPECT_EQ(b.builder.lens_rays.median_ray, before.median_ray);
  EXPECT_EQ(b.builder.lens_rays.steps, before.steps);
  EXPECT_EQ(b.builder.lens_rays.orders, before.orders);
  b.gui.answer_next("Lens coefficients").type("r", "3").type("Order r direction", "2");
  ASSERT_EQ(edit_lens_coeffs(b.editors), 1);
  EXPECT_EQ(b.builder.lens_rays.median_ray[0], 3);
  EXPECT_EQ(b.builder.lens_rays.orders[2], 2);
}

TEST(SpaceChargePage2d, CancelRestoresKindSpaceChargeAndTubesButNotPulsed) {
  ScopedWorkDir dir;
  EditorBench2d b;
  open_rays_fixture(b, "the_iteration_D.dat");
  const std::string kind = b.builder.ray_sources.kind;
  const bool space_charge = b.builder.space_charge_on;
  const bool tubes = b.builder.space_charge.tube_method;
  const bool pulsed = b.builder.ray_sources.pulsed_beam;
  b.ui.answers = {true};
  // Each tick sets the opposite of the value noted above. A box that was merely set to its old
  // value would pass the test even if Cancel restored nothing.
  b.gui.answer_next(setup_window)
      .choose("&Beam of rays")
      .tick("Use the 'tube' method     ", tubes ? 0 : 1)
      .tick("Pulsed beam", pulsed ? 0 : 1)
      .tick("Enable space charge", space_charge ? 0 : 1)
      .press("&Cancel");
  ASSERT_EQ(EDIT_TRAJECTORIES_CALLBACK(b.editors), 1);
  EXPECT_EQ(b.builder.ray_sources.kind, kind);
  EXPECT_EQ(b.builder.space_charge_on, space_charge);
  EXPECT_EQ(b.builder.space_charge.tube_method, tubes);
  // The exception: the pulsed switch keeps its edit through Cancel.
  EXPECT_EQ(b.builder.ray_sources.pulsed_beam, !pulsed);
}

// Opening the cathode dialog from the set-up window can switch the iterations on, even when both
// windows are cancelled. That happens for fie_pulsed.dat but not for zer_variable_particles.dat.
TEST(SpaceChargePage2d, ZeroEnergyCathodeNeverEnablesTheIterations) {
  for (const char* name : {"zer_variable_particles.dat", "fie_pulsed.dat"}) {
    ScopedWorkDir dir;
    EditorBench2d b;
    open_rays_fixture(b, name);
    // Starts from off, so that a true value afterwards can come from the dialogs alone.
    b.builder.repeat_settings.iteration_enabled = false;
    b.gui.answer_next(setup_window).press("E&dit source of rays").press("&Cancel");
    b.gui.answer_next("Cathodes").press("&Cancel");
    ASSERT_EQ(EDIT_TRAJECTORIES_CALLBACK(b.editors), 1);
    EXPECT_EQ(b.builder.repeat_settings.iteration_enabled, std::string(name) != "zer_variable_particles.dat") << name;
  }
}

TEST(TubeOptions2d, ProportionalGreysTheRegionsAndCancelRestores) {
  ScopedWorkDir dir;
  EditorBench2d b;
  open_rays_fixture(b, "space_charge_zw_regions_stochastic.dat");
  // A reference, so the checks below see what the dialog wrote; the diameters are copied for
  // comparison.
  SpaceChargeSwitches& sc = b.builder.space_charge;
  ASSERT_TRUE(sc.diameter_by_regions);
  const auto diameters = sc.new_diameters;
  b.gui.answer_next("Options for changing thickness of space-charge tubes")
      .type("1st region", "0.7")
      .tick("Proportional diameter")
      .press("Cancel");
  ASSERT_EQ(get_change_tube(b.editors), 1);
  EXPECT_EQ(sc.new_diameters, diameters);
  // Ticking "Proportional diameter" changes two switches, and Cancel has to put back both.
  EXPECT_TRUE(sc.diameter_by_regions);
  EXPECT_FALSE(sc.diameter_by_fraction);

  b.gui.answer_next("Options for changing thickness of space-charge tubes")
      .type("1st region", "0.7")
      .tick("Proportional diameter");
  ASSERT_EQ(get_change_tube(b.editors), 1);
  EXPECT_EQ(sc.new_diameters[0], 0.7);
  // The two ways exclude each other: accepting the fraction turns the regions off. The typed
  // diameter of 0.7 is stored all the same.
  EXPECT_TRUE(sc.diameter_by_fraction);
  EXPECT_FALSE(sc.diameter_by_regions);
  // Proportional: the region values are greyed, the fraction usable.
  b.gui.answer_next("Options for changing thickness of space-charge tubes").press("Cancel");
  ASSERT_EQ(get_change_tube(b.editors), 1);
  // The log keeps windows after they close, and back() is the one just cancelled. This gives the
  // state of its boxes at the third opening.
  const gui::Node* field = b.gui.modal_log().back().window.find("2nd region");
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->get("enabled"), "0");
}

TEST(IterationOptions2d, NoIterationsFollowsTheNumberAndCancel) {
  ScopedWorkDir dir;
  EditorBench2d b;
  open_rays_fixture(b, "the_iteration_D.dat");
  const int iterations = b.builder.repeat_settings.iterations;
  // The fixture has to start above zero, or typing 0 would change nothing and the Cancel check
  // would prove nothing.
  ASSERT_GT(iterations, 0);
  b.gui.answer_next("Cathode iteration option").type("Number of iterations", "0").press("Cancel");
  ASSERT_EQ(iteration_options(b.editors), 1);
  EXPECT_EQ(b.builder.repeat_settings.iterations, iterations);
  // no_iterations follows the number when the dialog is accepted; a zero that is cancelled does
  // not set it.
  EXPECT_FALSE(b.builder.ray_sources.no_iterations);
  b.gui.answer_next("Cathode iteration option").type("Number of iterations", "0");
  ASSERT_EQ(iteration_options(b.editors), 1);
  EXPECT_TRUE(b.builder.ray_sources.no_iterations);
}

// One list goes through the whole life of the editor, so the steps depend on their order: each
// count and index below builds on the elements left by the step before.
TEST(RepeatEditor2d, ChooserInsertEditDeleteToEmptyAndTheFileClose) {
  ScopedWorkDir dir;
  EditorBench2d b;
  open_rays_fixture(b, "space_charge_zv_stochastic_repeats.dat");
  space_charge_class& elements = b.builder.repeat_elements;
  // A set of rays read from the file, for Edit.
  space_charge_items set;
  set.clear_entry();
  set.type = "ray";
  set.rays = {{1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12}, {13, 14, 15, 16, 17, 18}};
  // The repeats of the fixture are removed, which leaves the set of three rays as the single
  // element.
  elements.list.clear();
  elements.list.add(set);
  // The editor is modeless: the call returns while the window stays open, and the test then
  // presses its buttons through the window's id.
  ASSERT_EQ(edit_space_charge(b.editors), 1);
  const gui::WindowId editor = b.gui.find_window("Edit space charge repeat elements");
  ASSERT_TRUE(editor);
  EXPECT_EQ(b.editors.space_charge_status, "Space charge element 1 of 1");
  // Edit of the set changes its first ray and keeps the other two.
  b.gui.answer_next("Single rays").type("r", "100");
  ASSERT_TRUE(b.gui.press(editor, "Edit"));
  ASSERT_EQ(elements.list[0].ray_count(), 3);
  EXPECT_EQ(elements.list[0].rays[0][0], 100);
  EXPECT_EQ(elements.list[0].rays[2][0], 13);
  // Insert "repeat of previous ...", then a factor.
  b.gui.answer_next("Insert or add a new space-charge repeat element")
      .select("Select a space-charge repeat type:", 3);
  b.gui.answer_next("Repeat of previous rays").type("Factor to multiply ORIGINAL currents", "0.5");
  ASSERT_TRUE(b.gui.press(editor, "Insert"));
  ASSERT_EQ(elements.list.number(), 2);
  // Insert puts the new element before the current one, so the set of rays moves from index 0 to
  // index 1.
  EXPECT_EQ(elements.list[0].type, "rep");
  EXPECT_EQ(elements.list[0].factor, 0.5);
  EXPECT_EQ(elements.list[1].ray_count(), 3);
  // A cancelled chooser adds nothing.
  b.gui.answer_next("Insert or add a new space-charge repeat element").press("Cancel");
  ASSERT_TRUE(b.gui.press(editor, "Add"));
  EXPECT_EQ(elements.list.number(), 2);
  // A double click on a type closes the chooser as OK does (the Cancel
  // after it is never pressed).
  b.gui.answer_next("Insert or add a new space-charge repeat element")
      .double_click("Select a space-charge repeat type:", 3)
      .press("Cancel");
  b.gui.answer_next("Repeat of previous rays").type("Factor to multiply ORIGINAL currents", "0.25");
  ASSERT_TRUE(b.gui.press(editor, "Add"));
  ASSERT_EQ(elements.list.number(), 3);
  // Add puts its element at the end, after the set of rays.
  EXPECT_EQ(elements.list[2].type, "rep");
  EXPECT_EQ(elements.list[2].factor, 0.25);
  // No script is left waiting, so each window expected so far did open.
  EXPECT_EQ(b.gui.pending_answers(), 0u);
  // Delete to empty: Next, Previous, Delete and Edit greyed.
  for (int k = 0; k < 3; ++k) ASSERT_TRUE(b.gui.press(editor, "Delete"));
  EXPECT_EQ(elements.list.number(), 0);
  EXPECT_EQ(b.editors.space_charge_status, "Space charge element 0 of 0");
  EXPECT_EQ(b.editors.space_charge_enabled, 0);
  // Add and Insert on a full list are refused; the editor goes on.
  while (!elements.list.full()) elements.list.add(set);
  // No script is queued for the chooser here: on a full list both buttons give a warning, one
  // each, and open no window.
  ASSERT_TRUE(b.gui.press(editor, "Add"));
  ASSERT_TRUE(b.gui.press(editor, "Insert"));
  EXPECT_EQ(b.ui.warnings.size(), 2u);
  EXPECT_TRUE(b.gui.is_open(editor));
  // The file closes: so does the editor.
  close_space_charge_editor(b.editors);
  EXPECT_FALSE(b.gui.is_open(editor));
}

}  // namespace
}  // namespace tyx::builder2d
