// Scripts of the 2D electrode editor on the headless window layer: the
// list buttons, touching, the voltage gradient at the ends, the type of
// subdivision, a record the writer cannot write, the transform, the quick
// view and Cancel; the files saved afterwards against golden files.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "editor2d_support.hpp"
#include "tests/support/program_run.hpp"

namespace tyx::builder2d {
namespace {

using testing::EditorBench2d;
using testing::read_file;
using testing::ScopedWorkDir;

// Opens the editor and adds straight electrodes through "Add" and the
// regular dialog, one per (second end r, second end z) pair, each at
// voltage 1 with 10 subdivisions and the comment "e<k>".
gui::WindowId open_with_electrodes(EditorBench2d& b, const std::vector<std::array<double, 2>>& ends) {
  // The checks in this helper are EXPECT because gtest's ASSERT macros return without a value and
  // so cannot stand in a function that returns the window id. The editor stays open after this
  // call, and the scripts drive it through the id found by its title.
  EXPECT_EQ(EDIT_ELECTRODES(b.editors), 1);
  const gui::WindowId editor = b.gui.find_window("Edit electrodes");
  for (std::size_t k = 0; k < ends.size(); ++k) {
    EXPECT_TRUE(b.gui.press(editor, "Add"));
    // The answer is queued before the button that opens the dialog is pressed, since the dialog is
    // answered while that press runs. The first end is not typed and keeps the value "Add" gave
    // it; scripts that need another one type it in a second pass.
    b.gui.answer_next("Edit regular electrode")
        .type("Second end r", std::to_string(ends[k][0]))
        .type("Second end z", std::to_string(ends[k][1]))
        .type("1st voltage address", "1")
        .type("2nd voltage address", "1")
        .type("Number of subdivisions", "10");
    EXPECT_TRUE(b.gui.press(editor, "Input or edit electrode data"));
    // The numbering follows k and not the list, so a second call on the same bench starts at "e1"
    // again.
    EXPECT_TRUE(b.gui.type(editor, "Comment line", "e" + std::to_string(k + 1)));
  }
  return editor;
}

// Electrode k (from 0) of the list, the list left where the editor stands.
Electrode electrode_at(DataBuilder2d& b, int k) {
  Electrode e;
  // current() reads the record at the list's own position, which the editor shares. Without the
  // restore below, the next button pressed would act on electrode k instead of the one shown.
  const int position = b.electrodes.position();
  b.electrodes.go_to(k);
  b.electrodes.current(e);
  b.electrodes.go_to(position);
  return e;
}

// Gives the comments in list order, for comparing the whole list after a button. It reads the
// stored records and not the working electrode, so an edit that has not been stored yet does not
// appear. An empty list gives an empty vector.
std::vector<std::string> comments(DataBuilder2d& b) {
  std::vector<std::string> out;
  Electrode e;
  const int position = b.electrodes.position();
  for (int k = 0; k < b.electrodes.number(); ++k) {
    b.electrodes.go_to(k);
    b.electrodes.current(e);
    out.push_back(e.comment);
  }
  b.electrodes.go_to(position);
  return out;
}

// One window runs through the whole script, so each step starts from the list and the position the
// step before it left.
TEST(ElectrodeEditor2d, ListButtonsAddInsertDeleteAndGoTo) {
  ScopedWorkDir dir;
  EditorBench2d b;
  const gui::WindowId editor = open_with_electrodes(b, {{1, 1}, {2, 2}, {3, 3}});
  EXPECT_EQ(b.editors.electrode_status, "Electrode 3 of 3");

  // One press, with the complete list and the status line expected right after it.
  struct Step {
    const char* button;
    std::vector<std::string> list;
    const char* status;
  };
  // Each button stores the shown electrode first: the comment typed last
  // ("e3") is in the list before the first move.
  const std::vector<Step> steps{
      {"Previous", {"e1", "e2", "e3"}, "Electrode 2 of 3"},
      {"Insert", {"e1", "    ", "e2", "e3"}, "Electrode 2 of 4"},
      {"Next", {"e1", "    ", "e2", "e3"}, "Electrode 3 of 4"},
      {"Delete", {"e1", "    ", "e3"}, "Electrode 3 of 3"},
      {"Add same", {"e1", "    ", "e3", "e3"}, "Electrode 4 of 4"},
  };
  // Traced: "Insert" puts a blank record, whose comment is four spaces, before the shown e2 and
  // shows it as 2 of 4. "Next" shows e2 as number 3, "Delete" removes it and e3 moves up to number
  // 3, and "Add same" puts a copy of e3 after it as number 4.
  for (const Step& s : steps) {
    // A press that fails ends the test, since the expectations of all later steps build on it.
    ASSERT_TRUE(b.gui.press(editor, s.button)) << s.button;
    EXPECT_EQ(comments(b.builder), s.list) << s.button;
    EXPECT_EQ(b.editors.electrode_status, s.status) << s.button;
  }
  // GoTo keeps the edit of the shown electrode; its Cancel moves nothing.
  ASSERT_TRUE(b.gui.type(editor, "Comment line", "edited"));
  b.gui.answer_next("Go to a specified electrode").type("Enter the number of the electrode:", "1");
  ASSERT_TRUE(b.gui.press(editor, "GoTo"));
  EXPECT_EQ(b.editors.electrode_status, "Electrode 1 of 4");
  // The edited record is number 4, the copy made by "Add same", so it is the last one in the list
  // even though electrode 1 is now shown.
  EXPECT_EQ(comments(b.builder).back(), "edited");
  b.gui.answer_next("Go to a specified electrode").type("Enter the number of the electrode:", "3").press("Cancel");
  ASSERT_TRUE(b.gui.press(editor, "GoTo"));
  EXPECT_EQ(b.editors.electrode_status, "Electrode 1 of 4");

  // With one electrode left: GoTo and touching are off; Delete empties.
  for (int k = 0; k < 3; ++k) ASSERT_TRUE(b.gui.press(editor, "Delete"));
  // Four electrodes less three deletions. Electrode 1 is shown at the start, and the one behind it
  // moves up each time.
  EXPECT_EQ(b.editors.electrode_status, "Electrode 1 of 1");
  EXPECT_EQ(b.editors.goto_enabled, 0);
  EXPECT_EQ(b.editors.touching_enabled, 0);
  ASSERT_TRUE(b.gui.press(editor, "Delete"));
  // An empty list counts from 0, and "OK" must still close the editor on it.
  EXPECT_EQ(b.editors.electrode_status, "Electrode 0 of 0");
  EXPECT_EQ(b.editors.list_buttons_enabled, 0);
  ASSERT_TRUE(b.gui.press(editor, "OK"));
  EXPECT_FALSE(b.gui.is_open(editor));
}

// Electrode 3 touches electrode 2, so its first end becomes (2, 5), the second end of electrode 2.
// The unequal r and z would show a swap of the two.
TEST(ElectrodeEditor2d, TouchingCopiesThePreviousSecondEnd) {
  ScopedWorkDir dir;
  EditorBench2d b;
  const gui::WindowId editor = open_with_electrodes(b, {{1, 1}, {2, 5}, {3, 3}});
  b.gui.answer_next("Edit regular electrode").tick("Touching previous electrode");
  ASSERT_TRUE(b.gui.press(editor, "Input or edit electrode data"));
  // A reference to the working electrode, not a copy, so the checks below see what the dialog has
  // just put there.
  const Electrode& e = b.builder.electrode;
  EXPECT_EQ(e.touches_previous, 1);
  EXPECT_DOUBLE_EQ(e.first_end[0], 2.0);
  EXPECT_DOUBLE_EQ(e.first_end[1], 5.0);
  // A touching electrode takes its first end from its neighbour, so the field for typing one is
  // off.
  EXPECT_EQ(b.editors.first_end_enabled, 0);
  EXPECT_EQ(b.editors.electrode_status, "Electrode 3 of 3");
  // On the first electrode the box is off.
  b.gui.answer_next("Go to a specified electrode").type("Enter the number of the electrode:", "1");
  ASSERT_TRUE(b.gui.press(editor, "GoTo"));
  EXPECT_EQ(b.editors.touching_enabled, 0);
  ASSERT_TRUE(b.gui.press(editor, "OK"));
  ASSERT_TRUE(b.save_as("touching.dat"));
  // The whole file is compared, so a change in any written line shows here, not only one in the
  // touching electrode.
  EXPECT_EQ(read_file("touching.dat"), testing::fixture_text("editors/touching.dat"));
}

// The dialog is passed twice: first the two voltage numbers are made different (1 and 2), then the
// direction and the place of application are chosen.
TEST(ElectrodeEditor2d, VoltagesAppliedAtTheEnds) {
  ScopedWorkDir dir;
  EditorBench2d b;
  const gui::WindowId editor = open_with_electrodes(b, {{2, 9}});
  b.gui.answer_next("Edit regular electrode")
      .type("First end r", "1")
      .type("First end z", "5")
      .type("2nd voltage address", "2");
  ASSERT_TRUE(b.gui.press(editor, "Input or edit electrode data"));
  EXPECT_EQ(b.builder.electrode.voltages_differ, 1);
  b.gui.answer_next("Edit regular electrode").choose("along z").tick("applied at ends");
  ASSERT_TRUE(b.gui.press(editor, "Input or edit electrode data"));
  ASSERT_TRUE(b.gui.press(editor, "OK"));
  Electrode e;
  // Read from the list after "OK", so this checks the stored record and not the working electrode.
  b.builder.electrodes.beginning();
  b.builder.electrodes.current(e);
  EXPECT_EQ(e.along_z, 1);
  // With the gradient along z the points of application are the z values of the two ends, 5 and 9.
  // The r values, 1 and 2, would show that the wrong axis was taken.
  EXPECT_DOUBLE_EQ(e.application_points[0], 5.0);
  EXPECT_DOUBLE_EQ(e.application_points[1], 9.0);
  // Equal numbers again clear the gradient options.
  e.voltage_numbers = {2, 2};
  // Called directly on the local copy, so the builder's list is not touched.
  check_voltages_different(e);
  EXPECT_EQ(e.voltages_differ, 0);
  EXPECT_EQ(e.at_ends, 0);
}

// check_subdivs returns 1 for a refused p and 0 for an accepted one. The first half calls it
// without a window, the second half goes through the dialog.
TEST(ElectrodeEditor2d, TypeOfSubdivisionLimits) {
  testing::RecordingBuilderUi ui;
  struct Case {
    double p;
    int result;
  };
  // The first entry names Case, which fixes the element type of the list; the others can then be
  // bare braces. -4, 0.1 and 100 are accepted, while -4.5, 0.05 and 105 are refused.
  for (const Case c : {Case{0.05, 1}, {4.5, 1}, {-102, 1}, {105, 1}, {-4.5, 1}, {-4, 0}, {0.1, 0}, {100, 0}, {104.1, 0},
                       {1, 0}}) {
    EXPECT_EQ(check_subdivs(c.p, ui), c.result) << c.p;
  }
  // One warning for each of the five refused values and none for the accepted ones.
  EXPECT_EQ(ui.warnings.size(), 5u);
  EXPECT_EQ(ui.warnings.front(), "Warning, p, the type of subdivision is not in the allowed ranges.\nSee Help.");

  // In the dialog a refused p keeps it open until p is in range.
  ScopedWorkDir dir;
  EditorBench2d b;
  const gui::WindowId editor = open_with_electrodes(b, {{1, 1}});
  b.gui.answer_next("Edit regular electrode").press("Advanced options");
  // The answers are queued in the order the dialogs open, this one from inside the regular dialog.
  // The first "OK" is refused with 4.5, so the same answer goes on to type -3 and press it again.
  b.gui.answer_next("Segment final number").type("Enter p", "4.5").press("OK").type("Enter p", "-3").press("OK");
  ASSERT_TRUE(b.gui.press(editor, "Input or edit electrode data"));
  EXPECT_DOUBLE_EQ(b.builder.electrode.subdivision_type, -3.0);
  // b.ui is separate from the ui used above, so its count starts at zero: one warning for 4.5,
  // none for -3.
  EXPECT_EQ(b.ui.warnings.size(), 1u);
}

// The variable's name is deliberately left untyped in the first pass through the dialog, and a
// second pass supplies it.
TEST(ElectrodeEditor2d, UsersEquationsWithoutAVariableNameAreRefused) {
  ScopedWorkDir dir;
  EditorBench2d b;
  const gui::WindowId editor = open_with_electrodes(b, {{1, 1}});
  ASSERT_TRUE(b.gui.choose(editor, "An electrode defined by your own equations"));
  EXPECT_EQ(b.builder.electrode.type_letter, 'u');
  b.gui.answer_next("Surface defined by users equations")
      .type("minimum", "0")
      .type("maximum", "6.28318")
      .type("Parameter 1", "")
      .type("Parameter 1 value", "3")
      .type("Equation for r", "u")
      .type("Equation for z", "u");
  ASSERT_TRUE(b.gui.press(editor, "Input or edit electrode data"));
  const Electrode& e = b.builder.electrode;
  // Parameter 1 is names[1] but parameter_values[0]. An empty name is held as one blank, and the
  // value 3 typed for the nameless parameter is dropped to 0.
  EXPECT_EQ(e.names[1], " ");
  EXPECT_DOUBLE_EQ(e.parameter_values[0], 0.0);
  // The typed 6.28318 is about 5e-6 short of two pi. EXPECT_DOUBLE_EQ allows only a few units in
  // the last place, so this passes only if the limit was replaced by the full value.
  EXPECT_DOUBLE_EQ(e.variable_limits[1], 2.0 * 3.14159265358979323846);
  // OK refuses the record: the editor stays open with the writer's reason.
  ASSERT_TRUE(b.gui.press(editor, "OK"));
  // A true result from press() does not mean that the record was accepted, so the window itself
  // has to be checked.
  EXPECT_TRUE(b.gui.is_open(editor));
  ASSERT_EQ(b.ui.warnings.size(), 1u);
  EXPECT_NE(b.ui.warnings[0].find("has no name for its variable"), std::string::npos);
  // Only the missing name is typed; the equations entered in the first pass are still in the
  // record.
  b.gui.answer_next("Surface defined by users equations").type("Name of the variable to be used in the equations", "u");
  ASSERT_TRUE(b.gui.press(editor, "Input or edit electrode data"));
  ASSERT_TRUE(b.gui.press(editor, "OK"));
  EXPECT_FALSE(b.gui.is_open(editor));
}

TEST(ElectrodeEditor2d, TransformScalesAndShiftsAndStopsAtUsersEquations) {
  ScopedWorkDir dir;
  EditorBench2d b;
  // An arc (1, 0) to (0, 1) about (0, 0), then a straight electrode.
  const gui::WindowId editor = open_with_electrodes(b, {{0, 1}, {4, 4}, {5, 5}});
  b.gui.answer_next("Go to a specified electrode").type("Enter the number of the electrode:", "1");
  ASSERT_TRUE(b.gui.press(editor, "GoTo"));
  b.gui.answer_next("Edit regular electrode").type("First end r", "1").tick("circular");
  ASSERT_TRUE(b.gui.press(editor, "Input or edit electrode data"));
  // The third becomes a users-equation electrode.
  b.gui.answer_next("Go to a specified electrode").type("Enter the number of the electrode:", "3");
  ASSERT_TRUE(b.gui.press(editor, "GoTo"));
  ASSERT_TRUE(b.gui.choose(editor, "An electrode defined by your own equations"));
  b.gui.answer_next("Surface defined by users equations")
      .type("Name of the variable to be used in the equations", "u")
      .type("Equation for r", "u")
      .type("Equation for z", "u");
  ASSERT_TRUE(b.gui.press(editor, "Input or edit electrode data"));

  // Each coordinate is scaled first and then shifted: r becomes 2r + 1 and z becomes 2z + 3. The
  // range takes in electrode 3, which cannot be transformed.
  b.gui.answer_next("Transform selected electrodes")
      .type("First electrode number", "1")
      .type("Last electrode number", "3")
      .type("Scale factor:", "2")
      .type("Shift in r direction:", "1")
      .type("Shift in z direction:", "3");
  ASSERT_TRUE(b.gui.press(editor, "Transform"));
  ASSERT_EQ(b.ui.warnings.size(), 1u);
  EXPECT_NE(b.ui.warnings[0].find("is defined by users equations and so cannot be transformed"), std::string::npos);
  EXPECT_EQ(b.editors.electrode_status, "Electrode 3 of 3");  // the shown electrode stays
  Electrode e = electrode_at(b.builder, 0);
  // First end (1, 0) becomes (3, 3), second end (0, 1) becomes (1, 5) and the centre (0, 0)
  // becomes (1, 3). The extra parentheses keep the comma in the template arguments from splitting
  // the macro's arguments.
  EXPECT_EQ((std::array<double, 2>{e.first_end}), (std::array<double, 2>{3, 3}));
  EXPECT_EQ((std::array<double, 2>{e.second_end}), (std::array<double, 2>{1, 5}));
  EXPECT_EQ((std::array<double, 2>{e.centre}), (std::array<double, 2>{1, 3}));
  e = electrode_at(b.builder, 1);
  // (4, 4) becomes (9, 11): the electrodes before the refused one keep their transform.
  EXPECT_EQ((std::array<double, 2>{e.second_end}), (std::array<double, 2>{9, 11}));
  // Opening it again: scale 1, shifts 0, the first number kept.
  b.gui.answer_next("Transform selected electrodes").press("Cancel");
  ASSERT_TRUE(b.gui.press(editor, "Transform"));
  e = electrode_at(b.builder, 0);
  // Still (3, 3) after "Cancel"; a second use of the earlier scale and shift would have given r =
  // 7.
  EXPECT_EQ((std::array<double, 2>{e.first_end}), (std::array<double, 2>{3, 3}));
  ASSERT_TRUE(b.gui.press(editor, "OK"));
  ASSERT_TRUE(b.save_as("transformed.dat"));
  EXPECT_EQ(read_file("transformed.dat"), testing::fixture_text("editors/transformed.dat"));
}

TEST(ElectrodeEditor2d, QuickViewRunsOnTheViewFileAndClearsItsFlags) {
  ScopedWorkDir dir;
  EditorBench2d b;
  std::string seen;
  bool running = false;
  bool no_save = false;
  // Stands in for the viewing program. The flags and the file are copied during the call, because
  // the flags are down again once the press returns.
  b.editors.quick_view = [&] {
    seen = read_file("scratch.tmp");
    running = b.builder.quick_view_running;
    no_save = b.builder.no_save;
  };
  const gui::WindowId editor = open_with_electrodes(b, {{1, 1}, {2, 2}});
  ASSERT_TRUE(b.gui.press(editor, "Previous"));
  ASSERT_TRUE(b.gui.press(editor, "Quick view"));
  EXPECT_TRUE(running);
  EXPECT_TRUE(no_save);
  EXPECT_FALSE(b.builder.quick_view_running);
  EXPECT_FALSE(b.builder.no_save);
  EXPECT_NE(seen.find("processed.tmp"), std::string::npos);
  EXPECT_NE(seen.find("1.0              fractional inaccuracy of charge evaluation"), std::string::npos);
  EXPECT_EQ(b.editors.electrode_status, "Electrode 1 of 2");  // the shown electrode is loaded again

  // A quick-view file that cannot be written: the warning, and no run.
  seen.clear();
  std::filesystem::remove("scratch.tmp");
  // A directory under the same name makes opening the file for writing fail. The file of the first
  // run has to be removed first, as the directory could not be created over it.
  std::filesystem::create_directory("scratch.tmp");
  ASSERT_TRUE(b.gui.press(editor, "Quick view"));
  // seen was cleared above and only the callback fills it, so an empty string shows that no run
  // took place.
  EXPECT_TRUE(seen.empty());
  ASSERT_FALSE(b.ui.warnings.empty());
  EXPECT_EQ(b.ui.warnings.back(), "Warning, unable to create temporary file\nscratch.tmp\nwhen viewing the electrodes.");
  // The flag must be down after the failed attempt too, not only after a run.
  EXPECT_FALSE(b.builder.no_save);
}

// The first session stores one electrode with "OK"; the second adds another and is cancelled. Yes
// goes back to one electrode, no closes the window as well but keeps both.
TEST(ElectrodeEditor2d, CancelAsksAndRestoresTheList) {
  struct Case {
    bool yes;
    int count_after;
  };
  for (const Case c : {Case{true, 1}, Case{false, 2}}) {
    ScopedWorkDir dir;
    EditorBench2d b;
    gui::WindowId editor = open_with_electrodes(b, {{1, 1}});
    ASSERT_TRUE(b.gui.press(editor, "OK"));
    editor = open_with_electrodes(b, {{2, 2}});
    // The question is asked while "Cancel" is being pressed, so its reply has to be waiting.
    b.ui.answers.push_back(c.yes);
    ASSERT_TRUE(b.gui.press(editor, "Cancel"));
    EXPECT_FALSE(b.gui.is_open(editor));
    EXPECT_EQ(b.builder.electrodes.number(), c.count_after) << c.yes;
    ASSERT_EQ(b.ui.questions.size(), 1u);
    EXPECT_EQ(b.ui.questions[0][0], "Discards all changes made to all electrodes");
  }
}

// The bypass of the type page: the next opening shows the direct page,
// whose fields edit the working electrode without the regular dialog.
TEST(ElectrodeEditor2d, BypassGivesTheDirectPage) {
  ScopedWorkDir dir;
  EditorBench2d b;
  gui::WindowId editor = open_with_electrodes(b, {{1, 1}});
  // The tick acts at the next opening, hence the "OK" and the second call of EDIT_ELECTRODES
  // below.
  ASSERT_TRUE(b.gui.tick(editor, "if you do not want to use your own equations for any electrodes"));
  EXPECT_EQ(b.editors.no_users_equations, 1);
  ASSERT_TRUE(b.gui.press(editor, "OK"));
  ASSERT_EQ(EDIT_ELECTRODES(b.editors), 1);
  editor = b.gui.find_window("Edit electrodes");
  ASSERT_TRUE(b.gui.press(editor, "Add"));
  // Typed straight into the editor window; no dialog answer is queued on this page.
  ASSERT_TRUE(b.gui.type(editor, "Second end z", "7"));
  ASSERT_TRUE(b.gui.type(editor, "Number of subdivisions", "12"));
  ASSERT_TRUE(b.gui.tick(editor, "Touching previous electrode (recheck if previous electrode edited)"));
  EXPECT_EQ(b.editors.first_end_enabled, 0);
  ASSERT_TRUE(b.gui.press(editor, "OK"));
  const Electrode e = electrode_at(b.builder, 1);
  EXPECT_EQ(e.touches_previous, 1);
  // The first end comes from the second end (1, 1) of electrode 1, through the touching box.
  EXPECT_DOUBLE_EQ(e.first_end[0], 1.0);
  EXPECT_DOUBLE_EQ(e.second_end[1], 7.0);
  EXPECT_EQ(e.subdivisions, 12u);
}

// An arc whose centre is not equally far from its ends: the builder keeps
// it as typed, and the batch run refuses the file.
TEST(ElectrodeEditor2d, InconsistentArcIsRefusedByTheRun) {
  ScopedWorkDir dir;
  EditorBench2d b;
  // Gives voltage number 1 an entry, since the electrode added below refers to it.
  b.gui.answer_next("Editing applied voltages and magnetic fields").press("Add").type("Voltage", "1");
  ASSERT_EQ(EDIT_VOLTAGES_CALLBACK(b.editors), 1);
  const gui::WindowId editor = open_with_electrodes(b, {{0, -10}});
  // Along z the centre at 9 is 1 away from the first end at 10 and 19 away from the second end at
  // -10, so no circle about it passes through both.
  b.gui.answer_next("Edit regular electrode").type("First end z", "10").tick("circular").type("Centre z", "9");
  ASSERT_TRUE(b.gui.press(editor, "Input or edit electrode data"));
  ASSERT_TRUE(b.gui.press(editor, "OK"));
  ASSERT_TRUE(b.save_as("arc.dat"));
  // Saving succeeded above, so the refusal comes from the run alone, as its exit status 1.
  EXPECT_EQ(tyx::testing::run_tyx2d("arc.dat"), 1);
}

}  // namespace
}  // namespace tyx::builder2d
