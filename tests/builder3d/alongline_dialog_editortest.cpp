// The dialog "Potentials and Fields": a request made in it is written as
// the section's lines, its check refuses a bad request with every reason
// in one box, and Cancel leaves the list as it was.
#include <gtest/gtest.h>

#include <string>

#include "editor_support.hpp"

namespace tyx::builder3d {
namespace {

using testing::EditorBench;
using testing::example;
using testing::lines_of;
using testing::read_file;
using testing::ScopedWorkDir;

// The dialog tests open a copy of isolated_sphere.dat, queue the answers for the dialog, and then
// run its callback, which uses them up. The answers must be queued before the callback is called.
// Results are judged mainly by saving the data and comparing the file's text. The check itself is
// also called directly on hand-filled requests, with a recording ui that collects its messages.
class AlonglineDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    original = read_file(example("isolated_sphere.dat"));
    ASSERT_EQ(b.open("sphere.dat", original), 1);
  }
  // Declared first, so the work directory is set up before the bench and outlives it.
  ScopedWorkDir dir;
  EditorBench b;
  std::string original;
};

TEST_F(AlonglineDialog, RequestAlongALineIsWrittenAsTheSectionsLines) {
  b.gui.answer_next("Potentials and Fields")
      .press("Insert")
      .choose("Along a line")
      .tick("Electrostatic Potentials")
      .type("End z", "9")
      .type("Points", "25")
      .type("Inaccuracy of potentials or fields, percent", "0.001");
  EDIT_ALONGLINE_CALLBACK(b.editors);
  EXPECT_TRUE(b.ui.warnings.empty()) << b.ui.warnings.front();
  ASSERT_TRUE(b.save_as("out.dat"));
  const auto lines = lines_of(read_file("out.dat"));
  const std::vector<std::string> section(lines.begin() + 28, lines.begin() + 34);
  // The dialog takes the inaccuracy in percent and the file holds a fraction: 0.001 percent is
  // written as 1e-05.
  EXPECT_EQ(section, (std::vector<std::string>{"y n n      potentials and fields along a line",
                                               "0 0 0    coordinates of initial end",
                                               "0 0 9    coordinates of final end end", "25     Number of points",
                                               "1e-05    inaccuracy of evaluation",
                                               "n n n        no more potentials and fields along a line"}));

  // Cancel after an edit leaves the list as it was.
  b.gui.answer_next("Potentials and Fields").type("Points", "30").press("Cancel");
  EDIT_ALONGLINE_CALLBACK(b.editors);
  ASSERT_TRUE(b.save_as("again.dat"));
  EXPECT_EQ(read_file("again.dat"), read_file("out.dat"));
}

TEST(AlonglineCheck, RefusesABadRequestWithEveryReason) {
  alongline arc;
  arc.clear_entry();
  arc.line = 1;
  arc.circle = 1;
  arc.start = {10, 0, 0};
  // The ends lie 10 and 10.01 from the origin, so no circle about the origin passes through both.
  arc.end = {0, 10.01, 0};
  arc.potentials = 1;
  RecordingBuilderUi ui;
  EXPECT_EQ(check(arc, 0.001, ui), 0);
  ASSERT_EQ(ui.warnings.size(), 1u);
  EXPECT_EQ(ui.warnings[0], "Coordinates are not circular.\n");

  alongline grid;
  grid.clear_entry();
  grid.grid2d = 1;
  grid.nx = 4;
  // Two faults are set at once, nz = 0 and potentials together with fields, while nx = 4 is valid.
  // Both messages must arrive in a single warning, one per line.
  grid.nz = 0;
  grid.spacing_xyz = {1, 0, 1};
  grid.potentials = 1;
  grid.fields = 1;
  RecordingBuilderUi ui2;
  EXPECT_EQ(check(grid, 0.001, ui2), 0);
  ASSERT_EQ(ui2.warnings.size(), 1u);
  EXPECT_EQ(ui2.warnings[0],
            "Number of z subdivisions is less than 1\nOnly one of Potential, Electric field or Magnetic field may be "
            "set.\n");

  alongline fine = arc;
  // Only the end point differs from the refused arc. Both ends are now 10 from the origin, which
  // shows that nothing else in the request was at fault.
  fine.end = {0, 10, 0};
  RecordingBuilderUi ui3;
  EXPECT_EQ(check(fine, 0.001, ui3), 1);
  EXPECT_TRUE(ui3.warnings.empty());
}

TEST_F(AlonglineDialog, RefusedRequestKeepsTheDialogOpenUntilCancel) {
  // No quantity is ticked, so OK is refused and the dialog stays open; the second press, Cancel,
  // is what closes it.
  b.gui.answer_next("Potentials and Fields").press("Insert").choose("Along a line").press("OK").press("Cancel");
  EDIT_ALONGLINE_CALLBACK(b.editors);
  ASSERT_EQ(b.ui.warnings.size(), 1u);
  EXPECT_EQ(b.ui.warnings[0], "Please set at least one of Potential, Electric or Magnetic field.\n");
  EXPECT_EQ(b.builder.alongline.list.number(), 0);
  ASSERT_TRUE(b.save_as("out.dat"));
  EXPECT_EQ(read_file("out.dat"), original);
}

}  // namespace
}  // namespace tyx::builder3d
