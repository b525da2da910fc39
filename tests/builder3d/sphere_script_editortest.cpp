// A new file built in the dialogs: from the template examples/default3.dat,
// one voltage of 1 V, a sphere of radius 10 mm (two hemispheres) at that
// voltage and the zero-total-charge option disabled, saved under a new
// name. The file is
// the fixture, and its batch run gives the charge of an isolated sphere,
// 4 pi eps0 R V = R V / k.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "editor_support.hpp"
#include "tests/support/program_run.hpp"

namespace tyx::builder3d {
namespace {

using testing::EditorBench;
using testing::example;
using testing::fixture;
using testing::lines_of;
using testing::read_file;
using testing::ScopedWorkDir;
using testing::write_file;

using tyx::testing::run_tyx3d;

// The last cumulative charge of the segment list that printing level "all"
// writes (the fifth number of each segment row), in coulombs.
double total_charge(const std::string& output) {
  double total = 0.0;
  bool in_list = false;
  for (const std::string& line : lines_of(output)) {
    if (line.find("coordinates of segment, charge, cumulative charge") != std::string::npos) {
      in_list = true;
      continue;
    }
    if (!in_list) continue;
    std::istringstream in(line);
    int number = 0;
    double x = 0, y = 0, z = 0, q = 0, sum = 0;
    if (in >> number >> x >> y >> z >> q >> sum) {
      total = sum;
    } else {
      in_list = false;
    }
  }
  return total;
}

// The script: every dialog answered as a user would answer it.
void build_sphere(EditorBench& b) {
  b.gui.answer_next("Editing applied voltages and magnetic fields")
      .press("Add")
      .type("Voltage", "1")
      .type("Comment", "the sphere");
  ASSERT_EQ(EDIT_VOLTAGES_CALLBACK(b.editors), 1);

  ASSERT_EQ(EDIT_ELECTRODES(b.editors), 1);
  const gui::WindowId editor = b.gui.find_window("Edit electrodes");
  ASSERT_TRUE(editor);
  b.gui.answer_next("Electrode types").select("Electrode types", 2);
  // The upper half; the solver takes a sphere as two parts.
  b.gui.answer_next("Spherical electrode")
      .type("Comment line", "upper half")
      .type("Radius", "10")
      .type("Centre of 2nd bounding circle z", "10")
      .type("Number of subdivisions into triangles", "64")
      .press("Voltages or dielectric parameters");
  b.gui.answer_next("Set voltage numbers of an ordinary conducting electrode")
      .type("1st voltage address", "1")
      .type("2nd voltage address", "1");
  ASSERT_TRUE(b.gui.press(editor, "Add"));
  // The lower half: the same electrode again, edited.
  ASSERT_TRUE(b.gui.press(editor, "Add same"));
  b.gui.answer_next("Spherical electrode")
      .type("Comment line", "lower half")
      .type("Centre of 2nd bounding circle z", "-10");
  ASSERT_TRUE(b.gui.press(editor, "Edit"));
  EXPECT_EQ(b.gui.pending_answers(), 0u);
  ASSERT_TRUE(b.gui.press(editor, "OK"));
  EXPECT_FALSE(b.gui.is_open(editor));

  b.gui.answer_next("Segment and charge information").tick("Disable zero total charge option");
  ASSERT_EQ(EDIT_SEGMENT_INFO(b.editors), 1);
}

TEST(SphereFromTheTemplate, SavedFileIsTheFixtureAndCarriesTheAnalyticCharge) {
  ScopedWorkDir dir;
  EditorBench b;
  ASSERT_EQ(b.open("default3.dat", read_file(example("default3.dat"))), 1);
  build_sphere(b);
  ASSERT_TRUE(b.save_as("sphere.dat"));
  EXPECT_TRUE(b.ui.warnings.empty()) << b.ui.warnings.front();
  const std::string saved = read_file("sphere.dat");
  EXPECT_EQ(saved, read_file(fixture("editors/sphere.dat")));
  EXPECT_EQ(read_file("default3.dat"), read_file(example("default3.dat")));

  // The batch run, with printing level "all" so that the charges are listed.
  std::string listed = saved;
  const std::size_t line4 = listed.find("p      v  n/p/m/a");
  ASSERT_NE(line4, std::string::npos);
  listed[line4] = 'a';
  write_file("listed.dat", listed);
  ASSERT_EQ(run_tyx3d("listed.dat"), 0) << read_file("stderr.txt");
  const double radius = 0.010;  // m
  const double expected = radius * 1.0 / 8.987552e9;
  EXPECT_NEAR(total_charge(read_file("stdout.txt")), expected, 0.005 * expected);
}

}  // namespace
}  // namespace tyx::builder3d
