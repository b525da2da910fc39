// The manual editor on the headless window layer: a data file edited as
// text and run unsaved (the isolated sphere at twice its voltage carries
// twice the charge, 4 pi eps0 R V), the save question on closing, Save and
// Save As, Find, the Edit menu, and the voltage editing facility with the
// re-run it asks for.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "frame3d/file_commands.hpp"
#include "frame3d/manual_editor.hpp"
#include "frame3d/run_driver.hpp"
#include "frame3d/voltage_editing.hpp"
#include "tests/frame3d/frame_test_support.hpp"

namespace tyx::frame3d {
namespace {

using testing::StartedFrame;
using testing::texts_of;
using testing::WorkingDirectory;
using tyx::testing::file_text;
using tyx::testing::make_file;

// The file in the source tree is only read. The tests edit and run a copy of it, so a Save in one
// test cannot disturb another.
const std::filesystem::path isolated_sphere = std::filesystem::path(TYX_SOURCE_DIR) / "examples" / "isolated_sphere.dat";
// Has to match the line in the data file blank for blank, or replace_text does not find it.
const std::string sphere_voltage_line = "1.0000000E+00       the sphere";

// 4 pi eps0 R V for R = 10 mm at 1 V, in coulombs.
constexpr double sphere_charge_at_1V = 4.0 * 3.14159265358979 * 8.8541878128e-12 * 0.010;

// A started frame with manual editing switched on and the sphere file copied as case.dat. `dir` is
// constructed before `f` and destroyed after it, and the files and the run driver are in place
// before start(). With real_run the actual calculation is made; otherwise the frame's own driver
// receives the runs, which is enough for tests of menus and files.
struct EditorFrame {
  explicit EditorFrame(bool real_run = false) {
    make_file("manual.dat", "2024 3 15\n");
    std::filesystem::copy_file(isolated_sphere, "case.dat");
    if (real_run) f.s().run_driver = mainpr_run_driver();
    f.start();
  }
  Tyx3dState& s() { return f.s(); }
  bool menu(const std::vector<std::string>& path) { return s().gui.choose_menu(s().windows.main_window, path); }
  bool open_editor(const std::string& name = "case.dat") {
    // Replaces any replies left over from an earlier call. An empty name acts as a cancelled
    // selection. The result says only that the menu item was usable: it is true as well when no
    // file was opened.
    f.selector.replies = {name};
    return menu({"&File", "Ope&n for manual editing"});
  }
  bool run() { return menu({"&Run", "&ZY view"}); }
  // Replaces the first occurrence of `from` in the editor's text by `to`, as typed.
  void replace_text(const std::string& from, const std::string& to) {
    // Works on the live buffer but types through the window layer, so the change has the same
    // effects as a user's typing: the changed flag is set and a pending voltage re-run is
    // withdrawn. A failed ASSERT leaves only this function, and the calling test goes on.
    gui::EditBuffer& t = s().editor.text;
    const std::size_t at = t.text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    t.select(at, at + from.size());
    ASSERT_TRUE(s().gui.edit_type(s().editor.window, to));
  }
  // The total charge of the run's segments, in coulombs.
  double total_charge() {
    double q = 0.0;
    // Only the first number_of_segments elements belong to the current run.
    for (int i = 0; i < s().run.values.number_of_segments; ++i) q += s().run.values.segment_charges[static_cast<std::size_t>(i)];
    // The factor turns the stored charges, in thousandths of a coulomb, into coulombs.
    return q * 1e-3;
  }
  // Goes through f.state because s() is not a const method.
  std::size_t boxes() const { return f.state->gui.modal_log().size(); }
  std::vector<std::string> box_captions_since(std::size_t from) const {
    std::vector<std::string> out;
    for (std::size_t k = from; k < f.state->gui.modal_log().size(); ++k) out.push_back(f.state->gui.modal_log()[k].window.label);
    return out;
  }
  WorkingDirectory dir;
  StartedFrame f;
};

TEST(ManualEditor, EditedVoltageIsRunUnsavedAndDoublesTheSphereCharge) {
  EditorFrame e(true);
  Tyx3dState& s = e.s();
  // Kept in order to show at the end that the run left the file as it was.
  const std::string original = file_text("case.dat");
  ASSERT_TRUE(e.open_editor());
  EXPECT_EQ(s.frame.manual_editor_open, 1);
  EXPECT_EQ(s.editor.text.text, original);
  EXPECT_EQ(s.editor.text.changed, 0);
  // Only the first digit differs, so the layout of the line and the comment after the number stay
  // the same.
  e.replace_text(sphere_voltage_line, "2.0000000E+00       the sphere");
  EXPECT_EQ(s.editor.text.changed, 1);

  ASSERT_TRUE(e.run());
  // Charge is proportional to voltage, so 2 V gives twice the charge at 1 V. The half per cent
  // allows for the division of the sphere into segments.
  EXPECT_NEAR(e.total_charge(), 2.0 * sphere_charge_at_1V, 0.005 * 2.0 * sphere_charge_at_1V);
  // The same value as a plain number, 2 x 1.11265e-12, so that a slip in the constant above cannot
  // go unnoticed.
  EXPECT_NEAR(e.total_charge(), 2.2253e-12, 0.005 * 2.2253e-12);
  EXPECT_EQ(file_text("case.dat"), original);  // the file itself is unchanged
  // The run reads the edited text from scratch.tmp. The name shown to the user stays case.dat, and
  // the text still counts as changed, because running is not saving.
  EXPECT_EQ(file_text("scratch.tmp"), s.editor.text.text);
  EXPECT_EQ(s.editor.text.changed, 1);
  EXPECT_EQ(s.status_lines[1].substr(0, 9), "         ");
  EXPECT_EQ(s.data_file.run_file_name, "case.dat");
}

TEST(ManualEditor, OpeningMenuStatesAndSuppliedFiles) {
  EditorFrame e;
  Tyx3dState& s = e.s();
  ASSERT_TRUE(e.open_editor());
  // A reference and not a copy, so the checks after the editor has been closed see the new states.
  const MenuStates& m = s.menu;
  EXPECT_EQ(m.run, 1);
  EXPECT_EQ(m.edit_menu, 1);
  EXPECT_EQ(s.data_file.databuilder_menu, 0);
  // With the editor open, the other ways to open a file are grey, so only one data file can be in
  // use at a time.
  EXPECT_EQ(m.open_running, 0);
  EXPECT_EQ(s.data_file.open_builder, 0);
  EXPECT_EQ(m.open_manual, 0);
  EXPECT_EQ(m.manual_close, 1);
  EXPECT_EQ(m.manual_save, 1);
  EXPECT_EQ(m.manual_save_as, 1);
  EXPECT_EQ(s.status_lines[0].substr(0, 32), "Select Run (Alt-R) to run file: ");
  EXPECT_EQ(s.status_lines[1].substr(0, 9), "case.dat ");
  const gui::Node window = s.gui.snapshot(s.editor.window);
  EXPECT_EQ(window.label, "Editor");
  EXPECT_EQ(window.get("attached_to"), s.gui.snapshot(s.windows.main_window).label);
  ASSERT_NE(window.find("Editor", "edit_box"), nullptr);
  // The return value 1 permits the close. A changed text would bring up the save question first.
  ASSERT_EQ(CLOSE_CALLBACK(s), 1);  // unchanged: no question
  EXPECT_FALSE(s.gui.is_open(s.editor.window));
  EXPECT_EQ(m.run, 0);
  EXPECT_EQ(m.edit_menu, 0);
  EXPECT_EQ(m.open_manual, 1);

  // A supplied example file in small letters: the warning, then its
  // description; Save greyed, the name kept as chosen.
  std::filesystem::copy_file("case.dat", "xmpl3d07.dat");
  // Boxes are counted from here, so `before` is the index of the warning and the description box
  // comes after it.
  const std::size_t before = e.boxes();
  ASSERT_TRUE(e.open_editor("xmpl3d07.dat"));
  EXPECT_EQ(e.box_captions_since(before), (std::vector<std::string>{"Warning", "Test or example file"}));
  EXPECT_EQ(texts_of(s.gui.modal_log()[before].window).at(0),
            "This file is one of the test, example or shape files supplied with the package.");
  EXPECT_EQ(s.data_file.run_file_name, "xmpl3d07.dat");
  // Save is grey so that the supplied file cannot be overwritten; Save As stays usable for a copy
  // under another name.
  EXPECT_EQ(s.menu.manual_save, 0);
  EXPECT_EQ(s.menu.manual_save_as, 1);

  // Save As under a name of its own writes the text there and takes the name.
  e.replace_text("isolated", "lonely");
  // Queued before the menu command, as the dialog opens and is answered inside it.
  s.gui.answer_next("Save As").type("File name", "mine.dat");
  ASSERT_TRUE(e.menu({"&File", "Save &As"}));
  EXPECT_EQ(s.data_file.run_file_name, "mine.dat");
  EXPECT_EQ(file_text("mine.dat"), s.editor.text.text);
  EXPECT_EQ(s.editor.text.changed, 0);
  // The text now belongs to an ordinary file, so Save is usable again.
  EXPECT_EQ(s.menu.manual_save, 1);
  e.replace_text("lonely", "single");
  ASSERT_TRUE(e.menu({"&File", "&Save"}));
  EXPECT_NE(file_text("mine.dat").find("single sphere"), std::string::npos);
  // The supplied file must still equal case.dat, from which it was copied, after both saves.
  EXPECT_EQ(file_text("xmpl3d07.dat"), file_text("case.dat"));
}

TEST(ManualEditor, CancelledSelectionOpensNothing) {
  EditorFrame e;
  Tyx3dState& s = e.s();
  // The menu command itself works, so the result is true; that nothing was opened shows in the
  // checks below.
  ASSERT_TRUE(e.open_editor(""));
  EXPECT_EQ(s.frame.manual_editor_open, 0);
  EXPECT_FALSE(s.gui.is_open(s.editor.window));
  EXPECT_EQ(s.menu.open_manual, 1);
  // A file that cannot be read: said so, nothing opened.
  ASSERT_TRUE(e.open_editor("missing.dat"));
  EXPECT_EQ(s.frame.manual_editor_open, 0);
  EXPECT_EQ(s.gui.modal_log().back().window.label, "Error");
}

// Five ways to end the save question. The editor may close only after a successful write or a
// clear No; in each other case the window and the edited text must stay, and close_permitted must
// be 0.
TEST(ManualEditor, CloseQuestionYesWritesNoDiscardsEscapeKeeps) {
  struct Case {
    const char* what;
    int answer;  // 1 Yes, 2 No, 0 Escape, 3 close box, 4 Yes on a file that cannot be written
    bool editor_stays;
    bool file_written;
  };
  const std::vector<Case> cases{
      {"Yes", 1, false, true}, {"No", 2, false, false}, {"Escape", 0, true, false},
      {"close box", 3, true, false}, {"Yes, unwritable", 4, true, false},
  };
  for (const Case& c : cases) {
    EditorFrame e;
    Tyx3dState& s = e.s();
    const std::string original = file_text("case.dat");
    ASSERT_TRUE(e.open_editor());
    // Without a change there would be no question at all.
    e.replace_text("An isolated", "A single");
    const std::string edited = s.editor.text.text;
    if (c.answer == 4) {
      // The file has gone and a folder has its name: it cannot be written.
      std::filesystem::remove("case.dat");
      // A folder cannot be opened for writing as a file, so Yes must fail at this point.
      std::filesystem::create_directory("case.dat");
    }
    gui::Answer& a = s.gui.answer_next();
    if (c.answer == 1 || c.answer == 4) a.press("&Yes");
    if (c.answer == 2) a.press("&No");
    if (c.answer == 0) a.escape();
    if (c.answer == 3) a.close_box();
    const std::size_t before = e.boxes();
    // The Editor window's close box.
    s.gui.request_close(s.editor.window);
    const gui::Node& question = s.gui.modal_log()[before].window;
    EXPECT_EQ(texts_of(question), (std::vector<std::string>{"Save changes to ", "case.dat            ?"})) << c.what;
    EXPECT_EQ(s.gui.is_open(s.editor.window), c.editor_stays) << c.what;
    EXPECT_EQ(s.frame.manual_editor_open, c.editor_stays ? 1 : 0) << c.what;
    EXPECT_EQ(s.frame.close_permitted, c.editor_stays ? 0 : 1) << c.what;
    // In the unwritable case the name belongs to a folder, so there is no text to compare.
    if (c.answer != 4) {
      EXPECT_EQ(file_text("case.dat"), c.file_written ? edited : original) << c.what;
    }
    if (c.editor_stays) {
      EXPECT_EQ(s.editor.text.text, edited) << c.what;
    }
    if (c.answer == 4) {
      // The question and then the error message, with no second question in between.
      ASSERT_EQ(e.boxes(), before + 2);
      const gui::Node& error = s.gui.modal_log().back().window;
      EXPECT_EQ(error.label, "Error");
      EXPECT_EQ(texts_of(error),
                (std::vector<std::string>{"Cannot open file case.dat            ", "which may be read-only"}));
      // The main window's close is refused as well.
      s.gui.answer_next().press("&Yes");
      EXPECT_FALSE(s.gui.request_close(s.windows.main_window)) << c.what;
    }
  }
}

TEST(ManualEditor, NoOnTheQuestionLetsTheMainWindowClose) {
  EditorFrame e;
  Tyx3dState& s = e.s();
  ASSERT_TRUE(e.open_editor());
  ASSERT_TRUE(e.menu({"&Window", "&Arrange"}));
  // The editor stands directly to the right of the information box, from x = 251, and is 250
  // pixels high as that box is.
  EXPECT_EQ(s.gui.geometry(s.editor.window), (gui::Rect{251, 0, 261, 250}));
  e.replace_text("An isolated", "A single");
  // No gives up the changes, and the close then goes on through the remaining windows.
  s.gui.answer_next().press("&No");
  EXPECT_TRUE(s.gui.request_close(s.windows.main_window));
  EXPECT_TRUE(s.gui.windows().empty());
  EXPECT_EQ(file_text("case.dat").find("A single"), std::string::npos);
}

TEST(ManualEditor, ShortNameFollowsTheLastSeparator) {
  for (const std::string& folder : {std::string("runs/"), std::string("runs\\")}) {
    EditorFrame e;
    Tyx3dState& s = e.s();
    std::filesystem::create_directory("runs");
    std::filesystem::copy_file("case.dat", "runs/case.dat");
    ASSERT_TRUE(e.open_editor("runs/case.dat"));
    // Set after the file has been opened, because a name with a backslash need not lead to the
    // file on the system running the test.
    s.data_file.run_file_name = folder + "case.dat";  // the name as another system would give it
    e.replace_text("An isolated", "A single");
    // With No nothing is written, so the altered name is used for the text of the question alone.
    s.gui.answer_next().press("&No");
    const std::size_t before = e.boxes();
    CLOSE_EDIT_BOX(s);
    EXPECT_EQ(texts_of(s.gui.modal_log()[before].window).at(1), "case.dat            ?") << folder;
  }
}

TEST(ManualEditor, UnwritableScratchTmpStopsTheRun) {
  EditorFrame e;
  Tyx3dState& s = e.s();
  ASSERT_TRUE(e.open_editor());
  // The folder takes the name that the run needs for the edited text, so the text cannot be handed
  // over.
  std::filesystem::create_directory("scratch.tmp");
  ASSERT_TRUE(e.run());
  // The menu command is accepted, but the driver must not be called, or it would calculate with
  // something other than the text on screen.
  EXPECT_TRUE(e.f.driver.calls.empty());
  EXPECT_EQ(s.gui.modal_log().back().window.label, "Error message and advice for restarting");
  // The abort flag must not stay set once the message has been shown.
  EXPECT_EQ(s.session.flags.abort_run, 0);
}

// ---- Find

struct FindFrame : EditorFrame {
  FindFrame() {
    make_file("find.dat", "alpha VOLTAGE beta voltage gamma\n");
    EXPECT_TRUE(open_editor("find.dat"));
  }
  // One Find dialog with `presses` presses of Find; the carets after each.
  std::vector<std::size_t> find(const std::string& text, int presses, bool match_case = false, bool backwards = false) {
    std::vector<std::size_t> carets;
    // The whole dialog is scripted in advance: the text, the options, each press of Find and at
    // last Close.
    gui::Answer& a = s().gui.answer_next("Find").type("Text", text);
    // The options are kept in the editor between dialogs, so a box is ticked or cleared only where
    // its present state differs from the wanted one.
    if (match_case != (s().editor.match_case != 0)) a.tick("Match &case", match_case ? 1 : 0);
    if (backwards != (s().editor.search_backwards != 0)) a.tick("Search &backwards", backwards ? 1 : 0);
    for (int k = 0; k < presses; ++k) a.press("&Find");
    a.press("&Close");
    const std::size_t before = boxes();
    EXPECT_TRUE(menu({"&Edit", "&Find"}));
    not_found = 0;
    // The log also holds the Find dialog itself, so only boxes whose sole text is the not-found
    // message are counted.
    for (std::size_t k = before; k < s().gui.modal_log().size(); ++k) {
      if (texts_of(s().gui.modal_log()[k].window) == std::vector<std::string>{not_found_text}) ++not_found;
    }
    return {s().editor.text.caret};
  }
  int not_found = 0;
};

TEST(ManualEditor, FindStepsThroughTheMatches) {
  struct Case {
    const char* what;
    std::string text;
    int presses;
    bool match_case;
    bool backwards;
    std::size_t start;
    std::size_t caret_after;
    int not_found;
  };
  // After a match the caret stands at its start and the next press searches beyond it: from 0 to
  // 6, then 19. A press without a match leaves the caret at the far end of the last one, 19 + 7 =
  // 26 forwards and 0 backwards. Trailing blanks are dropped, so "beta   " is found at 14, while
  // an empty or blank text never matches and leaves the caret where it was.
  const std::vector<Case> cases{
      {"first match", "voltage", 1, false, false, 0, 6, 0},
      {"two matches in turn", "voltage", 2, false, false, 0, 19, 0},
      {"past the last", "voltage", 3, false, false, 0, 26, 1},
      {"match case", "voltage", 1, true, false, 0, 19, 0},
      {"match case finds one", "voltage", 2, true, false, 0, 26, 1},
      {"backwards", "voltage", 1, false, true, 33, 19, 0},
      {"backwards twice", "voltage", 2, false, true, 33, 6, 0},
      {"backwards past the first", "voltage", 3, false, true, 33, 0, 1},
      {"at the start, backwards", "alpha", 2, false, true, 0, 0, 2},
      {"trailing blanks", "beta   ", 1, false, false, 0, 14, 0},
      {"blank text", "   ", 1, false, false, 3, 3, 1},
      {"empty text", "", 2, false, false, 3, 3, 2},
  };
  for (const Case& c : cases) {
    FindFrame f;
    f.s().editor.text.set_caret(c.start);
    f.find(c.text, c.presses, c.match_case, c.backwards);
    EXPECT_EQ(f.s().editor.text.caret, c.caret_after) << c.what;
    EXPECT_EQ(f.not_found, c.not_found) << c.what;
    if (c.not_found == 0) {
      // A found text is selected without the trailing blanks of the search text, so 4 characters
      // for "beta   ".
      EXPECT_EQ(f.s().editor.text.selected().size(), LEN_TRIM(c.text, c.text.size())) << c.what;
    }
  }
}

TEST(ManualEditor, LenTrim) {
  EXPECT_EQ(LEN_TRIM("voltage   ", 10), 7u);
  EXPECT_EQ(LEN_TRIM("          ", 10), 0u);
  // Leading and inner blanks count; only those at the end are dropped. The second argument limits
  // the length, so "abc" with 2 gives 2.
  EXPECT_EQ(LEN_TRIM(" a b ", 5), 4u);
  EXPECT_EQ(LEN_TRIM("abc", 2), 2u);
}

TEST(ManualEditor, EditMenuCutsCopiesAndPastes) {
  FindFrame f;
  Tyx3dState& s = f.s();
  // The end is exclusive: characters 6 to 12 are selected, which is the word VOLTAGE.
  s.editor.text.select(6, 13);
  s.gui.focus(s.editor.window);
  ASSERT_TRUE(f.menu({"&Edit", "&Copy"}));
  EXPECT_EQ(s.gui.clipboard().text, "VOLTAGE");
  // Copy leaves the text and the selection alone, so the Cut that follows takes the same word. The
  // blanks on both sides of it stay, which gives two in a row.
  EXPECT_EQ(s.editor.text.changed, 0);
  ASSERT_TRUE(f.menu({"&Edit", "Cu&t"}));
  EXPECT_EQ(s.editor.text.text, "alpha  beta voltage gamma\n");
  EXPECT_EQ(s.editor.text.changed, 1);
  s.editor.text.set_caret(0);
  ASSERT_TRUE(f.menu({"&Edit", "&Paste"}));
  EXPECT_EQ(s.editor.text.text, "VOLTAGEalpha  beta voltage gamma\n");
}

// ---- voltage editing

struct VoltageFrame {
  VoltageFrame(std::vector<double> voltages, int output_headers, int comma, int printing_level) {
    make_file("manual.dat", "2024 3 15\n");
    f.start();
    Run3DState& r = f.s().run;
    r.voltages.voltage_count = static_cast<int>(voltages.size());
    // Voltages are numbered from 1, hence k + 1.
    for (std::size_t k = 0; k < voltages.size(); ++k) r.voltages.entered_voltage(static_cast<int>(k + 1)) = voltages[k];
    r.general.output_headers = output_headers;
    r.general.comma_output = comma;
    r.values.printing_level = printing_level;
    r.file_names.ray_output_name = "case.ray";
    make_file("case.ray", "earlier lines\n");
  }
  Tyx3dState& s() { return f.s(); }
  WorkingDirectory dir;
  StartedFrame f;
};

std::string lines_joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += l + "\n";
  return out;
}

TEST(VoltageEditing, ReportsInTheInformationBoxAndTheRayOutputFile) {
  // The form with headings: an empty line, the title, the values and a line with one blank. The
  // information box gets this form in each case, the ray output file only when headers are on.
  const std::vector<std::string> headed{
      "", "Updated applied voltages are:", "    1:  1.0000E+03     2: -2.5000E+02     3:  5.0000E-01", " "};
  struct Case {
    const char* what;
    int headers;
    int comma;
    int level;
    std::string ray_file_added;
  };
  // Headers on gives the form above; without them there is one voltage per line, with a comma or a
  // colon after the number. Levels 0, 1 and 2 write to the file, while -1 adds nothing even with
  // headers on.
  const std::vector<Case> cases{
      {"headers", 1, 0, 0, lines_joined(headed)},
      {"comma form", 0, 1, 1, "    1, 1.0000E+03\n    2,-2.5000E+02\n    3, 5.0000E-01\n"},
      {"plain form", 0, 0, 2, "    1:  1.0000E+03\n    2: -2.5000E+02\n    3:  5.0000E-01\n"},
      {"level n", 1, 0, -1, ""},
  };
  for (const Case& c : cases) {
    VoltageFrame v({1000.0, -250.0, 0.5}, c.headers, c.comma, c.level);
    Tyx3dState& s = v.s();
    const int lines_before = s.gui.line_count(channel::info_box);
    // No answer is queued, and the dialog then counts as accepted: the values stay the same, but
    // the report is written and the re-run is requested.
    ASSERT_EQ(EDIT_VOLTS(s), 1);
    const gui::Node& dialog = s.gui.modal_log().back().window;
    EXPECT_EQ(dialog.label, voltage_dialog_caption);
    const gui::Node* list = dialog.find("", "parameter_list");
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->children.size(), 3u);
    EXPECT_EQ(list->children[0].label, "Voltage   1  ");
    EXPECT_EQ(list->get("rows"), "5");
    EXPECT_EQ(s.gui.line_count(channel::info_box), lines_before + 4) << c.what;
    const std::string box = s.gui.text_of(channel::info_box);
    // Cuts off the first and the last character, both line ends, so that the rest can be compared
    // with the end of the box's text.
    const std::string report = lines_joined(headed).substr(1, lines_joined(headed).size() - 2);
    ASSERT_GE(box.size(), report.size());
    EXPECT_EQ(box.substr(box.size() - report.size()), report) << c.what;
    EXPECT_EQ(file_text("case.ray"), "earlier lines\n" + c.ray_file_added) << c.what;
    EXPECT_EQ(s.run.voltage_edit_flags.rerun_request, 1) << c.what;
  }
}

TEST(VoltageEditing, EightVoltagesGiveTwoLinesEachFollowedByAnEmptyOne) {
  const std::vector<std::string> lines = voltage_report_lines({1, 2, 3, 4, 5, 6, 7, 8});
  // Four voltages fill a line, and a full line is followed by an empty one: the empty line and the
  // title, then 1 to 4, empty, 5 to 8, empty, and the closing blank make seven. Three voltages do
  // not fill a line and get no empty one after it.
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[2].substr(0, 19), "    1:  1.0000E+00 ");
  EXPECT_EQ(lines[3], "");
  EXPECT_EQ(lines[4].substr(0, 5), "    5");
  EXPECT_EQ(lines[5], "");
  EXPECT_EQ(lines[6], " ");
  EXPECT_EQ(voltage_entry_name(7), "Voltage   7  ");
}

TEST(VoltageEditing, CancelOrCloseChangesNothing) {
  for (const bool close_box : {false, true}) {
    VoltageFrame v({1000.0, -250.0}, 1, 0, 0);
    Tyx3dState& s = v.s();
    const std::string box_before = s.gui.text_of(channel::info_box);
    // A new value is typed before the dialog is left, so the test shows that it is thrown away and
    // not just that nothing was entered.
    gui::Answer& a = s.gui.answer_next(voltage_dialog_caption).type("Voltage   1  ", "5");
    if (close_box) {
      a.close_box();
    } else {
      a.press("&Cancel");
    }
    EDIT_VOLTS(s);
    EXPECT_EQ(s.run.voltages.entered_voltage(1), 1000.0);
    EXPECT_EQ(s.gui.text_of(channel::info_box), box_before);
    EXPECT_EQ(file_text("case.ray"), "earlier lines\n");
    // No re-run may be requested, or the next run would take its voltages from memory and not from
    // the file.
    EXPECT_EQ(s.run.voltage_edit_flags.rerun_request, 0);
  }
}

TEST(VoltageEditing, TotalEnergyParticlesRefuseTheChange) {
  VoltageFrame v({1000.0}, 1, 0, 0);
  Tyx3dState& s = v.s();
  // With a value other than zero here the dialog shows an explanation and no list of voltages. The
  // present voltages are still reported, but no re-run is requested.
  s.run.particle.energy_potential = 500.0;
  EDIT_VOLTS(s);
  const gui::Node& dialog = s.gui.modal_log().back().window;
  EXPECT_EQ(dialog.find("", "parameter_list"), nullptr);
  EXPECT_EQ(texts_of(dialog).at(0), "The energy of the particle was");
  EXPECT_NE(s.gui.text_of(channel::info_box).find("Updated applied voltages are:"), std::string::npos);
  EXPECT_EQ(s.run.voltage_edit_flags.rerun_request, 0);
}

TEST(VoltageEditing, MissingRayOutputFileGivesANoteAndNoStop) {
  VoltageFrame v({1000.0}, 1, 0, 0);
  Tyx3dState& s = v.s();
  std::filesystem::remove("case.ray");
  EDIT_VOLTS(s);
  EXPECT_NE(s.gui.text_of(channel::info_box).find("The ray output file case.ray could not be opened,"),
            std::string::npos);
  // The report must not create the file anew: a lone voltage list would look like the output of a
  // run.
  EXPECT_FALSE(std::filesystem::exists("case.ray"));
  EXPECT_EQ(s.session.flags.abort_run, 0);
  // The missing file affects only the report, so the edited voltages still apply to the next run.
  EXPECT_EQ(s.run.voltage_edit_flags.rerun_request, 1);
}

TEST(VoltageEditing, RunAfterOkTakesTheEditedVoltageOnTheSameGeometry) {
  EditorFrame e(true);
  Tyx3dState& s = e.s();
  e.f.selector.replies = {"case.dat"};
  ASSERT_TRUE(e.menu({"&File", "&Open for running and editing voltages"}));
  ASSERT_TRUE(e.run());
  const double q1 = e.total_charge();
  EXPECT_NEAR(q1, sphere_charge_at_1V, 0.005 * sphere_charge_at_1V);
  // The run is what makes the Voltages menu usable; without this the choice below would be
  // refused.
  ASSERT_EQ(s.menu.voltages, 1);

  s.gui.answer_next(voltage_dialog_caption).type("Voltage   1  ", "2");
  ASSERT_TRUE(e.menu({"V&oltages"}));
  EXPECT_EQ(s.run.voltage_edit_flags.rerun_request, 1);
  // The length of the text so far is used to cut out the output of the second run, as the first
  // run does report reading the electrodes.
  const std::string box_before = s.gui.text_of(channel::info_box);
  ASSERT_TRUE(e.run());
  // Far tighter than the half per cent above: on the same segments the charge scales directly with
  // the voltage, so the error of the division into segments cancels and only rounding is left.
  EXPECT_NEAR(e.total_charge(), 2.0 * q1, 1e-9 * q1);
  const std::string second_run = s.gui.text_of(channel::info_box).substr(box_before.size());
  EXPECT_EQ(second_run.find("Reading information on new electrodes"), std::string::npos);  // geometry reused
  EXPECT_NE(second_run.find("The applied voltages are those edited after the last run."), std::string::npos);

  // A file command withdraws the request: the file's voltage again.
  ASSERT_TRUE(e.menu({"&File", "&Close"}));
  e.f.selector.replies = {"case.dat"};
  ASSERT_TRUE(e.menu({"&File", "&Open for running and editing voltages"}));
  EXPECT_EQ(s.run.voltage_edit_flags.rerun_request, 0);
  ASSERT_TRUE(e.run());
  // The charge is that of 1 V again, so the 2 V lived only in memory and never reached case.dat.
  EXPECT_NEAR(e.total_charge(), q1, 1e-9 * q1);
}

TEST(VoltageEditing, EditingTheTextWithdrawsTheRequest) {
  EditorFrame e;
  Tyx3dState& s = e.s();
  ASSERT_TRUE(e.open_editor());
  // Set by hand, so that no run is needed. Once the text is edited it has to be the source of the
  // voltages again, and a request left standing would override what the user typed.
  s.run.voltage_edit_flags.rerun_request = 1;
  e.replace_text("An isolated", "A single");
  EXPECT_EQ(s.run.voltage_edit_flags.rerun_request, 0);
}

}  // namespace
}  // namespace tyx::frame3d
