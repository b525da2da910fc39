// Scripts of the 2D ray-part dialogs on the headless window layer: the
// tracing options with their percent fields and step regions, the set-up
// window (nested, with its own Cancel), the single-ray editors, the test
// planes and the focusing dialogs; and a file built through them from the
// sphere of the front sections, run by tyx2d in batch.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "builder3d/editors/shared_dialogs.hpp"
#include "editor2d_support.hpp"
#include "tests/support/program_run.hpp"

namespace tyx::builder2d {
namespace {

using testing::EditorBench2d;
using testing::read_file;
using testing::ScopedWorkDir;

constexpr const char* tracing = "Tracing and screen options";
constexpr const char* setup = "Setting up rays, space-charge, etc";

// The saved file against its golden file in tests/data/builder2d/editors.
void expect_golden(const std::string& saved_name, const std::string& golden) {
  const std::string saved = read_file(saved_name);
  EXPECT_EQ(saved, testing::fixture_text("editors/" + golden)) << golden;
}

// A file that traces one set of single rays, read from the fixtures.
void open_rays(EditorBench2d& b) {
  ASSERT_EQ(b.open("rays.dat", testing::fixture_text("rays_near_axis_secondaries.dat")), 1);
  ASSERT_FALSE(b.builder.ray_settings.no_ray_information);
}

TEST(TracingOptions2d, PercentFieldsToFractionsAndBack) {
  ScopedWorkDir dir;
  EditorBench2d b;
  open_rays(b);
  const ray_info before = b.builder.rays;
  // Untouched, OK changes nothing (not even the last digit of a fraction).
  b.gui.answer_next(tracing);
  ASSERT_EQ(EDIT_RAY_INFO(b.editors), 1);
  EXPECT_EQ(b.builder.rays.ray_inaccuracy, before.ray_inaccuracy);
  EXPECT_EQ(b.builder.rays.field_inaccuracy, before.field_inaccuracy);
  // A typed percentage becomes the fraction.
  b.gui.answer_next(tracing).type("Inaccuracy for ray tracing, percent (usually 0.1 or 0.01)", "0.05");
  ASSERT_EQ(EDIT_RAY_INFO(b.editors), 1);
  EXPECT_DOUBLE_EQ(b.builder.rays.ray_inaccuracy, 0.0005);
  EXPECT_EQ(b.builder.rays.field_inaccuracy, before.field_inaccuracy);
  // Cancel after a change asks, and Yes puts the record back.
  b.ui.answers = {true};
  b.gui.answer_next(tracing)
      .type("Inaccuracy for ray tracing, percent (usually 0.1 or 0.01)", "1")
      .type("Final time permitted for rays (ms)", "7")
      .press("Cancel");
  ASSERT_EQ(EDIT_RAY_INFO(b.editors), 1);
  EXPECT_DOUBLE_EQ(b.builder.rays.ray_inaccuracy, 0.0005);
  EXPECT_EQ(b.builder.rays.final_time, before.final_time);
  ASSERT_EQ(b.ui.questions.size(), 1u);
  EXPECT_EQ(b.ui.questions[0], (std::vector<std::string>{"Are you sure you wish to cancel and", "lose any changes?"}));
}

TEST(TracingOptions2d, CrossingSecondariesBeamPointsAndPlanarLabels) {
  ScopedWorkDir dir;
  EditorBench2d b;
  open_rays(b);
  b.builder.ray_settings.secondaries.on = true;
  b.builder.rays.stop_on_crossing = 0;
  b.builder.tests.list.add(test{0, 1, 5, 1});
  b.gui.answer_next(tracing)
      .tick("Stop if electrode crossed")
      .type("Maximum number of beam section points to be displayed", "0");
  ASSERT_EQ(EDIT_RAY_INFO(b.editors), 1);
  EXPECT_FALSE(b.builder.ray_settings.secondaries.on);
  EXPECT_EQ(b.builder.tests.options.beam_section_points, 4000);
  const gui::Node& window = b.gui.modal_log().back().window;
  EXPECT_NE(window.find("ray minimum r"), nullptr);
  // The spatial limits' labels, then a tab stop (no tab character shown).
  EXPECT_NE(window.find("Minimum and maximum r", "text"), nullptr);
  EXPECT_NE(window.find("Minimum and maximum z", "text"), nullptr);

  b.builder.header.cylindrical = false;
  b.gui.answer_next(tracing);
  ASSERT_EQ(EDIT_RAY_INFO(b.editors), 1);
  const gui::Node& planar = b.gui.modal_log().back().window;
  EXPECT_NE(planar.find("ray minimum x"), nullptr);
  EXPECT_NE(planar.find("Minimum and maximum x", "text"), nullptr);
  EXPECT_NE(planar.find("minimum vx"), nullptr);
  EXPECT_EQ(planar.find("ray minimum r"), nullptr);
}

TEST(TracingOptions2d, StepRegionsNineAndNone) {
  ScopedWorkDir dir;
  EditorBench2d b;
  open_rays(b);
  b.builder.rays.region_count = 0;
  b.builder.rays.region_letter = ' ';
  // Regions without z, time or energy are refused on OK.
  b.gui.answer_next(tracing).tick("Advanced option for step lengths").press("Parameters");
  b.gui.answer_next("Option for changing maximum step length")
      .type("Number of regions", "9")
      .press("OK")
      .choose("z, axial distance")
      .press("Parameters")
      .press("OK");
  b.gui.answer_next("Option for changing maximum step length");
  ASSERT_EQ(EDIT_RAY_INFO(b.editors), 1);
  ASSERT_EQ(b.ui.warnings.size(), 1u);
  EXPECT_EQ(b.ui.warnings[0], "Choose z, time or energy for the regions of changed maximum step.");
  EXPECT_EQ(b.builder.rays.region_count, 9);
  EXPECT_EQ(b.builder.rays.region_letter, 'z');
  EXPECT_EQ(b.builder.rays.region_by_z, 1);
  EXPECT_EQ(b.builder.rays.region_enabled[8], 1);
  ASSERT_TRUE(b.save_as("nine.dat"));
  expect_golden("nine.dat", "step_regions_nine.dat");

  // Unticking the option leaves no regions: the letter column is blank.
  b.gui.answer_next(tracing).tick("Advanced option for step lengths", 0);
  ASSERT_EQ(EDIT_RAY_INFO(b.editors), 1);
  EXPECT_EQ(b.builder.rays.region_count, 0);
  ASSERT_TRUE(b.save_as("none.dat"));
  expect_golden("none.dat", "step_regions_none.dat");
}

TEST(SetupWindow2d, NestedSheetInnerOkOuterCancel) {
  ScopedWorkDir dir;
  EditorBench2d b;
  open_rays(b);
  const std::string kind = b.builder.ray_sources.kind;
  const particle_info particle = b.builder.particle;
  // The outer window chooses variable particles and opens a second copy;
  // the inner one changes the source and is accepted; the outer Cancel
  // restores what the outer window found.
  b.ui.answers = {true};
  b.gui.answer_next(setup).choose("Variable").press("&Edit ray sources").press("&Cancel");
  b.gui.answer_next(setup).choose(kind == "set" ? "Non-&meridional rays (out-of-plane)"
                                                : "&Individual rays (in-plane of axis)");
  ASSERT_EQ(EDIT_TRAJECTORIES_CALLBACK(b.editors), 1);
  EXPECT_EQ(b.builder.ray_sources.kind, kind);
  EXPECT_EQ(b.builder.particle.variable, particle.variable);
  EXPECT_EQ(b.builder.particle.electron, particle.electron);
  // Without the outer Cancel the inner choice stays.
  b.gui.answer_next(setup).choose("Variable").press("&Edit ray sources");
  b.gui.answer_next(setup).choose("Non-&meridional rays (out-of-plane)");
  ASSERT_EQ(EDIT_TRAJECTORIES_CALLBACK(b.editors), 1);
  EXPECT_EQ(b.builder.ray_sources.kind, "non");
  EXPECT_TRUE(b.builder.particle.variable);
  // The pulsed option keeps its edit on Cancel.
  b.gui.answer_next(setup).tick("Pulsed beam").choose("&Individual rays (in-plane of axis)").press("&Cancel");
  ASSERT_EQ(EDIT_TRAJECTORIES_CALLBACK(b.editors), 1);
  EXPECT_EQ(b.builder.ray_sources.kind, "non");
  EXPECT_TRUE(b.builder.ray_sources.pulsed_beam);
  ASSERT_TRUE(b.save_as("nested.dat"));
  expect_golden("nested.dat", "setup_nested.dat");
}

TEST(SetupWindow2d, SecondariesNeedADirectionAndAnEnergy) {
  ScopedWorkDir dir;
  EditorBench2d b;
  open_rays(b);
  b.builder.ray_settings.secondaries = {};
  b.builder.ray_settings.secondaries.specular = false;
  b.builder.ray_settings.secondaries.same = false;
  b.gui.answer_next(setup).tick("Secondary rays at electrodes");
  ASSERT_EQ(EDIT_TRAJECTORIES_CALLBACK(b.editors), 1);
  // (The sheet's three Parameters buttons share their label: the dialog is
  // opened as its button opens it.)
  b.gui.answer_next("Option for secondaries when an electrode is hit")
      .press("OK")
      .choose("backward")
      .choose("constant")
      .press("OK");
  ASSERT_EQ(builder3d::secondary_options(b.editors, b.builder.ray_settings.secondaries), 1);
  ASSERT_EQ(b.ui.warnings.size(), 1u);
  EXPECT_EQ(b.ui.warnings[0], "Please choose a direction and an energy for the secondaries.");
  EXPECT_TRUE(b.builder.ray_settings.secondaries.on);
  EXPECT_TRUE(b.builder.ray_settings.secondaries.backward);
  EXPECT_TRUE(b.builder.ray_settings.secondaries.constant);
  EXPECT_EQ(b.builder.rays.stop_on_crossing, 0);
}

TEST(SingleRays2d, ListButtonsGoToAndCancel) {
  ScopedWorkDir dir;
  EditorBench2d b;
  b.builder.ray_settings.no_ray_information = false;
  b.builder.ray_sources.kind = "set";
  // An empty list shows 1 of 1 with a zero ray; Cancel removes it.
  b.gui.answer_next("Single rays").press("&Cancel");
  ASSERT_EQ(edit_trajectories(b.editors), 1);
  EXPECT_EQ(b.builder.trajectories.list.number(), 0);

  b.gui.answer_next("Single rays")
      .type("r", "1")
      .press("&Add")      // a copy of ray 1
      .type("r", "2")
      .press("&Add")      // a copy of ray 2: 3 rays
      .press("&Previous")
      .press("&Add")      // ray 2 of 3 shown: a copy of ray 2 as ray 4 of 4
      .type("z", "9")
      .press("&GoTo")
      .press("&Next")
      .press("&Insert")   // a zero ray before ray 2
      .press("&Delete");  // and away again
  b.gui.answer_next("Go to a specified ray").type("Enter the number of the ray:", "1");
  ASSERT_EQ(edit_trajectories(b.editors), 1);
  const database<trajectory>& list = b.builder.trajectories.list;
  ASSERT_EQ(list.number(), 4);
  EXPECT_EQ(list[0].values[0], 1);
  EXPECT_EQ(list[1].values[0], 2);
  EXPECT_EQ(list[2].values[0], 2);
  EXPECT_EQ(list[3].values[0], 2);
  // GoTo dropped the z typed into ray 4.
  EXPECT_EQ(list[3].values[1], 0);
  // Add and Insert on a full list are refused; the editor goes on.
  trajectory ray;
  while (!b.builder.trajectories.list.full()) b.builder.trajectories.list.add(ray);
  b.gui.answer_next("Single rays").press("&Add").press("&Insert").press("&Cancel");
  ASSERT_EQ(edit_trajectories(b.editors), 1);
  EXPECT_EQ(b.ui.warnings.size(), 2u);
  EXPECT_EQ(b.builder.trajectories.list.number(), b.builder.trajectories.list.capacity() - 1);
}

TEST(TestPlanes2d, NoPlanesShowZeroOfZeroAndStoreNoPlaceholder) {
  ScopedWorkDir dir;
  EditorBench2d b;
  open_rays(b);
  b.builder.tests.list.clear();
  b.gui.answer_next("Test planes");
  ASSERT_EQ(EDIT_SPECIAL_CALLBACK(b.editors), 1);
  EXPECT_EQ(b.builder.tests.list.number(), 0);
  EXPECT_EQ(b.editors.test_planes_enabled, 0);
  ASSERT_TRUE(b.save_as("none.dat"));
  expect_golden("none.dat", "test_planes_none.dat");

  b.gui.answer_next("Test planes").press("&Add").type("b", "1").type("c", "5").press("&Add").type("c", "6").type("n", "2");
  ASSERT_EQ(EDIT_SPECIAL_CALLBACK(b.editors), 1);
  ASSERT_EQ(b.builder.tests.list.number(), 2);
  EXPECT_EQ(b.editors.test_planes_enabled, 1);
  b.gui.answer_next("Test planes").press("&Delete").press("&Delete").press("&Cancel");
  ASSERT_EQ(EDIT_SPECIAL_CALLBACK(b.editors), 1);
  ASSERT_EQ(b.builder.tests.list.number(), 2);
  EXPECT_EQ(b.builder.tests.list[1].n, 2);
}

TEST(Focus2d, CentreOffTheFirstPlaneAndTheSecondForACathode) {
  ScopedWorkDir dir;
  EditorBench2d b;
  open_rays(b);
  b.builder.tests.list.clear();
  EXPECT_EQ(focus_on_first_test_plane(b.editors, 0, 10), 1);
  EXPECT_EQ(b.ui.warnings.back(), "No test planes have been defined.\nAt least one is needed when defining a focus");
  b.builder.tests.list.add(test{0, 1, 10, 1});
  b.builder.tests.list.add(test{0, 1, 20, 1});
  EXPECT_EQ(focus_on_first_test_plane(b.editors, 0, 10.00001), 0);
  EXPECT_EQ(focus_on_first_test_plane(b.editors, 0, 10.1), 1);
  EXPECT_NE(b.ui.warnings.back().find("the first test plane.\n"), std::string::npos);
  EXPECT_NE(b.ui.warnings.back().find("a*r+b*z-c is 0.1,"), std::string::npos) << b.ui.warnings.back();
  // A cathode is tested on the second plane.
  b.builder.ray_sources.kind = "the";
  EXPECT_EQ(focus_on_first_test_plane(b.editors, 0, 20), 0);
  EXPECT_EQ(focus_on_first_test_plane(b.editors, 0, 10), 1);
  EXPECT_NE(b.ui.warnings.back().find("the second test plane, for a cathode.\n"), std::string::npos);
}

TEST(Focus2d, AutomaticSheetChecksAndSaves) {
  ScopedWorkDir dir;
  EditorBench2d b;
  open_rays(b);
  b.builder.tests.list.clear();
  b.builder.tests.list.add(test{0, 1, 5, 1});
  b.ui.warnings.clear();
  b.gui.answer_next("Focussing method").choose("Automatic focussing by varying one or more voltages");
  b.gui.answer_next("Focus information")
      .type("Number of rays to consider", "2")
      .choose("Specify centre")
      .type("z", "6")
      .choose("Root-mean-square distance")
      .press("OK")  // the centre is off the plane
      .type("z", "5")
      .type("Number of voltage constraints", "1")
      .press("Edit voltage constraints")
      .press("Edit the voltages");
  b.gui.answer_next("Edit voltage limits")
      .press("OK")  // neither lower nor upper
      .choose("Upper")
      .type("Voltage nr 1", "2")
      .type("Limit 1", "500");
  b.gui.answer_next("Voltage step").type("voltage nr 1", "2").type("Step 1", "10");
  ASSERT_EQ(SET_FOCUS_STATE(b.editors), 1);
  ASSERT_EQ(b.ui.warnings.size(), 2u);
  EXPECT_NE(b.ui.warnings[0].find("does not lie on"), std::string::npos);
  EXPECT_EQ(b.ui.warnings[1], "Please set constraint to be either lower or upper?");
  const focus_data& f = b.builder.focus;
  EXPECT_TRUE(f.method_automatic);
  EXPECT_TRUE(f.use_rms);
  EXPECT_TRUE(f.constraints[0].upper);
  ASSERT_TRUE(b.save_as("focus.dat"));
  expect_golden("focus.dat", "focus_automatic.dat");
  // The method stays chosen after Cancel; Cancel of the sheet puts it back.
  b.gui.answer_next("Focussing method").choose("Step through a single voltage").press("Cancel");
  ASSERT_EQ(SET_FOCUS_STATE(b.editors), 1);
  EXPECT_TRUE(b.builder.focus.method_step);
  b.gui.answer_next("Focussing method").choose("Automatic focussing by varying one or more voltages");
  b.gui.answer_next("Focus information").type("Tolerance", "0.5").press("Cancel");
  ASSERT_EQ(SET_FOCUS_STATE(b.editors), 1);
  EXPECT_EQ(b.builder.focus.tolerance, f.tolerance);
}

}  // namespace
}  // namespace tyx::builder2d
