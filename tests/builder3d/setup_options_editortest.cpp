// The set-up window's space-charge and advanced sheets, the pulsed beam and
// their option dialogs on the headless window layer: what Cancel restores,
// what the ticks enable, and the lines the choices become.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "editor_support.hpp"

namespace tyx::builder3d {
namespace {

using testing::EditorBench;
using testing::example;
using testing::fixture;
using testing::has_line;
using testing::read_file;
using testing::ScopedWorkDir;

// Title of the main set-up window. A queued answer is tied to a dialog by its title, so the
// scripts below that go through EDIT_TRAJECTORIES_CALLBACK share this one string.
constexpr const char* setup = "Setting up rays, space-charge, etc";

// Each test queues scripted answers in b.gui, calls the dialog function, then checks the settings
// in b.builder, the warnings in b.ui, the logged window or a saved file. The order of the two
// members matters: dir is built first and destroyed last, so the bench is created, used and torn
// down while the working directory is still the temporary one.
class SetUp : public ::testing::Test {
 protected:
  // Loads a fixture under the fixed name data.dat in the temporary directory, whatever the fixture
  // is called. gtest's ASSERT macros need a void function and return only from it, so a failure
  // here ends open and not the test that called it.
  void open(const std::string& name) { ASSERT_EQ(b.open("data.dat", read_file(fixture(name))), 1); }
  ScopedWorkDir dir;
  EditorBench b;
};

TEST_F(SetUp, SecondariesCancelRestoresKindsAndSeedButKeepsTheMass) {
  // A reference into the builder, not a copy, so the checks after the dialog see what the dialog
  // wrote.
  SecondarySettings& sec = b.builder.ray_settings.secondaries;
  sec.specular = true;
  sec.fraction = true;
  sec.seed = 3;
  // The answers are queued before the call and played when the dialog opens. Every choice here
  // differs from the starting state above, so a Cancel that restored nothing, or merely cleared
  // the settings, would fail the checks.
  b.gui.answer_next("Option for secondaries when an electrode is hit")
      .choose("Maxwellian")
      .choose("lambert law")
      .type("but >0 for same random each time", "99")
      .tick("Change mass and/or charge of secondaries")
      .type("   Atomic mass", "12")
      .press("Cancel");
  secondary_options(b.editors);
  EXPECT_TRUE(sec.fraction);
  EXPECT_FALSE(sec.maxwellian);
  EXPECT_TRUE(sec.specular);
  EXPECT_FALSE(sec.lambert);
  EXPECT_EQ(sec.seed, 3);
  // The mass tick and the value 12 survive Cancel, unlike the kinds and the seed. This pins the
  // exception that the test is named for.
  EXPECT_TRUE(sec.change_mass_and_charge);
  EXPECT_EQ(sec.atomic_mass, 12);
}

// The parameter line needs a direction and an energy: OK waits for both.
TEST_F(SetUp, SecondariesNeedADirectionAndAnEnergy) {
  SecondarySettings& sec = b.builder.ray_settings.secondaries;
  // One script covers two attempts. The first OK comes with only a direction chosen, so the window
  // warns and stays open; the script then goes on in the same window, adds the energy and presses
  // OK again.
  b.gui.answer_next("Option for secondaries when an electrode is hit")
      .choose("normal")
      .press("OK")
      .choose("top-hat")
      .choose("hybrid")
      .type("Hybrid: number of poisson calls before mean number is used", "4")
      .choose("empirical calculation, see Help")
      .press("OK");
  secondary_options(b.editors);
  // An empty queue shows that the dialog took the whole script, and the single warning below shows
  // that only the first OK was refused.
  EXPECT_EQ(b.gui.pending_answers(), 0u);
  ASSERT_EQ(b.ui.warnings.size(), 1u);
  EXPECT_EQ(b.ui.warnings[0], "Please choose a direction and an energy for the secondaries.");
  EXPECT_TRUE(sec.normal);
  EXPECT_TRUE(sec.top_hat);
  EXPECT_TRUE(sec.by_hybrid);
  EXPECT_FALSE(sec.by_mean);
  EXPECT_EQ(sec.poisson_calls, 4);
  EXPECT_TRUE(sec.empirical_multiplication);
  // The empirical choice greys the constant factor.
  b.gui.answer_next("Option for secondaries when an electrode is hit").press("OK");
  // The dialog is opened a second time with nothing changed, so the enabled states are checked on
  // a window built from the stored settings.
  secondary_options(b.editors);
  const gui::Node& w = b.gui.modal_log().back().window;
  EXPECT_EQ(w.find("   Constant multiplication factor", "real_field")->get("enabled"), "0");
  EXPECT_EQ(w.find("energy for max", "real_field")->get("enabled"), "1");
}

TEST_F(SetUp, ChangeTubeShowsOneFieldPerStepRegion) {
  ray_info& r = b.builder.rays;
  SpaceChargeSettings& sc = b.builder.space_charge;
  // With 0 regions all three lookups must give null; with 2 the first and second rows exist and
  // the third does not. The settings are reset on each pass so that both start from the
  // proportional choice.
  for (int regions : {0, 2}) {
    r.step_region_count = regions;
    r.region_kind = 'z';
    sc.proportional = true;
    sc.defined_regions = false;
    b.gui.answer_next("Options for changing diameter of space-charge tubes").press("OK");
    get_change_tube(b.editors);
    const gui::Node& w = b.gui.modal_log().back().window;
    EXPECT_EQ(w.find("1st region:", "real_field") != nullptr, regions >= 1);
    EXPECT_EQ(w.find("2nd region:", "real_field") != nullptr, regions >= 2);
    EXPECT_EQ(w.find("3rd region:", "real_field"), nullptr);
  }
  // Unticking "Proportional diameter" makes the region rows usable and
  // chooses defined regions; Cancel puts the choice and the values back.
  b.gui.answer_next("Options for changing diameter of space-charge tubes")
      .tick("Proportional diameter", 0)
      .type("2nd region:", "0.05")
      .press("Cancel");
  get_change_tube(b.editors);
  EXPECT_TRUE(sc.proportional);
  EXPECT_FALSE(sc.defined_regions);
  // Index 1 is the 2nd region, since the array counts from 0. The typed 0.05 must be gone after
  // Cancel, leaving the 0 held before; the same script ended with OK stores it.
  EXPECT_EQ(sc.new_diameters[1], 0);
  b.gui.answer_next("Options for changing diameter of space-charge tubes")
      .tick("Proportional diameter", 0)
      .type("2nd region:", "0.05")
      .press("OK");
  get_change_tube(b.editors);
  EXPECT_TRUE(sc.defined_regions);
  EXPECT_FALSE(sc.proportional);
  EXPECT_EQ(sc.new_diameters[1], 0.05);
  // Opened again after the OK, the window must show the stored choice: with defined regions the
  // row can be edited and the button for the proportional measure is grey.
  b.gui.answer_next("Options for changing diameter of space-charge tubes").press("OK");
  get_change_tube(b.editors);
  const gui::Node& w = b.gui.modal_log().back().window;
  EXPECT_EQ(w.find("2nd region:", "real_field")->get("enabled"), "1");
  EXPECT_EQ(w.find("Fraction of beam diameter", "button")->get("enabled"), "0");
}

TEST_F(SetUp, FractionOfBeamDiameterChoosesTheMeasure) {
  SpaceChargeSettings& sc = b.builder.space_charge;
  // This script has no closing press, yet its values are kept below: a script that runs out ends
  // the dialog as OK does. The same text names both the window and one of its fields.
  b.gui.answer_next("Fraction of beam diameter")
      .choose("Use maximum radius")
      .type("Fraction of beam diameter", "0.25")
      .type("Note that the original pre-set tube diameter", "0.4");
  get_prop_diam(b.editors);
  EXPECT_TRUE(sc.maximum_radius);
  EXPECT_FALSE(sc.mean_square);
  EXPECT_EQ(sc.fraction, 0.25);
  EXPECT_EQ(sc.diameter_or_spacing, 0.4);
}

// The run reads the iteration at which the stochastic option starts from
// the four columns 20 to 23 of the test-plane line: the field holds at most
// 9999.
TEST_F(SetUp, GlobalIterationsBeforeStochasticInteractionsHaveFourDigits) {
  constexpr const char* field = "Number of global space-charge iterations";
  // The cases are the limit itself, a value above it and a small one. 12345 must become 9999, the
  // largest value that fits, and not 1234, its first four digits.
  for (const auto& [typed, held] : {std::pair{"9999", 9999}, std::pair{"12345", 9999}, std::pair{"7", 7}}) {
    b.gui.answer_next("Stochastic scattering option").type(field, typed).press("OK");
    ASSERT_EQ(get_global_number(b.editors), 1);
    // stochastic_start is an optional, and an empty optional compares unequal to any number, so
    // this also fails if the dialog stored nothing.
    EXPECT_EQ(b.builder.tests.options.stochastic_start, held) << typed;
  }
}

TEST_F(SetUp, NumberOfIterationsSetsTheNoIterationsMark) {
  b.builder.sources.settings.kind = SourceKind::thermionic;
  // 0 sets the mark and 5 clears it. The order matters for what follows: the last pass leaves 5
  // iterations and no mark, the state that the Cancel below has to bring back.
  for (const auto& [typed, mark] : {std::pair{"0", true}, std::pair{"5", false}}) {
    b.gui.answer_next("Cathode iteration option").type("Number of iterations", typed);
    iteration_options(b.editors);
    EXPECT_EQ(b.builder.sources.settings.no_iterations, mark) << typed;
  }
  // Cancel restores the values and the mark.
  b.gui.answer_next("Cathode iteration option")
      .type("Number of iterations", "0")
      .type("Damping factor", "0.9")
      .type("Final maximum current density (see Help)", "7")
      .press("Cancel");
  iteration_options(b.editors);
  EXPECT_FALSE(b.builder.sources.settings.no_iterations);
  // 5 comes from the last pass of the loop above. The damping factor and the final value were not
  // typed before the cancelled script, so they return to 0.
  EXPECT_EQ(b.builder.space_charge.iterations, 5);
  EXPECT_EQ(b.builder.space_charge.damping, 0);
  EXPECT_EQ(b.builder.space_charge.final_value, 0);
  // The field-emission, Schottky and type-2 user cathodes have no final
  // value in the file, so the window has no field for it.
  for (SourceKind kind : {SourceKind::field_emission, SourceKind::schottky, SourceKind::user_type2}) {
    b.builder.sources.settings.kind = kind;
    b.gui.answer_next("Cathode iteration option").press("OK");
    iteration_options(b.editors);
    EXPECT_EQ(b.gui.modal_log().back().window.find("Final maximum current density (see Help)"), nullptr);
  }
}

TEST_F(SetUp, UntickingScatteringGreysTheFileButtonAndClearsStochastic) {
  open("rays/test_letters_stochastic.dat");
  TestLineOptions& o = b.builder.tests.options;
  ASSERT_TRUE(o.scattering);
  ASSERT_TRUE(o.stochastic);
  // Unticking and ticking again within one visit ends with scattering on but stochastic off: the
  // untick clears the stochastic choice and the second tick does not bring it back.
  b.gui.answer_next(setup).tick("Scattering option", 0).tick("Scattering option", 1).press("OK");
  EDIT_TRAJECTORIES_CALLBACK(b.editors);
  EXPECT_TRUE(o.scattering);
  EXPECT_FALSE(o.stochastic);
  EXPECT_FALSE(o.stochastic_fully);
  // No answer is queued for a file name dialog, because the press lands on a button that the
  // untick has just greyed and so opens nothing.
  b.gui.answer_next(setup).tick("Scattering option", 0).press("Data file name").press("OK");
  EDIT_TRAJECTORIES_CALLBACK(b.editors);
  EXPECT_EQ(b.gui.pending_answers(), 0u);
  EXPECT_FALSE(o.scattering);
  b.gui.answer_next(setup).press("OK");
  EDIT_TRAJECTORIES_CALLBACK(b.editors);
  EXPECT_EQ(b.gui.modal_log().back().window.find("Data file name", "button")->get("enabled"), "0");
}

TEST_F(SetUp, ScatteringFileNameAndItsCancel) {
  b.builder.scatter_file = "scat.dat";
  b.gui.answer_next("Scattering option").type("File that holds control data:", "other.dat").press("Cancel");
  get_scattering_filename(b.editors);
  EXPECT_EQ(b.builder.scatter_file, "scat.dat");
  b.gui.answer_next("Scattering option").type("File that holds control data:", "other.dat");
  get_scattering_filename(b.editors);
  EXPECT_EQ(b.builder.scatter_file, "other.dat");
}

// Saving the space charges and using the previous rays are both kept, with
// a warning; the window closes.
TEST_F(SetUp, SaveCheckWarnsButCloses) {
  ASSERT_EQ(b.open("sphere_in_sphere.dat", read_file(example("sphere_in_sphere.dat"))), 1);
  b.builder.space_charge.on = true;
  b.builder.space_charge.tube_method = true;
  // The script ends without a press, so the window is accepted. The check adds its warning but
  // neither blocks the close nor drops one of the two conflicting ticks.
  b.gui.answer_next(setup).tick("Use previously calculated rays").tick(
      "Save space-charges for a re-run (increases size of a binary file)");
  EDIT_TRAJECTORIES_CALLBACK(b.editors);
  EXPECT_EQ(b.gui.pending_answers(), 0u);
  ASSERT_EQ(b.ui.warnings.size(), 1u);
  EXPECT_EQ(b.ui.warnings[0],
            "The option to save the space charges of the present run\ncannot be used with the option to use the ray "
            "information\nsaved in the previous run.\n");
  EXPECT_TRUE(b.builder.space_charge.save);
  EXPECT_TRUE(b.builder.ray_settings.previously_calculated);
}

// The pulsed tick and its timing; Cancel restores the kind and the pulse
// length, not the tick.
TEST_F(SetUp, PulsedBeamAndTimingInformation) {
  open("rays/cyl_uniform.dat");
  ASSERT_EQ(b.builder.sources.settings.kind, SourceKind::cylindrical);
  // Scripts are queued in the order in which the windows open. The set-up window takes this one,
  // and its press on the timing button opens the inner dialog that takes the next, before the
  // outer OK.
  b.gui.answer_next(setup).tick("Pulsed beam").press("Timing information").press("OK");
  b.gui.answer_next("Timing information for pulsed space-charge beams").type("Pulse length (ms)", "0.002");
  EDIT_TRAJECTORIES_CALLBACK(b.editors);
  ASSERT_TRUE(b.save_as("pulsed.dat"));
  EXPECT_TRUE(has_line(read_file("pulsed.dat"), "0.002 pulse length (ms)")) << read_file("pulsed.dat");

  b.gui.answer_next(setup)
      .choose("Individual rays")
      .tick("Pulsed beam", 0)
      .press("Timing information")  // greyed: nothing opens
      .press("Cancel");
  EDIT_TRAJECTORIES_CALLBACK(b.editors);
  EXPECT_EQ(b.builder.sources.settings.kind, SourceKind::cylindrical);
  EXPECT_FALSE(b.builder.sources.settings.pulsed);
  EXPECT_EQ(b.builder.sources.settings.pulse_length, 0.002);
}

// The space-charge sheet: the ticks it greys, what Cancel puts back, and
// the lines written.
TEST_F(SetUp, SpaceChargeSheetWritesItsOptionsAndCancelRestoresThem) {
  ASSERT_EQ(b.open("sphere_in_sphere.dat", read_file(example("sphere_in_sphere.dat"))), 1);
  b.builder.sources.settings.kind = SourceKind::individual;
  b.builder.ray_settings.no_ray_information = false;
  trajectory t;
  // clear_entry comes first because it resets the whole entry; called after the assignments it
  // would wipe them.
  t.clear_entry();
  t.z = 1;
  t.vz = 1;
  t.energy = 10;
  t.time_or_current = 0.01;
  b.builder.sources.trajectories.list.add(t);
  // An OK without changes comes first. It gives a window in which to check the greyed ticks, and
  // before.dat is saved only after it, so the later comparison starts from a file that has already
  // been through the window once.
  b.gui.answer_next(setup).press("OK");
  EDIT_TRAJECTORIES_CALLBACK(b.editors);
  const gui::Node& first = b.gui.modal_log().back().window;
  EXPECT_EQ(first.find("Use the 'tube' method     ", "check_box")->get("enabled"), "0");
  EXPECT_EQ(first.find("Cathode iteration option", "check_box")->get("enabled"), "0");
  ASSERT_TRUE(b.save_as("before.dat"));

  b.gui.answer_next(setup)
      .tick("Enable space charge")
      .tick("Use the 'tube' method     ")
      .type("Mesh spacing or tube diameter for space charges", "0.2")
      .tick("Disable omission of low ray currents")
      .tick("Space charge repeat options")
      .press("Cancel");
  EDIT_TRAJECTORIES_CALLBACK(b.editors);
  ASSERT_TRUE(b.save_as("cancelled.dat"));
  // Comparing whole files, not single settings, catches any option of the sheet that Cancel fails
  // to put back, provided it reaches the file.
  EXPECT_EQ(read_file("cancelled.dat"), read_file("before.dat"));

  // Enable space charge has to be ticked first: the tube tick is grey until then, and a script's
  // action on a grey control has no effect.
  b.gui.answer_next(setup)
      .tick("Enable space charge")
      .tick("Use the 'tube' method     ")
      .type("Mesh spacing or tube diameter for space charges", "0.2")
      .tick("Disable omission of low ray currents")
      .tick("Disable recalculation of surface charges in presence of space charges")
      .tick("Space charge repeat options")
      .press("OK");
  EDIT_TRAJECTORIES_CALLBACK(b.editors);
  ASSERT_TRUE(b.save_as("on.dat"));
  const std::string text = read_file("on.dat");
  EXPECT_TRUE(has_line(text, "D d   calc space-charges, keep low current rays")) << text;
  EXPECT_TRUE(has_line(text, "0.2          diameter of space-charge tubes")) << text;
  EXPECT_TRUE(has_line(text, "finish of space-charge iterations")) << text;
}

// A cathode that can be iterated enables the iteration tick once its editor
// has been opened; the zero-energy cathode cannot be iterated.
TEST_F(SetUp, CathodeIterationIsWrittenAfterTheCathodesWindow) {
  open("rays/the_temperature_electrodes.dat");
  ASSERT_FALSE(b.builder.space_charge.iteration_available);
  // The iteration lines belong to the space-charge section: space charge on.
  b.gui.answer_next(setup)
      .tick("Cathode iteration option")  // greyed: no change
      .tick("Enable space charge")
      .tick("Use the 'tube' method     ")
      .type("Mesh spacing or tube diameter for space charges", "0.2")
      .press("Edit source of rays")
      .tick("Cathode iteration option")
      .press("Edit iteration parameters")
      .press("OK");
  b.gui.answer_next("Cathodes").press("OK");
  b.gui.answer_next("Cathode iteration option")
      .type("Final Richardsons constant (see Help)", "120")
      .type("Damping factor", "0.5")
      .type("Number of iterations", "3");
  EDIT_TRAJECTORIES_CALLBACK(b.editors);
  EXPECT_EQ(b.gui.pending_answers(), 0u);
  ASSERT_TRUE(b.save_as("iterated.dat"));
  const std::string text = read_file("iterated.dat");
  EXPECT_TRUE(has_line(text, "iterate previous cathode rays")) << text;
  EXPECT_TRUE(has_line(text, "120 0.5 3    final Richardsons constant (see Help), damping factor, nmbr of iterations"))
      << text;
  EXPECT_TRUE(has_line(text, "thermionic cathode")) << text;  // iterations above 0: no mark

  // Choosing the zero-energy cathode drops the iteration lines.
  b.gui.answer_next(setup).choose("Zero kinetic energy cathode").press("Edit source of rays").press("OK");
  b.gui.answer_next("Cathodes").press("OK");
  EDIT_TRAJECTORIES_CALLBACK(b.editors);
  EXPECT_FALSE(b.builder.space_charge.cathode_iteration);
  EXPECT_FALSE(b.builder.space_charge.iteration_available);
  ASSERT_TRUE(b.save_as("zero.dat"));
  EXPECT_FALSE(has_line(read_file("zero.dat"), "iterate previous cathode rays"));
}

// The stochastic window is reached only from here (no window opens it).
TEST_F(SetUp, StochasticChoiceSetsTheTestLineLetters) {
  TestLineOptions& o = b.builder.tests.options;
  // Scattering is turned on directly, as a precondition: the last part of this test shows that the
  // stochastic choice is dropped without it.
  o.scattering = true;
  b.gui.answer_next("Stochastic scattering option")
      .tick("Stochastic interactions")
      .choose("switched on after a number of global space-charge iterations")
      .press("Number of iterations")
      .type("Averaging radius for the space-charge density", "0.3")
      .press("OK");
  // The inner dialog has the same title as the outer one, so only the queue order tells them
  // apart. The script above goes to the outer window, and this one to the dialog opened by its
  // Number of iterations button.
  b.gui.answer_next("Stochastic scattering option").type("Number of global space-charge iterations", "3");
  get_stochastic_choice(b.editors);
  EXPECT_EQ(b.gui.pending_answers(), 0u);
  EXPECT_TRUE(o.stochastic);
  EXPECT_FALSE(o.stochastic_fully);
  EXPECT_TRUE(o.after_global_iterations);
  ASSERT_TRUE(o.stochastic_start.has_value());
  EXPECT_EQ(*o.stochastic_start, 3);
  EXPECT_EQ(b.builder.space_charge.averaging_radius, 0.3);
  // With the lens action the start number is 0, as the reader takes it.
  b.gui.answer_next("Stochastic scattering option")
      .tick("Combine stochastic scattering with simulated lens action")
      .press("OK");
  get_stochastic_choice(b.editors);
  EXPECT_TRUE(o.combine_with_lens_action);
  EXPECT_FALSE(o.after_global_iterations);
  // The fallback -9 keeps an empty optional from passing as the expected 0.
  EXPECT_EQ(o.stochastic_start.value_or(-9), 0);
  // Without the scattering option it stays off.
  o = TestLineOptions{};
  // o refers to the builder's own options, so the assignment above reset them there, scattering
  // included, and this tick is made without it.
  b.gui.answer_next("Stochastic scattering option").tick("Stochastic interactions").press("OK");
  get_stochastic_choice(b.editors);
  EXPECT_FALSE(o.stochastic);
}

}  // namespace
}  // namespace tyx::builder3d
