// The "Single rays" editor and the set-up window of the rays on the
// headless window layer: the list buttons, the polar form and its axis,
// the full list, and the particle question of Cancel.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "editor_support.hpp"

namespace tyx::builder3d {
namespace {

using testing::EditorBench;
using testing::example;
using testing::read_file;
using testing::ScopedWorkDir;

class SingleRays : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(b.open("sphere_in_sphere.dat", read_file(example("sphere_in_sphere.dat"))), 1);
    b.builder.sources.settings.kind = SourceKind::individual;
    b.builder.ray_settings.no_ray_information = false;
  }
  database<trajectory>& list() { return b.builder.sources.trajectories.list; }
  // Three rays with x = 1, 2, 3.
  void three_rays() {
    for (int k = 1; k <= 3; ++k) {
      trajectory t;
      t.clear_entry();
      t.x = k;
      t.energy = 10.0 * k;
      list().add(t);
    }
  }
  std::string shown_status() {
    const gui::Node& w = b.gui.modal_log().back().window;
    return gui::print(w);
  }
  ScopedWorkDir dir;
  EditorBench b;
};

TEST_F(SingleRays, AnEmptyListShowsRayOneOfOneAllZeroAndCartesian) {
  b.gui.answer_next("Single rays").press("OK");
  EXPECT_EQ(edit_rays_callback(b.editors), 1);
  ASSERT_EQ(list().number(), 1);
  const trajectory& t = list()[0];
  EXPECT_EQ(t.x, 0);
  EXPECT_EQ(t.energy, 0);
  EXPECT_EQ(t.cartesian, 1);
  EXPECT_EQ(t.axis, 0);
}

TEST_F(SingleRays, InsertGivesAClearedRayAndAddACopyOfTheShownRay) {
  three_rays();
  // Ray 2 shown, Insert: a cleared ray 2 of 4.
  b.gui.answer_next("Single rays").press("Next").press("Insert").type("z", "5").press("OK");
  b.builder.sources.trajectories.edit_trajectories(b.editors);
  ASSERT_EQ(list().number(), 4);
  EXPECT_EQ(list()[1].x, 0);
  EXPECT_EQ(list()[1].z, 5);
  EXPECT_EQ(list()[2].x, 2);
  // Add on ray 1: ray 5 of 5, a copy of ray 1.
  b.gui.answer_next("Single rays").press("Add").press("OK");
  b.builder.sources.trajectories.edit_trajectories(b.editors);
  ASSERT_EQ(list().number(), 5);
  EXPECT_EQ(list()[4].x, 1);
  EXPECT_EQ(list()[4].energy, 10);
  // Cancel undoes a Delete and an edit.
  b.gui.answer_next("Single rays").press("Delete").type("x", "9").press("Cancel");
  b.builder.sources.trajectories.edit_trajectories(b.editors);
  ASSERT_EQ(list().number(), 5);
  EXPECT_EQ(list()[0].x, 1);
  EXPECT_EQ(list()[1].x, 0);
}

TEST_F(SingleRays, PolarNeedsAnAxisAndCartesianResetsIt) {
  three_rays();
  // Polar without an axis is refused; with the z axis it is stored.
  b.gui.answer_next("Single rays")
      .choose("Use polar system: axis, theta, phi")
      .type("theta", "30")
      .press("OK")
      .choose("z")
      .press("OK");
  b.builder.sources.trajectories.edit_trajectories(b.editors);
  ASSERT_EQ(b.ui.warnings.size(), 1u);
  EXPECT_EQ(b.ui.warnings[0], "Please choose the polar axis x, y or z of the ray.");
  EXPECT_EQ(list()[0].polar, 1);
  EXPECT_EQ(list()[0].axis, 3);
  EXPECT_EQ(list()[0].vx, 30);
  // Back to cartesian: the axis 0, the numbers kept in vx and vy.
  b.gui.answer_next("Single rays").choose("Use x,y,z components").press("OK");
  b.builder.sources.trajectories.edit_trajectories(b.editors);
  EXPECT_EQ(list()[0].polar, 0);
  EXPECT_EQ(list()[0].cartesian, 1);
  EXPECT_EQ(list()[0].axis, 0);
  EXPECT_EQ(list()[0].vx, 30);
}

TEST_F(SingleRays, GoToRefusesNumbersOutsideTheList) {
  three_rays();
  b.gui.answer_next("Single rays").press("GoTo").type("x", "7").press("OK");
  b.gui.answer_next("Go to a specified ray").type("Enter the number of the ray:", "3");
  b.builder.sources.trajectories.edit_trajectories(b.editors);
  EXPECT_EQ(list()[2].x, 7);
  // The field keeps the number inside 1 .. N.
  for (const auto& [typed, expected] : {std::pair{"0", 1}, std::pair{"4", 3}}) {
    int number = 2;
    b.gui.answer_next("Go to a specified ray").type("Enter the number of the ray:", typed);
    EXPECT_EQ(edit_goto_ray(b.editors, 3, number), 1) << typed;
    EXPECT_EQ(number, expected) << typed;
  }
}

// Add on a full list is refused with the warning, and the editor goes on.
TEST_F(SingleRays, AddOnAFullListIsRefused) {
  trajectory t;
  t.clear_entry();
  while (!list().full()) list().add(t);
  const int full = list().number();
  b.gui.answer_next("Single rays").press("Add").press("Insert").press("OK");
  b.builder.sources.trajectories.edit_trajectories(b.editors);
  EXPECT_EQ(list().number(), full);
  ASSERT_EQ(b.ui.warnings.size(), 2u);
  EXPECT_EQ(b.ui.warnings[0], full_list_text(list().capacity(), false));
  EXPECT_EQ(b.ui.warnings[1], full_list_text(list().capacity(), true));
  EXPECT_TRUE(b.ui.end_requests.empty());
}

// The window without the opening steps (no menu opens it) shows the ray
// that is current, and its Cancel puts back the list as it found it.
TEST_F(SingleRays, IndividualRaysWindowOnTheListAsItStands) {
  three_rays();
  list().go_to(2);
  list().current(b.builder.sources.trajectories.shown);
  b.gui.answer_next("Single rays").type("x", "8").press("Add").press("Cancel");
  EXPECT_EQ(edit_individual_rays(b.editors), 1);
  ASSERT_EQ(list().number(), 3);
  EXPECT_EQ(list()[2].x, 3);
  b.gui.answer_next("Single rays").type("x", "8").press("OK");
  edit_individual_rays(b.editors);
  ASSERT_EQ(list().number(), 3);
  EXPECT_EQ(list()[0].x, 8);  // after the Cancel the first ray is shown
  EXPECT_EQ(list()[2].x, 3);
}

TEST(RaySetUp, CancelAfterAParticleChangeAsksAndNoKeepsTheNewKind) {
  ScopedWorkDir dir;
  EditorBench b;
  ASSERT_EQ(b.open("sphere_in_sphere.dat", read_file(example("sphere_in_sphere.dat"))), 1);
  b.builder.particle.electron = true;
  b.ui.answers.push_back(false);
  b.gui.answer_next("Setting up rays, space-charge, etc").choose("Variable").choose("Individual rays").press("Cancel");
  EDIT_TRAJECTORIES_CALLBACK(b.editors);
  ASSERT_EQ(b.ui.questions.size(), 1u);
  EXPECT_TRUE(b.builder.particle.variable);
  EXPECT_EQ(b.builder.sources.settings.kind, SourceKind::no_rays);  // the source choice is cancelled
  EXPECT_TRUE(b.builder.ray_settings.no_ray_information);

  // Only the energy form changed: no question, and it keeps its edit.
  b.ui.questions.clear();
  b.gui.answer_next("Setting up rays, space-charge, etc").choose("Total energy").press("Cancel");
  EDIT_TRAJECTORIES_CALLBACK(b.editors);
  EXPECT_TRUE(b.ui.questions.empty());
  EXPECT_TRUE(b.builder.particle_options.total_energy);
}

// The cylindrical beam stays open until a distribution is chosen, and
// unticking "Do not start at window" clears the starting plane.
TEST(SourceEditors, CylindricalBeamNeedsADistribution) {
  ScopedWorkDir dir;
  EditorBench b;
  ASSERT_EQ(b.open("sphere_in_sphere.dat", read_file(example("sphere_in_sphere.dat"))), 1);
  b.builder.sources.settings.kind = SourceKind::cylindrical;
  b.builder.ray_settings.no_ray_information = false;
  b.gui.answer_next("Cylindrical beam")
      .type("window radius", "1")
      .type("window centre x", "15")
      .tick("Do not start at window")
      .press("Parameters")
      .press("OK")
      .choose("Uniform distribution for disc and pupil")
      .press("OK");
  b.gui.answer_next("Option for starting a beam away from a window").choose("z").type("Value of the coordinate", "2");
  edit_rays_callback(b.editors);
  EXPECT_EQ(b.gui.pending_answers(), 0u);
  ASSERT_EQ(b.ui.warnings.size(), 1u);
  EXPECT_EQ(b.ui.warnings[0], "Please set one of the source options\n");
  const SourceSettings& s = b.builder.sources.settings;
  EXPECT_TRUE(s.uniform);
  EXPECT_TRUE(s.start_z);
  EXPECT_EQ(b.builder.sources.disc.window_centre[0], 15);
  EXPECT_EQ(b.builder.sources.disc.energy, 1.0);  // an energy not above 0 becomes 1
  ASSERT_TRUE(b.save_as("beam.dat"));
  const std::string with_plane = read_file("beam.dat");
  EXPECT_NE(with_plane.find("z=2"), std::string::npos) << with_plane;

  b.gui.answer_next("Cylindrical beam").tick("Do not start at window", 0).press("OK");
  edit_rays_callback(b.editors);
  EXPECT_FALSE(b.builder.sources.settings.start_z);
  ASSERT_TRUE(b.save_as("beam2.dat"));
  EXPECT_EQ(read_file("beam2.dat").find("z=2"), std::string::npos);

  // Cancel puts the beam back.
  b.gui.answer_next("Cylindrical beam").type("window radius", "3").choose("Completely random disc and pupil").press("Cancel");
  edit_rays_callback(b.editors);
  EXPECT_EQ(b.builder.sources.disc.window_radius, 1);
  EXPECT_TRUE(b.builder.sources.settings.uniform);
  EXPECT_FALSE(b.builder.sources.settings.completely_random);
}

// A rectangular beam starts from a z plane only.
TEST(SourceEditors, RectangularBeamStartsFromAZPlaneOnly) {
  ScopedWorkDir dir;
  EditorBench b;
  ASSERT_EQ(b.open("sphere_in_sphere.dat", read_file(example("sphere_in_sphere.dat"))), 1);
  b.builder.sources.settings.kind = SourceKind::rectangular;
  b.builder.ray_settings.no_ray_information = false;
  b.gui.answer_next("Rectangular beam").choose("Random source, random pupil   ").press("Edit beam parameters");
  b.gui.answer_next("Rectangular beam, random source and pupil")
      .type("Total number of rays", "50")
      .type("z coordinate of pupil", "5")
      .tick("Do not start at window")
      .press("Parameters");
  b.gui.answer_next("Option for starting a beam away from a window").type("Value of the coordinate", "1");
  edit_rays_callback(b.editors);
  EXPECT_EQ(b.gui.pending_answers(), 0u);
  const auto& log = b.gui.modal_log();
  ASSERT_GE(log.size(), 3u);
  const gui::Node* x = log[2].window.find("x", "radio");
  ASSERT_NE(x, nullptr);
  EXPECT_EQ(x->get("enabled"), "0");
  const Sourcerect& r = b.builder.sources.rectangle;
  EXPECT_EQ(r.random, 1);
  EXPECT_EQ(r.rays_or_pupil_points, 50);
  EXPECT_EQ(r.pupil_z, 5);
  EXPECT_TRUE(b.builder.sources.settings.start_z);
  EXPECT_FALSE(b.builder.sources.settings.start_x);

  // Cancel of the beam window puts the distribution back.
  b.gui.answer_next("Rectangular beam").choose("Non-random source, non-random pupil").press("Cancel");
  edit_rays_callback(b.editors);
  EXPECT_EQ(b.builder.sources.rectangle.random, 1);
}

TEST(SourceEditors, LensAndOwnFileEditorsAndTheirCancel) {
  ScopedWorkDir dir;
  EditorBench b;
  const std::string original = read_file(testing::fixture("rays/lens_coefficients.dat"));
  ASSERT_EQ(b.open("lens.dat", original), 1);
  ASSERT_EQ(b.builder.sources.settings.kind, SourceKind::lens_coefficients);
  b.gui.answer_next("Lens coefficients").type("Step y direction", "0.5").type("Order Energy", "3").press("Cancel");
  edit_rays_callback(b.editors);
  ASSERT_TRUE(b.save_as("cancelled.dat"));
  EXPECT_EQ(read_file("cancelled.dat"), original);
  b.gui.answer_next("Lens coefficients").type("Order Energy", "3");
  edit_rays_callback(b.editors);
  EXPECT_EQ(b.builder.sources.lens_rays.order[6], 1);  // the energy's order is 0 or 1

  b.builder.sources.settings.kind = SourceKind::own_file;
  b.builder.sources.settings.own_file = "rays.dat";
  b.gui.answer_next("Own ray data, read from a user-supplied file")
      .type("Name of file that holds users ray data", "other.dat")
      .press("Cancel");
  edit_rays_callback(b.editors);
  EXPECT_EQ(b.builder.sources.settings.own_file, "rays.dat");
  b.gui.answer_next("Own ray data, read from a user-supplied file").type("Name of file that holds users ray data", "other.dat");
  edit_rays_callback(b.editors);
  EXPECT_EQ(b.builder.sources.settings.own_file, "other.dat");
}

}  // namespace
}  // namespace tyx::builder3d
