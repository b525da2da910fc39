// The builder's dialogs driven through the headless window layer's script:
// each edits the records that the next save writes, Cancel puts back what
// it copied, and the checks of the dialogs hold.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "builder3d/electrode_extent.hpp"
#include "builder3d/electrode_list.hpp"
#include "editor_support.hpp"

namespace tyx::builder3d {
namespace {

using testing::EditorBench;
using testing::example;
using testing::lines_of;
using testing::read_file;
using testing::ScopedWorkDir;

// The lines (numbered from 1) in which `after` differs from `before`, with
// their new text; both must have the same number of lines.
std::map<int, std::string> changed_lines(const std::string& before, const std::string& after) {
  const auto a = lines_of(before);
  const auto b = lines_of(after);
  std::map<int, std::string> changed;
  // An expectation that lets the function continue is needed here, because the fatal form cannot
  // be used in a function that returns a value. The loop below therefore has to stop at the
  // shorter of the two texts.
  EXPECT_EQ(a.size(), b.size());
  for (std::size_t k = 0; k < std::min(a.size(), b.size()); ++k) {
    if (a[k] != b[k]) changed[static_cast<int>(k + 1)] = b[k];
  }
  return changed;
}

// One row of the table-driven test. The same `run` is called first with Cancel and then with OK,
// so it must work twice on one bench and leave no window open that the second call would run into.
struct DialogCase {
  const char* name;
  // Sets the script and runs the dialog; `finish` is the last step (OK or
  // Cancel) of the dialog that edits the value.
  std::function<void(EditorBench&, bool ok)> run;
  // The key is the line number counted from 1 and the text is the whole new line. Lines that
  // change without being listed here fail the test too.
  std::map<int, std::string> expected;  // the lines that OK changes
};

// Call this last on an answer: the steps are played in the order they were added, so the closing
// button has to come after the edits.
gui::Answer& finish(gui::Answer& answer, bool ok) { return ok ? answer.press("OK") : answer.press("Cancel"); }

// The expected line numbers belong to isolated_sphere.dat, which the fixture opens, so a change to
// that example shifts them. The rows queue the answer before they call a modal dialog, since the
// call returns after the dialog has closed.
const DialogCase dialog_cases[] = {
    {"FileNames",
     [](EditorBench& b, bool ok) {
       finish(b.gui.answer_next("File names").type("Ray output data filename", "other.ray"), ok);
       GET_FILENAMES(b.editors);
     },
     {{3, "other.ray  name of main ray output file, for ray data"}}},
    {"PrintingLevel",
     [](EditorBench& b, bool ok) {
       finish(b.gui.answer_next("Printing levels").choose("most").type("Maximum aspect ratio", "5"), ok);
       PRINTING_LEVEL_CALLBACK(b.editors);
     },
     {{4, "m      e  n/p/m/a for print level, cumulative, colour electrodes"},
      {7, "0.001  5    0   allowed consistency error, side/length ratio check, allow outside zs"}}},
    {"Symmetries",
     [](EditorBench& b, bool ok) {
       // The label "symmetric" alone picks the first matching row, so the change appears in the
       // first of the four digits.
       finish(b.gui.answer_next("Symmetries").choose("symmetric"), ok);
       EDIT_SYMMETRIES(b.editors);
     },
     {{5, "1 0 0 0   voltage reflection symmetries in x,y,z,x=y planes"}}},
    {"Segments",
     [](EditorBench& b, bool ok) {
       // The 0 unticks the box. That takes the letter n out of column 15 of the inaccuracy line,
       // which is why the expected text has blanks there.
       finish(b.gui.answer_next("Segment and charge information").tick("Disable zero total charge option", 0), ok);
       EDIT_SEGMENT_INFO(b.editors);
     },
     {{25, "1e-07               0.001      Q inacc,non-0 total Q,improve matrix,import,diel inacc"}}},
    {"Voltages",
     [](EditorBench& b, bool ok) {
       // The typed 2.5 comes back in exponent form with seven decimals, because the writer formats
       // the number and does not keep the text as typed.
       finish(b.gui.answer_next("Editing applied voltages and magnetic fields").type("Voltage", "2.5"), ok);
       EDIT_VOLTAGES_CALLBACK(b.editors);
     },
     {{27, "2.5000000E+00       the sphere"}}},
    {"Footnote",
     [](EditorBench& b, bool ok) {
       finish(b.gui.answer_next("Use ctrl+c, ctrl+x, ctrl+v to copy/cut/paste")
                  .type("Footnote", "Example: the capacitance of an isolated sphere, 4 pi eps0 R = 1.1127 pF\n"
                                    "for R = 10 mm: at 1 V the segment charges add up to 1.1127E-12 C. The\n"
                                    "letter n in column 15 of the inaccuracy line switches the zero-total-charge\n"
                                    "option off, which isolated electrodes need.\n"),
              ok);
       EDIT_FOOTNOTE(b.editors);
     },
     {{34, "option off, which isolated electrodes need."}}},
    {"ElectrodeEdit",
     [](EditorBench& b, bool ok) {
       // The electrode editor is not modal: this call returns with the window open, and its
       // buttons are pressed through the window id. The answer queued below is for the modal type
       // dialog that "Edit" opens.
       EDIT_ELECTRODES(b.editors);
       const gui::WindowId editor = b.gui.find_window("Edit electrodes");
       ASSERT_TRUE(b.gui.press(editor, "Next"));
       finish(b.gui.answer_next("Spherical electrode").type("Number of subdivisions into triangles", "32"), ok);
       ASSERT_TRUE(b.gui.press(editor, "Edit"));
       // The editor is closed with OK in both runs. After a cancelled type dialog this shows that
       // nothing was left behind in the list, and it lets the second run open a new editor that
       // starts at the first electrode again.
       ASSERT_TRUE(b.gui.press(editor, "OK"));
     },
     {{21, " 32          number of subdivisions into triangles"}}},
};

class DialogEdit : public ::testing::TestWithParam<DialogCase> {
 protected:
  // A fatal failure here skips the test body, so the dialogs do not run on a file that failed to
  // open.
  void SetUp() override {
    original = read_file(example("isolated_sphere.dat"));
    ASSERT_EQ(b.open("sphere.dat", original), 1);
  }
  // Members are built in the order declared and destroyed in reverse, so the working directory
  // exists before the bench and outlives it.
  ScopedWorkDir dir;
  EditorBench b;
  std::string original;
};

// Both runs share one bench. Cancel goes first, so anything it left in the records would show up
// again as an extra changed line after the OK run. The comparison with the original text also
// requires that opening and saving without a change reproduces the file exactly.
TEST_P(DialogEdit, OkChangesExactlyItsLinesAndCancelNothing) {
  GetParam().run(b, false);
  ASSERT_TRUE(b.save_as("cancelled.dat"));
  EXPECT_EQ(read_file("cancelled.dat"), original);

  GetParam().run(b, true);
  EXPECT_EQ(b.gui.pending_answers(), 0u);
  EXPECT_EQ(read_file("sphere.dat"), original);  // OK writes no file
  ASSERT_TRUE(b.save_as("edited.dat"));
  EXPECT_EQ(changed_lines(original, read_file("edited.dat")), GetParam().expected);
  // The message is built when the expectation fails, so `front()` is not reached on an empty list.
  EXPECT_TRUE(b.ui.warnings.empty()) << b.ui.warnings.front();
}

// The name function supplies the readable part of the test name. The framework accepts letters,
// digits and underscores there and requires the names to be unique.
INSTANTIATE_TEST_SUITE_P(Dialogs, DialogEdit, ::testing::ValuesIn(dialog_cases),
                         [](const ::testing::TestParamInfo<DialogCase>& info) { return std::string(info.param.name); });

// With yz none the x=y row is greyed, and OK sets x=y to none even when it
// was symmetric.
TEST(SymmetriesDialog, DiagonalNeedsBothAxialPlanes) {
  ScopedWorkDir dir;
  EditorBench b;
  std::string text = read_file(example("isolated_sphere.dat"));
  // Replaces the seven characters "0 0 0 0" with a text of the same length, which leaves the
  // columns after them in place. The result is symmetry in x, y and x=y.
  text.replace(text.find("0 0 0 0   voltage"), 7, "1 1 0 1");
  ASSERT_EQ(b.open("sym.dat", text), 1);
  ASSERT_TRUE(b.builder.symmetry.voltage[3].symmetric);
  // The first "none" belongs to the x row, so `voltage[0]` changes while the y plane stays
  // symmetric.
  b.gui.answer_next("Symmetries").choose("none");
  EDIT_SYMMETRIES(b.editors);
  const gui::Node* row = b.gui.modal_log().back().window.find("x=y symmetry (diagonal)");
  ASSERT_NE(row, nullptr);
  EXPECT_TRUE(b.builder.symmetry.voltage[0].none);
  EXPECT_TRUE(b.builder.symmetry.voltage[3].none);
  EXPECT_FALSE(b.builder.symmetry.voltage[3].symmetric);
  ASSERT_TRUE(b.save_as("out.dat"));
  // Index 4 is the fifth line. The digits go from "1 1 0 1" to "0 1 0 0": the first was chosen in
  // the dialog, and the last fell to 0 because the diagonal cannot stand without both axial
  // planes.
  EXPECT_EQ(lines_of(read_file("out.dat")).at(4), "0 1 0 0   voltage reflection symmetries in x,y,z,x=y planes");
}

TEST(SegmentDialog, SubDialogsSetTheAdaptiveStepsAndTheNetForceRange) {
  ScopedWorkDir dir;
  EditorBench b;
  ASSERT_EQ(b.open("sphere.dat", read_file(example("isolated_sphere.dat"))), 1);
  // The two buttons open their sub-dialogs in the middle of this script, so the answers for them
  // are queued below before the callback starts.
  b.gui.answer_next("Segment and charge information")
      .tick("Use adaptive segmentation")
      .press("Adaptive parameters")
      .tick("Calculate net force on selected segments")
      .press("Range of segments");
  // The typed 12 is above the highest number of steps and is stored as 9, without the dialog being
  // refused.
  b.gui.answer_next("Option for adaptive segmentation")
      .type("Number of steps for adaptive segmentation (>1)", "12")
      .type("Weight ", "0.3");
  b.gui.answer_next("Option for net force on selected segments")
      .type("First selected segment", "1")
      .type("Last selected segment", "10");
  EDIT_SEGMENT_INFO(b.editors);
  EXPECT_EQ(b.gui.pending_answers(), 0u);
  const segment_info& s = b.builder.segment;
  EXPECT_TRUE(s.use_adaptive);
  EXPECT_EQ(s.steps, 9);  // capped
  EXPECT_DOUBLE_EQ(s.weight, 0.3);
  const SegmentSectionSettings& x = b.builder.segment_extras;
  EXPECT_TRUE(x.net_force);
  EXPECT_EQ(x.first_segment, 1u);
  EXPECT_EQ(x.last_segment, 10u);
  ASSERT_TRUE(b.save_as("out.dat"));
  const std::string saved = read_file("out.dat");
  // The newline in front ties the match to the start of a line, so the same words inside another
  // line would not satisfy it.
  EXPECT_NE(saved.find("\nf 1 10  range of segments for calculating net force\n"), std::string::npos) << saved;

  // Cancel restores the segment record; the net-force setting beside it
  // keeps its edit.
  b.gui.answer_next("Segment and charge information").press("Adaptive parameters").press("Cancel");
  // The sub-dialog itself accepts 0.7. It is the Cancel of the outer window that brings back 0.3,
  // so the copy taken by the outer window has to cover edits made through its sub-dialogs.
  b.gui.answer_next("Option for adaptive segmentation").type("Weight ", "0.7");
  EDIT_SEGMENT_INFO(b.editors);
  EXPECT_DOUBLE_EQ(b.builder.segment.weight, 0.3);
  EXPECT_TRUE(b.builder.segment_extras.net_force);
}

// The check receives a percentage while its warning speaks of the fraction: 5 percent is 0.05 and
// 0.00001 percent is 0.0000001. A result of 0 means accepted and 1 refused.
TEST(ConsistencyCheck, AllowedReadingErrorLiesBetweenOneTenMillionthAndFivePercent) {
  struct Case {
    double percent;
    int result;
  };
  // Both limits are themselves allowed. Just outside them, 0.000009 percent is the fraction
  // 0.00000009 and 5.1 percent is 0.051, and both are refused.
  for (const Case& c : {Case{0.00001, 0}, Case{0.000009, 1}, Case{5, 0}, Case{5.1, 1}, Case{0.1, 0}}) {
    RecordingBuilderUi ui;
    EXPECT_EQ(consistency_ok(ui, c.percent), c.result) << c.percent;
    if (c.result == 1) {
      ASSERT_EQ(ui.warnings.size(), 1u);
      EXPECT_EQ(ui.warnings[0], "Warning, consistency error lies outside allowed range (0.0000001 to 0.05).");
    } else {
      EXPECT_TRUE(ui.warnings.empty());
    }
  }
}

TEST(ConsistencyCheck, DialogTakesTheSmallestAllowedError) {
  ScopedWorkDir dir;
  EditorBench b;
  ASSERT_EQ(b.open("sphere.dat", read_file(example("isolated_sphere.dat"))), 1);
  b.gui.answer_next("Printing levels").type("Allowed reading error, percent", "0.00001");
  PRINTING_LEVEL_CALLBACK(b.editors);
  // The dialog shows a percentage but the header stores the fraction, so 0.00001 becomes 1e-7. The
  // tolerance is far smaller than that value and allows for rounding alone.
  EXPECT_NEAR(b.builder.header.consistency_error, 1e-7, 1e-20);
  EXPECT_TRUE(b.ui.warnings.empty());
}

// The triangle has a side of 100 and a height of 1, a ratio of 100 against the limit of 20. The
// check corrects the record it is given, here from 2 subdivisions to 4, and still returns 0, so
// the return value does not tell that something was changed.
TEST(ThinTriangle, GetsFourSubdivisionsAndTheWarning) {
  Electrode e;
  e.type_word = "tri";
  e.corners[0] = {0, 0, 0};
  e.corners[1] = {100, 0, 0};
  e.corners[2] = {50, 1, 0};
  e.subdiv1 = 2;
  RecordingBuilderUi ui;
  EXPECT_EQ(edit_triangle_check(e, 20, ui), 0);
  EXPECT_EQ(e.subdiv1, 4);
  ASSERT_EQ(ui.warnings.size(), 1u);
  EXPECT_EQ(ui.warnings[0],
            "This triangle is a 'thin' triangle, according to your 'Consistency and ratio checks' screen.\nSo the "
            "subdivision number has been changed to 4.");

  // A triangle of height 10 on its side of 100 is not thin at ratio 20.
  Electrode fat = e;
  // The height of 10 lowers the ratio to 10, which is under the limit of 20.
  fat.corners[2] = {50, 10, 0};
  // The copy inherited the corrected 4, so the number is set to 3 again. If the check wrongly
  // raised it, the difference would be visible.
  fat.subdiv1 = 3;
  RecordingBuilderUi quiet;
  edit_triangle_check(fat, 20, quiet);
  EXPECT_EQ(fat.subdiv1, 3);
  EXPECT_TRUE(quiet.warnings.empty());
}

TEST(ThinTriangle, TriangleDialogRunsTheCheckOnOk) {
  ScopedWorkDir dir;
  EditorBench b;
  ASSERT_EQ(b.open("default3.dat", read_file(example("default3.dat"))), 1);
  // The type dialog edits the work record, so a fresh one is put there first to keep values of
  // another electrode out of the test.
  b.builder.electrodes.work = new_electrode_record();
  b.gui.answer_next("Simple flat triangle")
      .type("2nd corner x", "100")
      .type("3rd corner x", "50")
      .type("3rd corner y", "1")
      .type("Number of subdivisions", "2");
  // The script has no closing button, so the dialog ends as accepted and returns 1. The
  // thin-triangle check has then already changed the typed 2 to 4.
  EXPECT_EQ(open_type_dialog(b.editors, "tri"), 1);
  EXPECT_EQ(b.builder.electrodes.work.subdiv1, 4);
  EXPECT_EQ(b.ui.warnings.size(), 1u);
}

// The cylinder runs along z from 0 to 10 with radius 1. Along z its extent is 0 to 10, given by
// the end points, and along x or y it is -1 to 1, given by the radius.
TEST(AppliedAtEnds, CylinderGivesItsExtentAlongTheGradient) {
  Electrode e = new_electrode_record();
  e.type_word = "cyl";
  e.radius1 = 1;
  e.point1 = {0, 0, 0};
  e.point2 = {0, 0, 10};
  e.at_ends = 1;
  struct Case {
    int direction;
    double low, high;
  };
  for (const Case& c : {Case{3, 0, 10}, Case{1, -1, 1}, Case{2, -1, 1}}) {
    // The same record is used for all three directions, so `end_zs` has to overwrite the limits of
    // the pass before rather than add to them.
    e.gradient_dir = c.direction;
    end_zs(e);
    EXPECT_NEAR(e.apply1, c.low, 1e-12) << c.direction;
    EXPECT_NEAR(e.apply2, c.high, 1e-12) << c.direction;
    EXPECT_EQ(e.specific_on, 0);
  }
}

TEST(AppliedAtEnds, ChosenInTheVoltageDialogOfACylinder) {
  ScopedWorkDir dir;
  EditorBench b;
  ASSERT_EQ(b.open("default3.dat", read_file(example("default3.dat"))), 1);
  // A reference to the work record: the dialog changes it in place, and the expectations below
  // read the result through the same name.
  Electrode& e = b.builder.electrodes.work;
  e = new_electrode_record();
  // The geometry is set before the dialog opens, because "applied at ends" works out its two
  // values from it. With the z direction chosen, the ends at 0 and 10 become `apply1` and
  // `apply2`.
  e.radius1 = 1;
  e.point2 = {0, 0, 10};
  b.gui.answer_next("Cylindrical electrode").press("Voltages or dielectric parameters");
  b.gui.answer_next("Set voltage numbers of an ordinary conducting electrode")
      .type("1st voltage address", "1")
      .type("2nd voltage address", "2")
      .choose("or z")
      .tick("applied at ends");
  EXPECT_EQ(open_type_dialog(b.editors, "cyl"), 1);
  EXPECT_EQ(e.gradient_dir, 3);
  EXPECT_EQ(e.at_ends, 1);
  EXPECT_DOUBLE_EQ(e.apply1, 0);
  EXPECT_DOUBLE_EQ(e.apply2, 10);
}

TEST(VoltageSubDialog, CancelRestoresTheNumbersAndValues) {
  ScopedWorkDir dir;
  EditorBench b;
  ASSERT_EQ(b.open("default3.dat", read_file(example("default3.dat"))), 1);
  Electrode& e = b.builder.electrodes.work;
  e = new_electrode_record();
  // The starting numbers differ from the 1 and 2 typed below, so a restore that did nothing would
  // be noticed.
  e.volt1 = 3;
  e.volt2 = 3;
  e.apply1 = 0.5;
  b.gui.answer_next("Spherical electrode").press("Voltages or dielectric parameters");
  b.gui.answer_next("Set voltage numbers of an ordinary conducting electrode")
      .type("1st voltage address", "1")
      .type("2nd voltage address", "2")
      .type("1st specific value", "7")
      .press("Cancel");
  // The type dialog is accepted and returns 1. The old numbers therefore have to come from the
  // sub-dialog's own Cancel, not from a restore by the outer dialog.
  EXPECT_EQ(open_type_dialog(b.editors, "sph"), 1);
  EXPECT_EQ(e.volt1, 3);
  EXPECT_EQ(e.volt2, 3);
  EXPECT_DOUBLE_EQ(e.apply1, 0.5);
}

// The dielectric count follows the records: a second click on "Dielectric
// interface" counts once, a cancelled type dialog leaves the count as it
// was, and switching back gives voltage numbers 1 and 1.
TEST(DielectricCount, FollowsTheRecords) {
  ScopedWorkDir dir;
  EditorBench b;
  ASSERT_EQ(b.open("sphere.dat", read_file(example("isolated_sphere.dat"))), 1);
  ElectrodeList& list = b.builder.electrodes;
  ASSERT_EQ(list.dielectric_count, 0);
  EDIT_ELECTRODES(b.editors);
  const gui::WindowId editor = b.gui.find_window("Edit electrodes");

  // The choice is made twice and then cancelled: the count must return to 0, and the work record
  // must have its voltage number 1 again.
  b.gui.answer_next("Spherical electrode").choose("Dielectric interface").choose("Dielectric interface").press("Cancel");
  ASSERT_TRUE(b.gui.press(editor, "Edit"));
  EXPECT_EQ(list.dielectric_count, 0);
  EXPECT_EQ(list.work.volt1, 1);

  // The same two clicks, now accepted. The count becomes 1 and not 2, so it has to follow the
  // state of the record rather than the number of clicks. The record in the list is marked by
  // voltage number -1 together with `is_dielectric`.
  b.gui.answer_next("Spherical electrode").choose("Dielectric interface").choose("Dielectric interface");
  ASSERT_TRUE(b.gui.press(editor, "Edit"));
  EXPECT_EQ(list.dielectric_count, 1);
  EXPECT_EQ(list.items[0].volt1, -1);
  EXPECT_EQ(list.items[0].is_dielectric, 1);

  b.gui.answer_next("Spherical electrode").choose("Conducting electrode");
  ASSERT_TRUE(b.gui.press(editor, "Edit"));
  EXPECT_EQ(list.dielectric_count, 0);
  EXPECT_EQ(list.items[0].volt1, 1);
  EXPECT_EQ(list.items[0].volt2, 1);
}

TEST(ElectrodeEditor, SecondOpeningBringsTheEditorForward) {
  ScopedWorkDir dir;
  EditorBench b;
  ASSERT_EQ(b.open("sphere.dat", read_file(example("isolated_sphere.dat"))), 1);
  EDIT_ELECTRODES(b.editors);
  const gui::WindowId editor = b.gui.find_window("Edit electrodes");
  ASSERT_TRUE(editor);
  EDIT_ELECTRODES(b.editors);
  // The windows are counted by their label, because a search by name returns a single window and
  // would not reveal a second editor.
  int editors_open = 0;
  for (const gui::WindowId id : b.gui.windows()) {
    if (b.gui.snapshot(id).label == "Edit electrodes") ++editors_open;
  }
  EXPECT_EQ(editors_open, 1);
  EXPECT_EQ(b.gui.focused(), editor);
  ASSERT_TRUE(b.gui.press(editor, "OK"));
  EXPECT_FALSE(b.gui.is_open(editor));
  // Closed, it opens again.
  EDIT_ELECTRODES(b.editors);
  EXPECT_TRUE(b.gui.find_window("Edit electrodes"));
}

TEST(ElectrodeEditor, EmptyListGreysTheButtonsThatNeedAnElectrode) {
  ScopedWorkDir dir;
  EditorBench b;
  ASSERT_EQ(b.open("default3.dat", read_file(example("default3.dat"))), 1);
  EDIT_ELECTRODES(b.editors);
  const gui::WindowId editor = b.gui.find_window("Edit electrodes");
  // The snapshot is taken once and both loops read from it, so they see the same state of the
  // editor.
  const gui::Node tree = b.gui.snapshot(editor);
  for (const char* button : {"Previous", "Next", "Delete", "Add same", "Edit", "GoTo"}) {
    const gui::Node* node = tree.find(button, "button");
    ASSERT_NE(node, nullptr) << button;
    EXPECT_EQ(node->get("enabled"), "0") << button;
  }
  for (const char* button : {"Insert", "Add", "Transform", "Quickview", "OK", "Cancel"}) {
    const gui::Node* node = tree.find(button, "button");
    ASSERT_NE(node, nullptr) << button;
    EXPECT_NE(node->get("enabled"), "0") << button;
  }
  // Pressing a greyed button returns false and runs nothing, so the count stays 0.
  EXPECT_FALSE(b.gui.press(editor, "Add same"));
  EXPECT_EQ(b.builder.electrodes.count, 0);
  EXPECT_EQ(b.builder.electrodes.status, "Electrode 0 of 0");
}

TEST(ElectrodeEditor, CancelledTypeDialogKeepsTheListAndTheWorkRecord) {
  ScopedWorkDir dir;
  EditorBench b;
  ASSERT_EQ(b.open("sphere.dat", read_file(example("isolated_sphere.dat"))), 1);
  EDIT_ELECTRODES(b.editors);
  const gui::WindowId editor = b.gui.find_window("Edit electrodes");
  const std::string comment = b.builder.electrodes.work.comment;
  // Insert asks twice: first the list of types, where entry 3 is the cylinder, then the dialog of
  // that type. The cancel happens in the second one, after the type has been chosen.
  b.gui.answer_next("Electrode types").select("Electrode types", 3);
  b.gui.answer_next("Cylindrical electrode").type("Radius", "4").press("Cancel");
  ASSERT_TRUE(b.gui.press(editor, "Insert"));
  EXPECT_EQ(b.builder.electrodes.count, 2);
  // Both the comment and the type word are compared, since the cancelled insert had moved on to a
  // cylinder and the work record must be the sphere again.
  EXPECT_EQ(b.builder.electrodes.work.comment, comment);
  EXPECT_EQ(b.builder.electrodes.work.type_word, "sph");
}

TEST(ElectrodeEditor, CancelAnsweredYesReturnsToTheListAtOpening) {
  ScopedWorkDir dir;
  EditorBench b;
  const std::string original = read_file(example("isolated_sphere.dat"));
  ASSERT_EQ(b.open("sphere.dat", original), 1);
  EDIT_ELECTRODES(b.editors);
  const gui::WindowId editor = b.gui.find_window("Edit electrodes");
  // The count goes from 2 to 3 and then down to 1, so the restore has to bring back a removed
  // electrode as well as discard an added one.
  ASSERT_TRUE(b.gui.press(editor, "Add same"));
  ASSERT_TRUE(b.gui.press(editor, "Delete"));
  ASSERT_TRUE(b.gui.press(editor, "Delete"));
  EXPECT_EQ(b.builder.electrodes.count, 1);
  // The reply to the question has to be waiting before Cancel is pressed, because the question is
  // asked during that press.
  b.ui.answers.push_back(true);
  ASSERT_TRUE(b.gui.press(editor, "Cancel"));
  ASSERT_EQ(b.ui.questions.size(), 1u);
  EXPECT_EQ(b.ui.questions[0], (std::vector<std::string>{"Discards all changes made to all electrodes", "Are you sure?"}));
  EXPECT_FALSE(b.gui.is_open(editor));
  // Saving and comparing the whole file checks the contents and order of the restored electrodes,
  // which the count alone would not show.
  ASSERT_TRUE(b.save_as("again.dat"));
  EXPECT_EQ(read_file("again.dat"), original);
}

// Insert and Add on a full list are refused with the list's warning and the
// program goes on; the chooser is not shown.
TEST(FullLists, InsertAndAddAreRefusedAndTheProgramGoesOn) {
  ScopedWorkDir dir;
  EditorBench b;
  int n = 3;  // lists of 3 records hold 2
  // The list size is set before the file is opened. The example's two electrodes then fill the
  // list of 3 exactly, and the next one must be refused.
  ASSERT_TRUE(HOST_INIT(b.builder, n));
  ASSERT_EQ(b.open("sphere.dat", read_file(example("isolated_sphere.dat"))), 1);
  ASSERT_EQ(b.builder.electrodes.count, 2);
  EDIT_ELECTRODES(b.editors);
  const gui::WindowId editor = b.gui.find_window("Edit electrodes");
  // The number of modal windows so far. It must be the same after the three presses, which shows
  // that the refusal comes before the chooser would open.
  const std::size_t modals = b.gui.modal_log().size();
  for (const char* button : {"Add", "Insert", "Add same"}) {
    // Emptied on each pass, so a warning from the previous button cannot stand in for a missing
    // one.
    b.ui.warnings.clear();
    ASSERT_TRUE(b.gui.press(editor, button));
    ASSERT_EQ(b.ui.warnings.size(), 1u) << button;
    EXPECT_EQ(b.ui.warnings[0], electrodes_full_text);
  }
  EXPECT_EQ(b.gui.modal_log().size(), modals);
  EXPECT_EQ(b.builder.electrodes.count, 2);
  EXPECT_TRUE(b.gui.is_open(editor));
  ASSERT_TRUE(b.gui.press(editor, "OK"));

  // The voltages: one read, one added, the third refused.
  b.ui.warnings.clear();
  // One window handles all three presses. The first Add brings the voltages from 1 to 2, and the
  // second Add and the Insert are both refused without closing the window.
  b.gui.answer_next("Editing applied voltages and magnetic fields").press("Add").press("Add").press("Insert");
  EDIT_VOLTAGES_CALLBACK(b.editors);
  EXPECT_EQ(b.builder.voltages.list.number(), 2);
  // The flag separates the two messages: false gives the text for Add and true the one for Insert,
  // in the order of the presses.
  EXPECT_EQ(b.ui.warnings,
            (std::vector<std::string>{full_list_text(3, false), full_list_text(3, true)}));
  EXPECT_TRUE(b.ui.end_requests.empty());
}

TEST(ElectrodeEditor, WorkRecordIsTheCurrentElectrodeAfterASave) {
  ScopedWorkDir dir;
  EditorBench b;
  ASSERT_EQ(b.open("sphere.dat", read_file(example("isolated_sphere.dat"))), 1);
  EDIT_ELECTRODES(b.editors);
  const gui::WindowId editor = b.gui.find_window("Edit electrodes");
  ASSERT_EQ(b.builder.electrodes.current, 0);
  // Writing the file goes through all the electrodes, and the work record must be back on the
  // current one afterwards. The temporary file below is held to the same rule.
  ASSERT_TRUE(b.save_as("saved.dat"));
  ASSERT_EQ(HOST_TEMP_FILE(b.builder, b.settings), 1);
  EXPECT_EQ(b.builder.electrodes.work.comment, b.builder.electrodes.items[0].comment);
  // An Edit now edits the first electrode, not the last one written.
  b.gui.answer_next("Spherical electrode").type("Comment line", "top");
  ASSERT_TRUE(b.gui.press(editor, "Edit"));
  EXPECT_EQ(b.builder.electrodes.items[0].comment, "top");
  // The second electrode keeps its comment. This would fail if the edit had been stored over the
  // last electrode written.
  EXPECT_EQ(b.builder.electrodes.items[1].comment, "lower half");
}

TEST(ElectrodeEditor, TransformShiftsTheRangeAndKeepsTheWorkRecordCurrent) {
  ScopedWorkDir dir;
  EditorBench b;
  ASSERT_EQ(b.open("sphere.dat", read_file(example("isolated_sphere.dat"))), 1);
  EDIT_ELECTRODES(b.editors);
  const gui::WindowId editor = b.gui.find_window("Edit electrodes");
  // The range of electrodes is left as the dialog offers it. Both move from z = 0 to 5, so the
  // default covers the whole list.
  b.gui.answer_next("Transform selected electrodes").type("Shift in z", "5");
  ASSERT_TRUE(b.gui.press(editor, "Transform"));
  const ElectrodeList& list = b.builder.electrodes;
  EXPECT_DOUBLE_EQ(list.items[0].point1[2], 5);
  EXPECT_DOUBLE_EQ(list.items[1].point1[2], 5);
  // The work record has to be refreshed after the transform. Otherwise the next Edit would start
  // from the old coordinates and could write them back over the shifted ones.
  EXPECT_EQ(list.work.point1, list.items[static_cast<std::size_t>(list.current)].point1);
  EXPECT_EQ(list.work.comment, list.items[static_cast<std::size_t>(list.current)].comment);
}

TEST(FileNames, TitleFieldKeepsTheWholeTitle) {
  ScopedWorkDir dir;
  EditorBench b;
  std::string text = read_file(example("isolated_sphere.dat"));
  const std::string title(200, 'T');
  // Replaces the first line up to but not including its newline, so the lines below keep their
  // numbers.
  text.replace(0, text.find('\n'), title);
  ASSERT_EQ(b.open("long.dat", text), 1);
  // Another field is edited while the title is left alone, so the 200 characters have to pass
  // through the title field and back unshortened when the dialog is accepted.
  b.gui.answer_next("File names").type("Processed data file name", "other.pro");
  GET_FILENAMES(b.editors);
  EXPECT_EQ(b.builder.header.title, title);

  const std::string longest(255, 'L');
  b.gui.answer_next("File names").type("Title", longest);
  GET_FILENAMES(b.editors);
  EXPECT_EQ(b.builder.header.title, longest);
}

// The script changes a text field and a tick box before Cancel, so both kinds of value have to be
// restored.
TEST(FileNames, CancelKeepsTheCumulativeBox) {
  ScopedWorkDir dir;
  EditorBench b;
  ASSERT_EQ(b.open("sphere.dat", read_file(example("isolated_sphere.dat"))), 1);
  b.gui.answer_next("File names").type("Processed data file name", "other.pro").tick("").press("Cancel");
  GET_FILENAMES(b.editors);
  EXPECT_EQ(b.builder.header.processed_file, "sphere.pro");
  EXPECT_TRUE(b.builder.header.cumulative);
}

// ---- help and tips -------------------------------------------------------------

TEST(Tips, NextAndPreviousWrapAroundTheTable) {
  ScopedWorkDir dir;
  EditorBench b;
  b.gui.answer_next("TYX - tips").press("Next tip");
  // The return value is the number of the tip on show at closing. There are 222 tips, so Next from
  // 222 gives 1, and Previous from 1 gives 222.
  EXPECT_EQ(HINT(b.editors, 222), 1);
  EXPECT_EQ(b.editors.tip_display, tip_text(1));
  b.gui.answer_next("TYX - tips").press("Previous");
  EXPECT_EQ(HINT(b.editors, 1), 222);
  b.gui.answer_next("TYX - tips").press("Next tip").press("Next tip").press("Previous");
  // Starting at 7, two steps forward and one back pass through 8 and 9 and end at 8.
  EXPECT_EQ(HINT(b.editors, 7), 8);
  b.gui.answer_next("TYX - tips").tick("Do not show this screen for next 100 times").press("Next tip");
  // With the box ticked the result is -99 instead of a tip number, even though Next was pressed as
  // well.
  EXPECT_EQ(HINT(b.editors, 40), -99);
  b.gui.answer_next("TYX - tips").escape();
  EXPECT_EQ(HINT(b.editors, 12), 12);
}

TEST(Tips, TableRowsNameTheirNumberAndTopic) {
  EXPECT_EQ(tip_text(2),
            "Tip number 2\n\nWhen setting up a new simulation,\nlook at the lists of test and example files \nto find "
            "the one that is the nearest and use it as a template.\n\n\n\n\nClick on Help below for further "
            "information.\n");
  EXPECT_EQ(tip_text(148),
            "Tip number 148\n\nThe tips are listed in Help.\n\n\n\n\n\n\nClick on Help below for further information.\n");
  EXPECT_EQ(tip_topic(2), "section 2.1, package data files");
  EXPECT_EQ(tip_topic(148), "tips");
  // Topics can begin with a blank and hold two entries separated by a semicolon. They are handed
  // on unchanged, blank included.
  EXPECT_EQ(tip_topic(79), " miscellaneous programs;programs, miscellaneous");
  EXPECT_EQ(tip_topic(222), "consultancy service");
  for (int n = 1; n <= tip_count; ++n) {
    const std::string& text = tip_text(n);
    EXPECT_EQ(text.rfind("Tip number " + std::to_string(n) + "\n", 0), 0u) << n;
    EXPECT_NE(text.find("Click on Help below for further information.\n"), std::string::npos) << n;
    EXPECT_LE(text.size(), 483u) << n;
    // These two tips have no "This tip is about" line, so their texts are compared in full above
    // instead.
    if (n != 2 && n != 148) {
      std::string topic = tip_topic(n);
      // The tip text shows the topic without its leading blanks, so they are removed from the
      // local copy before the search.
      topic.erase(0, topic.find_first_not_of(' '));
      EXPECT_NE(text.find("\n" + std::string("This tip is about: ") + topic + "\n"), std::string::npos) << n;
    }
  }
}

TEST(Tips, HelpOpensTheTopicOfTheTipOnShow) {
  ScopedWorkDir dir;
  EditorBench b;
  b.gui.answer_next("TYX - tips").press("Help");
  HINT(b.editors, 15);
  // Next moves from tip 21 to 22 before Help is pressed, so the topic must be that of tip 22 and
  // not of the tip the window opened with.
  b.gui.answer_next("TYX - tips").press("Next tip").press("Help");
  HINT(b.editors, 21);
  EXPECT_EQ(b.topics, (std::vector<std::string>{"Welcome to TYX programs", "SOS;HELP!!"}));
  EXPECT_TRUE(b.ui.warnings.empty());
}

TEST(Help, FailedLaunchNamesTheTopic) {
  ScopedWorkDir dir;
  EditorBench b;
  b.launch_result = 2;  // ENOENT: the help viewer is not there
  // The call returns 1 even though the launch failed. The failure reaches the user through the
  // warning, which names the topic.
  EXPECT_EQ(BUILDER_HELP(b.editors), 1);
  ASSERT_EQ(b.ui.warnings.size(), 1u);
  EXPECT_EQ(b.ui.warnings[0], "Warning, Unable to open requested help topic\nWelcome to TYX programs");
}

TEST(Help, EveryDialogsHelpButtonOpensItsTopic) {
  struct Case {
    const char* caption;
    std::function<void(EditorBench&)> open;
    const char* topic;
  };
  // The caption must match the window that `open` brings up, since it decides which dialog takes
  // the answer. The last two rows reach their dialogs directly through the type word, without the
  // electrode editor.
  const Case cases[] = {
      {"File names", [](EditorBench& b) { GET_FILENAMES(b.editors); }, "section 2.2, input and output files"},
      {"Printing levels", [](EditorBench& b) { PRINTING_LEVEL_CALLBACK(b.editors); }, "printing level sheets"},
      {"Segment and charge information", [](EditorBench& b) { EDIT_SEGMENT_INFO(b.editors); },
       "note 13/3D, total number of segments, automatic subdivision, charge inaccuracy"},
      {"Editing applied voltages and magnetic fields", [](EditorBench& b) { EDIT_VOLTAGES_CALLBACK(b.editors); },
       "applied voltages and magnetic fields"},
      {"Conical electrode", [](EditorBench& b) { open_type_dialog(b.editors, "con"); }, "conical electrode data, 3D"},
      {"Rectangle that lies on an elliptical surface", [](EditorBench& b) { open_type_dialog(b.editors, "ecr"); },
       "data, elliptical cylindrical rectangle electrode, 3D"},
  };
  for (const Case& c : cases) {
    ScopedWorkDir dir;
    EditorBench b;
    ASSERT_EQ(b.open("sphere.dat", read_file(example("isolated_sphere.dat"))), 1);
    // Cancel follows Help in the same answer, so Help must leave the dialog open. The topic list
    // must then hold exactly one entry.
    b.gui.answer_next(c.caption).press("Help").press("Cancel");
    c.open(b);
    EXPECT_EQ(b.topics, std::vector<std::string>{c.topic}) << c.caption;
  }
}

}  // namespace
}  // namespace tyx::builder3d
