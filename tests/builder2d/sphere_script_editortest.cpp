// A new 2D file built in the dialogs from an empty builder: one voltage of
// 1 V, a sphere of radius 10 mm in r-z (a half-circle electrode from the
// axis to the axis) at that voltage, the zero-total-charge option disabled
// and the printing level "all", saved. Its batch run gives the charge of an
// isolated sphere, 4 pi eps0 R V.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "editor2d_support.hpp"
#include "tests/run2d/run2d_harness.hpp"
#include "tests/support/program_run.hpp"

namespace tyx::builder2d {
namespace {

using testing::EditorBench2d;
using testing::read_file;
using testing::ScopedWorkDir;
using tyx::testing::run_tyx2d;

// The cumulative charge (C) of the last row of the capacitance listing.
double total_charge(const std::string& listing) {
  std::istringstream in(listing);
  std::string line;
  bool in_rows = false;
  double total = 0.0;
  while (std::getline(in, line)) {
    if (line.find("Number and middle coordinates of segment") != std::string::npos) {
      in_rows = true;
      continue;
    }
    if (!in_rows) continue;
    std::istringstream row(line);
    int k = 0;
    double r = 0, z = 0, c = 0, sum = 0;
    if (row >> k >> r >> z >> c >> sum) {
      total = sum;
    } else {
      in_rows = false;
    }
  }
  return total;
}

void build_sphere(EditorBench2d& b) {
  b.gui.answer_next("Printing levels").choose("all");
  ASSERT_EQ(PRINTING_LEVEL_CALLBACK(b.editors), 1);

  b.gui.answer_next("Editing applied voltages and magnetic fields")
      .press("Add")
      .type("Voltage", "1")
      .type("Comment", "the sphere");
  ASSERT_EQ(EDIT_VOLTAGES_CALLBACK(b.editors), 1);

  ASSERT_EQ(EDIT_ELECTRODES(b.editors), 1);
  const gui::WindowId editor = b.gui.find_window("Edit electrodes");
  ASSERT_TRUE(editor);
  ASSERT_TRUE(b.gui.press(editor, "Add"));
  b.gui.answer_next("Edit regular electrode")
      .type("First end z", "10")
      .type("Second end z", "-10")
      .tick("circular")
      .type("Centre z", "0")
      .type("1st voltage address", "1")
      .type("2nd voltage address", "1")
      .type("Number of subdivisions", "100");
  ASSERT_TRUE(b.gui.press(editor, "Input or edit electrode data"));
  EXPECT_EQ(b.gui.pending_answers(), 0u);
  ASSERT_TRUE(b.gui.type(editor, "Comment line", "the sphere"));
  ASSERT_TRUE(b.gui.press(editor, "OK"));
  EXPECT_FALSE(b.gui.is_open(editor));

  b.gui.answer_next("Segment information").tick("Disable zero total charge option");
  ASSERT_EQ(EDIT_SEGMENT_INFO(b.editors), 1);
}

TEST(SphereFromAnEmptyBuilder, SavedFileRunsToTheAnalyticCharge) {
  ScopedWorkDir dir;
  EditorBench2d b;
  build_sphere(b);
  ASSERT_TRUE(b.save_as("sphere.dat"));
  EXPECT_TRUE(b.ui.warnings.empty()) << b.ui.warnings.front();
  const std::string saved = read_file("sphere.dat");
  EXPECT_EQ(saved, testing::fixture_text("editors/sphere.dat"));

  // The batch run of tyx2d reads the electrodes and segments them.
  ASSERT_EQ(run_tyx2d("sphere.dat"), 0) << read_file("stderr.txt");
  // The 2D run driver solves the charges: the capacitance listing of
  // printing level "all" ends with the sphere's charge.
  run2d_testing::Run2D run;
  ASSERT_TRUE(run.run(saved, "sphere.dat")) << run.error();
  const double radius = 0.010;  // m
  const double expected = 4.0 * 3.14159265358979323846 * 8.8541878128e-12 * radius * 1.0;
  EXPECT_NEAR(total_charge(run.info), expected, 0.005 * expected);
}

// The sphere with rays set up in the ray-part dialogs: the ray printing
// level "all + fields", electrons, two
// single rays inside the sphere, a test plane across them and a focus step
// through the sphere's voltage.
void add_rays(EditorBench2d& b) {
  // Everything of the rays printed, with the fields.
  b.gui.answer_next("Printing levels").choose("all + &fields");
  ASSERT_EQ(PRINTING_LEVEL_CALLBACK(b.editors), 1);

  b.gui.answer_next("Setting up rays, space-charge, etc")
      .choose("Electron")
      .choose("&Individual rays (in-plane of axis)")
      .press("E&dit source of rays");
  b.gui.answer_next("Single rays")
      .type("r", "1")
      .type("z", "-5")
      .type("vz", "1")
      .type("Energy(eV) (or 0, see Help below)", "10")
      .press("&Add")
      .type("r", "2");
  ASSERT_EQ(EDIT_TRAJECTORIES_CALLBACK(b.editors), 1);

  b.gui.answer_next("Test planes").press("&Add").type("b", "1").type("c", "5");
  ASSERT_EQ(EDIT_SPECIAL_CALLBACK(b.editors), 1);

  b.gui.answer_next("Focussing method").choose("Step through a single voltage");
  b.gui.answer_next("Step through voltages")
      .type("Number of voltage to be stepped", "1")
      .type("Number of steps", "2")
      .type("Initial value", "1")
      .type("Step", "1");
  ASSERT_EQ(SET_FOCUS_STATE(b.editors), 1);
}

TEST(SphereFromAnEmptyBuilder, RaysAddedInTheDialogsRunInBatch) {
  ScopedWorkDir dir;
  EditorBench2d b;
  build_sphere(b);
  add_rays(b);
  ASSERT_TRUE(b.save_as("sphere_rays.dat"));
  EXPECT_TRUE(b.ui.warnings.empty()) << b.ui.warnings.front();
  EXPECT_EQ(read_file("sphere_rays.dat"), testing::fixture_text("editors/sphere_rays.dat"));

  // The batch run reads the ray information the dialogs wrote and traces
  // the rays: inside the sphere there is no field, so each ray crosses the
  // test plane z = 5 straight, at the r it started with.
  ASSERT_EQ(run_tyx2d("sphere_rays.dat"), 0) << read_file("stderr.txt");
  const std::string output = read_file("ray.dat");
  EXPECT_NE(output.find("Rays will be stopped if an electrode is crossed"), std::string::npos) << output;
  EXPECT_NE(output.find("boundary limits are:  rhomin=-1.0000E+02"), std::string::npos) << output;
  const std::size_t at = output.find("Summary information on rays at 1st test plane:");
  ASSERT_NE(at, std::string::npos) << output;
  std::istringstream summary(output.substr(at));
  std::string line;
  for (int k = 0; k < 5; ++k) std::getline(summary, line);  // the headers
  for (const double r : {1.0, 2.0}) {
    ASSERT_TRUE(std::getline(summary, line));
    std::istringstream row(line);
    double v[8] = {};
    for (double& x : v) ASSERT_TRUE(row >> x) << line;
    EXPECT_EQ(v[0], r) << line;           // initial r
    EXPECT_NEAR(v[4], r, 1e-6) << line;   // final r
    EXPECT_NEAR(v[5], 0.0, 1e-6) << line; // angle to z
  }
}

}  // namespace
}  // namespace tyx::builder2d
