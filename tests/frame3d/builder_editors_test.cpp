// The Databuilder items of tyx3d open the data builder's dialogs: a sphere
// built from the template examples/default3.dat in the dialogs and saved
// through File > Save As is the builder's fixture; the help item opens the
// welcome topic, the ray items open their editors, and the electrode
// editor's Quickview runs the electrodes alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "frame3d/builder_items.hpp"
#include "frame3d/quick_view.hpp"
#include "frame3d/run_driver.hpp"
#include "tests/frame3d/frame_test_support.hpp"

namespace tyx::frame3d {
namespace {

using testing::StartedFrame;
using testing::WorkingDirectory;

// These tests drive the frame by script: a menu item or button is pressed by its label, and
// replies queued beforehand with answer_next or selector.replies answer the dialogs that open
// along the way. Results are read back from the modal log, from window ids and from files in a
// per-test WorkingDirectory. The QuickView tests share QuickViewFrame, which opens a data file and
// its electrode editor. Apart from the last one, they use the fixture's driver, which records
// calls and can run a hook in place of a real run. The menu helper hands back choose_menu's result
// so that callers can assert on it.
bool databuilder(Tyx3dState& s, const std::string& item) {
  return s.gui.choose_menu(s.windows.main_window, {"&Databuilder", item});
}

TEST(BuilderEditors, SphereBuiltFromTheTemplateInTheDialogsIsSaved) {
  WorkingDirectory dir;
  std::filesystem::copy_file(std::filesystem::path(TYX_SOURCE_DIR) / "examples" / "default3.dat", "default3.dat");
  tyx::testing::make_file("manual.dat", "2024 3 15\n");  // every File item
  StartedFrame f;
  f.start();
  Tyx3dState& s = f.s();
  f.selector.replies = {"default3.dat"};
  ASSERT_TRUE(s.gui.choose_menu(s.windows.main_window, {"&File", "O&pen for running and databuilding"}));
  ASSERT_TRUE(s.data_file.builder_holds_data);

  // The answer has to be queued before the menu item is chosen, because the dialog is opened and
  // answered inside the choose_menu call.
  s.gui.answer_next("Editing applied voltages and magnetic fields")
      .press("Add")
      .type("Voltage", "1")
      .type("Comment", "the sphere");
  ASSERT_TRUE(databuilder(s, "&Voltages and magnetic fields"));
  ASSERT_TRUE(databuilder(s, "&Electrodes"));
  const gui::WindowId editor = s.gui.find_window("Edit electrodes");
  ASSERT_TRUE(editor);
  // One press of Add uses three queued answers: the type list, then the sphere dialog, then the
  // voltage dialog that the last press in the sphere dialog brings up. All three must be in place
  // before Add is pressed.
  s.gui.answer_next("Electrode types").select("Electrode types", 2);
  s.gui.answer_next("Spherical electrode")
      .type("Comment line", "upper half")
      .type("Radius", "10")
      .type("Centre of 2nd bounding circle z", "10")
      .type("Number of subdivisions into triangles", "64")
      .press("Voltages or dielectric parameters");
  s.gui.answer_next("Set voltage numbers of an ordinary conducting electrode")
      .type("1st voltage address", "1")
      .type("2nd voltage address", "1");
  ASSERT_TRUE(s.gui.press(editor, "Add"));
  ASSERT_TRUE(s.gui.press(editor, "Add same"));
  // Only what differs from the first half is typed. The z of the second circle goes from 10 to
  // -10, while radius 10, 64 subdivisions and voltage address 1 are left as Add same made them.
  s.gui.answer_next("Spherical electrode")
      .type("Comment line", "lower half")
      .type("Centre of 2nd bounding circle z", "-10");
  ASSERT_TRUE(s.gui.press(editor, "Edit"));
  // The item again brings the open editor forward.
  ASSERT_TRUE(databuilder(s, "&Electrodes"));
  // A second electrode editor would have its own id and take the focus, so equal ids show that the
  // first window was reused.
  EXPECT_EQ(s.gui.focused(), editor);
  ASSERT_TRUE(s.gui.press(editor, "OK"));
  s.gui.answer_next("Segment and charge information").tick("Disable zero total charge option");
  ASSERT_TRUE(databuilder(s, "Se&gments"));
  // A leftover answer would mean that one of the scripted dialogs never opened, even though the
  // menu and button calls returned true.
  EXPECT_EQ(s.gui.pending_answers(), 0u);

  f.selector.replies = {"sphere.dat"};
  ASSERT_TRUE(s.gui.choose_menu(s.windows.main_window, {"&File", "Save As (data &builder file)"}));
  EXPECT_EQ(tyx::testing::file_text("sphere.dat"),
            tyx::testing::file_text(std::string(TYX_TEST_DATA_DIR) + "/builder3d/editors/sphere.dat"));
}

TEST(BuilderEditors, HelpItemOpensTheWelcomeTopicAndTheRayItemsTheirEditors) {
  WorkingDirectory dir;
  std::filesystem::copy_file(std::filesystem::path(TYX_SOURCE_DIR) / "examples" / "default3.dat", "default3.dat");
  tyx::testing::make_file("manual.dat", "2024 3 15\n");  // every File item
  StartedFrame f;
  f.start();
  Tyx3dState& s = f.s();
  std::vector<std::string> topics;
  // The stub records the topic instead of starting a help viewer. Its return value of 0 differs
  // from the 1 expected of DATA_BUILDER_HELP, so that 1 cannot be the launcher's result passed
  // through.
  s.editors.launch_help = [&topics](std::string_view topic) {
    topics.emplace_back(topic);
    return 0;
  };
  EXPECT_EQ(DATA_BUILDER_HELP(s), 1);
  EXPECT_EQ(topics, std::vector<std::string>{"Welcome to TYX programs"});

  f.selector.replies = {"default3.dat"};
  ASSERT_TRUE(s.gui.choose_menu(s.windows.main_window, {"&File", "O&pen for running and databuilding"}));
  // Opening the file may already have logged dialogs, so the entries checked below are counted
  // from this mark.
  const std::size_t shown = s.gui.modal_log().size();
  ASSERT_TRUE(databuilder(s, "&Test planes"));
  ASSERT_TRUE(databuilder(s, "T&racing the rays"));
  ASSERT_TRUE(databuilder(s, "Setting up ra&ys and space-charge etc"));
  ASSERT_TRUE(databuilder(s, "A&utomatic focusing options"));
  // This is an ASSERT because the lines below index up to shown + 3, which needs these four
  // entries to exist.
  ASSERT_EQ(s.gui.modal_log().size(), shown + 4);  // the focusing method: no method chosen, nothing after it
  EXPECT_EQ(s.gui.modal_log()[shown].window.label, "Test planes");
  EXPECT_EQ(s.gui.modal_log()[shown + 1].window.label, "Tracing and screen options");
  EXPECT_EQ(s.gui.modal_log()[shown + 2].window.label, "Setting up rays, space-charge, etc");
  EXPECT_EQ(s.gui.modal_log()[shown + 3].window.label, "Focusing method");
}

// The electrodes of examples/sphere_in_sphere.dat in the builder, and the
// open electrode editor.
struct QuickViewFrame {
  // The checks here are EXPECTs because gtest's fatal ASSERT macros cannot be used in a
  // constructor. Construction therefore carries on after a failure, and a test has to check editor
  // itself before relying on it.
  QuickViewFrame() {
    std::filesystem::copy_file(std::filesystem::path(TYX_SOURCE_DIR) / "examples" / "sphere_in_sphere.dat",
                               "sphere_in_sphere.dat");
    tyx::testing::make_file("manual.dat", "2024 3 15\n");
    f.start();
    f.selector.replies = {"sphere_in_sphere.dat"};
    EXPECT_TRUE(s().gui.choose_menu(s().windows.main_window, {"&File", "O&pen for running and databuilding"}));
    EXPECT_TRUE(s().data_file.builder_holds_data);
    EXPECT_TRUE(databuilder(s(), "&Electrodes"));
    editor = s().gui.find_window("Edit electrodes");
    original = tyx::testing::file_text("sphere_in_sphere.dat");
  }
  Tyx3dState& s() { return f.s(); }
  // True only when all three places that mark a quick view are reset: the builder's no_save, the
  // settings word and the session flag.
  bool flags_clear() {
    return !s().builder.no_save && s().builder_settings.word[builder3d::view_only_run_word] == 0 &&
           s().session.flags.view_only_run == 0;
  }
  // dir is declared before f so that it is built first and destroyed last. The constructor's
  // relative paths and the whole life of the frame then fall within the working directory.
  WorkingDirectory dir;
  StartedFrame f;
  gui::WindowId editor;
  std::string original;
};

TEST(QuickView, RunsTheViewFileWithBothFlagsForThatRunOnly) {
  QuickViewFrame q;
  ASSERT_TRUE(q.editor);
  bool no_save = false;
  int view_only = 0;
  std::string run_file;
  // The flags are back to clear once the press returns, so they can only be seen set from inside
  // the run. The hook copies them and the text of the scratch file into locals, which are checked
  // afterwards.
  q.f.driver.during_run = [&](Tyx3dState& s) {
    no_save = s.builder.no_save;
    view_only = s.builder_settings.word[builder3d::view_only_run_word];
    run_file = tyx::testing::file_text(builder3d::scratch_file);
  };
  ASSERT_TRUE(q.s().gui.press(q.editor, "Quickview"));
  ASSERT_EQ(q.f.driver.calls.size(), 1u);
  EXPECT_EQ(q.f.driver.calls[0].run_name, builder3d::scratch_file);
  EXPECT_TRUE(no_save);
  EXPECT_EQ(view_only, 1);
  // find gives npos when the text is absent, so EXPECT_NE requires the line to be present. The
  // file's text is printed on failure.
  EXPECT_NE(run_file.find("0   1   .5    x  final number of segments"), std::string::npos) << run_file;
  EXPECT_NE(run_file.find("\nno ray information  \n"), std::string::npos);
  EXPECT_TRUE(q.flags_clear());
  // The run works from the scratch file, so the user's data file must still match the text read
  // when the fixture was built.
  EXPECT_EQ(tyx::testing::file_text("sphere_in_sphere.dat"), q.original);
}

TEST(QuickView, FlagsAreClearAfterARunEndingInAnError) {
  QuickViewFrame q;
  q.f.driver.errors_to_show = 1;
  ASSERT_TRUE(q.s().gui.press(q.editor, "Quickview"));
  EXPECT_EQ(q.f.driver.calls.size(), 1u);
  EXPECT_TRUE(q.flags_clear());

  // An error that unwinds out of the run (as in batch mode) clears them too.
  q.f.driver.during_run = [](Tyx3dState&) { throw RunAborted(1); };
  // view_electrodes is called directly here, so the exception goes straight from the run to
  // EXPECT_THROW without passing through the button press. The flags can then only have been
  // cleared while the stack unwound.
  EXPECT_THROW(view_electrodes(q.s()), RunAborted);
  EXPECT_TRUE(q.flags_clear());
}

TEST(QuickView, AViewFileThatCannotBeWrittenGivesTheWarningAndNoRun) {
  QuickViewFrame q;
  // A directory of that name makes the open fail whatever rights the tests run with, which a
  // read-only file would not guarantee.
  std::filesystem::create_directory(builder3d::scratch_file);  // scratch.tmp cannot be opened for writing
  const std::size_t shown = q.s().gui.modal_log().size();
  ASSERT_TRUE(q.s().gui.press(q.editor, "Quickview"));
  EXPECT_TRUE(q.f.driver.calls.empty());
  // Without a new entry, the index shown on the next line would be past the end of the log.
  ASSERT_GT(q.s().gui.modal_log().size(), shown);
  const gui::Node& box = q.s().gui.modal_log()[shown].window;
  EXPECT_EQ(box.label, "Warning");
  EXPECT_NE(gui::print(box).find("Warning, unable to create temporary file"), std::string::npos) << gui::print(box);
  EXPECT_TRUE(q.flags_clear());
}

// The real run: no charge solution, the quick-view box at its end, and no
// file of the data touched (the processed, side and ray output files of
// sphere_in_sphere.dat are spheres.pro, spheres.yxx, ..., spheres.ray).
TEST(QuickView, TheRunSolvesNoChargesAndEndsWithTheQuickViewBox) {
  QuickViewFrame q;
  // The real driver replaces the recording one only after the fixture is built, so q.f.driver sees
  // nothing of this run and the test judges it by dialogs and files.
  q.s().run_driver = mainpr_run_driver();
  std::vector<std::string> files_before;
  for (const auto& e : std::filesystem::directory_iterator(".")) files_before.push_back(e.path().filename().string());
  const std::size_t shown = q.s().gui.modal_log().size();
  ASSERT_TRUE(q.s().gui.press(q.editor, "Quickview"));
  bool quick_view_box = false;
  // The real run may open other dialogs as well, so each new entry is searched rather than
  // expecting the box at a fixed index.
  for (std::size_t k = shown; k < q.s().gui.modal_log().size(); ++k) {
    if (q.s().gui.modal_log()[k].window.label == "Quick view") quick_view_box = true;
  }
  EXPECT_TRUE(quick_view_box);
  EXPECT_TRUE(q.flags_clear());
  EXPECT_EQ(tyx::testing::file_text("sphere_in_sphere.dat"), q.original);
  std::vector<std::string> new_files;
  for (const auto& e : std::filesystem::directory_iterator(".")) {
    const std::string name = e.path().filename().string();
    if (std::find(files_before.begin(), files_before.end(), name) == files_before.end()) new_files.push_back(name);
  }
  // The run wrote the quick view's own processed.tmp and ray.tmp (and the
  // side files named after processed.tmp), none of the data's files.
  for (const std::string& name : new_files) {
    // rfind with position 0 can match only at the start, which makes this a prefix test:
    // spheres.pro gives 0 and fails, while processed.tmp gives npos and passes.
    EXPECT_NE(name.rfind("spheres.", 0), 0u) << name;
  }
  // The loop above would also pass if the run had written nothing, so this check requires that
  // output was really produced.
  EXPECT_NE(std::find(new_files.begin(), new_files.end(), "processed.tmp"), new_files.end());
}

}  // namespace
}  // namespace tyx::frame3d
