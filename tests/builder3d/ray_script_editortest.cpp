// A ray set up in the dialogs on examples/sphere_in_sphere.dat: electrons
// with kinetic energies, one single ray, a test plane and the tracing
// options, saved under a new name. The saved file and the scratch.tmp of
// its run are the fixtures, and the batch run of the file ends well.
//
// Between the spheres V(r) = 100 (20/r - 1) volts, so the field is
// 2000/r^2 V/mm towards the centre for an electron, and an electron of
// 1000/15 eV started tangentially at r = 15 mm is on the circular orbit of
// that 1/r^2 field.
#include <gtest/gtest.h>

#include <array>
#include <sstream>
#include <string>

#include "editor_support.hpp"
#include "tests/support/program_run.hpp"

namespace tyx::builder3d {
namespace {

using testing::EditorBench;
using testing::example;
using testing::fixture;
using testing::read_file;
using testing::ScopedWorkDir;

using tyx::testing::run_tyx3d;

void set_up_the_orbit(EditorBench& b) {
  // Electrons with kinetic energies, one single ray.
  b.gui.answer_next("Setting up rays, space-charge, etc")
      .choose("Electron")
      .choose("Kinetic, the usual choice")
      .choose("Individual rays")
      .press("Edit source of rays")
      .press("OK");
  b.gui.answer_next("Single rays")
      .type("x", "15")
      .type("vy", "1")
      .type("Energy(eV) (or 0, see Help below)", "66.666667")
      .press("OK");
  ASSERT_EQ(EDIT_TRAJECTORIES_CALLBACK(b.editors), 1);
  // A test plane x = 0, crossed at right angles after a quarter orbit.
  b.gui.answer_next("Test planes").press("Add").type("a", "1").press("OK");
  ASSERT_EQ(EDIT_SPECIAL_CALLBACK(b.editors), 1);
  // The tracing options: ray limits around the gap, about one orbit of
  // time (2 pi 15 mm / 4.84e6 m/s = 1.95e-5 ms) and a short step.
  b.gui.answer_next("Tracing and screen options")
      .type("ray minimum x", "-25")
      .type("ray maximum x", "25")
      .type("ray minimum y", "-25")
      .type("ray maximum y", "25")
      .type("ray minimum z", "-25")
      .type("ray maximum z", "25")
      .type("Final time permitted for rays (ms)", "2e-05")
      .type("   Maximum step length or time", "0.5")
      .type("Inaccuracy for ray tracing, percent (usually 0.1 or 0.01)", "0.001")
      .press("OK");
  ASSERT_EQ(EDIT_RAY_INFO(b.editors), 1);
  EXPECT_EQ(b.gui.pending_answers(), 0u);
}

TEST(OrbitFromTheDialogs, SavedFileAndItsScratchFileAreTheFixtures) {
  ScopedWorkDir dir;
  EditorBench b;
  const std::string original = read_file(example("sphere_in_sphere.dat"));
  ASSERT_EQ(b.open("sphere_in_sphere.dat", original), 1);
  set_up_the_orbit(b);
  ASSERT_TRUE(b.save_as("orbit.dat"));
  EXPECT_TRUE(b.ui.warnings.empty()) << b.ui.warnings.front();
  EXPECT_EQ(read_file("sphere_in_sphere.dat"), original);
  const std::string saved = read_file("orbit.dat");
  EXPECT_EQ(saved, read_file(fixture("editors/orbit.dat")));
  ASSERT_EQ(HOST_TEMP_FILE(b.builder, b.settings), 1);
  EXPECT_EQ(read_file(scratch_file), read_file(fixture("editors/orbit_scratch.tmp")));

  // The batch run of the saved file reads every line the dialogs wrote.
  ASSERT_EQ(run_tyx3d("orbit.dat"), 0) << read_file("stderr.txt");

  // The ray crosses the test plane x = 0 after a quarter of the circular
  // orbit, still at r = 15 mm (within the 3 % that the 144 segments of the
  // example allow the field).
  const std::string output = read_file("spheres.ray");
  const std::size_t at = output.find("At test plane");
  ASSERT_NE(at, std::string::npos) << output;
  const std::size_t row = output.find('\n', at) + 1;
  std::istringstream crossing(output.substr(row, output.find('\n', row) - row));
  std::array<double, 10> values{};  // x, y, z, vx, vy, vz, energy, potential, rho, time
  for (double& v : values) crossing >> v;
  ASSERT_TRUE(crossing) << output.substr(at, 400);
  EXPECT_NEAR(values[0], 0.0, 1e-6);
  EXPECT_GT(values[1], 0.0);
  EXPECT_NEAR(values[8], 15.0, 0.03 * 15.0);
  // A quarter of the period 2 pi r / v, v = 4.84e6 m/s: 4.87e-6 ms.
  EXPECT_NEAR(values[9], 4.87e-6, 0.03 * 4.87e-6);
}

// Space charge in tubes switched on in the set-up window: the run of the
// saved file reads the space-charge lines and ends well.
TEST(OrbitFromTheDialogs, SpaceChargeTubesFromTheSetUpWindowRun) {
  ScopedWorkDir dir;
  EditorBench b;
  ASSERT_EQ(b.open("sphere_in_sphere.dat", read_file(example("sphere_in_sphere.dat"))), 1);
  set_up_the_orbit(b);
  b.gui.answer_next("Setting up rays, space-charge, etc")
      .tick("Enable space charge")
      .tick("Use the 'tube' method     ")
      .type("Mesh spacing or tube diameter for space charges", "0.5")
      .tick("Disable recalculation of surface charges in presence of space charges")
      .press("OK");
  ASSERT_EQ(EDIT_TRAJECTORIES_CALLBACK(b.editors), 1);
  ASSERT_TRUE(b.save_as("charged.dat"));
  const std::string saved = read_file("charged.dat");
  EXPECT_NE(saved.find("\nD     calculate space-charges\n0.5          diameter of space-charge tubes\n"
                       "finish of trajectories, no iterations\n"),
            std::string::npos)
      << saved;
  ASSERT_EQ(run_tyx3d("charged.dat"), 0) << read_file("stderr.txt");
}

// Cancel of each ray editor after a change leaves the file as it was.
TEST(OrbitFromTheDialogs, CancelAfterAChangeKeepsTheFile) {
  ScopedWorkDir dir;
  EditorBench b;
  ASSERT_EQ(b.open("sphere_in_sphere.dat", read_file(example("sphere_in_sphere.dat"))), 1);
  set_up_the_orbit(b);
  ASSERT_TRUE(b.save_as("orbit.dat"));
  const std::string saved = read_file("orbit.dat");

  b.gui.answer_next("Setting up rays, space-charge, etc").choose("Constant mass").choose("Cylindrical beam").press("Cancel");
  EDIT_TRAJECTORIES_CALLBACK(b.editors);
  b.gui.answer_next("Setting up rays, space-charge, etc").press("Edit source of rays").press("OK");
  b.gui.answer_next("Single rays").type("x", "12").press("Add").press("Cancel");
  EDIT_TRAJECTORIES_CALLBACK(b.editors);
  b.gui.answer_next("Test planes").press("Insert").type("d", "4").press("Cancel");
  EDIT_SPECIAL_CALLBACK(b.editors);
  b.gui.answer_next("Tracing and screen options").type("ray maximum z", "30").choose("Mesh").press("Cancel");
  EDIT_RAY_INFO(b.editors);
  EXPECT_EQ(b.gui.pending_answers(), 0u);
  ASSERT_TRUE(b.save_as("after_cancel.dat"));
  EXPECT_EQ(read_file("after_cancel.dat"), saved);
}

}  // namespace
}  // namespace tyx::builder3d
