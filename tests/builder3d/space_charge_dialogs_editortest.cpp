// The editor of the space-charge repeat elements on the headless window
// layer: Edit of a set of rays keeps the rays after the first, Insert and
// Add through the type chooser, Cancel, the full list, and an element read
// with its own starting plane.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor_support.hpp"
#include "tests/support/program_run.hpp"

namespace tyx::builder3d {
namespace {

using testing::EditorBench;
using testing::fixture;
using testing::has_line;
using testing::read_file;
using testing::write_file;
using testing::ScopedWorkDir;

constexpr const char* editor = "Edit space charge repeat elements";
constexpr const char* chooser = "Insert or add a new space-charge repeat element";

using tyx::testing::run_tyx3d;

class RepeatElements : public ::testing::Test {
 protected:
  void SetUp() override {
    original = read_file(fixture("rays/sc_tubes_regions_repeat_elements.dat"));
    ASSERT_EQ(b.open("repeat.dat", original), 1);
    ASSERT_EQ(list().number(), 5);
    ASSERT_TRUE(b.save_as("before.dat"));
  }
  database<space_charge_items>& list() { return b.builder.repeats.list; }
  std::vector<std::string> kinds() {
    std::vector<std::string> k;
    for (int i = 0; i < list().number(); ++i) k.push_back(list()[i].kind);
    return k;
  }
  ScopedWorkDir dir;
  EditorBench b;
  std::string original;
};

// Edit and OK on a set of rays changes its first ray and keeps the others.
TEST_F(RepeatElements, EditOfASetChangesTheFirstRayAndKeepsTheRest) {
  b.gui.answer_next(editor).press("Edit").press("OK");
  b.gui.answer_next("Single rays").type("x", "7").type("Current(mA)", "0.004");
  EXPECT_EQ(repeat_options(b.editors), 1);
  EXPECT_EQ(b.gui.pending_answers(), 0u);
  ASSERT_EQ(list()[0].ray_count(), 2);
  EXPECT_EQ(list()[0].rays[0][0], 7);
  EXPECT_EQ(list()[0].rays[0][7], 0.004);
  EXPECT_EQ(list()[0].rays[1][0], 0.5);
  ASSERT_TRUE(b.save_as("edited.dat"));
  const std::string text = read_file("edited.dat");
  EXPECT_TRUE(has_line(text, "7 0 0.5 0 0 1 10 0.004   x,y,z,vx,vy,vz,eV,I")) << text;
  EXPECT_TRUE(has_line(text, "0.5 0.5 0.5 0 0 1 10 0.001   x,y,z,vx,vy,vz,eV,I")) << text;
  // The run reads the edited file: once the charge solution keeps its
  // matrix for the surface-charge correction of the space charge (x in
  // column 18 of the segment line), the first pass and its deposit pass
  // and the pass of the repeat elements starts, where the file's
  // scattering option asks for its plug-in, which this directory lacks.
  std::string kept = text;
  const std::size_t segment_line = kept.find("Q inacc,non-0 total Q");
  ASSERT_NE(segment_line, std::string::npos);
  kept[kept.rfind('\n', segment_line) + 18] = 'x';
  write_file("edited.dat", kept);
  EXPECT_EQ(run_tyx3d("edited.dat"), 1);
  const std::string errors = read_file("stderr.txt");
  EXPECT_NE(errors.find("Unable to call the dll function\ndeflex3 of deflex3"), std::string::npos) << errors;
  EXPECT_EQ(errors.find("Inverse matrix"), std::string::npos) << errors;
}

// Cancel of the editor, and of an item dialog, saves the file as it was.
TEST_F(RepeatElements, CancelAfterChangesSavesTheSameFile) {
  b.gui.answer_next(editor).press("Delete").press("Edit").press("Add").press("Cancel");
  b.gui.answer_next("Single rays").type("x", "9").press("Cancel");
  b.gui.answer_next(chooser).select("Select a space-charge repeat type:", 4).press("OK");
  b.gui.answer_next("Repeat of previous rays").type("Factor to multiply ORIGINAL currents", "2");
  repeat_options(b.editors);
  EXPECT_EQ(b.gui.pending_answers(), 0u);
  ASSERT_TRUE(b.save_as("after.dat"));
  EXPECT_EQ(read_file("after.dat"), read_file("before.dat"));

  // Edit and OK without a change leaves every element, the beam read with
  // its own starting plane included.
  b.gui.answer_next(editor)
      .press("Next").press("Next").press("Edit")
      .press("Next").press("Edit")
      .press("Next").press("Edit")
      .press("OK");
  b.gui.answer_next("Repeat of previous rays");
  b.gui.answer_next("Uniform cylindrical beam");
  b.gui.answer_next("Uniform rectangular beam");
  repeat_options(b.editors);
  EXPECT_EQ(b.gui.pending_answers(), 0u);
  ASSERT_TRUE(b.save_as("same.dat"));
  EXPECT_EQ(read_file("same.dat"), read_file("before.dat"));
}

TEST_F(RepeatElements, InsertAndAddThroughTheChooser) {
  // On element 3 (the repeat) Insert a single ray; then Add a cylindrical
  // beam at the end; a cancelled chooser adds nothing.
  b.gui.answer_next(editor).press("Next").press("Next").press("Insert").press("Add").press("Add").press("OK");
  b.gui.answer_next(chooser);  // the first type, "single ray"
  b.gui.answer_next("Single rays").type("z", "2").type("vz", "1").type("Energy(eV)", "50");
  b.gui.answer_next(chooser).select("Select a space-charge repeat type:", 2).press("OK");
  b.gui.answer_next("Uniform cylindrical beam").type("Radius of source disc", "1.5").type("Energy (in eV)", "20");
  b.gui.answer_next(chooser).press("Cancel");
  repeat_options(b.editors);
  EXPECT_EQ(b.gui.pending_answers(), 0u);
  EXPECT_EQ(kinds(), (std::vector<std::string>{"ray", "ray", "ray", "rep", "cyl", "rec", "dis"}));
  ASSERT_EQ(list()[2].ray_count(), 1);
  EXPECT_EQ(list()[2].rays[0][2], 2);
  EXPECT_EQ(list()[6].disc.window_radius, 1.5);
  EXPECT_EQ(list()[6].disc.starting_points, 1);  // a cleared element's counts
  EXPECT_EQ(list()[6].start_axis, ' ');          // the main source has no plane
  ASSERT_TRUE(b.save_as("more.dat"));
  const std::string text = read_file("more.dat");
  EXPECT_TRUE(has_line(text, "0 0 2 0 0 1 50 0   x,y,z,vx,vy,vz,eV,I")) << text;
  EXPECT_TRUE(has_line(text, "0 0 0 1.5  centre and radius of disc")) << text;
  // The editor showed the status of its first element.
  const gui::Node& w = b.gui.modal_log().front().window;
  EXPECT_NE(gui::print(w).find("space charge element 1 of 5"), std::string::npos) << gui::print(w);
}

// Deleting every element shows 0 of 0 and greys the buttons that need one.
TEST_F(RepeatElements, DeletingEveryElementGreysTheButtons) {
  b.gui.answer_next(editor).press("Delete").press("Delete").press("Delete").press("Delete").press("Delete").press("OK");
  repeat_options(b.editors);
  EXPECT_EQ(list().number(), 0);
  b.gui.answer_next(editor).press("OK");
  repeat_options(b.editors);
  const gui::Node& w = b.gui.modal_log().back().window;
  EXPECT_NE(gui::print(w).find("space charge element 0 of 0"), std::string::npos);
  for (const char* button : {"Next", "Previous", "Delete", "Edit"}) {
    EXPECT_EQ(w.find(button, "button")->get("enabled"), "0") << button;
  }
  EXPECT_NE(w.find("Add", "button")->get("enabled"), "0");
}

// Add on a full list is refused with the warning; the program goes on.
TEST_F(RepeatElements, AddOnAFullListIsRefused) {
  space_charge_items e;
  e.clear_entry();
  e.kind = "rep";
  e.factor = 1;
  while (!list().full()) list().add(e);
  const int full = list().number();
  b.gui.answer_next(editor).press("Add").press("Insert").press("OK");
  repeat_options(b.editors);
  EXPECT_EQ(list().number(), full);
  ASSERT_EQ(b.ui.warnings.size(), 2u);
  EXPECT_EQ(b.ui.warnings[0], full_list_text(list().capacity(), false));
  EXPECT_EQ(b.ui.warnings[1], full_list_text(list().capacity(), true));
  EXPECT_TRUE(b.ui.end_requests.empty());
}

TEST(RepeatElementText, DisplayFormsOfTheKinds) {
  SpaceChargeContext context;
  space_charge_items ray;
  ray.clear_entry();
  ray.kind = "ray";
  ray.rays.assign(30, std::array<double, 10>{1, 2, 3, 0, 0, 1, 10, 0.5});
  const std::string ray_text = find_space_charge_type(ray, context, true);
  const std::vector<std::string> lines = testing::lines_of(ray_text);
  ASSERT_EQ(lines.size(), 20u);  // the first lines that fit the text area
  EXPECT_EQ(lines[0], "single ray (intended for manual editing of a set, see Help)");
  EXPECT_EQ(lines[1], "1 2 3 0 0 1 10 0.5   x,y,z,vx,vy,vz,eV,I");

  space_charge_items rep;
  rep.clear_entry();
  rep.kind = "rep";
  rep.factor = 0.25;
  EXPECT_EQ(find_space_charge_type(rep, context, true),
            "repeat space charge option\nwith multiplying factor below\n0.25  = factor to multiply ORIGINAL currents\n");
  // The written form carries every ray and no display lines.
  EXPECT_EQ(testing::lines_of(find_space_charge_type(ray, context, false)).size(), 30u);
  EXPECT_EQ(find_space_charge_type(rep, context, false),
            "repeat space charge option\n0.25  = factor to multiply ORIGINAL currents\n");
}

}  // namespace
}  // namespace tyx::builder3d
