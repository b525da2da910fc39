// The welcome, warning, advice and citation boxes of the start-up, Help >
// About, the completion boxes after a run with their flags in splash3.ini,
// and the description box of the supplied example files.
#include <gtest/gtest.h>

#include <algorithm>

#include <filesystem>
#include <sstream>

#include "frame3d/example_files.hpp"
#include "frame3d/information_boxes.hpp"
#include "tests/frame3d/frame_test_support.hpp"

namespace tyx::frame3d {
namespace {

using testing::StartedFrame;
using testing::texts_of;
using testing::WorkingDirectory;
using tyx::testing::file_text;
using tyx::testing::make_file;

// Lists the window labels in the modal log from index `from` on, in logged order. A test notes the
// log's size before an action and passes it here, so it gets just the boxes which that action
// raised. A `from` equal to the size gives an empty list.
std::vector<std::string> captions(const Tyx3dState& s, std::size_t from = 0) {
  std::vector<std::string> out;
  for (std::size_t k = from; k < s.gui.modal_log().size(); ++k) out.push_back(s.gui.modal_log()[k].window.label);
  return out;
}

// Reading stops at the first token that is not an integer: a file holding 1 and 0 gives {1, 0},
// one holding a word gives an empty vector. Callers that use .at(0) therefore fail with an
// exception on an empty or damaged file.
std::vector<int> integers_of(const std::string& text) {
  std::istringstream in(text);
  std::vector<int> out;
  int v = 0;
  while (in >> v) out.push_back(v);
  return out;
}

// The order matters, since the vectors are compared element by element; the citation box, index 3,
// is fetched by position further down.
const std::vector<std::string> startup_captions{welcome_caption, warned_caption, advice_caption, citation_caption};

TEST(InformationBoxes, FirstStartShowsTheFourBoxesInTurn) {
  WorkingDirectory dir;
  StartedFrame f;
  // Has to be cleared before start(), because the boxes come up inside that call.
  f.quiet_start = false;
  f.start();
  const Tyx3dState& s = f.s();
  EXPECT_EQ(captions(s), startup_captions);
  const gui::Node& welcome = s.gui.modal_log()[0].window;
  EXPECT_EQ(welcome.get("style"), "3d_thin");
  EXPECT_EQ(welcome.get("escape"), "1");
  const std::vector<std::string> lines = texts_of(welcome);
  // Stops the test here if lines are missing, as index 6 is read below.
  ASSERT_GE(lines.size(), 7u);
  EXPECT_EQ(lines[0], "Welcome to TYX");
  EXPECT_EQ(lines[6], "Segments: 3000");
  EXPECT_EQ(welcome.find("Welcome to TYX", "text")->get("colour"), "255,0,0");
  EXPECT_EQ(welcome.find("Welcome to TYX", "text")->get("bold"), "1");
  EXPECT_NE(welcome.find(welcome_check_label, "check_box"), nullptr);
  const gui::Node* ok = welcome.find("OK", "button");
  ASSERT_NE(ok, nullptr);
  EXPECT_EQ(ok->get("default"), "1");
  // A start without a tick leaves 1 as the first number of the file; the next test finds -99 there
  // after a tick.
  EXPECT_EQ(integers_of(file_text("splash.ini")).at(0), 1);
}

TEST(InformationBoxes, TickInTheWelcomeBoxStoresMinus99AndTheOtherBoxesStillShow) {
  WorkingDirectory dir;
  StartedFrame f;
  f.quiet_start = false;
  // The answer is queued before start() because the box opens and is answered within that call.
  // Naming the caption ties the tick to the welcome box and not to one of the three that follow
  // it.
  f.s().gui.answer_next(welcome_caption).tick(welcome_check_label);
  f.start();
  EXPECT_EQ(captions(f.s()), startup_captions);
  EXPECT_EQ(integers_of(file_text("splash.ini")).at(0), -99);
}

TEST(InformationBoxes, CitationBoxGivesThisPackagesOwnReference) {
  WorkingDirectory dir;
  StartedFrame f;
  f.quiet_start = false;
  f.start();
  const gui::Node& box = f.s().gui.modal_log()[3].window;
  std::vector<std::string> red;
  // A std::function is used because the lambda calls itself by name. It visits a node before its
  // children, so `red` lists the red texts in the order in which they stand in the box.
  std::function<void(const gui::Node&)> walk = [&](const gui::Node& n) {
    if (n.kind == "text" && n.get("colour") == "255,0,0") red.push_back(n.label);
    for (const gui::Node& c : n.children) walk(c);
  };
  walk(box);
  ASSERT_EQ(red.size(), 3u);
  EXPECT_NE(red[0].find("TYX"), std::string::npos);
  EXPECT_EQ(texts_of(box).at(0), "Finally, please remember to cite the TYX programs in all publications ");
}

TEST(InformationBoxes, HelpAboutShowsThreeBoxesAndChangesNoFile) {
  WorkingDirectory dir;
  StartedFrame f;
  f.start();
  Tyx3dState& s = f.s();
  // The three files are read after start(), so whatever the start-up writes is already in them and
  // the comparisons at the end cover the menu command alone.
  const std::string splash = file_text("splash.ini");
  const std::string splash2 = file_text("splash2.ini");
  const std::string splash3 = file_text("splash3.ini");
  const std::size_t before = s.gui.modal_log().size();
  ASSERT_TRUE(s.gui.choose_menu(s.windows.main_window, {"                                   &Help", "About"}));
  EXPECT_EQ(captions(s, before), (std::vector<std::string>{welcome_caption, warned_caption, advice_caption}));
  // Opened from the menu, the welcome box has no check box, so there is no tick that could be
  // stored.
  EXPECT_EQ(s.gui.modal_log()[before].window.find(welcome_check_label, "check_box"), nullptr);
  EXPECT_EQ(file_text("splash.ini"), splash);
  EXPECT_EQ(file_text("splash2.ini"), splash2);
  EXPECT_EQ(file_text("splash3.ini"), splash3);
}

// A started frame with a data file already opened for databuilding, on which several runs can be
// made in turn. `dir` is declared before `f`, so it is constructed first and destroyed last; the
// constructor body then works with relative file names. The EXPECT in the constructor makes a
// refused Open show up as a failure of the test using it.
struct CompletionFrame {
  CompletionFrame() {
    std::filesystem::copy_file(testing::fixture("sphere.dat"), "Sphere.dat");
    f.start();
    f.selector.replies = {"Sphere.dat"};
    EXPECT_TRUE(s().gui.choose_menu(s().windows.main_window, {"&File", "&Open for running and databuilding"}));
  }
  Tyx3dState& s() { return f.s(); }
  // One run; the title of the box shown after it, "" for none.
  std::string run(int rays_traced, int view_only, bool tick = false) {
    f.driver.results.rays_traced = rays_traced;
    // The flag is set from inside the run, on the state the driver passes in. `view_only` is
    // captured by value because the driver keeps the function after this call has returned.
    f.driver.during_run = [view_only](Tyx3dState& st) { st.session.flags.view_only_run = view_only; };
    // No caption is given, since the title of the next box depends on the kind of run.
    if (tick) s().gui.answer_next().tick(completion_check_label);
    const std::size_t before = s().gui.modal_log().size();
    EXPECT_TRUE(s().gui.choose_menu(s().windows.main_window, {"&Run", "&ZY view"}));
    // Takes only boxes logged since the menu command. If a run raised several, the last one is
    // returned, so the completion box is expected to be the final one.
    const std::vector<std::string> shown = captions(s(), before);
    return shown.empty() ? std::string() : shown.back();
  }
  WorkingDirectory dir;
  StartedFrame f;
};

TEST(InformationBoxes, CompletionBoxFollowsTheRunAndItsTickLastsUntilTheProgramEnds) {
  CompletionFrame c;
  // Three kinds of run are told apart: rays traced gives "Ray tracing", no rays gives
  // "Simulation", and no rays with the view-only flag set gives "Quick view".
  EXPECT_EQ(c.run(1, 0), "Ray tracing");
  EXPECT_EQ(texts_of(c.s().gui.modal_log().back().window).at(0), "Ray tracing complete.");
  EXPECT_EQ(c.run(0, 0), "Simulation");
  EXPECT_EQ(texts_of(c.s().gui.modal_log().back().window).at(0), "Simulation complete.");
  EXPECT_EQ(c.run(0, 1), "Quick view");

  // The box in which the tick is made is still shown; the tick works from the next run on. The
  // first number in splash3.ini belongs to this box and the second to the quick-view box, so the
  // file goes from {1, 0} to {1, 1} over this test.
  EXPECT_EQ(c.run(1, 0, true), "Ray tracing");
  EXPECT_EQ(integers_of(file_text("splash3.ini")), (std::vector<int>{1, 0}));
  EXPECT_EQ(c.run(1, 0), "");
  EXPECT_EQ(c.run(0, 1), "Quick view");  // the quick-view box has its own flag
  EXPECT_EQ(c.run(0, 1, true), "Quick view");
  EXPECT_EQ(integers_of(file_text("splash3.ini")), (std::vector<int>{1, 1}));
  EXPECT_EQ(c.run(0, 1), "");
}

// A run cut short by Stop does not pass for a finished one: the box names
// the ray at which the tracing stopped; the next finished run has the
// ordinary box again.
TEST(InformationBoxes, CompletionBoxAfterStopSaysWhereTheTracingStopped) {
  CompletionFrame c;
  // run() changes only rays_traced among the driver's results, so these three values hold for each
  // later run until they are reset.
  c.f.driver.results.tracing_stopped = 1;
  c.f.driver.results.stopped_after_ray = 3;
  c.f.driver.results.stopped_set_rays = 7;
  EXPECT_EQ(c.run(1, 0), "Ray tracing");
  const std::vector<std::string> texts = texts_of(c.s().gui.modal_log().back().window);
  EXPECT_EQ(texts.at(0), "Ray tracing stopped by the user after ray 3 of 7.");
  EXPECT_EQ(std::count(texts.begin(), texts.end(), "Ray tracing complete."), 0);
  EXPECT_EQ(std::count(texts.begin(), texts.end(), "The picture shows the rays traced before the stop."), 1);
  // Only tracing_stopped goes back to 0, while the numbers 3 and 7 stay in the results. The
  // ordinary text must return all the same, so the flag decides and not the ray numbers.
  c.f.driver.results.tracing_stopped = 0;
  EXPECT_EQ(c.run(1, 0), "Ray tracing");
  EXPECT_EQ(texts_of(c.s().gui.modal_log().back().window).at(0), "Ray tracing complete.");
}

TEST(InformationBoxes, NoCompletionBoxAfterAnError) {
  CompletionFrame c;
  c.f.driver.errors_to_show = 1;
  const std::size_t before = c.s().gui.modal_log().size();
  ASSERT_TRUE(c.s().gui.choose_menu(c.s().windows.main_window, {"&Run", "&ZY view"}));
  // The whole list is compared, so the error box must be the one and only box of this run.
  EXPECT_EQ(captions(c.s(), before), (std::vector<std::string>{"Error message and advice for restarting"}));
}

TEST(InformationBoxes, DamagedSplash3IniShowsTheBox) {
  CompletionFrame c;
  // Written after the start-up and before the run. It holds no integer at all, and an unreadable
  // flag has to count as not ticked.
  make_file("splash3.ini", "damaged\n");
  EXPECT_EQ(c.run(1, 0), "Ray tracing");
}

// ---- the description box of the supplied files

struct ExampleCase {
  std::string name;
  // The family is found from a word in the name, the key from the two characters that select the
  // row; a key of two blanks means that there is none.
  ExampleFamily family;
  std::string key;
  std::string first_line;  // "" for no box
  bool accuracy_line;
};

TEST(ExampleFiles, NamesFindTheirFamilyRowAndBox) {
  // The key is the seventh and eighth character counted from the start of the family word. In
  // XMPL3D07 that is 07; in LATEST/LENS the word TEST is found inside the folder name, and
  // counting on over "/L" gives EN, which has no row. XMPL and the standard file name win over a
  // TEST in the folder. Case does not matter, and TEST2D05 shares the row of TEST3D05.
  const std::vector<ExampleCase> cases{
      {"xmpl3d07.dat", ExampleFamily::example, "07", "File XMPL3D07.DAT, the 7th example file.", false},
      {"/home/runs/XMPL3D05.DAT", ExampleFamily::example, "05", "File XMPL3D05.DAT, the 5th example file.", false},
      {"C:\\RUNS\\XMPL3D22.DAT", ExampleFamily::example, "22", "File xmpl3D22.dat, the 22nd example file.", false},
      {"TEST2D05.DAT", ExampleFamily::benchmark, "05", "Test file TEST3D05.DAT, the 5th benchmark test.", true},
      {"test3d13.dat", ExampleFamily::benchmark, "13", "Test file TEST3D13.DAT, the 13th benchmark test.", true},
      {"test3d34.dat", ExampleFamily::benchmark, "34", "Test file test3d34.dat, the 34th benchmark test.", true},
      {"TEST3D21.DAT", ExampleFamily::benchmark, "21", no_description_line, true},
      {"XMPL3D7.DAT", ExampleFamily::example, "7.", no_description_line, true},
      {"XMPL3D87.DAT", ExampleFamily::example, "87", "File xmpl3d87.dat, the 87th example file.", false},
      {"XMPL3D81.DAT", ExampleFamily::example, "81", no_description_line, true},
      {"/data/LATEST/LENS.DAT", ExampleFamily::benchmark, "EN", no_description_line, true},
      {"/data/TESTS/XMPL3D12.DAT", ExampleFamily::example, "12", "File XMPL3D12.DAT, the 12th example file.", false},
      {"/data/TEST/tyx3d.dat", ExampleFamily::standard, "  ",
       "\"Standard\" data file tyx3d.dat, for illustration only.", true},
      {"XMPL3D47.DAT", ExampleFamily::example, "47", "File XMPL3D47.DAT, the 47th example file.", false},
      {"TEST3D01.DAT", ExampleFamily::benchmark, "01", "Test file TEST3D01.DAT, the 1st benchmark test.", true},
      {"/data/lens.dat", ExampleFamily::none, "  ", "", false},
      {"SHAP3D01.DAT", ExampleFamily::none, "  ", "", false},
      {"", ExampleFamily::none, "  ", "", false},
      // The family word at position 122: its key would lie past the field.
      {std::string(121, 'a') + "XMPL3D01", ExampleFamily::example, "  ", no_description_line, true},
  };
  for (const ExampleCase& c : cases) {
    // A new directory and frame for each name keep the cases apart.
    WorkingDirectory dir;
    StartedFrame f;
    f.start();
    Tyx3dState& s = f.s();
    const ExampleKey key = example_key_of(c.name);
    EXPECT_EQ(key.family, c.family) << c.name;
    EXPECT_EQ(key.key, c.key) << c.name;
    const std::size_t before = s.gui.modal_log().size();
    TESTFILE_BOX(s, c.name);
    // Without a box there is nothing further to look at, and back() would return a box of the
    // start-up or fail on an empty log.
    if (c.first_line.empty()) {
      EXPECT_EQ(s.gui.modal_log().size(), before) << c.name;
      continue;
    }
    ASSERT_EQ(s.gui.modal_log().size(), before + 1) << c.name;
    const gui::Node& box = s.gui.modal_log().back().window;
    EXPECT_EQ(box.label, example_box_caption);
    EXPECT_EQ(box.get("escape"), "1");
    const std::vector<std::string> lines = texts_of(box);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), c.first_line) << c.name;
    // Compares two truth values, so a false in the table demands that the accuracy line is not the
    // last one.
    EXPECT_EQ(lines.back() == accuracy_line, c.accuracy_line) << c.name;
    // A row given only by its heading says where its description is.
    if (c.key == "07" || c.key == "22" || c.key == "34") {
      EXPECT_EQ(lines.at(1), no_description_line) << c.name;
    }
  }
}

TEST(ExampleFiles, RowsGivenInFullKeepTheirLinesAndColours) {
  WorkingDirectory dir;
  StartedFrame f;
  f.start();
  Tyx3dState& s = f.s();
  TESTFILE_BOX(s, "TEST3D01.DAT");
  const gui::Node& box = s.gui.modal_log().back().window;
  const std::vector<std::string> lines = texts_of(box);
  ASSERT_EQ(lines.size(), 12u);
  EXPECT_EQ(lines[4], "The limited number of segments, 400, contributes to the inaccuracy.");
  EXPECT_EQ(box.find(lines[4], "text")->get("colour"), "255,0,0");
  EXPECT_EQ(box.find("A ray is started with the median energy along the median path.", "text")->get("colour"),
            "0,0,255");
  EXPECT_EQ(box.find(accuracy_line, "text")->get("colour"), "255,0,0");

  // The log grows here; `box` from the first call is not used past this point.
  TESTFILE_BOX(s, "tyx3d.dat");
  const gui::Node& standard = s.gui.modal_log().back().window;
  EXPECT_EQ(standard.find("through the quadrupole rods is added.", "text")->get("colour"), "255,0,0");
  EXPECT_EQ(standard.find("A ray is traced through the system.", "text")->get("colour"), "0,0,255");

  TESTFILE_BOX(s, "XMPL3D47.DAT");
  // Comparing the full list also shows that this row ends without the accuracy line.
  EXPECT_EQ(texts_of(s.gui.modal_log().back().window),
            (std::vector<std::string>{"File XMPL3D47.DAT, the 47th example file.", "Magnetic lens."}));
}

TEST(ExampleFiles, OpeningAFileLeavesItsNameAsChosen) {
  WorkingDirectory dir;
  // This date lets the start-up choose the long File menu, which holds the Open command used
  // below. It must exist before start().
  make_file("manual.dat", "2024 3 15\n");
  StartedFrame f;
  f.start();
  Tyx3dState& s = f.s();
  // The test creates no such file: the command takes the name and shows the description box
  // without it. Folder and small letters have to survive, though the lookup ignores case.
  f.selector.replies = {"runs/xmpl3d07.dat"};
  ASSERT_TRUE(s.gui.choose_menu(s.windows.main_window, {"&File", "&Open for running and editing voltages"}));
  EXPECT_EQ(s.data_file.run_file_name, "runs/xmpl3d07.dat");
  EXPECT_EQ(s.gui.modal_log().back().window.label, example_box_caption);
}

}  // namespace
}  // namespace tyx::frame3d
